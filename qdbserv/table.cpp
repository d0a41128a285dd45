#include "qdbserv/table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <new>

#include "qdbserv/format.h"

namespace qdb {
namespace {

constexpr size_t kMoveChunk = 16384;

// Block buffer size from the sum of the field lengths; always at least one
// record and the end-of-file byte, so tables written by other tools with
// records longer than 16383 bytes still open.
int bufferSizeFor(int fieldSum) {
  int size = fieldSum <= 64 ? 512 : fieldSum <= 128 ? 1024 : fieldSum <= 256 ? 2048
           : fieldSum <= 512 ? 4096 : fieldSum <= 1024 ? 8192 : 16384;
  return std::max(size, fieldSum + 2);
}

int lengthForType(char type, int given) {
  switch (type) {
    case 'L': return 1;
    case 'D': return 8;
    case 'M': return 10;
    default: return given;
  }
}

// The memo file of a table: the same path with the extension .dbt.
std::string memoPathFor(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".dbt";
  return path.substr(0, dot) + ".dbt";
}

Status writeWhole(FileSystem& fs, const std::string& path, const uint8_t* bytes, size_t size,
                  uint16_t createCode, uint16_t writeCode) {
  std::unique_ptr<File> file = fs.create(path);
  if (!file) return Status::failure(createCode);
  bool written = file->write(bytes, size) == static_cast<long>(size);
  bool closed = file->close();
  if (!written || !closed) return Status::writeFailure(writeCode);
  return Status::ok();
}

// The descriptors before the 0x0D that ends them, looked for after each of
// up to 128 descriptors within the `have` bytes read; -1 when there is none.
int countDescriptors(const uint8_t* head, size_t have) {
  for (int i = 0; i <= kMaxFields; ++i) {
    const size_t at = kTableHeaderSize + static_cast<size_t>(i) * kDescriptorSize;
    if (at >= have) return -1;
    if (head[at] == kHeaderEnd) return i;
  }
  return -1;
}

// The number of descriptors a header length leaves room for before the
// terminator, counting only whole descriptors: 32 x (n + 1) + 1 up to
// 32 x (n + 2) hold n. -1 for a length that cannot hold the terminator.
int fieldsForHeaderLength(int headerLength) {
  const int room = headerLength - static_cast<int>(kTableHeaderSize) - 1;
  return room < 0 ? -1 : room / static_cast<int>(kDescriptorSize);
}

}  // namespace

void todayForHeader(uint8_t* year, uint8_t* month, uint8_t* day) {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  *year = static_cast<uint8_t>(std::clamp(local.tm_year, 0, 255));
  *month = static_cast<uint8_t>(local.tm_mon + 1);
  *day = static_cast<uint8_t>(local.tm_mday);
}

Status Table::create(FileSystem& fs, const std::string& path, const std::vector<FieldDef>& fields) {
  if (fields.empty()) return Status::failure(QDB_X_NO_FIELDS);
  if (fields.size() > static_cast<size_t>(kMaxFields)) return Status::failure(QDB_X_TOO_MANY_FIELDS);

  const size_t headerLength = kDescriptorSize * (fields.size() + 1) + 2;
  std::vector<uint8_t> bytes(headerLength + 1, 0);
  bool memo = false;
  int sum = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (f.name.size() > static_cast<size_t>(kMaxFieldName)) return Status::failure(QDB_X_FIELD_NAME);
    char type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    if (std::strchr("CDLMN", type) == nullptr || type == '\0') return Status::failure(QDB_X_FIELD_TYPE);
    if (type == 'M') memo = true;
    int length = lengthForType(type, f.length);
    if (length <= 0 || length > kMaxFieldLength) return Status::failure(QDB_X_FIELD_LENGTH);
    sum += length;
    if (sum > kMaxRecordData) return Status::failure(QDB_X_RECORD_TOO_LONG);
    uint8_t* d = bytes.data() + kTableHeaderSize + i * kDescriptorSize;
    std::memcpy(d + descriptor::kName, f.name.data(), f.name.size());
    d[descriptor::kType] = static_cast<uint8_t>(type);
    d[descriptor::kLength] = static_cast<uint8_t>(length);
    d[descriptor::kDecimals] = type == 'N' ? static_cast<uint8_t>(f.decimals) : 0;
  }
  bytes[table_header::kVersion] = memo ? kVersionMemo : kVersionPlain;
  todayForHeader(&bytes[table_header::kYear], &bytes[table_header::kMonth], &bytes[table_header::kDay]);
  writeLe16(&bytes[table_header::kHeaderLength], static_cast<uint16_t>(headerLength));
  writeLe16(&bytes[table_header::kRecordLength], static_cast<uint16_t>(sum + 1));
  bytes[headerLength - 2] = kHeaderEnd;
  bytes[headerLength - 1] = 0x00;
  bytes[headerLength] = kEndOfFile;

