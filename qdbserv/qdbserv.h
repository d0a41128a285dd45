/* qdbserv: the database engine for .dbf tables and .ndx B-tree indexes.
 *
 * Callers load the shared library (dlopen with RTLD_LOCAL) and bind it
 * through one symbol, QDBEXPORTS, which returns the export table: entry N is
 * the export with the fixed number N of QDB_EXPORT_LIST
 * (qdbserv/export_list.h), cast to the typedef the list names. The exports
 * are also visible under their own names with C linkage; nothing else of the
 * library is.
 *
 * Result convention: every export except WEP returns a 32-bit value whose low
 * 16 bits are the result code (QDB_R_*) and whose high 16 bits are the
 * extended code (QDB_X_*), meaningful only when the result is not 0. No
 * exception leaves an export: memory running out inside one gives result 1
 * with QDB_X_WORK_AREA.
 *
 * Handles are nonzero 16-bit values naming one of 10 table slots or one of
 * 10 index slots; the two kinds never share a value.
 *
 * Text arguments are NUL-terminated byte strings. Keys are passed as text for
 * character indexes (blank-padded to the key length by the caller) and as the
 * 8 bytes of a little-endian double for numeric and date indexes. Record data
 * is the record without its flag byte (record length - 1 bytes).
 *
 * Exchange areas bound what may pass: keys below 80 bytes (QDBRMVKEY: 160),
 * conversion texts below 80 bytes, key expressions below 40 bytes at creation
 * and 128 when read back, records of at most 2048 data bytes, field lists of
 * at most 50 entries. Longer arguments are refused with result 1 and one of
 * the QDB_X_*_AREA codes; nothing is copied past an area. File names may be
 * as long as the system's path limit.
 *
 * Output areas the caller provides: 80 bytes for keys (QDBNKEY, QDBPKEY:
 * the key-length bytes and a NUL) and conversion texts, 128 bytes for a key
 * expression, 50 entries for a field list, record length - 1 bytes for a
 * record. Counts, lengths and decimals are taken as the 16-bit values given;
 * values out of range are refused, never cut to their low byte.
 */
#ifndef QDBSERV_QDBSERV_H
#define QDBSERV_QDBSERV_H

#include <stdint.h>

#include "qdbserv/export_list.h"

#if defined(QDBSERV_BUILDING)
#define QDB_API __attribute__((visibility("default")))
#else
#define QDB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The 14-byte field entry of QDBCREAT and QDBGETF. */
typedef struct QdbFieldDesc {
  char name[11];     /* NUL-terminated, at most 10 characters (QDBFNAME: all) */
  char type;         /* C, N, D, L or M (either case on input) */
  uint8_t length;
  uint8_t decimals;
} QdbFieldDesc;

/* Result codes (low half of a result). */
enum {
  QDB_R_OK = 0,
  QDB_R_FAILURE = 1,        /* argument, handle, slot, memory, open, seek, read */
  QDB_R_NOT_TABLE = 2,      /* file is not a table of this format (204-207) */
  QDB_R_RANGE = 3,          /* record number out of range */
  QDB_R_WRITE = 4,          /* a write failed or came out short */
  QDB_R_BAD_INDEX = 5,      /* index header or key expression unreadable */
  QDB_R_BAD_EXPRESSION = 6, /* key expression of bad length at creation */
  QDB_R_NOT_FOUND = 7,      /* key not found, or an empty index page */
  QDB_R_GREATER = 8,        /* no equal key; positioned at the next greater */
  QDB_R_END = 9,            /* end of the index reached */
  QDB_R_BEYOND_TABLE = 10,  /* the index gives a record beyond the table */
  QDB_R_BEGINNING = 11      /* beginning of the index reached */
};

