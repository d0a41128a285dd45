// The exported interface of qdbserv: one flat function per export and the
// export table by number, made from QDB_EXPORT_LIST.
//
// Conventions of this file:
// - Every export returns Status::packed(): result | extended << 16. Engine
//   code works with Status; nothing below this file sees packed results.
// - Arguments pass through exchange areas of fixed size. An argument that
//   does not fit its area is refused with result 1 and a QDB_X_*_AREA code
//   before anything else happens; nothing is copied past an area. File names
//   are limited only by the system's path limit.
// - Character keys are copied as text (the area is zero beyond the text);
//   numeric and date keys as 8 raw bytes. Record data is exactly the table's
//   record length - 1 bytes.
// - Output pointers that are null are skipped where the export allows it.
// - Counts, lengths and decimals are used as the 16-bit values given, so that
//   an out-of-range value is refused rather than cut to its low byte; type
//   letters are the low byte of their argument.
// - No exception leaves an export: an allocation failure inside becomes
//   result 1 with extended code 9999.
// - All state is one Database over the system's files, shared by every
//   caller; one caller at a time.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "qdbserv/convert.h"
#include "qdbserv/database.h"
#include "qdbserv/format.h"
#include "qdbserv/qdbserv.h"

namespace qdb {
namespace {

// PATH_MAX already counts the terminating NUL, so a path of PATH_MAX - 1 characters is the longest
// that fits() lets through.
constexpr size_t kNameLimit = PATH_MAX;        // names shorter than this
// Up to 39 characters pass, well below the 449 that kMaxExpression in format.h allows at creation.
constexpr size_t kExpressionInArea = 40;
constexpr size_t kExpressionOutArea = 128;
// An index whose key length is 80 or more is refused by every export using this area, although
// format.h allows keys of 100 bytes. Only the larger removal area takes such keys.
constexpr size_t kKeyArea = 80;
constexpr size_t kRemoveKeyArea = 160;
constexpr size_t kTextArea = 80;
// Holds record data without the flag byte. Exactly 2048 bytes still fit, because no terminator is
// added.
constexpr size_t kRecordArea = 2048;
// Smaller than kMaxFields: a request to create 60 fields fails with the list-area code, one for
// 200 with the too-many-fields code.
constexpr size_t kFieldListEntries = 50;

// Built on the first call and kept until the process ends, so a handle from one export stays
// meaningful to the next. Exports reach tables and indexes only through this object.
Database& database() {
  static Database db(systemFileSystem());
  return db;
}

// Runs an export's body and packs its Status. The exports have C linkage, so anything thrown is
// caught here, not just allocation failures. Nothing is rolled back: steps the body finished
// before the throw keep their effect.
template <typename F>
uint32_t guarded(F&& body) {
  try {
    return body().packed();
  } catch (...) {
    return Status::failure(QDB_X_WORK_AREA).packed();
  }
}

// A NUL-terminated argument of at most `area - 1` characters.
bool fits(const char* text, size_t area, std::string* out) {
  if (text == nullptr) return false;
  // The scan stops at `area` bytes, so text without a terminator is never read further. With an
  // area of 40, 39 characters pass and 40 are refused. `out` is assigned only on success.
  size_t n = strnlen(text, area);
  if (n == area) return false;
  out->assign(text, n);
  return true;
}

// Copies a key argument for `index` into `area` (zeroed), `areaSize` bytes.
Status keyIn(const Index& index, const char* key, size_t areaSize, uint8_t* area) {
  // Clearing the whole area gives a short character key its zero padding: "AB" for a 10-byte key
  // becomes two letters and eight zeros.
  std::memset(area, 0, areaSize);
  if (key == nullptr) return Status::failure(QDB_X_KEY_AREA);
  // A binary key may contain zero bytes, so its length cannot be found by scanning. The caller
  // must supply 8 readable bytes.
  if (index.numeric()) {
    std::memcpy(area, key, kNumericKeyLength);
    return Status::ok();
  }
  // The index's key length is tested as well as the text: with an 80-byte area, an index of key
  // length 80 is refused even for a three-letter key.
  if (static_cast<size_t>(index.keyLength()) >= areaSize) return Status::failure(QDB_X_KEY_AREA);
  // The limit here is the area, not the key length. Text longer than the index's keys is still
  // copied whole if it fits.
  size_t n = strnlen(key, areaSize);
  if (n == areaSize) return Status::failure(QDB_X_KEY_AREA);
  std::memcpy(area, key, n);
  return Status::ok();
}

// Runs `op` on the index named by `handle` with `key` copied into an area of
// `AreaSize` bytes.
template <size_t AreaSize, typename Op>
Status withKey(uint16_t handle, const char* key, Op op) {
  // The index has to be found before the key is copied, because its type and key length decide how
  // keyIn() reads the argument. The area lives on this stack frame, so `op` must not keep the
  // pointer.
  Index* x = database().index(handle);
  if (x == nullptr) return Status::failure(QDB_X_INDEX_HANDLE);
  uint8_t area[AreaSize];
  Status s = keyIn(*x, key, AreaSize, area);
  if (!s.isOk()) return s;
  return op(*x, area);
}

// Subtracts the flag byte: fields totalling 100 bytes give a record length of 101 and a size of
// 100. `*size` is set even when the result is a refusal, so callers must test the status before
// copying.
Status recordSize(Table& t, size_t* size) {
  *size = static_cast<size_t>(t.recordLength() - 1);
  if (*size > kRecordArea) return Status::failure(QDB_X_RECORD_AREA);
  return Status::ok();
}

Status step(uint16_t handle, char* key, uint32_t* record, bool forward) {
  Index* x = database().index(handle);
  if (x == nullptr) return Status::failure(QDB_X_INDEX_HANDLE);
  // Tested before the index moves, so a refused call does not lose a key by stepping past it.
  if (key == nullptr || static_cast<size_t>(x->keyLength()) >= kKeyArea) return Status::failure(QDB_X_KEY_AREA);
  uint8_t area[kKeyArea] = {};
  uint32_t r = 0;
  Status s = forward ? x->next(area, &r) : x->previous(area, &r);
  if (s.isOk()) {
    // The caller's buffer needs key length + 1 bytes. A numeric key comes out as raw bytes that
    // may include zeros, so the added NUL is useful only for character keys. When the step fails,
    // neither output is touched.
    std::memcpy(key, area, static_cast<size_t>(x->keyLength()));
    key[x->keyLength()] = '\0';
    if (record != nullptr) *record = r;
  }
  return s;
}

// Erases the function's type for the table. A caller must cast the entry back to the type named in
// QDB_EXPORT_LIST before calling, since a call through another function type is undefined.
template <typename F>
QdbProc proc(F* f) {
  return reinterpret_cast<QdbProc>(f);
}

}  // namespace
}  // namespace qdb

