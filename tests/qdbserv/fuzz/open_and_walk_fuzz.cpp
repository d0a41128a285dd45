// Fuzz target: opens a table and an index made from the input and works on
// them; whatever the bytes, every operation must end with a result, never a
// crash, a hang or an access outside a buffer.
//
// Input: a 2-byte little-endian length n, then n bytes of .dbf, then the
// rest as .ndx.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qdbserv/index.h"
#include "qdbserv/table.h"
#include "tests/qdbserv/memory_fs.h"

namespace {

void workOnTable(qdbtest::MemoryFileSystem& fs) {
  std::unique_ptr<qdb::Table> t;
  if (!qdb::Table::open(fs, "f.dbf", &t).isOk()) return;
  std::vector<uint8_t> record(static_cast<size_t>(t->recordLength()), 'x');
  bool deleted = false;
  const uint32_t n = t->size();
  for (uint32_t r = 1; r <= n && r <= 64; ++r) t->read(r, record.data(), &deleted);
  t->read(n, record.data(), &deleted);
  t->put(n + 1, record.data());
  t->put(1, record.data());
  t->put(2, record.data());
  t->replace(n / 2 + 1, record.data());
  t->markDeleted(1);
  t->read(n + 1, record.data(), &deleted);
  if (!t->close().isOk() && t->isOpen()) t->close();
}

void workOnIndex(qdbtest::MemoryFileSystem& fs) {
  std::unique_ptr<qdb::Index> x;
  if (!qdb::Index::open(fs, "f.ndx", &x).isOk()) return;
  std::vector<uint8_t> key(static_cast<size_t>(x->keyLength()) + 8, 0);
  uint32_t r = 0;
  x->rewind();
  for (int i = 0; i < 2000 && x->next(key.data(), &r).isOk(); ++i) {
  }
  x->forward();
  for (int i = 0; i < 2000 && x->previous(key.data(), &r).isOk(); ++i) {
  }
  std::vector<uint8_t> probe(key.size(), 0);
  for (int i = 0; i < 8; ++i) {
    std::memset(probe.data(), 'A' + i * 3, probe.size());
    x->search(probe.data(), &r);
    x->next(key.data(), &r);
    x->previous(key.data(), &r);
    x->add(probe.data(), static_cast<uint32_t>(i + 1));
  }
  for (int i = 0; i < 8; i += 2) {
    std::memset(probe.data(), 'A' + i * 3, probe.size());
    x->remove(probe.data(), static_cast<uint32_t>(i + 1));
  }
  char type = 0;
  std::string text;
  x->expression(&type, &text);
  x->checkIntegrity();
  x->close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t n = static_cast<size_t>(data[0] | data[1] << 8);
  if (n > size - 2) n = size - 2;
  qdbtest::MemoryFileSystem fs;
  fs.bytes("f.dbf").assign(data + 2, data + 2 + n);
  fs.bytes("f.ndx").assign(data + 2 + n, data + size);
  workOnTable(fs);
  workOnIndex(fs);
  return 0;
}
