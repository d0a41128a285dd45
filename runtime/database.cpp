// The database statements: DBCREATE, DBOPEN, DBCLOSE, DBWRITE, DBFIND,
// DBMODE and DBDELETE over the four channels (runtime/database.h), and the
// table of the group with the record browser and the record form. Each
// sets the error value: 0, 20 for a channel outside 1..4, the engine's
// result + 20, or 32 and 33 for the record variable (runtime/runtime.h).
#include <cctype>
#include <cstring>

#include "runtime/database_statements.h"
#include "runtime/file_names.h"

namespace corvane::runtime {

uint16_t dbError(uint32_t result) {
  const uint16_t code = resultCode(result);
  return code == 0 ? uint16_t{kOk} : static_cast<uint16_t>(kDbBadChannel + code);
}

const QdbExports* dbEngine(Call& c) {
  const QdbExports* db = c.rt.database.engine();
  if (!db) c.m.errorValue = kDbFailure;
  return db;
}

DbChannel* dbChannel(Call& c, int16_t number, bool mustBeOpen) {
  DbChannel* ch = c.rt.database.channel(number);
  if (!ch) {
    c.m.errorValue = kDbBadChannel;
    return nullptr;
  }
  if (mustBeOpen && !ch->open()) {
    c.m.errorValue = kDbFailure;
    return nullptr;
  }
  return ch;
}

bool popRecord(Call& c, RecordArgument* arg) {
  const int entry = c.m.popWord();
  const uint16_t word = c.m.popWord();
  const SymbolTable& symbols = c.m.image.symbols;
  if (!readLayout(symbols, recordTypeOf(symbols, entry), &arg->layout) ||
      arg->layout.imageBytes() > kImageArea) {
    return false;
  }
  uint32_t words = 0;
  arg->bytes = reinterpret_cast<uint8_t*>(c.m.wordsAt(Location{0, word}, &words));
  arg->available = std::min(arg->layout.recordBytes, 2 * words);
  return true;
}

void keyOfImage(const QdbExports& db, const QwinExports& qwin, const DbChannel& ch,
                const char* image, char* key) {
  const size_t length =
      ch.fieldCount > 0 ? std::min<size_t>(ch.fields[0].length, ch.recordSize) : 0;
  keyFromText(db, qwin, ch, std::string_view(image, strnlen(image, length)), false, key);
}

namespace {

Conversion conversionFor(Call& c, const QdbExports& db, const DbChannel* ch) {
  return Conversion{db, c.rt.qwin, ch != nullptr && ch->oem};
}

std::string dbName(std::string_view base, const char* extension) {
  return hostPath(std::string(base) + extension);
}

// Whether the record type's table fields are the open table's: the same
// count, and each of the same type, length and decimals (names may differ).
bool matchesTable(const RecordLayout& layout, const DbChannel& ch) {
  if (layout.tableFieldCount() != ch.fieldCount || layout.imageBytes() != ch.recordSize)
    return false;
  for (int i = 0; i < layout.tableFieldCount(); ++i) {
    const RecordField& f = layout.fields[static_cast<size_t>(i)];
    const QdbFieldDesc& d = ch.fields[static_cast<size_t>(i)];
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(d.type)));
    const bool typeFits = f.numeric() ? (type == 'N' || type == 'F') : type == 'C';
    if (!typeFits || d.length != f.width || (f.numeric() && d.decimals != f.decimals)) return false;
  }
  return true;
}

// '.': the current key again, and among equal keys the channel's own
// record, so that a duplicate key does not lead to another record.
uint32_t findCurrent(const QdbExports& db, const DbChannel& ch, uint32_t* record) {
  return seekKey(db, ch.index, ch.key.data(), ch.keyBytes(), ch.record, record);
}

// --- the statements ------------------------------------------------------------------