/* Extended codes (high half of a result): the step that failed. */
enum {
  /* table create */
  QDB_X_NO_FIELDS = 101, QDB_X_TOO_MANY_FIELDS = 102, QDB_X_FIELD_NAME = 103,
  QDB_X_FIELD_TYPE = 104, QDB_X_FIELD_LENGTH = 105, QDB_X_RECORD_TOO_LONG = 106,
  QDB_X_CREATE_FILE = 107, QDB_X_CREATE_WRITE = 108,
  QDB_X_MEMO_FILE = 109,         /* the empty .dbt beside a memo table */
  QDB_X_MEMO_WRITE = 110,
  /* table open */
  QDB_X_TABLE_SLOTS = 201, QDB_X_TABLE_OPEN = 202, QDB_X_TABLE_SHORT = 203,
  QDB_X_TABLE_VERSION = 204, QDB_X_TABLE_RECORD_LENGTH = 205,
  QDB_X_TABLE_COUNT = 206,       /* more records counted than the file holds */
  QDB_X_TABLE_HEADER_LENGTH = 207, /* header length not that of the descriptors */
  QDB_X_TABLE_FIELDS = 208,      /* more fields than the engine takes (128) */
  /* table close */
  QDB_X_CLOSE_SEEK = 301, QDB_X_CLOSE_WRITE = 302, QDB_X_CLOSE_FILE = 303,
  QDB_X_TABLE_HANDLE = 390,
  QDB_X_FIELD_NUMBER = 391,      /* QDBFNAME: no field of that number */
  /* records */
  QDB_X_READ_RANGE = 401, QDB_X_READ_SEEK = 402, QDB_X_READ_READ = 403,
  QDB_X_PUT_RANGE = 501,
  QDB_X_CHANGE_RANGE = 701, QDB_X_CHANGE_LOAD_FIRST = 702, QDB_X_CHANGE_LOAD = 703,
  QDB_X_FLUSH_APPEND_SEEK = 1201, QDB_X_FLUSH_INSERT_SEEK = 1202,
  QDB_X_FLUSH_MODIFIED_SEEK = 1203, QDB_X_FLUSH_WRITE = 1206,
  QDB_X_MOVE_AREA = 1210, QDB_X_MOVE_SEEK = 1211, QDB_X_MOVE_READ = 1212,
  QDB_X_MOVE_WRITE_SEEK = 1213, QDB_X_MOVE_WRITE = 1214, QDB_X_MOVE_NEXT_SEEK = 1215,
  QDB_X_MOVE_GAP_SEEK = 1216,
  /* index create */
  QDB_X_KEY_TYPE = 1301, QDB_X_KEY_LENGTH = 1302, QDB_X_INDEX_CREATE_AREA = 1303,
  QDB_X_EXPRESSION_LENGTH = 1304, QDB_X_INDEX_CREATE_FILE = 1305,
  QDB_X_INDEX_CREATE_WRITE = 1306,
  /* index open */
  QDB_X_INDEX_SLOTS = 1401, QDB_X_INDEX_OPEN = 1402, QDB_X_INDEX_OPEN_AREA = 1403,
  QDB_X_INDEX_SHORT = 1404, QDB_X_INDEX_KEY_TYPE = 1405,
  QDB_X_INDEX_GEOMETRY = 1406,   /* key length, entry size or keys per page unusable */
  /* index close */
  QDB_X_INDEX_HEADER_UPDATE = 1503, QDB_X_INDEX_CLOSE_FILE = 1504,
  QDB_X_INDEX_HANDLE = 1590,
  /* add */
  QDB_X_ADD_REPLACEMENT = 1601, QDB_X_ADD_SPLIT_BUFFER = 1602,
  QDB_X_ADD_SPLIT_REPLACEMENT = 1603, QDB_X_ADD_SPLIT_SIBLING = 1604,
  QDB_X_ADD_SPLIT_SEEK = 1605, QDB_X_ADD_SPLIT_WRITE = 1606,
  QDB_X_ADD_PAGE_SEEK = 1607, QDB_X_ADD_PAGE_WRITE = 1608, QDB_X_ADD_ROOT_BUFFER = 1609,
  /* remove */
  QDB_X_REMOVE_EMPTY = 1701, QDB_X_REMOVE_NOT_FOUND = 1702, QDB_X_REMOVE_AREA = 1710,
  /* stepping */
  QDB_X_PREVIOUS_BEGINNING = 1810, QDB_X_PREVIOUS_EMPTY = 1820,
  QDB_X_NEXT_END = 2010, QDB_X_NEXT_EMPTY = 2020,
  /* keyed read and write */
  QDB_X_KEYED_READ_TABLE = 2201, QDB_X_KEYED_READ_INDEX = 2202,
  QDB_X_KEYED_WRITE_TABLE = 2401, QDB_X_KEYED_WRITE_INDEX = 2402,
  QDB_X_KEYED_WRITE_BEYOND = 2403,
  /* key expression */
  QDB_X_EXPRESSION_SEEK = 2501, QDB_X_EXPRESSION_AREA = 2502,
  QDB_X_EXPRESSION_READ = 2503, QDB_X_EXPRESSION_UNTERMINATED = 2504,
  /* search */
  QDB_X_SEARCH_EMPTY = 2601, QDB_X_SEARCH_GREATER = 2602, QDB_X_SEARCH_END = 2603,
  /* page cache */
  QDB_X_PAGE_WRITEBACK_SEEK = 2701, QDB_X_PAGE_WRITEBACK_WRITE = 2702,
  QDB_X_PAGE_BUFFER = 2703, QDB_X_PAGE_SEEK = 2704, QDB_X_PAGE_READ = 2705,
  QDB_X_PAGE_CORRUPT = 2706,     /* page number or entry count impossible */
  QDB_X_PATH_DEPTH = 2707,       /* tree deeper than 32 levels (or a cycle) */
  QDB_X_CLOSE_PAGE_SEEK = 2801, QDB_X_CLOSE_PAGE_WRITE = 2802,
  QDB_X_RECORD_BUFFER = 3301, QDB_X_FIELD_TABLE = 3401,
  /* exchange areas: arguments longer than the interface carries */
  QDB_X_NAME_AREA = 9001,        /* file name beyond the system's path limit */
  QDB_X_EXPRESSION_IN_AREA = 9002,  /* key expression of 40 or more characters */
  QDB_X_EXPRESSION_OUT_AREA = 9003, /* key expression of more than 127 characters */
  QDB_X_KEY_AREA = 9004,         /* key (or the index's key length) too long */
  QDB_X_RECORD_AREA = 9005,      /* record of more than 2048 data bytes */
  QDB_X_FIELD_LIST_AREA = 9006,  /* more than 50 field entries */
  QDB_X_TEXT_AREA = 9007,        /* conversion text of 80 or more characters */
  QDB_X_WORK_AREA = 9999
};

