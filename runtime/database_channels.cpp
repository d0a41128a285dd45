// The channels of the database statements and the engine they use.
#include <cstdio>
#include <cstring>

#include "runtime/database.h"
#include "runtime/runtime.h"

namespace corvane::runtime {

// Loads the database engine at the first request for it, hands out channels by number and releases
// a channel's table and index together. Two helpers serve index lookups: one builds a key from
// text, the other puts the index's cursor on one particular record among equal keys.
DatabaseState::~DatabaseState() { closeAll(); }

const QdbExports* DatabaseState::engine() {
  if (library_.loaded()) return &library_.exports();
  // After one failed load later calls return null at once, so the message is printed once.
  if (loadTried_) return nullptr;
  loadTried_ = true;
  std::string problem;
  if (!library_.load(QdbLibrary::defaultPath(), &problem)) {
    std::fprintf(stderr, "corvane: cannot load the database library: %s\n", problem.c_str());
    return nullptr;
  }
  return &library_.exports();
}

DbChannel* DatabaseState::channel(int number) {
  if (number < 1 || number > kChannels) return nullptr;
  return &channels_[static_cast<size_t>(number - 1)];
}

// The channel is reset even when a close fails, so its old handles cannot be used again. The
// table's failure is returned ahead of the index's.
uint32_t DatabaseState::close(DbChannel& ch) {
  uint32_t first = 0;
  if (library_.loaded() && (ch.table != 0 || ch.index != 0)) {
    const QdbExports& db = library_.exports();
    if (ch.table != 0) {
      first = db.QDBCLOSE(ch.table);
      // A table whose last records could not be written stays open: the
      // second close frees its slot.
      if (resultCode(first) != 0) db.QDBCLOSE(ch.table);
    }
    if (ch.index != 0) {
      uint32_t r = db.QDBICLOSE(ch.index);
      if (resultCode(first) == 0) first = r;
    }
  }
  ch = DbChannel{};
  ch.record = -1;
  return first;
}

bool DatabaseState::closeAll() {
  bool clean = true;
  for (DbChannel& ch : channels_) {
    if (!ch.open() && ch.index == 0) continue;
    if (resultCode(close(ch)) != 0) clean = false;
  }
  return clean;
}

void keyFromText(const QdbExports& db, const QwinExports& qwin, const DbChannel& ch,
                 std::string_view text, bool fromProgram, char* key) {
  std::memset(key, 0, kKeyArea);
  if (ch.numericKeys) {
    std::string number(text.substr(0, kKeyArea - 1));
    if (ch.keyType == 'D' && resultCode(db.QDBDATETOKEY(number.c_str(), key)) == 0) return;
    db.QDBATOKEY(number.c_str(), key);
    return;
  }
  std::string chars(text.substr(0, ch.keyLength));
  if (fromProgram && ch.oem) chars = ansiToOem(qwin, chars);
  // With a keyLength of 5, "AB" becomes "AB" and three blanks; the rest of the key area stays
  // zero.
  chars.resize(ch.keyLength, ' ');
  std::memcpy(key, chars.data(), chars.size());
}

uint32_t seekKey(const QdbExports& db, uint16_t index, const char* key, size_t keyBytes,
                 int32_t record, uint32_t* found) {
  const uint32_t r = db.QDBTKEY(index, key, found);
  if (resultCode(r) != 0 || record <= 0 || *found == static_cast<uint32_t>(record)) return r;
  char step[kKeyArea];
  uint32_t next = 0;
  while (resultCode(db.QDBNKEY(index, step, &next)) == 0 && std::memcmp(step, key, keyBytes) == 0) {
    if (next == static_cast<uint32_t>(record)) {
      *found = next;
      return 0;
    }
  }
  // The walk has moved the cursor past the equal keys, so a second search puts it back on the
  // first match.
  return db.QDBTKEY(index, key, found);
}

}  // namespace corvane::runtime