// DBCREATE base, recordtype: a table of the record type's fields and an
// index on its first field, both left closed.
uint16_t dbCreate(Call& c) {
  const int typeEntry = c.m.popWord();
  const std::string base = c.popText();
  const QdbExports* db = dbEngine(c);
  if (!db) return 0;
  RecordLayout layout;
  if (!readLayout(c.m.image.symbols, typeEntry, &layout) || layout.imageBytes() > kImageArea ||
      layout.namesCollide()) {
    c.m.errorValue = kDbRecordMismatch;
    return 0;
  }
  std::array<QdbFieldDesc, kTableFields> fields{};
  const int count = layout.tableFieldCount();
  for (int i = 0; i < count; ++i) {
    const RecordField& f = layout.fields[static_cast<size_t>(i)];
    if (f.width > 255) {
      c.m.errorValue = kDbRecordMismatch;
      return 0;
    }
    QdbFieldDesc& d = fields[static_cast<size_t>(i)];
    std::memcpy(d.name, f.name.data(), std::min<size_t>(f.name.size(), kFieldNameMax));
    d.type = f.typeLetter();
    d.length = static_cast<uint8_t>(f.width);
    d.decimals = static_cast<uint8_t>(f.decimals);
  }
  uint32_t r =
      db->QDBCREAT(dbName(base, ".dbf").c_str(), static_cast<int16_t>(count), fields.data());
  if (resultCode(r) == 0 && !layout.fields.empty()) {
    const RecordField& first = layout.fields.front();
    const int keyLength = first.numeric() ? 8 : std::min<int>(first.width, kKeyArea - 1);
    r = db->QDBICREAT(dbName(base, ".ndx").c_str(), first.name.c_str(),
                      static_cast<int16_t>(keyLength), first.typeLetter());
  }
  c.m.errorValue = dbError(r);
  return 0;
}

// DBOPEN #channel, base [, oem]: the table, its description, the index and
// its key; the channel stands on the first key. A channel that is open is
// closed first. The steps stop at the first failure; what opened stays open
// in the channel.
uint16_t dbOpen(Call& c) {
  const int16_t oem = c.m.popInteger();
  const std::string base = c.popText();
  DbChannel* ch = dbChannel(c, c.m.popInteger(), false);
  if (!ch) return 0;
  const QdbExports* db = dbEngine(c);
  if (!db) return 0;
  c.rt.database.close(*ch);
  ch->record = 0;
  ch->serial = c.rt.database.nextSerial();
  uint32_t r = db->QDBOPEN(dbName(base, ".dbf").c_str(), &ch->table);
  if (resultCode(r) == 0) {
    r = db->QDBGETF(ch->table, &ch->recordSize, nullptr, nullptr, nullptr, &ch->fieldCount,
                    ch->fields.data());
    if (resultCode(r) == 0) {
      ch->keyType =
          ch->fieldCount > 0
              ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch->fields[0].type)))
              : 0;
      r = db->QDBIOPEN(dbName(base, ".ndx").c_str(), &ch->index);
    }
  }
  if (resultCode(r) == 0) {
    char type = 0;
    r = db->QDBKEXPR(ch->index, &type, nullptr, nullptr, &ch->keyLength);
    ch->numericKeys = type == 'N';
  }
  if (resultCode(r) != 0) {
    c.m.errorValue = dbError(r);
    return 0;
  }
  ch->oem = oem != 0;
  uint32_t record = 0;
  if (resultCode(db->QDBNKEY(ch->index, ch->key.data(), &record)) == 0) {
    ch->record = static_cast<int32_t>(record);
  } else {
    ch->clearKey();  // an empty index: no current record
  }
  c.m.errorValue = kOk;
  return 0;
}

// DBCLOSE #channel: both handles go; a table whose buffered records could
// not be written reports it.
uint16_t dbClose(Call& c) {
  DbChannel* ch = dbChannel(c, c.m.popInteger(), true);
  if (!ch) return 0;
  c.m.errorValue = dbError(c.rt.database.close(*ch));
  return 0;
}

// DBWRITE #channel, record: replaces the record with the record variable's
// key, or appends it with a new key. The variable's current key becomes
// the channel's; its record number stays.
uint16_t dbWrite(Call& c) {
  RecordArgument arg;
  const bool recordOk = popRecord(c, &arg);
  DbChannel* ch = dbChannel(c, c.m.popInteger(), true);
  if (!ch) return 0;
  if (!recordOk || !matchesTable(arg.layout, *ch)) {
    c.m.errorValue = kDbRecordMismatch;
    return 0;
  }
  const QdbExports* db = dbEngine(c);
  if (!db) return 0;
  std::array<char, kImageArea + 1> image;
  image.fill(' ');
  image[ch->recordSize] = 0;
  recordToImage(arg.layout, arg.bytes, arg.available, conversionFor(c, *db, ch), image.data());
  char key[kKeyArea];
  keyOfImage(*db, c.rt.qwin, *ch, image.data(), key);
  std::memcpy(ch->key.data(), key, kKeyArea);
  c.m.errorValue = dbError(db->QDBPUTRK(ch->table, ch->index, key, image.data()));
  return 0;
}