/* Fixed export numbers from the export list: entry N of the export table is
 * export N (QDB_WEP = 1 ... QDB_QDBFNAME = 28); entry 0 is empty. */
enum {
#define QDB_EXPORT_NUMBER(number, name, type) QDB_##name = number,
  QDB_EXPORT_LIST(QDB_EXPORT_NUMBER)
#undef QDB_EXPORT_NUMBER
#define QDB_COUNT_ENTRY(number, name, type) +1
  QDB_EXPORT_COUNT = 1 QDB_EXPORT_LIST(QDB_COUNT_ENTRY)
#undef QDB_COUNT_ENTRY
};

typedef void (*QdbProc)(void);
typedef struct QdbExportTable {
  uint32_t count;                   /* QDB_EXPORT_COUNT */
  QdbProc proc[QDB_EXPORT_COUNT];   /* cast to the typedef of the export */
} QdbExportTable;

QDB_API const QdbExportTable* QDBEXPORTS(void);

/* ---- Library, tables -------------------------------------------------------
 * WEP (code): returns 1 and does nothing else: open tables and indexes are
 *   neither flushed nor closed, so callers close them before unloading.
 * QDBCREAT (name, fieldCount, fields): writes a new, empty table of
 *   fieldCount entries (1 to 50 through this interface), replacing any file
 *   of that name, and leaves it closed. Names of at most 10 characters;
 *   types C, N (lengths 1-254, decimals for N only), D, L, M (lengths 8, 1,
 *   10 whatever is given; M also writes an empty .dbt beside the table);
 *   field lengths 4000 at most in all.
 * QDBOPEN (name, handle): opens a table; *handle is its handle, 0 when the
 *   open fails. A file whose version byte, header length or record length
 *   do not make a table of this format, or whose record count it cannot
 *   hold, is refused with result 2; one of more than 128 fields with result
 *   1 and QDB_X_TABLE_FIELDS. The header length must hold the descriptors
 *   and their 0x0D terminator and end in the 32 bytes from the terminator
 *   on: anything else could put records over the descriptors.
 * QDBCLOSE (table): writes the buffered records and, when anything was
 *   written, the header's date and record count, then closes. When writing
 *   the records fails (result 4) they are lost and the table stays open; a
 *   second close completes.
 * QDBPUTR (table, record, data): record = count + 1 appends; 1..count
 *   inserts before that record, the later ones moving up; other numbers
 *   give result 3. Records are buffered until a flush (full buffer, a read
 *   elsewhere, close).
 * QDBGETR (table, record, data, deleted): copies record `record` into data
 *   (record size bytes, all zero when the read fails); *deleted is 1 for a
 *   deleted record, else 0. Result 3 for 0 or beyond the count.
 * QDBDELETE (table, record): marks the record deleted ('*'); it keeps its
 *   number and its bytes. Result 3 for 0 or beyond the count.
 * QDBSIZE (table, count): *count is the record count, buffered records
 *   included.
 * QDBGETF (table, recordSize, month, day, unused, fieldCount, fields):
 *   describes an open table: the record size (record length - 1), the
 *   header's month and day bytes, the field count and one entry per field
 *   (name cut to its first 10 characters, type, length, decimals as read at
 *   open). Each output may be null and is then skipped; `fields` needs
 *   room for every field and is refused (QDB_X_FIELD_LIST_AREA) for tables
 *   of more than 50. `unused` stands where the header's year would go: it
 *   is neither read nor written and may be null.
 * QDBFNAME (table, field, name): the whole name of field `field` (counted
 *   from 1) as the file holds it, up to 11 characters (other tools fill all
 *   11 name bytes) and a NUL: `name` needs 12 bytes. Result 1 with
 *   QDB_X_FIELD_NUMBER for a field number out of range.
 */
