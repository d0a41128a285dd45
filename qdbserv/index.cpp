/*
 * Keeps sorted keys with record numbers in a paged tree file, and lets a caller look keys up, step
 * through them, add and remove them. Every operation starts at the root or from the cursor and
 * brings pages in through loadPage(), one page per level of `path_`, so the path serves as both
 * cursor and cache. Changes stay in memory as dirty levels until the level is needed for another
 * page, a split writes them, or close() does. Adding and removing recurse down the tree and hand
 * changed last entries back up to the parent. The root and next free page numbers live in members
 * and reach the file header only in close(), so a changed index must be closed to be complete on
 * disk.
 */
#include "qdbserv/index.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace qdb {

// Arguments are checked before the file is created, so a refused call leaves no file behind. The
// file gets a header page and one empty page, built in a single buffer and written in one call.
Status Index::create(FileSystem& fs, const std::string& path, std::string_view expression,
                     int keyLength, char type) {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(type)));
  if (upper != 'C' && upper != 'N' && upper != 'D') return Status::failure(QDB_X_KEY_TYPE);
  if (upper != 'C') keyLength = kNumericKeyLength;
  if (keyLength <= 0 || keyLength > kMaxKeyLength) return Status::failure(QDB_X_KEY_LENGTH);
  if (expression.empty() || expression.size() >= kMaxExpression)
    return Status(QDB_R_BAD_EXPRESSION, QDB_X_EXPRESSION_LENGTH);

  // Zero filling matters: page 1 becomes an empty leaf with count 0, and the bytes after the
  // expression end it for the strnlen in expression().
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[2 * kPageSize]());
  if (!bytes) return Status::failure(QDB_X_INDEX_CREATE_AREA);
  uint8_t* h = bytes.get();
  // An entry is a 4-byte child page, a 4-byte record number and the key, so a 10-byte key takes 18
  // bytes.
  const int entrySize = keyLength + 8;
  // Page 0 is the header, so the empty root is page 1 and the first page a split can take is page
  // 2.
  writeLe32(h + index_header::kRoot, 1);
  writeLe32(h + index_header::kNextFree, 2);
  writeLe16(h + index_header::kKeyLength, static_cast<uint16_t>(keyLength));
  writeLe16(h + index_header::kKeysPerPage, static_cast<uint16_t>(kPageEntryArea / static_cast<size_t>(entrySize)));
  writeLe16(h + index_header::kKeyType, upper == 'C' ? 0 : 1);
  writeLe16(h + index_header::kEntrySize, static_cast<uint16_t>(entrySize));
  std::memcpy(h + index_header::kExpression, expression.data(), expression.size());

  std::unique_ptr<File> file = fs.create(path);
  if (!file) return Status::failure(QDB_X_INDEX_CREATE_FILE);
  bool written = file->write(h, 2 * kPageSize) == static_cast<long>(2 * kPageSize);
  bool closed = file->close();
  if (!written || !closed) return Status::writeFailure(QDB_X_INDEX_CREATE_WRITE);
  return Status::ok();
}

// `*out` is set only when every check has passed. Once the file is open, each refusal goes through
// `fail`, which closes it first.
Status Index::open(FileSystem& fs, const std::string& path, std::unique_ptr<Index>* out) {
  std::unique_ptr<Index> x(new (std::nothrow) Index());
  if (!x) return Status::failure(QDB_X_INDEX_OPEN_AREA);
  x->file_ = fs.open(path);
  if (!x->file_) return Status::failure(QDB_X_INDEX_OPEN);
  auto fail = [&x](Status s) {
    x->file_->close();
    return s;
  };
  uint8_t h[kPageSize];
  if (!x->file_->seek(0) || x->file_->read(h, kPageSize) != static_cast<long>(kPageSize))
    return fail(Status::failure(QDB_X_INDEX_SHORT));
  uint8_t keyType = h[index_header::kKeyType];
  if (keyType > 1) return fail(Status(QDB_R_BAD_INDEX, QDB_X_INDEX_KEY_TYPE));

  // Entries lie key length + 8 apart. Other tools may round the entry size in
  // the header up to a multiple of 4 without spacing the entries so; both
  // forms open, anything else cannot be walked safely.
  const int keyLength = h[index_header::kKeyLength];
  const int entrySize = h[index_header::kEntrySize];
  const int keysPerPage = h[index_header::kKeysPerPage];
  const int stride = keyLength + 8;
  const uint64_t pages = x->file_->size() / kPageSize;
  const uint32_t root = readLe32(h + index_header::kRoot);
  const uint32_t nextFree = readLe32(h + index_header::kNextFree);
  // A key length of 10 gives a stride of 18, and the header may then say 18 or 20. Two keys per
  // page is the least that lets a split leave an entry on both sides. The root must be below the
  // next free page, and that within the file size, because loadPage() later checks page numbers
  // against `nextFree_` alone.
  bool usable = keyLength >= 1 && keyLength <= kMaxKeyLength &&
                (keyType == 0 || keyLength == kNumericKeyLength) &&
                (entrySize == stride || entrySize == (stride + 3) / 4 * 4) && keysPerPage >= 2 &&
                static_cast<size_t>(keysPerPage * stride) <= kPageEntryArea && root >= 1 &&
                root < nextFree && nextFree <= pages;
  if (!usable) return fail(Status(QDB_R_BAD_INDEX, QDB_X_INDEX_GEOMETRY));

  x->rootAtOpen_ = x->root_ = root;
  x->nextFreeAtOpen_ = x->nextFree_ = nextFree;
  x->keyLength_ = keyLength;
  x->stride_ = static_cast<size_t>(stride);
  x->keysPerPage_ = keysPerPage;
  x->numeric_ = keyType != 0;
  x->reset();
  *out = std::move(x);
  return Status::ok();
}

