// Index: an open .ndx file, a B-tree of 512-byte pages walked by a cursor.
//
// The cursor is a path of up to 32 levels, level 0 holding the root; each
// level keeps one page in memory and is the only page cache. A level's count
// is the in-memory count: for an interior page it counts every entry (the
// file's count byte + 1).
//
// Cursor states:
//   AtTop       before the first key (after open, rewind, remove, reset)
//   AtEnd       after the last key (after forward, a search or a step past
//               the last key)
//   positioned  at the leaf entry of the last search, add or step; `cursor_`
//               is the level of that leaf
//
// Keys are key-length bytes: compared unsigned byte by byte for character
// indexes, as little-endian doubles for numeric and date indexes.
//
// A corrupt file gives failure results: page numbers outside the file, counts
// that do not fit a page and paths deeper than 32 levels (cycles) are
// refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qdbserv/file.h"
#include "qdbserv/format.h"
#include "qdbserv/status.h"

namespace qdb {

class Index {
 public:
  // Writes a new index file with one empty page. `type` is C, N or D (either
  // case); N and D keys are 8 bytes whatever `keyLength` says.
  static Status create(FileSystem& fs, const std::string& path, std::string_view expression,
                       int keyLength, char type);
  static Status open(FileSystem& fs, const std::string& path, std::unique_ptr<Index>* index);

  // Writes back dirty pages and, when the root or the page count changed, the
  // header; then closes the file.
  Status close();

  // Positions at the first key >= `key`: result 0 with its record number when
  // equal, 8 when greater, 9 (AtEnd) when every key is smaller, 7 when empty.
  Status search(const uint8_t* key, uint32_t* record);
  // Steps to the next or previous key; results 9 and 11 at the ends.
  Status next(uint8_t* key, uint32_t* record);
  Status previous(uint8_t* key, uint32_t* record);
  void rewind();
  void forward();
  // Adds key with record number after all equal keys. A pair already in the
  // leaf where the new entry would go is not added again.
  Status add(const uint8_t* key, uint32_t record);
  // Removes the entry with this key and record number; 7 when there is none.
  Status remove(const uint8_t* key, uint32_t record);
  // The key type letter (N for numeric and date, else C) and the expression
  // read back from the header.
  Status expression(char* type, std::string* text);

  // Walks the whole tree and returns an empty string when it is sound, else a
  // description of the first fault found. Pages held by the cursor are taken
  // as they are in memory.
  std::string checkIntegrity();

  int keyLength() const { return keyLength_; }
  bool numeric() const { return numeric_; }
  uint32_t root() const { return root_; }
  uint32_t nextFree() const { return nextFree_; }
  int keysPerPage() const { return keysPerPage_; }

 private:
  static constexpr size_t kLevelBuffer = 2 * kPageSize;  // slack beyond a page stays zero
  static constexpr size_t kMaxEntry = kMaxKeyLength + 8;

  struct Level {
    uint32_t page = 0;
    int position = 0;  // 1-based entry number
    int count = 0;     // in-memory count
    std::unique_ptr<uint8_t[]> buffer;
    bool loaded = false;
    bool dirty = false;
  };
  struct Entry {
    bool present = false;
    uint8_t bytes[kMaxEntry] = {};
  };

  Index() = default;
  uint8_t* entryAt(uint8_t* page, int i) const { return page + page::kEntries + static_cast<size_t>(i - 1) * stride_; }
  bool interior(const uint8_t* page) const { return readLe32(page + page::kEntries + entry::kChild) != 0; }
  int compare(const uint8_t* entryKey, const uint8_t* key) const;
  uint8_t diskCount(const uint8_t* page, int count) const;

  Status loadPage(int level, uint32_t page);
  Status writePage(const uint8_t* buffer, int count, uint32_t page, uint16_t seekCode, uint16_t writeCode);
  void reset();
  void forget(uint32_t page);
  Status resetOn(Status s);
  Status descend(int level, uint32_t page, bool leftmost, uint16_t emptyCode, uint8_t* key, uint32_t* record);
  void deliver(int level, uint8_t* key, uint32_t* record);
  Status insert(int level, uint32_t page, const uint8_t* key, uint32_t record, Entry* replacement, Entry* sibling);
  Status place(int level, uint32_t page, int position, const uint8_t* newEntry, int follow,
               Entry* replacement, Entry* sibling, bool appended);
  Status erase(int level, uint32_t page, const uint8_t* key, uint32_t record, bool* collapsed, Entry* replacement);
  void makeEntry(Entry* e, const uint8_t* from, uint32_t child) const;

  std::unique_ptr<File> file_;
  uint32_t rootAtOpen_ = 0, nextFreeAtOpen_ = 0;
  uint32_t root_ = 0, nextFree_ = 0;
  int keyLength_ = 0;
  size_t stride_ = 0;
  int keysPerPage_ = 0;
  bool numeric_ = false;
  Level path_[kMaxPathLevels];
  int cursor_ = -1;
  bool atTop_ = true;
  bool atEnd_ = false;
};

}  // namespace qdb