typedef int16_t (*QdbWepFn)(int16_t code);
typedef uint32_t (*QdbCreatFn)(const char* name, int16_t fieldCount, const QdbFieldDesc* fields);
typedef uint32_t (*QdbOpenFn)(const char* name, uint16_t* handle);
typedef uint32_t (*QdbHandleFn)(uint16_t handle);
typedef uint32_t (*QdbPutRFn)(uint16_t table, uint32_t record, const char* data);
typedef uint32_t (*QdbGetRFn)(uint16_t table, uint32_t record, char* data, uint8_t* deleted);
typedef uint32_t (*QdbRecordFn)(uint16_t table, uint32_t record);
typedef uint32_t (*QdbSizeFn)(uint16_t table, uint32_t* count);
typedef uint32_t (*QdbGetFFn)(uint16_t table, uint16_t* recordSize, uint8_t* month, uint8_t* day,
                              void* unused, uint8_t* fieldCount, QdbFieldDesc* fields);
QDB_API uint32_t QDBFNAME(uint16_t table, int16_t field, char* name);
typedef uint32_t (*QdbFNameFn)(uint16_t table, int16_t field, char* name);

QDB_API int16_t WEP(int16_t code);
QDB_API uint32_t QDBCREAT(const char* name, int16_t fieldCount, const QdbFieldDesc* fields);
QDB_API uint32_t QDBOPEN(const char* name, uint16_t* handle);
QDB_API uint32_t QDBCLOSE(uint16_t table);
QDB_API uint32_t QDBPUTR(uint16_t table, uint32_t record, const char* data);
QDB_API uint32_t QDBGETR(uint16_t table, uint32_t record, char* data, uint8_t* deleted);
QDB_API uint32_t QDBDELETE(uint16_t table, uint32_t record);
QDB_API uint32_t QDBSIZE(uint16_t table, uint32_t* count);
QDB_API uint32_t QDBGETF(uint16_t table, uint16_t* recordSize, uint8_t* month, uint8_t* day,
                         void* unused, uint8_t* fieldCount, QdbFieldDesc* fields);