// Goes from the deepest level up and writes the header last, so the root it names is already in
// the file. After the first write error the remaining pages and the header are skipped, but the
// file is still closed and that first error is returned. The index has no file afterwards, so no
// other operation may follow.
Status Index::close() {
  Status result;
  for (int level = kMaxPathLevels - 1; level >= 0; --level) {
    Level& l = path_[level];
    if (!l.loaded || !l.dirty || !result.isOk()) continue;
    result = writePage(l.buffer.get(), l.count, l.page, QDB_X_CLOSE_PAGE_SEEK, QDB_X_CLOSE_PAGE_WRITE);
  }
  // The two numbers are the first 8 bytes of the header; the rest of that page does not change
  // after create().
  if (result.isOk() && (root_ != rootAtOpen_ || nextFree_ != nextFreeAtOpen_)) {
    uint8_t h[8];
    writeLe32(h, root_);
    writeLe32(h + 4, nextFree_);
    if (!file_->seek(0) || file_->write(h, sizeof h) != static_cast<long>(sizeof h))
      result = Status::writeFailure(QDB_X_INDEX_HEADER_UPDATE);
  }
  for (Level& l : path_) l.buffer.reset();
  bool closed = file_->close();
  file_.reset();
  if (!closed && result.isOk()) result = Status::failure(QDB_X_INDEX_CLOSE_FILE);
  return result;
}