  Status s = writeWhole(fs, path, bytes.data(), bytes.size(), QDB_X_CREATE_FILE, QDB_X_CREATE_WRITE);
  if (!s.isOk() || !memo) return s;
  // Other tools refuse a memo table without its memo file: write an empty one.
  uint8_t block[kMemoBlockSize] = {};
  writeLe32(block, 1);
  return writeWhole(fs, memoPathFor(path), block, sizeof block, QDB_X_MEMO_FILE, QDB_X_MEMO_WRITE);
}

Status Table::open(FileSystem& fs, const std::string& path, std::unique_ptr<Table>* out) {
  std::unique_ptr<Table> t(new (std::nothrow) Table());
  if (!t) return Status::failure(QDB_X_WORK_AREA);
  t->file_ = fs.open(path);
  if (!t->file_) return Status::failure(QDB_X_TABLE_OPEN);

  // Any failure from here on closes the file again.
  auto fail = [&t](Status s) {
    t->file_->close();
    return s;
  };
  std::vector<uint8_t> head(kHeaderReadSize, 0);
  long got = t->file_->seek(0) ? t->file_->read(head.data(), head.size()) : -1;
  if (got < static_cast<long>(kTableHeaderSize)) return fail(Status::failure(QDB_X_TABLE_SHORT));
  const size_t have = static_cast<size_t>(got);
  if (head[table_header::kVersion] != kVersionPlain && head[table_header::kVersion] != kVersionMemo)
    return fail(Status(QDB_R_NOT_TABLE, QDB_X_TABLE_VERSION));

  // The header is complete when the 0x0D after the last descriptor was read;
  // a table of one field can be shorter than 67 bytes when its writer left out
  // the 0x00 after the 0x0D or the end-of-file byte.
  const int headerLength = readLe16(&head[table_header::kHeaderLength]);
  const int fieldCount = countDescriptors(head.data(), have);
  if (fieldCount < 0) {
    // No 0x0D after at most 128 descriptors: the header is cut short, or it
    // says where its terminator is and holds more fields than are taken.
    const int said = fieldsForHeaderLength(headerLength);
    if (said > kMaxFields) {
      uint8_t end = 0;
      const uint64_t at = kTableHeaderSize + static_cast<uint64_t>(said) * kDescriptorSize;
      if (t->file_->seek(at) && t->file_->read(&end, 1) == 1 && end == kHeaderEnd)
        return fail(Status::failure(QDB_X_TABLE_FIELDS));
      return fail(Status(QDB_R_NOT_TABLE, QDB_X_TABLE_HEADER_LENGTH));
    }
    if (have < kTableHeaderSize + (static_cast<size_t>(kMaxFields) + 1) * kDescriptorSize)
      return fail(Status::failure(QDB_X_TABLE_SHORT));
    return fail(Status(QDB_R_NOT_TABLE, QDB_X_TABLE_HEADER_LENGTH));
  }
  // Records start at the header length: it must hold the descriptors and the
  // terminator, and end in the descriptor slot of the terminator.
  if (fieldsForHeaderLength(headerLength) != fieldCount)
    return fail(Status(QDB_R_NOT_TABLE, QDB_X_TABLE_HEADER_LENGTH));

  t->count_ = readLe32(&head[table_header::kRecordCount]);
  t->year_ = head[table_header::kYear];
  t->month_ = head[table_header::kMonth];
  t->day_ = head[table_header::kDay];
  int sum = 0;
  t->fields_.reserve(static_cast<size_t>(fieldCount));
  for (int i = 0; i < fieldCount; ++i) {
    const uint8_t* d = &head[kTableHeaderSize + static_cast<size_t>(i) * kDescriptorSize];
    FieldDef f;
    // Other tools fill all 11 name bytes without a NUL: all 11 are the name.
    const char* name = reinterpret_cast<const char*>(d + descriptor::kName);
    f.name.assign(name, strnlen(name, descriptor::kNameSize));
    f.type = static_cast<char>(d[descriptor::kType]);
    f.length = d[descriptor::kLength];
    f.decimals = d[descriptor::kDecimals];
    sum += f.length;
    t->fields_.push_back(std::move(f));
  }
  if (readLe16(&head[table_header::kRecordLength]) != sum + 1)
    return fail(Status(QDB_R_NOT_TABLE, QDB_X_TABLE_RECORD_LENGTH));
  t->recordLength_ = sum + 1;
  t->headerLength_ = headerLength;
  // A count of records that the file cannot hold would send appends far past
  // its end: such a header is refused.
  const uint64_t end = static_cast<uint64_t>(t->headerLength_) + static_cast<uint64_t>(t->count_) * t->recordLength_;
  if (end > t->file_->size()) return fail(Status(QDB_R_NOT_TABLE, QDB_X_TABLE_COUNT));
  t->bufferSize_ = bufferSizeFor(sum);
  t->recordsPerBuffer_ = (t->bufferSize_ - 1) / t->recordLength_;
  t->buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(t->bufferSize_)]);
  if (!t->buffer_) return fail(Status::failure(QDB_X_RECORD_BUFFER));
  t->state_ = State::Clean;
  *out = std::move(t);
  return Status::ok();
}

