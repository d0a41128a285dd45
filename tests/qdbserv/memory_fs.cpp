/*
 * Serves files out of byte vectors held in a map, so that a test can look at a file's bytes or
 * change them directly. An open handle refers to the map's vector instead of copying it, so the
 * file system must outlive its handles. Seeks, reads and writes count themselves first and then
 * ask the shared fault table whether to fail.
 */
#include "tests/qdbserv/memory_fs.h"

#include <algorithm>
#include <cstring>

namespace qdbtest {
namespace {

class MemoryFile : public qdb::File {
 public:
  MemoryFile(MemoryFileSystem& fs, std::vector<uint8_t>& bytes) : fs_(fs), bytes_(bytes) {}
  bool seek(uint64_t position) override {
    ++fs_.seeks;
    if (fs_.trip(MemoryFileSystem::Op::Seek)) return false;
    position_ = position;
    return true;
  }
  long read(void* buffer, size_t size) override {
    ++fs_.reads;
    if (fs_.trip(MemoryFileSystem::Op::Read)) return -1;
    if (position_ >= bytes_.size()) return 0;
    size_t n = std::min<uint64_t>(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  long write(const void* buffer, size_t size) override {
    ++fs_.writes;
    if (fs_.trip(MemoryFileSystem::Op::Write)) return -1;
    // Half the bytes are stored and reported, 11 becoming 5. A tripped Write returns before this
    // count moves.
    if (fs_.trip(MemoryFileSystem::Op::ShortWrite)) size /= 2;
    if (position_ + size > bytes_.size()) bytes_.resize(position_ + size);
    if (size > 0) std::memcpy(bytes_.data() + position_, buffer, size);
    position_ += size;
    return static_cast<long>(size);
  }
  uint64_t size() override { return bytes_.size(); }
  bool close() override { return true; }

 private:
  MemoryFileSystem& fs_;
  std::vector<uint8_t>& bytes_;
  uint64_t position_ = 0;
};

}  // namespace

bool MemoryFileSystem::trip(Op op) {
  auto it = faults_.find(static_cast<int>(op));
  if (it == faults_.end()) return false;
  // After failAt(op, 3) the count goes 3, 2, 1, 0: two calls pass, the third fails and the fault
  // disarms itself.
  if (--it->second > 0) return false;
  faults_.erase(it);
  return true;
}

std::unique_ptr<qdb::File> MemoryFileSystem::open(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return nullptr;
  return std::make_unique<MemoryFile>(*this, it->second);
}

std::unique_ptr<qdb::File> MemoryFileSystem::create(const std::string& path) {
  std::vector<uint8_t>& b = files_[path];
  b.clear();
  return std::make_unique<MemoryFile>(*this, b);
}

}  // namespace qdbtest