// Only the sign of the result has meaning, as memcmp promises no particular values. In a numeric
// index 0.0 and -0.0 are equal keys although their bytes differ.
int Index::compare(const uint8_t* entryKey, const uint8_t* key) const {
  if (numeric_) {
    double a = getDouble(entryKey), b = getDouble(key);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  return std::memcmp(entryKey, key, static_cast<size_t>(keyLength_));
}

// An interior page's count byte counts its entries less the last one.
uint8_t Index::diskCount(const uint8_t* page, int count) const {
  // An interior page with 3 entries in memory is stored with count 2, and loadPage() adds the one
  // back.
  return static_cast<uint8_t>(interior(page) && count > 1 ? count - 1 : count);
}

// Works on a copy, because the count byte inside a level's buffer is not kept up to date:
// `Level::count` is the true count and is put in only here. The slack beyond the page is left out.
Status Index::writePage(const uint8_t* buffer, int count, uint32_t page, uint16_t seekCode, uint16_t writeCode) {
  uint8_t image[kPageSize];
  std::memcpy(image, buffer, kPageSize);
  image[page::kCount] = diskCount(buffer, count);
  if (!file_->seek(static_cast<uint64_t>(page) * kPageSize)) return Status::failure(seekCode);
  if (file_->write(image, kPageSize) != static_cast<long>(kPageSize)) return Status::writeFailure(writeCode);
  return Status::ok();
}

// Makes `page` the one held at `level`. When it is there already, nothing is touched, not even the
// position; a newly read page starts at position 1 and the caller sets its own.
Status Index::loadPage(int level, uint32_t page) {
  if (level < 0 || level >= kMaxPathLevels) return Status::failure(QDB_X_PATH_DEPTH);
  Level& l = path_[level];
  if (l.loaded && l.page == page) return Status::ok();
  // Page 0 is the header and pages from `nextFree_` on are not in use, so a child pointer to
  // either means a damaged file.
  if (page == 0 || page >= nextFree_) return Status::failure(QDB_X_PAGE_CORRUPT);
  // The buffer is about to be overwritten, so changes in it must reach the file first. If that
  // write fails, the level still holds its old page.
  if (l.loaded && l.dirty) {
    Status s = writePage(l.buffer.get(), l.count, l.page, QDB_X_PAGE_WRITEBACK_SEEK, QDB_X_PAGE_WRITEBACK_WRITE);
    if (!s.isOk()) return s;
  }
  // Cleared before the read, so that a failure further down leaves the level marked empty and not
  // as holding half-read data.
  l.loaded = l.dirty = false;
  // A page lives in one level at a time. When the tree got shallower (a page
  // was bypassed) another level may still hold this page, possibly changed:
  // write it back and forget it there, so the copy read now is the current one.
  for (Level& other : path_) {
    if (&other == &l || !other.loaded || other.page != page) continue;
    if (other.dirty) {
      Status s = writePage(other.buffer.get(), other.count, other.page, QDB_X_PAGE_WRITEBACK_SEEK,
                           QDB_X_PAGE_WRITEBACK_WRITE);
      if (!s.isOk()) return s;
    }
    other.loaded = other.dirty = false;
    other.page = 0;
  }
  if (!l.buffer) {
    l.buffer.reset(new (std::nothrow) uint8_t[kLevelBuffer]);
    if (!l.buffer) return Status::failure(QDB_X_PAGE_BUFFER);
  }
  uint8_t* b = l.buffer.get();
  if (!file_->seek(static_cast<uint64_t>(page) * kPageSize)) return Status::failure(QDB_X_PAGE_SEEK);
  if (file_->read(b, kPageSize) != static_cast<long>(kPageSize)) return Status::failure(QDB_X_PAGE_READ);
  // The buffer is reused, so old bytes in the slack must go: the child field just after the last
  // entry can lie there and is expected to be zero.
  std::memset(b + kPageSize, 0, kLevelBuffer - kPageSize);
  const int c = b[page::kCount];
  // The check covers the entries in the count byte. An interior page has one more, which may run
  // past the page end into the second half of the buffer.
  if (static_cast<size_t>(c) * stride_ > kPageEntryArea) return Status::failure(QDB_X_PAGE_CORRUPT);
  l.count = interior(b) && c > 0 ? c + 1 : c;
  l.page = page;
  l.position = 1;
  l.loaded = true;
  return Status::ok();
}

// Drops any level that still holds an abandoned page of this number: the
// number is being given to a new page.
void Index::forget(uint32_t page) {
  // Unlike in loadPage(), changes are dropped unwritten: writing the old page back later would
  // overwrite the new page with the same number.
  for (Level& l : path_) {
    if (l.loaded && l.page == page) l.loaded = l.dirty = false, l.page = 0;
  }
}

// Forgets every cached page, dirty ones included, without writing them. The buffers stay allocated
// for the next load, and `root_` and `nextFree_` keep their values.
void Index::reset() {
  for (Level& l : path_) {
    l.page = 0;
    l.position = 0;
    l.count = 0;
    l.loaded = l.dirty = false;
  }
  cursor_ = -1;
  atTop_ = true;
  atEnd_ = false;
}

// Only a failure or a write error discards the path. Ordinary outcomes such as not found or end of
// index pass through and leave the cached pages in place.
Status Index::resetOn(Status s) {
  if (s.result() == QDB_R_FAILURE || s.result() == QDB_R_WRITE) reset();
  return s;
}

// Only the flags change. The pages stay cached, and the following next() descends from the root
// again.
void Index::rewind() {
  atTop_ = true;
  atEnd_ = false;
}

void Index::forward() {
  atEnd_ = true;
  atTop_ = false;
}

// `key` must have room for the key length, and `level` must hold a leaf with a valid position.
// Making that level the cursor is what lets the next step go on from here.
void Index::deliver(int level, uint8_t* key, uint32_t* record) {
  Level& l = path_[level];
  const uint8_t* e = entryAt(l.buffer.get(), l.position);
  std::memcpy(key, e + entry::kKey, static_cast<size_t>(keyLength_));
  *record = readLe32(e + entry::kRecord);
  cursor_ = level;
}

// Takes in each page the first entry not smaller than `key`, so among equal keys it reaches the
// first one. Positions are recorded on the way down, which allows next() and previous() to
// continue from the result.
Status Index::search(const uint8_t* key, uint32_t* record) {
  atTop_ = atEnd_ = false;
  uint32_t page = root_;
  for (int level = 0;; ++level) {
    if (level >= kMaxPathLevels) return resetOn(Status::failure(QDB_X_PATH_DEPTH));
    Status s = loadPage(level, page);
    if (!s.isOk()) return resetOn(s);
    Level& l = path_[level];
    const int n = l.count;
    if (n == 0) return Status(QDB_R_NOT_FOUND, QDB_X_SEARCH_EMPTY);
    uint8_t* b = l.buffer.get();
    const bool inner = interior(b);
    // The last entry of an interior page is not compared, since its key may lag behind its
    // subtree; it is the choice when no earlier entry fits. With interior keys 10, 20 and 30, a
    // search for 35 compares 10 and 20, takes entry 3 and leaves the decision to the leaf.
    const int limit = inner ? n - 1 : n;
    int pos = inner ? n : n + 1;
    for (int i = 1; i <= limit; ++i) {
      if (compare(entryAt(b, i) + entry::kKey, key) >= 0) {
        pos = i;
        break;
      }
    }
    l.position = pos;
    if (inner) {
      page = readLe32(entryAt(b, pos) + entry::kChild);
      continue;
    }
    cursor_ = level;
    // Interior entries before the last carry the largest key of their subtree, so running off a
    // leaf means that every key in the index is smaller.
    if (pos > n) {
      atEnd_ = true;
      return Status(QDB_R_END, QDB_X_SEARCH_END);
    }
    const uint8_t* e = entryAt(b, pos);
    *record = readLe32(e + entry::kRecord);
    if (compare(e + entry::kKey, key) == 0) return Status::ok();
    return Status(QDB_R_GREATER, QDB_X_SEARCH_GREATER);
  }
}

// Descends from `page` at `level` to a leaf, taking the first (leftmost) or
// the last entry of every page, and delivers that leaf entry. An empty first
// page gives result 7; an empty page further down is a failure.
Status Index::descend(int level, uint32_t page, bool leftmost, uint16_t emptyCode, uint8_t* key,
                      uint32_t* record) {
  for (bool first = true;; first = false, ++level) {
    if (level >= kMaxPathLevels) return Status::failure(QDB_X_PATH_DEPTH);
    Status s = loadPage(level, page);
    if (!s.isOk()) return s;
    Level& l = path_[level];
    // Empty at the starting page can mean an empty index when the caller started at the root. An
    // interior entry leading to an empty page cannot be right, so further down it is a failure.
    if (l.count == 0) return Status(first ? QDB_R_NOT_FOUND : QDB_R_FAILURE, emptyCode);
    l.position = leftmost ? 1 : l.count;
    uint8_t* b = l.buffer.get();
    if (interior(b)) {
      page = readLe32(entryAt(b, l.position) + entry::kChild);
      continue;
    }
    deliver(level, key, record);
    // Cleared only after a delivery, so stepping in an empty index leaves the cursor at its end
    // and gives the same result again.
    atTop_ = atEnd_ = false;
    return Status::ok();
  }
}

// Advances in the cursor's leaf; when that is used up, it climbs until a level has a further entry
// and descends to the leftmost leaf below it. With the leaf at 3 of 3 and its parent at 1 of 2,
// the leaf goes to 4, the parent to 2, and the first entry of the second leaf is delivered.
Status Index::next(uint8_t* key, uint32_t* record) {
  if (atTop_) return resetOn(descend(0, root_, true, QDB_X_NEXT_EMPTY, key, record));
  if (atEnd_ || cursor_ < 0) {
    forward();
    return Status(QDB_R_END, QDB_X_NEXT_END);
  }
  for (int level = cursor_;;) {
    Level& l = path_[level];
    // loadPage() takes a page away from any other level that held it, so a page reached twice in a
    // damaged tree can leave a gap in the path.
    if (!l.loaded) return resetOn(Status::failure(QDB_X_PAGE_CORRUPT));
    // The position stops at count + 1, so repeated steps at the end do not push it further.
    if (l.position <= l.count) ++l.position;
    if (l.position <= l.count) {
      uint8_t* b = l.buffer.get();
      if (interior(b))
        return resetOn(descend(level + 1, readLe32(entryAt(b, l.position) + entry::kChild), true,
                               QDB_X_NEXT_EMPTY, key, record));
      deliver(level, key, record);
      return Status::ok();
    }
    if (--level < 0) {
      forward();
      return Status(QDB_R_END, QDB_X_NEXT_END);
    }
  }
}

// The mirror of next(): it climbs until a level has an earlier entry, then takes the last entry of
// every page below. From the end it descends from the root instead of using the stored positions.
Status Index::previous(uint8_t* key, uint32_t* record) {
  if (atEnd_) return resetOn(descend(0, root_, false, QDB_X_PREVIOUS_EMPTY, key, record));
  if (atTop_ || cursor_ < 0) {
    rewind();
    return Status(QDB_R_BEGINNING, QDB_X_PREVIOUS_BEGINNING);
  }
  for (int level = cursor_;;) {
    Level& l = path_[level];
    if (!l.loaded) return resetOn(Status::failure(QDB_X_PAGE_CORRUPT));
    if (l.position > 0) --l.position;
    if (l.position >= 1 && l.position <= l.count) {
      uint8_t* b = l.buffer.get();
      if (interior(b)) {
        Status s = descend(level + 1, readLe32(entryAt(b, l.position) + entry::kChild), false,
                           QDB_X_PREVIOUS_EMPTY, key, record);
        // The cursor came from a real entry, so the index is not empty. An empty child here means
        // damage, and as a failure it also makes resetOn() drop the path.
        if (s.result() == QDB_R_NOT_FOUND) s = Status::failure(s.extended());
        return resetOn(s);
      }
      deliver(level, key, record);
      return Status::ok();
    }
    if (l.position > l.count) l.position = l.count + 1;  // only a corrupt path gets here
    if (--level < 0) {
      rewind();
      return Status(QDB_R_BEGINNING, QDB_X_PREVIOUS_BEGINNING);
    }
  }
}

// An entry for a page above the leaves: the child, no record number (other
// tools take an interior entry with a record number for a key of its own),
// and the key.
void Index::makeEntry(Entry* e, const uint8_t* from, uint32_t child) const {
  e->present = true;
  std::memcpy(e->bytes, from, stride_);
  writeLe32(e->bytes + entry::kChild, child);
  // `from` may be a leaf entry, whose record number must not reach the level above. A leaf entry
  // with child 0, record 57 and key K becomes child page, record 0 and key K.
  if (child != 0) writeLe32(e->bytes + entry::kRecord, 0);
}

Status Index::add(const uint8_t* key, uint32_t record) {
  atTop_ = atEnd_ = false;
  Entry replacement, sibling;
  Status s = insert(0, root_, key, record, &replacement, &sibling);
  // An add can fail after some pages were changed in memory, so the whole path is dropped whatever
  // the result code. On success the cursor stands on the added entry.
  if (!s.isOk()) reset();
  return s;
}

// Inserts into the page at `level`. Returns in `replacement` the page's new
// last entry when it changed (the caller overwrites its entry for the page)
// and in `sibling` the entry for a page split away (placed after it).
Status Index::insert(int level, uint32_t page, const uint8_t* key, uint32_t record, Entry* replacement,
                     Entry* sibling) {
  if (level >= kMaxPathLevels) return Status::failure(QDB_X_PATH_DEPTH);
  Status s = loadPage(level, page);
  if (!s.isOk()) return s;
  const int n = path_[level].count;
  uint8_t* b = path_[level].buffer.get();

  enum { Same, Greater, None } outcome = None;
  int pos = n + 1;
  for (int i = 1; i <= n; ++i) {
    const uint8_t* e = entryAt(b, i);
    int c = compare(e + entry::kKey, key);
    if (c < 0) continue;
    if (c == 0) {
      // Equal keys with another record number are passed over, which puts the new entry after
      // them. With keys 10, 10 and 20, adding 10 under a new record number stops at 20 and gets
      // position 3. Interior entries carry record 0, so there too the walk moves on to the
      // following subtree.
      if (readLe32(e + entry::kRecord) != record) continue;
      outcome = Same;
    } else {
      outcome = Greater;
    }
    pos = i;
    break;
  }

  if (n > 0 && interior(b)) {
    // A key larger than every entry belongs in the last subtree.
    const int stop = outcome == None ? n : pos;
    path_[level].position = stop;
    Entry childReplacement, childSibling;
    s = insert(level + 1, readLe32(entryAt(b, stop) + entry::kChild), key, record, &childReplacement, &childSibling);
    if (!s.isOk()) return s;
    if (!childReplacement.present) return Status::ok();
    b = path_[level].buffer.get();
    std::memcpy(entryAt(b, stop), childReplacement.bytes, stride_);
    // Without a split below, the number of entries here is unchanged and nothing is reported
    // upward. The levels above may keep a smaller key in their last entry, which search() allows
    // for.
    if (!childSibling.present) {
      path_[level].dirty = true;
      return Status::ok();
    }
    // The cursor goes on through whichever of the two entries leads to the
    // page the level below now holds.
    const uint32_t below = path_[level + 1].page;
    const int follow = readLe32(childSibling.bytes + entry::kChild) == below ? stop + 1 : stop;
    // The page split away holds the larger keys, so its entry goes directly after the one it came
    // from. If that was the last entry, the sibling is the page's new last entry and the caller
    // must hear of it.
    return place(level, page, stop + 1, childSibling.bytes, follow, replacement, sibling, stop + 1 > n);
  }

  path_[level].position = pos;
  // Set before place() runs, because a root split moves the whole path down and raises `cursor_`
  // with it.
  cursor_ = level;
  if (outcome == Same) return Status::ok();
  // The zero child field is what marks the entry as a leaf entry.
  uint8_t fresh[kMaxEntry] = {};
  writeLe32(fresh + entry::kRecord, record);
  std::memcpy(fresh + entry::kKey, key, static_cast<size_t>(keyLength_));
  return place(level, page, pos, fresh, pos, replacement, sibling, outcome == None);
}

// Puts `newEntry` at `position` of the page at `level`, splitting the page
// when it is full. `follow` is the entry (counted as if the page had room)
// that the cursor stands on afterwards.
Status Index::place(int level, uint32_t page, int position, const uint8_t* newEntry, int follow,
                    Entry* replacement, Entry* sibling, bool appended) {
  Level& l = path_[level];
  const int n = l.count;
  uint8_t* b = l.buffer.get();
  // The 4 extra bytes are the child field after the last entry, the zero that ends the page.
  // Inserting at 2 of 3 entries moves entries 2 and 3 and that field; appending writes a new zero
  // instead.
  auto putInto = [this](uint8_t* into, int count, int at, const uint8_t* e) {
    uint8_t* slot = entryAt(into, at);
    if (at <= count) std::memmove(entryAt(into, at + 1), slot, static_cast<size_t>(count - at + 1) * stride_ + 4);
    else std::memset(entryAt(into, at + 1), 0, 4);
    std::memcpy(slot, e, stride_);
  };

  if (keysPerPage_ > n) {
    putInto(b, n, position, newEntry);
    if (appended) makeEntry(replacement, newEntry, page);
    l.count = n + 1;
    l.position = follow;
    l.dirty = true;
    return Status::ok();
  }

  // Split: the page keeps the first half, a new page at the end of the file
  // takes the rest, and the new entry goes to its own side.
  const int h = keysPerPage_ / 2;
  const bool isRoot = page == root_;
  std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[kLevelBuffer]());
  if (!fresh) return Status::failure(QDB_X_ADD_SPLIT_BUFFER);
  std::memcpy(fresh.get() + page::kEntries, entryAt(b, h + 1), static_cast<size_t>(n - h) * stride_ + 4);
  // Clears the moved entries up to the end of the buffer, which also leaves the zero child field
  // after the last kept entry.
  std::memset(entryAt(b, h + 1), 0, kLevelBuffer - (page::kEntries + static_cast<size_t>(h) * stride_));
  int countP = h, countNew = n - h;
  // The last position, counted with the new entry in, that stays in the old page. With h = 2, a
  // new entry at 4 gives boundary 2 and goes to slot 2 of the new page; one at 2 gives boundary 3,
  // as the old page then has 3 entries.
  const int boundary = position <= h ? h + 1 : h;
  if (position <= h) putInto(b, countP++, position, newEntry);
  else putInto(fresh.get(), countNew++, position - h, newEntry);

  const uint32_t newPage = nextFree_;
  forget(newPage);
  if (isRoot) forget(newPage + 1);
  std::unique_ptr<uint8_t[]> rootBuffer;
  // The root has no parent to take the two entries, so a new root is built from them. Elsewhere
  // they go back to the caller, which overwrites one and inserts the other.
  if (isRoot) {
    rootBuffer.reset(new (std::nothrow) uint8_t[kLevelBuffer]());
    if (!rootBuffer) return Status::failure(QDB_X_ADD_ROOT_BUFFER);
    Entry left, right;
    makeEntry(&left, entryAt(b, countP), page);
    makeEntry(&right, entryAt(fresh.get(), countNew), newPage);
    std::memcpy(entryAt(rootBuffer.get(), 1), left.bytes, stride_);
    std::memcpy(entryAt(rootBuffer.get(), 2), right.bytes, stride_);
  } else {
    makeEntry(replacement, entryAt(b, countP), page);
    makeEntry(sibling, entryAt(fresh.get(), countNew), newPage);
  }
  // New pages go out first. If this fails, the old page in the file is untouched by the split and
  // `nextFree_` has not moved. The new page must be written now, since the path may not hold it
  // afterwards.
  Status s = writePage(fresh.get(), countNew, newPage, QDB_X_ADD_SPLIT_SEEK, QDB_X_ADD_SPLIT_WRITE);
  if (s.isOk() && isRoot)
    s = writePage(rootBuffer.get(), 2, newPage + 1, QDB_X_ADD_SPLIT_SEEK, QDB_X_ADD_SPLIT_WRITE);
  if (!s.isOk()) return s;

  // A level holds one page, so it keeps the half with the cursor. If that is the new page, the old
  // one is written at once and the position is recounted: follow 4 with boundary 2 becomes 2.
  // Otherwise the old page stays cached and dirty.
  const bool followNew = follow > boundary;
  if (followNew) {
    s = writePage(b, countP, page, QDB_X_ADD_PAGE_SEEK, QDB_X_ADD_PAGE_WRITE);
    if (!s.isOk()) return s;
    l.buffer = std::move(fresh);
    l.page = newPage;
    l.count = countNew;
    l.position = follow - boundary;
    l.dirty = false;
  } else {
    l.count = countP;
    l.position = follow;
    l.dirty = true;
  }

  if (isRoot) {
    // The tree grows by a level: every level moves down one.
    Level& last = path_[kMaxPathLevels - 1];
    // The shift below pushes the deepest level off the end of the path, so its changes must be
    // written before that.
    if (last.loaded && last.dirty) {
      s = writePage(last.buffer.get(), last.count, last.page, QDB_X_PAGE_WRITEBACK_SEEK, QDB_X_PAGE_WRITEBACK_WRITE);
      if (!s.isOk()) return s;
    }
    // Runs from the deep end so that no level is overwritten before it has been moved. Each buffer
    // changes owner without being copied.
    for (int k = kMaxPathLevels - 1; k > 0; --k) path_[k] = std::move(path_[k - 1]);
    Level& top = path_[0];
    // Moving a level away takes its buffer but leaves its numbers and flags, so level 0 is cleared
    // before the new root goes in.
    top = Level();
    top.page = newPage + 1;
    top.count = 2;
    top.position = followNew ? 2 : 1;
    top.buffer = std::move(rootBuffer);
    top.loaded = true;
    if (cursor_ >= 0 && cursor_ < kMaxPathLevels - 1) ++cursor_;
    // Splitting root page 1 with next free page 2 makes page 2 the right half and page 3 the root,
    // and leaves 4 as the next free page.
    root_ = newPage + 1;
    nextFree_ += 2;
  } else {
    nextFree_ += 1;
  }
  return Status::ok();
}

