// Database: the library's open tables and indexes (10 slots of each kind)
// and the operations that combine a table with an index.
//
// Handles name slots: tables 1..10, indexes 257..266, so that a handle of one
// kind is never taken for the other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qdbserv/file.h"
#include "qdbserv/index.h"
#include "qdbserv/status.h"
#include "qdbserv/table.h"

namespace qdb {

class Database {
 public:
  static constexpr int kSlots = 10;
  static constexpr uint16_t kIndexHandleBase = 0x100;

  explicit Database(FileSystem& fs) : fs_(fs) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  FileSystem& fileSystem() { return fs_; }

  Status openTable(const std::string& path, uint16_t* handle);
  Status closeTable(uint16_t handle);
  Status openIndex(const std::string& path, uint16_t* handle);
  Status closeIndex(uint16_t handle);

  // Null when the handle does not name an open slot of its kind.
  Table* table(uint16_t handle);
  Index* index(uint16_t handle);

  // Insert-or-replace by key: an existing key's record is overwritten, a new
  // key's record is appended and the key added with its record number.
  Status keyedWrite(uint16_t table, uint16_t index, const uint8_t* key, const uint8_t* data);
  // Reads the record that the key leads to; result 7 when the key is absent.
  Status keyedRead(uint16_t table, uint16_t index, const uint8_t* key, uint8_t* data, bool* deleted);

 private:
  FileSystem& fs_;
  std::unique_ptr<Table> tables_[kSlots];
  std::unique_ptr<Index> indexes_[kSlots];
};

}  // namespace qdb
