// The byte layouts of the table file (.dbf) and the index file (.ndx), and
// the little-endian numbers in them.
//
// TABLE FILE (.dbf)
//
//   +-------------+------------------+----+----+---------+---------+-----+----+
//   | header (32) | descriptor (32)… | 0D | 00 | record 1| record 2| ... | 1A |
//   +-------------+------------------+----+----+---------+---------+-----+----+
//                                    ^ header length counts 0D and 00; files
//                                      written by other tools may lack the 00,
//                                      so records start at the header length
//                                      the file gives. A header length that
//                                      does not reach past the 0D, or reaches
//                                      beyond the 32 bytes from the 0D on, is
//                                      refused: records would lie over the
//                                      descriptors or past them.
//
// Table header:
//   OFFSET  SIZE  DESCRIPTION
//   0       1     version: 0x03, or 0x83 when a field has type M
//   1       1     year of last update - 1900
//   2       1     month of last update (1-12)
//   3       1     day of last update (1-31)
//   4       4     record count (unsigned)
//   8       2     header length: 32 x (fields + 1) + 2
//   10      2     record length: sum of field lengths + 1 (the flag byte)
//   12      20    zero
//
// Field descriptor (one per field, from offset 32):
//   OFFSET  SIZE  DESCRIPTION
//   0       11    field name, zero-filled; written with at most 10
//                 characters, read with all 11 (other tools fill all 11
//                 bytes without a NUL)
//   11      1     type letter: C, N, D, L or M; other tools also write F
//                 (floating numeric, right-aligned text like N)
//   12      4     zero
//   16      1     field length in bytes
//   17      1     decimal count (N only, else 0)
//   18      14    zero
//
// Record: one flag byte (0x20 present, 0x2A '*' deleted), then the fields in
// descriptor order, each exactly its length, no separators.
//
// INDEX FILE (.ndx): an array of 512-byte pages, page p at offset p x 512.
//
// Index header (page 0):
//   OFFSET  SIZE  DESCRIPTION
//   0       4     root page number
//   4       4     next free page number (the page count)
//   8       4     zero
//   12      2     key length (low byte used)
//   14      2     keys per page = 504 / (key length + 8)
//   16      2     key type: 0 character, 1 numeric or date
//   18      2     entry size = key length + 8 (other tools may round this up
//                 to a multiple of 4; entries still lie key length + 8 apart)
//   20      4     zero
//   24      -     key expression, NUL-terminated; rest of the page zero
//
// Tree page:
//   OFFSET  SIZE  DESCRIPTION
//   0       1     entry count c
//   1       3     zero
//   4       ...   entries, key length + 8 bytes each
//
//   +---+-----+-------------------+-------------------+-----+------------+
//   | c | 000 | child|recno|key   | child|recno|key   | ... | 4 bytes 0  |
//   +---+-----+-------------------+-------------------+-----+------------+
//
// Entry:
//   OFFSET  SIZE        DESCRIPTION
//   0       4           child page number (0 in a leaf)
//   4       4           record number (0 in an interior page)
//   8       key length  key: bytes compared unsigned, or a little-endian double
//
// A leaf holds c entries and a zero child field after the last one. An
// interior page (first child nonzero) holds c + 1 entries; the last points to
// the last child, and every entry carries the largest key of its subtree.
// Interior entries carry no record number: other tools read an interior
// entry with a record number as a key of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/le_words.h"

namespace qdb {

// Table file.
inline constexpr size_t kTableHeaderSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr int kMaxFields = 128;
inline constexpr int kMaxFieldLength = 254;
inline constexpr int kMaxRecordData = 4000;
inline constexpr int kMaxFieldName = 10;
inline constexpr size_t kHeaderReadSize = 4200;
inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionMemo = 0x83;
inline constexpr uint8_t kHeaderEnd = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;
inline constexpr uint8_t kFlagPresent = 0x20;
inline constexpr uint8_t kFlagDeleted = 0x2A;

namespace table_header {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kYear = 1;
inline constexpr size_t kMonth = 2;
inline constexpr size_t kDay = 3;
inline constexpr size_t kRecordCount = 4;
inline constexpr size_t kHeaderLength = 8;
inline constexpr size_t kRecordLength = 10;
}  // namespace table_header

namespace descriptor {
inline constexpr size_t kName = 0;
inline constexpr size_t kNameSize = 11;
inline constexpr size_t kType = 11;
inline constexpr size_t kLength = 16;
inline constexpr size_t kDecimals = 17;
}  // namespace descriptor

// Memo file written beside a table with memo fields: one 512-byte block whose
// first four bytes hold the next free block (1).
inline constexpr size_t kMemoBlockSize = 512;

// Index file.
inline constexpr size_t kPageSize = 512;
inline constexpr size_t kPageEntryArea = 504;  // 512 - count word - final child
inline constexpr int kMaxKeyLength = 100;
inline constexpr int kNumericKeyLength = 8;
inline constexpr int kMaxPathLevels = 32;
inline constexpr size_t kMaxExpression = 450;     // at creation: shorter than this
inline constexpr size_t kExpressionScan = 350;    // read back: NUL within this

namespace index_header {
inline constexpr size_t kRoot = 0;
inline constexpr size_t kNextFree = 4;
inline constexpr size_t kKeyLength = 12;
inline constexpr size_t kKeysPerPage = 14;
inline constexpr size_t kKeyType = 16;
inline constexpr size_t kEntrySize = 18;
inline constexpr size_t kExpression = 24;
}  // namespace index_header

namespace page {
inline constexpr size_t kCount = 0;
inline constexpr size_t kEntries = 4;
}  // namespace page

namespace entry {
inline constexpr size_t kChild = 0;
inline constexpr size_t kRecord = 4;
inline constexpr size_t kKey = 8;
}  // namespace entry

// Little-endian numbers: the system's one reader and writer of words, and
// the 8-byte doubles of numeric and date keys built on it.
using corvane::readLe16;
using corvane::readLe32;
using corvane::writeLe16;
using corvane::writeLe32;

inline double getDouble(const uint8_t* p) {
  uint64_t bits = static_cast<uint64_t>(readLe32(p)) | static_cast<uint64_t>(readLe32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline void putDouble(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  writeLe32(p, static_cast<uint32_t>(bits));
  writeLe32(p + 4, static_cast<uint32_t>(bits >> 32));
}

}  // namespace qdb