Status Index::remove(const uint8_t* key, uint32_t record) {
  atTop_ = atEnd_ = false;
  bool collapsed = false;
  Entry replacement;
  Status s = erase(0, root_, key, record, &collapsed, &replacement);
  // Called only for its effect on the path. Whatever the outcome, the cursor then goes before the
  // first key, since entries and levels may have moved.
  resetOn(s);
  rewind();
  cursor_ = -1;
  return s;
}

// Removes from the page at `level`. `collapsed` tells the caller that the page
// became empty; `replacement` is the page's new last entry, or with a bypass
// the one entry left in an interior page, for the caller's entry.
Status Index::erase(int level, uint32_t page, const uint8_t* key, uint32_t record, bool* collapsed,
                    Entry* replacement) {
  if (level >= kMaxPathLevels) return Status::failure(QDB_X_PATH_DEPTH);
  Status s = loadPage(level, page);
  if (!s.isOk()) return s;
  const int n = path_[level].count;
  if (n == 0) return Status(QDB_R_NOT_FOUND, QDB_X_REMOVE_EMPTY);
  const bool inner = interior(path_[level].buffer.get());

  int found = 0;
  for (int i = 1; i <= n && found == 0; ++i) {
    uint8_t* e = entryAt(path_[level].buffer.get(), i);
    const int c = compare(e + entry::kKey, key);
    if (!inner) {
      if (c > 0) break;
      if (c == 0 && readLe32(e + entry::kRecord) == record) found = i;
      continue;
    }
    // Skips subtrees whose largest key is smaller than `key`. The last entry is entered even then,
    // because its key may be lower than what its subtree holds.
    if (c < 0 && i < n) continue;
    path_[level].position = i;
    bool childCollapsed = false;
    Entry childReplacement;
    s = erase(level + 1, readLe32(e + entry::kChild), key, record, &childCollapsed, &childReplacement);
    if (!s.isOk()) {
      // Equal keys may go on in the next subtree.
      if (c == 0 && s.result() == QDB_R_NOT_FOUND) continue;
      return s;
    }
    if (childCollapsed) {
      found = i;
      break;
    }
    if (!childReplacement.present) return Status::ok();
    Level& l = path_[level];
    std::memcpy(entryAt(l.buffer.get(), i), childReplacement.bytes, stride_);
    l.dirty = true;
    l.position = std::max(i - 1, 1);
    // A changed entry before the last does not alter this page's largest key, so the parent's
    // entry stays right. A changed last entry is passed up, except from the root, which has no
    // parent.
    if (i < n || page == root_) return Status::ok();
    makeEntry(replacement, entryAt(l.buffer.get(), n), page);
    return Status::ok();
  }
  if (found == 0) return Status(QDB_R_NOT_FOUND, QDB_X_REMOVE_NOT_FOUND);

  Level& l = path_[level];
  uint8_t* b = l.buffer.get();
  if (n <= 1) {
    if (page != root_) {
      // Not written back, because the parent removes its entry for this page. The page number is
      // not used again until the whole index becomes empty.
      l.dirty = false;  // the page is abandoned
      *collapsed = true;
      return Status::ok();
    }
    // The index is empty again: page 1 is the root, later pages are unused.
    root_ = 1;
    nextFree_ = 2;
    // Every other page is abandoned now, and its number will be handed out
    // again: no level may keep one.
    for (Level& other : path_) {
      if (&other != &l) other.loaded = other.dirty = false, other.page = 0;
    }
    std::memset(b, 0, kLevelBuffer);
    l.page = 1;
    l.count = 0;
    l.position = 0;
    l.loaded = l.dirty = true;
    return Status::ok();
  }
  // Closes the gap and brings the ending zero child field along: removing entry 2 of 5 moves three
  // entries and 4 bytes. When the last entry of a leaf goes, its own child field is already that
  // zero.
  if (found < n)
    std::memmove(entryAt(b, found), entryAt(b, found + 1), static_cast<size_t>(n - found) * stride_ + 4);
  l.position = std::max(found - 1, 1);
  // An interior page must have at least two entries. When one of two goes, the page is taken out
  // of the tree and its remaining child takes its place.
  const bool bypass = inner && n <= 2;
  if (found != n && !bypass) {
    l.count = n - 1;
    l.dirty = true;
    return Status::ok();
  }
  if (bypass && page == root_) {
    // One child is left: it becomes the root; the old root is abandoned.
    root_ = readLe32(entryAt(b, 1) + entry::kChild);
    l.dirty = false;
    // The new root may still be cached and changed at level 1. loadPage() writes it back and
    // clears it there before reading it into level 0, so no change is lost.
    s = loadPage(0, root_);
    if (!s.isOk()) return s;
    path_[0].dirty = true;
    return Status::ok();
  }
  if (bypass) {
    // Carries the remaining child's page number instead of this page's. If the page led to A and B
    // and B is gone, the parent's entry now leads straight to A with A's key.
    makeEntry(replacement, entryAt(b, n - 1), readLe32(entryAt(b, n - 1) + entry::kChild));
    l.dirty = false;  // the caller points past this page now
    return Status::ok();
  }
  // The largest key was removed, so the parent must take the one before it: a leaf with 10, 20 and
  // 30 that loses 30 reports 20.
  makeEntry(replacement, entryAt(b, n - 1), page);
  l.count = n - 1;
  l.dirty = true;
  return Status::ok();
}

