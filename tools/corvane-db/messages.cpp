/*
 * Turns the numeric codes of the database library into short English phrases for display.
 * resultText answers for the broad result and extendedText for the finer code; neither calls the
 * other and they share no state, so they can be used in either order. Both return pointers to
 * string literals that live as long as the program, so callers must not free or change them. They
 * differ on codes they do not know: resultText still gives a phrase, extendedText gives null.
 */
#include "tools/corvane-db/messages.h"

#include "qdbserv/qdbserv.h"

namespace corvane::tools::db {

// The result is never null, so it can go straight into a message. The parameter is a plain
// integer, so values outside the list are accepted and reach the default. Two case labels with the
// same value would not compile, which keeps each code tied to one phrase.
const char* resultText(uint16_t result) {
  switch (result) {
    case QDB_R_OK: return "success";
    case QDB_R_FAILURE: return "failure";
    case QDB_R_NOT_TABLE: return "not a table of this format";
    case QDB_R_RANGE: return "record number out of range";
    case QDB_R_WRITE: return "a write to the file failed";
    case QDB_R_BAD_INDEX: return "index header or key expression unreadable";
    case QDB_R_BAD_EXPRESSION: return "key expression of bad length";
    case QDB_R_NOT_FOUND: return "key not found";
    case QDB_R_GREATER: return "no equal key";
    case QDB_R_END: return "end of the index";
    case QDB_R_BEYOND_TABLE: return "the index points beyond the table";
    case QDB_R_BEGINNING: return "beginning of the index";
    default: return "unknown result";
  }
}

// Looks for an exact entry first and tries the number ranges only when none matches, so a code
// inside a range can still have a text of its own. Test the result for null before printing it as
// a string.
const char* extendedText(uint16_t x) {
  struct Entry {
    uint16_t code;
    const char* text;
  };
  // Being static, the table is not rebuilt on each call. Order matters only if two entries share a
  // code: the scan stops at the first, and unlike in a switch the compiler does not object to the
  // second.
  static const Entry kTexts[] = {
      {QDB_X_NO_FIELDS, "no fields"},
      {QDB_X_TOO_MANY_FIELDS, "more than 128 fields"},
      {QDB_X_FIELD_NAME, "field name longer than 10 characters"},
      {QDB_X_FIELD_TYPE, "field type not C, D, L, M or N"},
      {QDB_X_FIELD_LENGTH, "field length 0 or greater than 254"},
      {QDB_X_RECORD_TOO_LONG, "fields longer than 4000 bytes in all"},
      {QDB_X_CREATE_FILE, "the file cannot be created"},
      {QDB_X_CREATE_WRITE, "writing the new file failed"},
      {QDB_X_MEMO_FILE, "the memo file cannot be created"},
      {QDB_X_MEMO_WRITE, "writing the memo file failed"},
      {QDB_X_TABLE_SLOTS, "10 tables are open already"},
      {QDB_X_TABLE_OPEN, "the file cannot be opened"},
      {QDB_X_TABLE_SHORT, "the file is too short for a table header"},
      {QDB_X_TABLE_VERSION, "the version byte is not 0x03 or 0x83"},
      {QDB_X_TABLE_RECORD_LENGTH, "the record length does not match the fields"},
      {QDB_X_TABLE_COUNT, "the header counts more records than the file holds"},
      {QDB_X_TABLE_HEADER_LENGTH, "the header length does not fit the field descriptors"},
      {QDB_X_TABLE_FIELDS, "the table has more fields than the engine takes (128 at most)"},
      {QDB_X_CLOSE_SEEK, "closing: cannot reach the header"},
      {QDB_X_CLOSE_WRITE, "closing: writing the header failed"},
      {QDB_X_CLOSE_FILE, "closing the file failed"},
      {QDB_X_TABLE_HANDLE, "not an open table"},
      {QDB_X_FIELD_NUMBER, "no field with that number"},
      {QDB_X_READ_RANGE, "no record with that number"},
      {QDB_X_READ_SEEK, "reading: cannot reach the record"},
      {QDB_X_READ_READ, "reading the record failed"},
      {QDB_X_PUT_RANGE, "record number beyond the table"},
      {QDB_X_CHANGE_RANGE, "no record with that number"},
      {QDB_X_CHANGE_LOAD_FIRST, "cannot reach the record"},
      {QDB_X_CHANGE_LOAD, "reading the record failed"},
      {QDB_X_FLUSH_WRITE, "writing records failed"},
      {QDB_X_KEY_TYPE, "key type not C, N or D"},
      {QDB_X_KEY_LENGTH, "key length 0 or greater than 100"},
      {QDB_X_EXPRESSION_LENGTH, "key expression empty or too long"},
      {QDB_X_INDEX_CREATE_FILE, "the index file cannot be created"},
      {QDB_X_INDEX_CREATE_WRITE, "writing the new index failed"},
      {QDB_X_INDEX_SLOTS, "10 indexes are open already"},
      {QDB_X_INDEX_OPEN, "the index file cannot be opened"},
      {QDB_X_INDEX_SHORT, "the index header is shorter than 512 bytes"},
      {QDB_X_INDEX_KEY_TYPE, "the key type byte is not 0 or 1"},
      {QDB_X_INDEX_GEOMETRY, "the index header's key length or page layout is unusable"},
      {QDB_X_INDEX_HEADER_UPDATE, "closing: writing the index header failed"},
      {QDB_X_INDEX_CLOSE_FILE, "closing the index file failed"},
      {QDB_X_INDEX_HANDLE, "not an open index"},
      {QDB_X_REMOVE_EMPTY, "the index is empty"},
      {QDB_X_REMOVE_NOT_FOUND, "no such key with that record number"},
      {QDB_X_PREVIOUS_BEGINNING, "beginning of the index"},
      {QDB_X_NEXT_END, "end of the index"},
      {QDB_X_NEXT_EMPTY, "the index is empty"},
      {QDB_X_PREVIOUS_EMPTY, "the index is empty"},
      {QDB_X_KEYED_WRITE_BEYOND, "the index points beyond the table"},
      {QDB_X_EXPRESSION_UNTERMINATED, "the key expression has no end"},
      {QDB_X_SEARCH_EMPTY, "the index is empty"},
      {QDB_X_SEARCH_GREATER, "no equal key"},
      {QDB_X_SEARCH_END, "every key is smaller"},
      {QDB_X_PAGE_READ, "an index page cannot be read"},
      {QDB_X_PAGE_CORRUPT, "an index page is damaged"},
      {QDB_X_PATH_DEPTH, "the index is deeper than 32 levels or has a cycle"},
      {QDB_X_NAME_AREA, "file name longer than the system allows"},
      {QDB_X_EXPRESSION_IN_AREA, "key expression of 40 or more characters"},
      {QDB_X_EXPRESSION_OUT_AREA, "key expression longer than 127 characters"},
      {QDB_X_KEY_AREA, "key too long for the interface (79 characters at most)"},
      {QDB_X_RECORD_AREA, "record longer than 2048 bytes"},
      {QDB_X_FIELD_LIST_AREA, "more than 50 fields"},
      {QDB_X_TEXT_AREA, "text of 80 or more characters"},
      {QDB_X_WORK_AREA, "out of memory"},
  };
  for (const Entry& e : kTexts)
    if (e.code == x) return e.text;
  // Codes in these ranges share a phrase, with both ends included. For example, 1216 gives the
  // text about writing records unless the table lists it, while an unlisted 1217 fails all three
  // range tests and ends as null.
  if (x >= 1201 && x <= 1216) return "writing records failed";
  if (x >= 1601 && x <= 1609) return "adding the key failed while splitting a page";
  if (x >= 2701 && x <= 2802) return "reading or writing an index page failed";
  // Null lets the caller tell an unexplained code from an explained one and choose its own
  // fallback.
  return nullptr;
}

}  // namespace corvane::tools::db
