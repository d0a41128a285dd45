/*
 * Keeps open tables and indexes in slots and carries out reads and writes by key over a pair of
 * them. Opening takes the first free slot and derives the handle from its position; table() and
 * index() turn a handle back into an object or null. The keyed operations search the index first
 * and use the record number it gives to address the table.
 */
#include "qdbserv/database.h"

namespace qdb {

Status Database::openTable(const std::string& path, uint16_t* handle) {
  *handle = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (tables_[i]) continue;
    Status s = Table::open(fs_, path, &tables_[i]);
    // Slot 0 becomes handle 1, which leaves 0 to mean that nothing was opened.
    if (s.isOk()) *handle = static_cast<uint16_t>(i + 1);
    return s;
  }
  return Status::failure(QDB_X_TABLE_SLOTS);
}

Status Database::closeTable(uint16_t handle) {
  Table* t = table(handle);
  if (t == nullptr) return Status::failure(QDB_X_TABLE_HANDLE);
  Status s = t->close();
  // A failed flush leaves the table open; a second close completes.
  if (!t->isOpen()) tables_[handle - 1].reset();
  return s;
}

Status Database::openIndex(const std::string& path, uint16_t* handle) {
  *handle = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (indexes_[i]) continue;
    Status s = Index::open(fs_, path, &indexes_[i]);
    if (s.isOk()) *handle = static_cast<uint16_t>(kIndexHandleBase + i + 1);
    return s;
  }
  return Status::failure(QDB_X_INDEX_SLOTS);
}

Status Database::closeIndex(uint16_t handle) {
  Index* x = index(handle);
  if (x == nullptr) return Status::failure(QDB_X_INDEX_HANDLE);
  Status s = x->close();
  // Unlike in closeTable, the slot is freed whatever close() returned, so a failed close cannot be
  // repeated with this handle.
  indexes_[handle - kIndexHandleBase - 1].reset();
  return s;
}

Table* Database::table(uint16_t handle) {
  if (handle < 1 || handle > kSlots) return nullptr;
  return tables_[handle - 1].get();
}

Index* Database::index(uint16_t handle) {
  // 257 is slot 0 and 266 is slot 9; 256 itself names nothing.
  if (handle <= kIndexHandleBase || handle > kIndexHandleBase + kSlots) return nullptr;
  return indexes_[handle - kIndexHandleBase - 1].get();
}

Status Database::keyedWrite(uint16_t tableHandle, uint16_t indexHandle, const uint8_t* key, const uint8_t* data) {
  Table* t = table(tableHandle);
  if (t == nullptr) return Status::failure(QDB_X_KEYED_WRITE_TABLE);
  Index* x = index(indexHandle);
  if (x == nullptr) return Status::failure(QDB_X_KEYED_WRITE_INDEX);
  const uint32_t n = t->size();
  uint32_t record = 0;
  Status s = x->search(key, &record);
  if (s.isOk()) {
    // The index may lead past the last record; such a number is reported rather than passed to
    // replace().
    if (record > n) return Status(QDB_R_BEYOND_TABLE, QDB_X_KEYED_WRITE_BEYOND);
    s = t->replace(record, data);
    // A write error keeps its own result code; other errors pass on only their extended code.
    if (s.isOk() || s.result() == QDB_R_WRITE) return s;
    return Status::failure(s.extended());
  }
  if (s.result() == QDB_R_NOT_FOUND || s.result() == QDB_R_GREATER || s.result() == QDB_R_END) {
    // The record goes in before its key, so a failed put() returns with the index untouched.
    s = t->put(n + 1, data);
    if (!s.isOk()) return s.result() == QDB_R_WRITE ? s : Status::failure(s.extended());
    return x->add(key, n + 1);
  }
  return Status::failure(s.extended());
}

Status Database::keyedRead(uint16_t tableHandle, uint16_t indexHandle, const uint8_t* key, uint8_t* data,
                           bool* deleted) {
  Table* t = table(tableHandle);
  if (t == nullptr) return Status::failure(QDB_X_KEYED_READ_TABLE);
  Index* x = index(indexHandle);
  if (x == nullptr) return Status::failure(QDB_X_KEYED_READ_INDEX);
  uint32_t record = 0;
  Status s = x->search(key, &record);
  if (s.isOk()) {
    s = t->read(record, data, deleted);
    if (s.isOk() || s.result() == QDB_R_WRITE) return s;
    // Here the range error means that the index named a record the table does not have, hence the
    // separate result.
    if (s.result() == QDB_R_RANGE) return Status(QDB_R_BEYOND_TABLE, s.extended());
    return Status::failure(s.extended());
  }
  // The three ways a search can miss become one result for the caller, with the extended code
  // kept.
  if (s.result() == QDB_R_NOT_FOUND || s.result() == QDB_R_GREATER || s.result() == QDB_R_END)
    return Status(QDB_R_NOT_FOUND, s.extended());
  return Status::failure(s.extended());
}

}  // namespace qdb