// Reads the text from the file each time, since open() does not keep it. Moving the file position
// does no harm, as page reads and writes seek first.
Status Index::expression(char* type, std::string* text) {
  std::unique_ptr<uint8_t[]> h(new (std::nothrow) uint8_t[kPageSize]);
  if (!h) return resetOn(Status::failure(QDB_X_EXPRESSION_AREA));
  if (!file_->seek(0)) return resetOn(Status::failure(QDB_X_EXPRESSION_SEEK));
  if (file_->read(h.get(), kPageSize) != static_cast<long>(kPageSize))
    return resetOn(Status::failure(QDB_X_EXPRESSION_READ));
  const char* start = reinterpret_cast<const char*>(h.get() + index_header::kExpression);
  size_t length = strnlen(start, kExpressionScan);
  // A length equal to the scan limit means that no zero byte was found, so the text has no known
  // end and is refused.
  if (length == kExpressionScan) {
    reset();
    return Status(QDB_R_BAD_INDEX, QDB_X_EXPRESSION_UNTERMINATED);
  }
  *type = numeric_ ? 'N' : 'C';
  text->assign(start, length);
  return Status::ok();
}

// Integrity check ----------------------------------------------------------

namespace {
// State shared by the whole walk: the pages reached so far, and the last leaf key seen, so that
// order is also checked from one leaf to the next.
struct CheckState {
  std::vector<bool> seen;
  std::vector<uint8_t> lastKey;
  bool haveLast = false;
};
}  // namespace