// DBFIND #channel, text, record: positions by the text's first character
// (* last, + next, - previous, ^ first, . current, else the key itself) and
// reads the record there. When the positioning fails the variable and the
// channel stay as they were.
uint16_t dbFind(Call& c) {
  RecordArgument arg;
  const bool recordOk = popRecord(c, &arg);
  const std::string text = c.popText();
  DbChannel* ch = dbChannel(c, c.m.popInteger(), true);
  if (!ch) return 0;
  if (!recordOk) {
    c.m.errorValue = kDbRecordMismatch;
    return 0;
  }
  const QdbExports* db = dbEngine(c);
  if (!db) return 0;
  char key[kKeyArea] = {};
  uint32_t record = 0, r = 0;
  switch (text.empty() ? '\0' : text[0]) {
    case '*':
      db->QDBFWD(ch->index);
      r = db->QDBPKEY(ch->index, key, &record);
      break;
    case '+': r = db->QDBNKEY(ch->index, key, &record); break;
    case '-': r = db->QDBPKEY(ch->index, key, &record); break;
    case '^':
      db->QDBREWIND(ch->index);
      r = db->QDBNKEY(ch->index, key, &record);
      break;
    case '.':
      std::memcpy(key, ch->key.data(), kKeyArea);
      r = findCurrent(*db, *ch, &record);
      break;
    default:
      keyFromText(*db, c.rt.qwin, *ch, text, true, key);
      r = db->QDBTKEY(ch->index, key, &record);
      break;
  }
  const uint16_t found = resultCode(r);
  if (found != 0 && found != QDB_R_GREATER) {
    // The index's cursor goes back to the channel's record, so that a step
    // past an end is followed by a step back from where the channel stands.
    uint32_t again = 0;
    if (ch->record > 0) findCurrent(*db, *ch, &again);
    c.m.errorValue = dbError(r);
    return 0;
  }
  ch->record = static_cast<int32_t>(record);
  std::array<char, kImageArea + 1> image{};
  uint8_t deleted = 0;
  const uint32_t read = db->QDBGETR(ch->table, record, image.data(), &deleted);
  const bool fitted =
      imageToRecord(arg.layout, image.data(), conversionFor(c, *db, ch), arg.bytes, arg.available);
  // A greater key found stands for the record read: its first field.
  if (found == QDB_R_GREATER) keyOfImage(*db, c.rt.qwin, *ch, image.data(), key);
  std::memcpy(ch->key.data(), key, kKeyArea);
  if (resultCode(read) != 0) {
    c.m.errorValue = dbError(read);
  } else if (!fitted) {
    c.m.errorValue = kDbIntegerClamped;
  } else {
    c.m.errorValue = found == QDB_R_GREATER ? kDbGreaterKey : kOk;
  }
  return 0;
}

// DBMODE #channel, mode: no effect.
uint16_t dbMode(Call& c) {
  c.m.popWord();
  c.m.errorValue = c.rt.database.channel(c.m.popInteger()) ? kOk : kDbBadChannel;
  return 0;
}

// DBDELETE #channel: the current key leaves the index and its record is
// marked deleted.
uint16_t dbDelete(Call& c) {
  DbChannel* ch = dbChannel(c, c.m.popInteger(), true);
  if (!ch) return 0;
  const QdbExports* db = dbEngine(c);
  if (!db) return 0;
  const auto record = static_cast<uint32_t>(std::max(ch->record, 0));
  uint32_t r = db->QDBRMVKEY(ch->index, ch->key.data(), record);
  if (resultCode(r) == 0) r = db->QDBDELETE(ch->table, record);
  c.m.errorValue = dbError(r);
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_DB_CREATE, dbCreate}, {PROC_DB_OPEN, dbOpen},  {PROC_DB_CLOSE, dbClose},
    {PROC_DB_WRITE, dbWrite},   {PROC_DB_FIND, dbFind},  {PROC_DB_MODE, dbMode},
    {PROC_DB_DELETE, dbDelete}, {PROC_FORM, recordForm}, {PROC_DB_BROWSE, dbBrowse},
};

}  // namespace

std::span<const ProcedureEntry> databaseProcedures() { return kTable; }

}  // namespace corvane::runtime
