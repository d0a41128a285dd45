// Inside the database statements: the four channels, the record layouts
// read from the symbol table, and the conversions between record variables
// and the record image of a table. The statements themselves are in
// database.cpp; the engine is reached only through its bound exports
// (runtime/qdbserv_exports.h).
//
// A channel couples an open table (BASE.dbf) with its index (BASE.ndx).
// Each channel keeps its own current key, in the form its index holds:
// character keys blank-padded to the key length, numeric and date keys as
// the 8 bytes of a double. Records travel through an image of the table's
// record (without the deletion flag) of at most kImageArea bytes; keys are
// at most kKeyArea - 1 bytes; these are the engine's limits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/qdbserv_exports.h"
#include "runtime/qwin_exports.h"
#include "vm/image.h"

namespace corvane::runtime {

constexpr int kChannels = 4;
constexpr size_t kKeyArea = 80;      // a key and its NUL
constexpr size_t kImageArea = 2048;  // one record's data
constexpr int kTableFields = 50;     // fields a record type gives a table
constexpr int kFieldNameMax = 10;

// A record field as a table field.
struct RecordField {
  enum class Kind : uint8_t { Integer, Real, Text };
  Kind kind = Kind::Text;
  uint32_t offset = 0;       // byte offset in the record variable
  uint32_t imageOffset = 0;  // byte offset in the record image
  int width = 0;             // text length or number width: the field length
  int decimals = 0;          // reals only
  std::string name;          // the table field's name

  bool numeric() const { return kind != Kind::Text; }
  char typeLetter() const { return numeric() ? 'N' : 'C'; }
  // Bytes the field takes in the record variable.
  uint32_t bytes() const {
    return kind == Kind::Integer ? 2u : kind == Kind::Real ? 4u : static_cast<uint32_t>(width);
  }
};

// The fields of a record type in order, fillers left out.
struct RecordLayout {
  std::vector<RecordField> fields;
  uint32_t recordBytes = 0;  // the record variable's size

  // The fields a table holds: the first kTableFields.
  int tableFieldCount() const {
    return static_cast<int>(std::min<size_t>(fields.size(), kTableFields));
  }
  // Bytes of the table fields in the record image.
  uint32_t imageBytes() const;
  // Whether two of the table fields have the same name.
  bool namesCollide() const;
};

// The layout of the record type at entry `typeEntry`; false when that entry
// is not a record type.
bool readLayout(const SymbolTable& symbols, int typeEntry, RecordLayout* layout);
// The record type of the record variable (or record parameter) at entry
// `variableEntry`, from the link entry that follows it; -1 when there is
// none.
int recordTypeOf(const SymbolTable& symbols, int variableEntry);
// The table field name of a record field's entry name: without the leading
// '.', cut to 10 characters, a last character that is not a letter or digit
// dropped.
std::string tableFieldName(std::string_view entryName);

// What a conversion needs: the engine's field conversion, qwin's character
// sets, and whether the table's texts are in the OEM set.
struct Conversion {
  const QdbExports& db;
  const QwinExports& qwin;
  bool oem = false;
};

// The record variable's table fields into `image` (layout.imageBytes()
// bytes): numbers right-aligned in their width (stars when they do not
// fit), texts up to their first NUL and blank-padded. `record` holds
// `available` bytes; a field beyond them is left blank.
void recordToImage(const RecordLayout& layout, const uint8_t* record, uint32_t available,
                   const Conversion& conversion, char* image);
// The image into the record variable's table fields. Returns false when a
// number did not fit its Integer field and was clamped to -32768..32767.
bool imageToRecord(const RecordLayout& layout, const char* image, const Conversion& conversion,
                   uint8_t* record, uint32_t available);
// The text of one number field as the table holds it: `width` characters.
std::string numberFieldText(const QdbExports& db, std::string_view number, int width, int decimals);

// One channel of a running program.
struct DbChannel {
  uint16_t index = 0;
  uint16_t table = 0;                // 0: the channel is closed
  int32_t record = 0;                // the current record; 0 none, -1 after a close
  uint8_t keyLength = 0;             // bytes of the index's keys
  bool numericKeys = false;          // the index holds doubles (numeric and date keys)
  char keyType = 0;                  // the type letter of the table's first field
  bool oem = false;                  // the table's texts are in the OEM set
  uint32_t serial = 0;               // which open this is: a new one for every DBOPEN
  std::array<char, kKeyArea> key{};  // the current key in index form
  uint16_t recordSize = 0;           // the table's record without its flag
  uint8_t fieldCount = 0;
  std::array<QdbFieldDesc, kTableFields> fields{};

  bool open() const { return table != 0; }
  // Bytes of a key that count (8 for a double).
  size_t keyBytes() const { return numericKeys ? 8 : keyLength; }
  void clearKey() { key.fill(0); }
};

// The database group's state: the engine, loaded on first use, and the
// channels numbered 1 to kChannels.
class DatabaseState {
 public:
  DatabaseState() = default;
  DatabaseState(const DatabaseState&) = delete;
  DatabaseState& operator=(const DatabaseState&) = delete;
  ~DatabaseState();

  // The engine's exports; null when the library cannot be loaded (the
  // reason is written on stderr once).
  const QdbExports* engine();
  // Channel `number`; null outside 1..kChannels.
  DbChannel* channel(int number);
  // Closes the channel's index and table (nothing for a closed channel) and
  // leaves it closed with record -1. Returns the first failing result of
  // the engine, 0 when both closed cleanly.
  uint32_t close(DbChannel& ch);
  // Closes every open channel; false when a table's last data could not be
  // written.
  bool closeAll();
  // A serial for a channel that opens, never given before.
  uint32_t nextSerial() { return ++serials_; }

 private:
  QdbLibrary library_;
  bool loadTried_ = false;
  uint32_t serials_ = 0;
  std::array<DbChannel, kChannels> channels_{};
};

// A key in the channel's index form from a text: character keys cut or
// blank-padded to the key length (converted to the OEM set for an OEM
// table when `fromProgram`); numeric keys the number at the start of the
// text, date keys (a first field of type D) the date CCYYMMDD.
void keyFromText(const QdbExports& db, const QwinExports& qwin, const DbChannel& ch,
                 std::string_view text, bool fromProgram, char* key);

// Puts the index's cursor on the pair (key, record): the first of the
// keys equal to `key` (its first `keyBytes` bytes count), then on among
// them to `record`, so that a key the index holds more than once leads to
// the record meant. When `record` is not among them (or is 0 or less) the
// first of them stands. Returns the search's result and in *found the
// record the cursor stands on.
uint32_t seekKey(const QdbExports& db, uint16_t index, const char* key, size_t keyBytes,
                 int32_t record, uint32_t* found);

// The low half of an engine result.
constexpr uint16_t resultCode(uint32_t result) { return static_cast<uint16_t>(result & 0xFFFF); }

}  // namespace corvane::runtime