QDB_API uint32_t QDBFNAME(uint16_t table, int16_t field, char* name);

/* ---- Indexes ---------------------------------------------------------------
 * QDBICREAT (name, expression, keyLength, keyType): writes a new index with
 *   one empty page, replacing any file of that name, and leaves it closed.
 *   keyType (low byte) C, N or D, either case: C keys of keyLength bytes
 *   (1-100; 79 at most pass this interface), N and D keys of 8 whatever
 *   keyLength says. The expression (1-39 characters) is stored, never
 *   evaluated.
 * QDBIOPEN (name, handle): opens an index, its cursor before the first key;
 *   *handle is its handle, 0 when the open fails.
 * QDBICLOSE (index): writes back the changed pages and, when the root or
 *   the page count changed, the header; closes and frees the handle even
 *   when a write fails (result 4).
 * QDBREWIND (index): the cursor goes before the first key: QDBNKEY then
 *   gives the first key, QDBPKEY result 11.
 * QDBFWD (index): the cursor goes after the last key: QDBPKEY then gives
 *   the last key, QDBNKEY result 9.
 * QDBNKEY (index, key, record), QDBPKEY (index, key, record): step to the
 *   next or previous key: key receives its key-length bytes and a NUL,
 *   *record its record number. Result 9 past the end, 11 before the
 *   beginning, 7 for an empty index; on failure the outputs are not
 *   written.
 * QDBTKEY (index, key, record): searches for the first key >= key and
 *   positions the cursor there: result 0 for an equal key, 8 for a greater
 *   one (with *record its record number in both cases), 9 when every key is
 *   smaller (cursor after the last key), 7 for an empty index.
 * QDBAKEY (index, key, record): adds the pair after all equal keys; a pair
 *   already there is not added again.
 * QDBRMVKEY (index, key, record): removes the pair (result 7 when it is not
 *   there); the cursor goes before the first key.
 * QDBKEXPR (index, type, expression, length, keyLength): the key type
 *   letter (N for numeric and date indexes, else C), the expression text,
 *   its length + 1 and the key length; null outputs are skipped.
 * QDBPUTRK (table, index, key, data): insert-or-replace by key: the record
 *   of an existing key is overwritten in place (the index unchanged; with
 *   duplicates the first one's); for a new key the record is appended and
 *   the key added with its record number. Result 10 when the index points
 *   beyond the table.
 * QDBGETRK (table, index, key, data, deleted): reads the record the key
 *   leads to. Result 7 when the key is not there, 10 when the index points
 *   beyond the table; data always receives record size bytes (all zero when
 *   nothing was read); *deleted as for QDBGETR, meaningful on success.
 */
typedef uint32_t (*QdbICreatFn)(const char* name, const char* expression, int16_t keyLength,
                                int16_t keyType);
typedef uint32_t (*QdbStepFn)(uint16_t index, char* key, uint32_t* record);
typedef uint32_t (*QdbTKeyFn)(uint16_t index, const char* key, uint32_t* record);
typedef uint32_t (*QdbKeyFn)(uint16_t index, const char* key, uint32_t record);
typedef uint32_t (*QdbKExprFn)(uint16_t index, char* type, char* expression, uint16_t* length,
                               uint8_t* keyLength);