uint32_t Table::size() const {
  uint64_t n = count_;
  if (state_ == State::Appending || state_ == State::Inserting) n += held_;
  return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
}

uint64_t Table::recordOffset(uint32_t r) const {
  return static_cast<uint64_t>(headerLength_) + static_cast<uint64_t>(r - 1) * static_cast<uint64_t>(recordLength_);
}

bool Table::holds(uint32_t r) const { return held_ > 0 && r >= first_ && r - first_ < held_; }

uint8_t* Table::slot(uint32_t r) {
  return buffer_.get() + static_cast<size_t>(r - first_) * static_cast<size_t>(recordLength_);
}

Status Table::load(uint32_t r, uint16_t readFailure) {
  // A seek failure and a read failure report the same step for in-place
  // changes; reads tell them apart (402, 403).
  uint16_t seekFailure = readFailure == QDB_X_READ_READ ? QDB_X_READ_SEEK : QDB_X_CHANGE_LOAD_FIRST;
  first_ = 0;
  held_ = 0;
  if (!file_->seek(recordOffset(r))) return Status::failure(seekFailure);
  long got = file_->read(buffer_.get(), static_cast<size_t>(bufferSize_));
  if (got < 0) return Status::failure(readFailure);
  uint32_t held = static_cast<uint32_t>(got / recordLength_);
  if (held == 0) return Status::failure(readFailure);  // the record is not in the file
  first_ = r;
  held_ = held;
  return Status::ok();
}

Status Table::flush() {
  if (held_ == 0 || state_ == State::Clean) return Status::ok();
  const size_t bytes = static_cast<size_t>(held_) * static_cast<size_t>(recordLength_);
  switch (state_) {
    case State::Appending:
      if (!file_->seek(static_cast<uint64_t>(headerLength_) + static_cast<uint64_t>(count_) * recordLength_))
        return Status::writeFailure(QDB_X_FLUSH_APPEND_SEEK);
      buffer_[bytes] = kEndOfFile;
      if (file_->write(buffer_.get(), bytes + 1) != static_cast<long>(bytes + 1))
        return Status::writeFailure(QDB_X_FLUSH_WRITE);
      break;
    case State::Inserting: {
      if (!file_->seek(recordOffset(first_))) return Status::writeFailure(QDB_X_FLUSH_INSERT_SEEK);
      Status s = moveTail(recordOffset(first_), bytes);
      if (!s.isOk()) return s;
      if (file_->write(buffer_.get(), bytes) != static_cast<long>(bytes))
        return Status::writeFailure(QDB_X_FLUSH_WRITE);
      break;
    }
    case State::Modified:
      if (!file_->seek(recordOffset(first_))) return Status::writeFailure(QDB_X_FLUSH_MODIFIED_SEEK);
      if (file_->write(buffer_.get(), bytes) != static_cast<long>(bytes))
        return Status::writeFailure(QDB_X_FLUSH_WRITE);
      break;
    case State::Clean:
      break;
  }
  if (state_ == State::Appending || state_ == State::Inserting) count_ += held_;
  first_ = 0;
  held_ = 0;
  headerDirty_ = true;
  return Status::ok();
}

// A failed flush loses the held records: the caller reports result 4.
Status Table::flushOrDiscard() {
  Status s = flush();
  if (!s.isOk()) {
    first_ = 0;
    held_ = 0;
  }
  return s;
}