using qdb::Status;
using qdb::proc;
using qdb::database;

extern "C" {

// Unlike the other numbered exports, this one returns a plain 1 instead of a packed status, and it
// ignores its argument.
QDB_API int16_t WEP(int16_t) { return 1; }

// Returns no handle; using the new index takes a separate QDBIOPEN. The key length goes on as
// given, while the type is cut to its low byte, so 0x0143 means 'C'.
QDB_API uint32_t QDBICREAT(const char* name, const char* expression, int16_t keyLength, int16_t keyType) {
  return qdb::guarded([&] {
    std::string path, expr;
    if (!qdb::fits(name, qdb::kNameLimit, &path)) return Status::failure(QDB_X_NAME_AREA);
    if (!qdb::fits(expression, qdb::kExpressionInArea, &expr)) return Status::failure(QDB_X_EXPRESSION_IN_AREA);
    return qdb::Index::create(database().fileSystem(), path, expr, keyLength, static_cast<char>(keyType & 0xFF));
  });
}

QDB_API uint32_t QDBCREAT(const char* name, int16_t fieldCount, const QdbFieldDesc* fields) {
  return qdb::guarded([&] {
    std::string path;
    if (!qdb::fits(name, qdb::kNameLimit, &path)) return Status::failure(QDB_X_NAME_AREA);
    // The sign is tested first, because the later cast to size_t would turn a negative count into
    // a huge one.
    if (fieldCount <= 0) return Status::failure(QDB_X_NO_FIELDS);
    if (fieldCount > qdb::kMaxFields) return Status::failure(QDB_X_TOO_MANY_FIELDS);
    if (static_cast<size_t>(fieldCount) > qdb::kFieldListEntries || fields == nullptr)
      return Status::failure(QDB_X_FIELD_LIST_AREA);
    std::vector<qdb::FieldDef> defs(static_cast<size_t>(fieldCount));
    for (size_t i = 0; i < defs.size(); ++i) {
      const QdbFieldDesc& f = fields[i];
      // The name array need not hold a NUL, so the scan is bounded by its size.
      size_t n = strnlen(f.name, sizeof f.name);
      defs[i].name.assign(f.name, n);
      if (n == sizeof f.name) defs[i].name += '?';  // no terminator: longer than 10
      defs[i].type = f.type;
      defs[i].length = f.length;
      defs[i].decimals = f.decimals;
    }
    // Reached only when the whole list has been copied, so the caller's array is not needed during
    // creation.
    return qdb::Table::create(database().fileSystem(), path, defs);
  });
}

QDB_API uint32_t QDBIOPEN(const char* name, uint16_t* handle) {
  return qdb::guarded([&] {
    // Cleared before any check, so a caller that overlooks a failure holds 0 and not a handle from
    // an earlier call.
    if (handle != nullptr) *handle = 0;
    std::string path;
    if (!qdb::fits(name, qdb::kNameLimit, &path)) return Status::failure(QDB_X_NAME_AREA);
    // Without a place for the handle, the opened index could never be named again, not even to
    // close it.
    if (handle == nullptr) return Status::failure(QDB_X_INDEX_OPEN);
    return database().openIndex(path, handle);
  });
}

QDB_API uint32_t QDBOPEN(const char* name, uint16_t* handle) {
  return qdb::guarded([&] {
    // Same order as in QDBIOPEN: clear the handle, check the name, then insist on a place to store
    // the result.
    if (handle != nullptr) *handle = 0;
    std::string path;
    if (!qdb::fits(name, qdb::kNameLimit, &path)) return Status::failure(QDB_X_NAME_AREA);
    if (handle == nullptr) return Status::failure(QDB_X_TABLE_OPEN);
    return database().openTable(path, handle);
  });
}

QDB_API uint32_t QDBICLOSE(uint16_t index) {
  // The handle is not looked up here; closeIndex() receives the number itself and its status is
  // returned.
  return qdb::guarded([&] { return database().closeIndex(index); });
}

QDB_API uint32_t QDBCLOSE(uint16_t table) {
  return qdb::guarded([&] { return database().closeTable(table); });
}

QDB_API uint32_t QDBREWIND(uint16_t index) {
  qdb::Index* x = database().index(index);
  if (x == nullptr) return Status::failure(QDB_X_INDEX_HANDLE).packed();
  // The position belongs to the index, not to the caller, so everyone using this handle is moved.
  // An unknown handle is the only refusal.
  x->rewind();
  return Status::ok().packed();
}

QDB_API uint32_t QDBFWD(uint16_t index) {
  qdb::Index* x = database().index(index);
  if (x == nullptr) return Status::failure(QDB_X_INDEX_HANDLE).packed();
  x->forward();
  return Status::ok().packed();
}

QDB_API uint32_t QDBNKEY(uint16_t index, char* key, uint32_t* record) {
  // Shares step() with QDBPKEY; the flag alone selects the direction.
  return qdb::guarded([&] { return qdb::step(index, key, record, true); });
}

QDB_API uint32_t QDBPKEY(uint16_t index, char* key, uint32_t* record) {
  return qdb::guarded([&] { return qdb::step(index, key, record, false); });
}

QDB_API uint32_t QDBTKEY(uint16_t index, const char* key, uint32_t* record) {
  return qdb::guarded([&] {
    return qdb::withKey<qdb::kKeyArea>(index, key, [record](qdb::Index& x, const uint8_t* area) {
      uint32_t r = 0;
      Status s = x.search(area, &r);
      // The record number is also handed out for QDB_R_GREATER, so that result still carries a
      // usable record. For other results the caller's variable keeps its old value.
      if (record != nullptr && (s.isOk() || s.result() == QDB_R_GREATER)) *record = r;
      return s;
    });
  });
}

QDB_API uint32_t QDBPUTRK(uint16_t table, uint16_t index, const char* key, const char* data) {
  return qdb::guarded([&] {
    qdb::Table* t = database().table(table);
    // Table and index handles have separate codes here, so the caller can tell which of the two
    // was wrong.
    if (t == nullptr) return Status::failure(QDB_X_KEYED_WRITE_TABLE);
    qdb::Index* x = database().index(index);
    if (x == nullptr) return Status::failure(QDB_X_KEYED_WRITE_INDEX);
    uint8_t area[qdb::kKeyArea];
    Status s = qdb::keyIn(*x, key, sizeof area, area);
    if (!s.isOk()) return s;
    size_t size = 0;
    s = qdb::recordSize(*t, &size);
    // Null data shares its code with a record too long for the area. Every argument check is done
    // before keyedWrite(), so a refusal here changes neither file.
    if (!s.isOk() || data == nullptr) return Status::failure(QDB_X_RECORD_AREA);
    uint8_t record[qdb::kRecordArea];
    // Copies by length, not as text, so zero bytes in the data survive. The caller must supply the
    // full `size` bytes; the rest of the area stays uninitialized and must not be used.
    std::memcpy(record, data, size);
    return database().keyedWrite(table, index, area, record);
  });
}

QDB_API uint32_t QDBPUTR(uint16_t table, uint32_t record, const char* data) {
  return qdb::guarded([&] {
    qdb::Table* t = database().table(table);
    if (t == nullptr) return Status::failure(QDB_X_TABLE_HANDLE);
    size_t size = 0;
    Status s = qdb::recordSize(*t, &size);
    if (!s.isOk() || data == nullptr) return Status::failure(QDB_X_RECORD_AREA);
    uint8_t area[qdb::kRecordArea];
    std::memcpy(area, data, size);
    // The record number is passed on as given; put() decides which numbers it accepts.
    return t->put(record, area);
  });
}

QDB_API uint32_t QDBGETRK(uint16_t table, uint16_t index, const char* key, char* data, uint8_t* deleted) {
  return qdb::guarded([&] {
    qdb::Table* t = database().table(table);
    if (t == nullptr) return Status::failure(QDB_X_KEYED_READ_TABLE);
    qdb::Index* x = database().index(index);
    if (x == nullptr) return Status::failure(QDB_X_KEYED_READ_INDEX);
    size_t size = 0;
    Status s = qdb::recordSize(*t, &size);
    // Checked before the key, so when both are unusable the caller sees the record-area code.
    if (!s.isOk() || data == nullptr) return Status::failure(QDB_X_RECORD_AREA);
    uint8_t area[qdb::kKeyArea];
    s = qdb::keyIn(*x, key, sizeof area, area);
    if (!s.isOk()) return s;
    uint8_t record[qdb::kRecordArea] = {};
    bool gone = false;
    s = database().keyedRead(table, index, area, record, &gone);
    // A failed read may have left part of a record in the area. Clearing it means the caller gets
    // zeros and never a fragment.
    if (!s.isOk()) std::memset(record, 0, size);
    // Runs after a failed read too, overwriting the caller's buffer with zeros. The refusals above
    // return earlier and leave it untouched. No NUL is added, so the buffer needs exactly `size`
    // bytes.
    std::memcpy(data, record, size);
    // The condition groups as (ok and gone) ? 1 : 0, so a failed read reports 0.
    if (deleted != nullptr) *deleted = s.isOk() && gone ? 1 : 0;
    return s;
  });
}

QDB_API uint32_t QDBGETR(uint16_t table, uint32_t record, char* data, uint8_t* deleted) {
  return qdb::guarded([&] {
    qdb::Table* t = database().table(table);
    if (t == nullptr) return Status::failure(QDB_X_TABLE_HANDLE);
    size_t size = 0;
    Status s = qdb::recordSize(*t, &size);
    if (!s.isOk() || data == nullptr) return Status::failure(QDB_X_RECORD_AREA);
    uint8_t area[qdb::kRecordArea] = {};
    bool gone = false;
    s = t->read(record, area, &gone);
    // As in QDBGETRK, a failed read gives the caller zeros and a deleted flag of 0.
    if (!s.isOk()) std::memset(area, 0, size);
    std::memcpy(data, area, size);
    if (deleted != nullptr) *deleted = s.isOk() && gone ? 1 : 0;
    return s;
  });
}

QDB_API uint32_t QDBDELETE(uint16_t table, uint32_t record) {
  return qdb::guarded([&] {
    qdb::Table* t = database().table(table);
    if (t == nullptr) return Status::failure(QDB_X_TABLE_HANDLE);
    // No record data is exchanged, so the 2048-byte limit does not apply and tables with longer
    // records can be used here.
    return t->markDeleted(record);
  });
}

QDB_API uint32_t QDBAKEY(uint16_t index, const char* key, uint32_t record) {
  return qdb::guarded([&] {
    // The record number is captured by value and passed to add() with the copied key.
    return qdb::withKey<qdb::kKeyArea>(index, key,
                                       [record](qdb::Index& x, const uint8_t* area) { return x.add(area, record); });
  });
}

QDB_API uint32_t QDBRMVKEY(uint16_t index, const char* key, uint32_t record) {
  return qdb::guarded([&] {
    // The 160-byte area admits every key length up to kMaxKeyLength: a 100-byte key can be removed
    // here, though QDBAKEY refuses it.
    return qdb::withKey<qdb::kRemoveKeyArea>(
        index, key, [record](qdb::Index& x, const uint8_t* area) { return x.remove(area, record); });
  });
}

QDB_API uint32_t QDBGETF(uint16_t table, uint16_t* recordSize, uint8_t* month, uint8_t* day, void*,
                         uint8_t* fieldCount, QdbFieldDesc* fields) {
  return qdb::guarded([&] {
    qdb::Table* t = database().table(table);
    if (t == nullptr) return Status::failure(QDB_X_TABLE_HANDLE);
    const auto& defs = t->fields();
    // Tested before any output is written, and only when the list is wanted. A table with 128
    // fields can still report its counts if `fields` is null.
    if (fields != nullptr && defs.size() > qdb::kFieldListEntries) return Status::failure(QDB_X_FIELD_LIST_AREA);
    if (recordSize != nullptr) *recordSize = static_cast<uint16_t>(t->recordLength() - 1);
    if (month != nullptr) *month = t->month();
    if (day != nullptr) *day = t->day();
    // At most kMaxFields, 128, which fits the byte. The caller's array needs this many entries, so
    // a first call with null `fields` can be used to size it.
    if (fieldCount != nullptr) *fieldCount = static_cast<uint8_t>(defs.size());
    if (fields != nullptr) {
      for (size_t i = 0; i < defs.size(); ++i) {
        // The entry keeps its layout: the first 10 characters and a NUL.
        QdbFieldDesc d {};
        // Copying at most 10 bytes into a zeroed entry keeps the last byte as the NUL. An
        // 11-character name loses its last letter here; QDBFNAME returns it whole.
        std::memcpy(d.name, defs[i].name.data(), std::min(defs[i].name.size(), sizeof d.name - 1));
        d.type = defs[i].type;
        d.length = static_cast<uint8_t>(defs[i].length);
        d.decimals = static_cast<uint8_t>(defs[i].decimals);
        fields[i] = d;
      }
    }
    return Status::ok();
  });
}

QDB_API uint32_t QDBFNAME(uint16_t table, int16_t field, char* name) {
  return qdb::guarded([&] {
    qdb::Table* t = database().table(table);
    if (t == nullptr) return Status::failure(QDB_X_TABLE_HANDLE);
    const auto& defs = t->fields();
    // Fields are numbered from 1, so field 1 is defs[0]. Zero and negative numbers are caught
    // before the cast.
    if (field < 1 || static_cast<size_t>(field) > defs.size()) return Status::failure(QDB_X_FIELD_NUMBER);
    if (name == nullptr) return Status::failure(QDB_X_TEXT_AREA);
    const std::string& n = defs[static_cast<size_t>(field) - 1].name;
    // The buffer size cannot be checked. Names read from a file can have 11 characters, so the
    // caller needs 12 bytes.
    std::memcpy(name, n.c_str(), n.size() + 1);
    return Status::ok();
  });
}

QDB_API uint32_t QDBKEXPR(uint16_t index, char* type, char* expression, uint16_t* length, uint8_t* keyLength) {
  return qdb::guarded([&] {
    qdb::Index* x = database().index(index);
    if (x == nullptr) return Status::failure(QDB_X_INDEX_HANDLE);
    char letter = 'C';
    std::string text;
    Status s = x->expression(&letter, &text);
    if (!s.isOk()) return s;
    // Comes before the first output, so an expression that is too long leaves all four untouched.
    // At most 127 characters pass, so a 128-byte buffer is enough.
    if (text.size() >= qdb::kExpressionOutArea) return Status::failure(QDB_X_EXPRESSION_OUT_AREA);
    if (type != nullptr) *type = letter;
    if (expression != nullptr) std::memcpy(expression, text.c_str(), text.size() + 1);
    // Counts the NUL: a five-character expression reports 6.
    if (length != nullptr) *length = static_cast<uint16_t>(text.size() + 1);
    if (keyLength != nullptr) *keyLength = static_cast<uint8_t>(x->keyLength());
    return Status::ok();
  });
}

QDB_API uint32_t QDBATOFLD(const char* text, int16_t width, int16_t decimals, char* field) {
  return qdb::guarded([&] {
    std::string in, out;
    if (!qdb::fits(text, qdb::kTextArea, &in) || field == nullptr) return Status::failure(QDB_X_TEXT_AREA);
    // Width 79 is the largest that leaves room for a NUL in 80 bytes. Zero and negative widths are
    // left to toField().
    if (width >= static_cast<int>(qdb::kTextArea)) return Status::failure(QDB_X_TEXT_AREA);
    // Extended code 0 separates text that cannot be converted from an argument that does not fit.
    if (!qdb::toField(in, width, decimals, &out)) return Status(QDB_R_FAILURE, 0);
    std::memcpy(field, out.c_str(), out.size() + 1);
    return Status::ok();
  });
}

QDB_API uint32_t QDBFLDTOA(const char* field, int16_t length, char* text) {
  return qdb::guarded([&] {
    std::string in, out;
    // The field must end in a NUL within 80 bytes even though a length is also given; fromField()
    // gets both.
    if (!qdb::fits(field, qdb::kTextArea, &in) || text == nullptr) return Status::failure(QDB_X_TEXT_AREA);
    if (!qdb::fromField(in, length, &out)) return Status(QDB_R_FAILURE, 0);
    std::memcpy(text, out.c_str(), out.size() + 1);
    return Status::ok();
  });
}

QDB_API uint32_t QDBATOKEY(const char* text, char* key) {
  return qdb::guarded([&] {
    std::string in;
    if (!qdb::fits(text, qdb::kTextArea, &in) || key == nullptr) return Status::failure(QDB_X_TEXT_AREA);
    // Writes 8 raw bytes without a NUL. toKey() reports no failure, so any text that fits produces
    // a key.
    qdb::putDouble(reinterpret_cast<uint8_t*>(key), qdb::toKey(in));
    return Status::ok();
  });
}

QDB_API uint32_t QDBKEYTOA(const char* key, char* text) {
  return qdb::guarded([&] {
    if (key == nullptr || text == nullptr) return Status::failure(QDB_X_TEXT_AREA);
    // `text` is input as well as output: byte 0 holds the decimals and byte 1 the type letter,
    // both read before the result overwrites them. The cast makes a byte of 0xFF mean 255, not -1.
    const int decimals = static_cast<uint8_t>(text[0]);
    const char type = text[1];
    const double value = qdb::getDouble(reinterpret_cast<const uint8_t*>(key));
    std::string out;
    // Only 'D' and 'd' select a date; any other letter is treated as a number and the decimals
    // apply.
    bool ok = type == 'D' || type == 'd' ? qdb::dateKeyToText(value, &out)
                                         : qdb::numberKeyToText(value, decimals, &out);
    // Covers both a failed conversion, with extended code 0, and a result of 80 or more
    // characters, with the text-area code. Either way the caller is left with an empty string
    // instead of the input bytes.
    if (!ok || out.size() >= qdb::kTextArea) {
      text[0] = '\0';
      return Status(QDB_R_FAILURE, ok ? QDB_X_TEXT_AREA : 0);
    }
    std::memcpy(text, out.c_str(), out.size() + 1);
    return Status::ok();
  });
}

QDB_API uint32_t QDBSIZE(uint16_t table, uint32_t* count) {
  qdb::Table* t = database().table(table);
  if (t == nullptr) return Status::failure(QDB_X_TABLE_HANDLE).packed();
  // With a null `count` the call still tells whether the handle is valid.
  if (count != nullptr) *count = t->size();
  return Status::ok().packed();
}

QDB_API uint32_t QDBDATETOKEY(const char* text, char* key) {
  return qdb::guarded([&] {
    std::string in;
    if (!qdb::fits(text, qdb::kTextArea, &in) || key == nullptr) return Status::failure(QDB_X_TEXT_AREA);
    double value = 0;
    // Unlike QDBATOKEY, this conversion can refuse its text; `key` is then left unchanged.
    if (!qdb::dateTextToKey(in, &value)) return Status(QDB_R_FAILURE, 0);
    qdb::putDouble(reinterpret_cast<uint8_t*>(key), value);
    return Status::ok();
  });
}

// Every export of the list has the type its entry names, and the numbers
// are those of the export count without gaps or repeats.
#define QDB_CHECK_TYPE(number, name, type) \
  static_assert(std::is_same_v<decltype(&name), type>, #name " does not have the type " #type);
// Expands to one static_assert per entry, so changing a signature without its typedef stops the
// build instead of giving callers a wrong cast.
QDB_EXPORT_LIST(QDB_CHECK_TYPE)
#undef QDB_CHECK_TYPE

namespace {
constexpr bool numbersRunWithoutGaps() {
  // Indexed by export number. The range is tested before the array is read, so number 28 needs a
  // count of at least 29, and a number used twice finds its slot already set.
  bool seen[QDB_EXPORT_COUNT] = {};
#define QDB_SEE(number, name, type) \
  if ((number) < 1 || (number) >= QDB_EXPORT_COUNT || seen[number]) return false; \
  seen[number] = true;
  QDB_EXPORT_LIST(QDB_SEE)
#undef QDB_SEE
  return true;
}
static_assert(numbersRunWithoutGaps(), "the export numbers must run from 1 without gaps");
}  // namespace

// Not in the list itself, so it has no number and must be found by name. Each call returns the
// same static table, which the caller must not free.
QDB_API const QdbExportTable* QDBEXPORTS(void) {
  static const QdbExportTable table = [] {
    // The empty braces null every entry first. Entry 0 belongs to no export and stays null.
    QdbExportTable t = {QDB_EXPORT_COUNT, {}};
#define QDB_ENTRY(number, name, type) t.proc[number] = proc(name);
    // Each entry is placed by its number, not its position in the list: X(5, QDBOPEN, ...) fills
    // proc[5].
    QDB_EXPORT_LIST(QDB_ENTRY)
#undef QDB_ENTRY
    return t;
  }();
  return &table;
}

}  // extern "C"