typedef uint32_t (*QdbPutRKFn)(uint16_t table, uint16_t index, const char* key, const char* data);
typedef uint32_t (*QdbGetRKFn)(uint16_t table, uint16_t index, const char* key, char* data,
                               uint8_t* deleted);

QDB_API uint32_t QDBICREAT(const char* name, const char* expression, int16_t keyLength,
                           int16_t keyType);
QDB_API uint32_t QDBIOPEN(const char* name, uint16_t* handle);
QDB_API uint32_t QDBICLOSE(uint16_t index);
QDB_API uint32_t QDBREWIND(uint16_t index);
QDB_API uint32_t QDBFWD(uint16_t index);
QDB_API uint32_t QDBNKEY(uint16_t index, char* key, uint32_t* record);
QDB_API uint32_t QDBPKEY(uint16_t index, char* key, uint32_t* record);
QDB_API uint32_t QDBTKEY(uint16_t index, const char* key, uint32_t* record);
QDB_API uint32_t QDBAKEY(uint16_t index, const char* key, uint32_t record);
QDB_API uint32_t QDBRMVKEY(uint16_t index, const char* key, uint32_t record);
QDB_API uint32_t QDBKEXPR(uint16_t index, char* type, char* expression, uint16_t* length,
                          uint8_t* keyLength);
QDB_API uint32_t QDBPUTRK(uint16_t table, uint16_t index, const char* key, const char* data);
QDB_API uint32_t QDBGETRK(uint16_t table, uint16_t index, const char* key, char* data,
                          uint8_t* deleted);

/* ---- Conversions (results 0 or 1, no extended code of their own) ---------
 * QDBATOFLD (text, width, decimals, field): numeric text to the field text
 *   of `width` characters with `decimals` decimals, right-aligned; surplus
 *   decimals are cut, never rounded. field receives the text and a NUL.
 *   Result 1 for bad arguments, text that is not a number, or a number that
 *   does not fit.
 * QDBFLDTOA (field, length, text): the first `length` characters of the
 *   field without their leading blanks, and a NUL. Result 1 for a length
 *   <= 0 or a blank field.
 * QDBATOKEY (text, key): the number at the start of the text (0 when there
 *   is none) as the 8-byte key of a numeric index; never fails.
 * QDBKEYTOA (key, text): text's byte 0 gives the decimals, byte 1 the type
 *   letter. D or d: the date key as CCYYMMDD (result 1 and an empty text
 *   out of range); any other letter: the number with exactly that many
 *   decimals (above 59: 2), rounded half up.
 * QDBDATETOKEY (text, key): the date CCYYMMDD (1900-01-01 to 9999-12-31) as
 *   the 8-byte key of a date index, its Julian day number. Result 1 for any
 *   other text.
 */
typedef uint32_t (*QdbAToFldFn)(const char* text, int16_t width, int16_t decimals, char* field);
typedef uint32_t (*QdbFldToAFn)(const char* field, int16_t length, char* text);
typedef uint32_t (*QdbAToKeyFn)(const char* text, char* key);
typedef uint32_t (*QdbKeyToAFn)(const char* key, char* text);
typedef uint32_t (*QdbDateToKeyFn)(const char* text, char* key);

QDB_API uint32_t QDBATOFLD(const char* text, int16_t width, int16_t decimals, char* field);
QDB_API uint32_t QDBFLDTOA(const char* field, int16_t length, char* text);
QDB_API uint32_t QDBATOKEY(const char* text, char* key);
QDB_API uint32_t QDBKEYTOA(const char* key, char* text);
QDB_API uint32_t QDBDATETOKEY(const char* text, char* key);

#ifdef __cplusplus
}
#endif

#endif /* QDBSERV_QDBSERV_H */