// Moves everything from `insertAt` to the end of the records (and the
// end-of-file byte) up by `gap` bytes, last chunk first, so that no byte is
// overwritten before it has been read. The tail never reaches past the real
// end of the file, whatever the header's record count claims.
Status Table::moveTail(uint64_t insertAt, uint64_t gap) {
  uint64_t end = static_cast<uint64_t>(headerLength_) + static_cast<uint64_t>(count_) * recordLength_ + 1;
  end = std::min(end, file_->size());
  std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[kMoveChunk]);
  if (!area) return Status::writeFailure(QDB_X_MOVE_AREA);
  uint64_t pos = end > insertAt ? end : insertAt;
  bool firstChunk = true;
  while (pos > insertAt) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(kMoveChunk, pos - insertAt));
    pos -= chunk;
    if (!file_->seek(pos))
      return Status::writeFailure(firstChunk ? QDB_X_MOVE_SEEK : QDB_X_MOVE_NEXT_SEEK);
    firstChunk = false;
    long got = file_->read(area.get(), chunk);
    if (got < 0) return Status::writeFailure(QDB_X_MOVE_READ);
    if (!file_->seek(pos + gap)) return Status::writeFailure(QDB_X_MOVE_WRITE_SEEK);
    if (file_->write(area.get(), static_cast<size_t>(got)) != got) return Status::writeFailure(QDB_X_MOVE_WRITE);
  }
  if (!file_->seek(insertAt)) return Status::writeFailure(QDB_X_MOVE_GAP_SEEK);
  return Status::ok();
}

Status Table::close() {
  if (state_ != State::Clean && held_ > 0) {
    Status s = flushOrDiscard();
    if (!s.isOk()) return s;  // still open; a second close completes
  }
  Status result;
  if (headerDirty_) {
    uint8_t stamp[7];
    todayForHeader(&stamp[0], &stamp[1], &stamp[2]);
    writeLe32(&stamp[3], count_);
    if (!file_->seek(table_header::kYear)) {
      result = Status::failure(QDB_X_CLOSE_SEEK);
    } else if (file_->write(stamp, sizeof stamp) != static_cast<long>(sizeof stamp)) {
      result = Status::writeFailure(QDB_X_CLOSE_WRITE);
    }
  }
  buffer_.reset();
  bool closed = file_->close();
  file_.reset();
  if (!closed && result.isOk()) result = Status::failure(QDB_X_CLOSE_FILE);
  return result;
}

Status Table::read(uint32_t r, uint8_t* data, bool* deleted) {
  if (r == 0 || r > size()) return Status(QDB_R_RANGE, QDB_X_READ_RANGE);
  if (!holds(r)) {
    if (state_ != State::Clean && held_ > 0) {
      Status s = flushOrDiscard();
      if (!s.isOk()) return s;
    }
    state_ = State::Clean;
    Status s = load(r, QDB_X_READ_READ);
    if (!s.isOk()) return s;
  }
  const uint8_t* rec = slot(r);
  std::memcpy(data, rec + 1, static_cast<size_t>(recordLength_ - 1));
  *deleted = rec[0] != kFlagPresent;
  return Status::ok();
}

Status Table::put(uint32_t r, const uint8_t* data) {
  if (r == 0 || static_cast<uint64_t>(r) > static_cast<uint64_t>(size()) + 1)
    return Status(QDB_R_RANGE, QDB_X_PUT_RANGE);
  const bool continues = (state_ == State::Appending || state_ == State::Inserting) && held_ > 0 &&
                         r == first_ + held_;
  if (!continues) {
    if (state_ != State::Clean && held_ > 0) {
      Status s = flushOrDiscard();
      if (!s.isOk()) return s;
    }
    first_ = r;
    held_ = 0;
  }
  uint8_t* rec = slot(first_ + held_);
  rec[0] = kFlagPresent;
  std::memcpy(rec + 1, data, static_cast<size_t>(recordLength_ - 1));
  state_ = static_cast<uint64_t>(count_) + 1 == first_ ? State::Appending : State::Inserting;
  ++held_;
  if (held_ >= static_cast<uint32_t>(recordsPerBuffer_)) return flushOrDiscard();
  return Status::ok();
}

Status Table::changeInPlace(uint32_t r, const uint8_t* data) {
  if (r == 0 || r > size()) return Status(QDB_R_RANGE, QDB_X_CHANGE_RANGE);
  if (holds(r)) {
    if (state_ != State::Appending && state_ != State::Inserting) state_ = State::Modified;
  } else {
    if (state_ != State::Clean && held_ > 0) {
      Status s = flushOrDiscard();
      if (!s.isOk()) return s;
    }
    state_ = State::Clean;
    Status s = load(r, QDB_X_CHANGE_LOAD);
    if (!s.isOk()) return s;
    state_ = State::Modified;
  }
  uint8_t* rec = slot(r);
  if (data != nullptr) {
    rec[0] = kFlagPresent;
    std::memcpy(rec + 1, data, static_cast<size_t>(recordLength_ - 1));
  } else {
    rec[0] = kFlagDeleted;
  }
  return Status::ok();
}

Status Table::replace(uint32_t r, const uint8_t* data) { return changeInPlace(r, data); }
Status Table::markDeleted(uint32_t r) { return changeInPlace(r, nullptr); }

}  // namespace qdb