std::string Index::checkIntegrity() {
  CheckState st;
  st.seen.assign(nextFree_, false);
  std::vector<uint8_t> subtreeLast;
  struct Walker {
    Index& x;
    CheckState& st;
    std::string walk(uint32_t page, int depth, std::vector<uint8_t>* last) {
      const std::string where = "page " + std::to_string(page) + ": ";
      // Must come before the lookup in `seen`, which has one element per page below `nextFree_`.
      if (page == 0 || page >= x.nextFree_) return where + "page number outside the file";
      // Catches both a cycle and a page with two parents.
      if (st.seen[page]) return where + "reached twice";
      st.seen[page] = true;
      if (depth >= kMaxPathLevels) return where + "deeper than 32 levels";
      std::vector<uint8_t> image(kLevelBuffer, 0);
      int n = -1;
      // A cached page may have changes that the file lacks, so the memory copy and its count are
      // preferred. The file is read only for pages the path does not hold.
      for (const Level& l : x.path_) {
        if (l.loaded && l.page == page) {
          std::memcpy(image.data(), l.buffer.get(), kPageSize);
          n = l.count;
        }
      }
      if (n < 0) {
        if (!x.file_->seek(static_cast<uint64_t>(page) * kPageSize) ||
            x.file_->read(image.data(), kPageSize) != static_cast<long>(kPageSize))
          return where + "cannot be read";
        // The same conversion as in loadPage(): an interior page has one entry more than its count
        // byte says.
        n = image[0];
        if (x.interior(image.data()) && n > 0) ++n;
      }
      const bool inner = x.interior(image.data());
      if (static_cast<size_t>(inner ? n - 1 : n) * x.stride_ > kPageEntryArea) return where + "count too large";
      if (n == 0) return page == x.root_ ? std::string() : where + "empty page in the tree";
      if (inner && n < 2) return where + "interior page with one entry";
      for (int i = 1; i <= n; ++i) {
        const uint8_t* e = x.entryAt(image.data(), i);
        const uint32_t child = readLe32(e + entry::kChild);
        if (!inner) {
          if (child != 0) return where + "leaf entry with a child";
          // Only a decrease is a fault, since equal keys may stand next to each other.
          if (st.haveLast && x.compare(st.lastKey.data(), e + entry::kKey) > 0)
            return where + "keys out of order at entry " + std::to_string(i);
          st.lastKey.assign(e + entry::kKey, e + entry::kKey + x.keyLength_);
          st.haveLast = true;
          continue;
        }
        if (child == 0) return where + "interior entry without a child";
        // An alias for the caller's vector, refilled by each child. After the loop it holds the
        // last entry below the last child, which is just what the caller needs for this page.
        std::vector<uint8_t>& childLast = *last;
        childLast.clear();
        std::string fault = walk(child, depth + 1, &childLast);
        if (!fault.empty()) return fault;
        if (childLast.empty()) return where + "entry " + std::to_string(i) + " leads to an empty page";
        // An entry carries the last key of its subtree. The last entry of a
        // page may lag behind: an add past the largest key of a subtree
        // updates last entries only up to the first page that does not
        // split, and no search compares a last entry.
        const int order = x.compare(e + entry::kKey, childLast.data() + 4);
        if (order != 0 && !(i == n && order < 0))
          return where + "entry " + std::to_string(i) + " does not carry the last key of page " +
                 std::to_string(child);
      }
      if (!inner) {
        // Even on a full page this field can be read, because the image is larger than a page and
        // its slack is zero.
        if (readLe32(x.entryAt(image.data(), n + 1)) != 0) return where + "no zero child after the last entry";
        const uint8_t* e = x.entryAt(image.data(), n);
        // Holds the record number and then the key, so the key starts at byte 4, where the
        // parent's comparison reads it.
        last->assign(e + entry::kRecord, e + x.stride_);
      }
      return std::string();
    }
  };
  Walker w{*this, st};
  return w.walk(root_, 0, &subtreeLast);
}

}  // namespace qdb
