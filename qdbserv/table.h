// Table: an open .dbf file with its record block buffer.
//
// Records travel as raw bytes (record length - 1, without the flag byte); the
// engine never interprets field contents. Consecutive records are collected in
// the block buffer and written together. The buffer is in one of four states:
//
//   Clean      the buffer holds records as read from the file (or nothing)
//   Appending  it holds new records that go after the last record
//   Inserting  it holds new records that go before record `first`; the rest
//              of the file moves up when they are written
//   Modified   it holds records read from the file and changed in place
//
// Every move out of a state with held records writes them first (flush). A
// failed flush discards the held records and reports result 4.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdbserv/file.h"
#include "qdbserv/status.h"

namespace qdb {

struct FieldDef {
  std::string name;  // as read up to 11 characters (no NUL after 11); written: at most 10
  char type = 'C';   // C, N, D, L, M
  int length = 0;
  int decimals = 0;
};

class Table {
 public:
  enum class State { Clean, Appending, Inserting, Modified };

  // Writes a new, empty table (and an empty memo file beside it when a field
  // has type M), replacing any file of that name. The table is left closed.
  static Status create(FileSystem& fs, const std::string& path, const std::vector<FieldDef>& fields);
  static Status open(FileSystem& fs, const std::string& path, std::unique_ptr<Table>* table);

  // Writes held records and, when anything was written, the header's date
  // and record count, then closes the file. On a failed flush the table stays
  // open (buffer discarded) and a second close completes.
  Status close();

  // Copies record r into `data` (recordLength() - 1 bytes); `deleted` is
  // true when its flag byte is not a blank.
  Status read(uint32_t r, uint8_t* data, bool* deleted);
  // r = size() + 1 appends; 1..size() inserts before record r.
  Status put(uint32_t r, const uint8_t* data);
  // Overwrites record r in place, flag byte included.
  Status replace(uint32_t r, const uint8_t* data);
  // Sets the flag byte of record r to '*'.
  Status markDeleted(uint32_t r);

  // The effective record count: pending appended or inserted records count.
  uint32_t size() const;

  const std::vector<FieldDef>& fields() const { return fields_; }
  int recordLength() const { return recordLength_; }
  int headerLength() const { return headerLength_; }
  uint8_t year() const { return year_; }
  uint8_t month() const { return month_; }
  uint8_t day() const { return day_; }
  State state() const { return state_; }
  bool isOpen() const { return file_ != nullptr; }
  int bufferSize() const { return bufferSize_; }
  int recordsPerBuffer() const { return recordsPerBuffer_; }

 private:
  Table() = default;
  uint64_t recordOffset(uint32_t r) const;
  bool holds(uint32_t r) const;
  uint8_t* slot(uint32_t r);
  Status flush();
  Status flushOrDiscard();
  Status load(uint32_t r, uint16_t readFailure);
  Status moveTail(uint64_t insertAt, uint64_t gap);
  Status changeInPlace(uint32_t r, const uint8_t* data);

  std::unique_ptr<File> file_;
  State state_ = State::Clean;
  uint32_t count_ = 0;
  bool headerDirty_ = false;
  int recordLength_ = 0;
  int headerLength_ = 0;
  int bufferSize_ = 0;
  int recordsPerBuffer_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t first_ = 0;
  uint32_t held_ = 0;
  uint8_t year_ = 0, month_ = 0, day_ = 0;
  std::vector<FieldDef> fields_;
};

// Today's date as the header stores it: year - 1900 (kept within a byte),
// month, day.
void todayForHeader(uint8_t* year, uint8_t* month, uint8_t* day);

}  // namespace qdb
