/*
 * Implements the engine's file interface on POSIX descriptors. The file system object opens or
 * creates a path and hands back a file that owns its descriptor; seek only records a position,
 * which later reads and writes use and advance by the bytes moved. Failures come back as null,
 * false, -1 or a short count, never as exceptions for system errors.
 */
#include "qdbserv/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace qdb {
namespace {

// A file descriptor with its own position; reads and writes use pread and
// pwrite, so positioning costs no system call.
class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool seek(uint64_t position) override {
    // Larger values would turn negative when cast to off_t.
    if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    position_ = position;
    return true;
  }

  long read(void* buffer, size_t size) override {
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < size) {
      ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(position_ + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      done += static_cast<size_t>(n);
      break;  // a regular file reads short only at its end
    }
    position_ += done;
    return static_cast<long>(done);
  }

  long write(const void* buffer, size_t size) override {
    size_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
      ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(position_ + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        // After a partial write the bytes already stored are reported as a short count; -1 means
        // nothing was written and the position is unchanged.
        if (done == 0) return -1;
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    position_ += done;
    return static_cast<long>(done);
  }

  uint64_t size() override {
    struct stat st {};
    // A failed query is indistinguishable from an empty file.
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
  }

  bool close() override {
    int fd = fd_;
    // Cleared first so the destructor does not close the same number again, which might by then
    // belong to another file.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
  uint64_t position_ = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFile>(fd);
  }
  std::unique_ptr<File> create(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFile>(fd);
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace qdb
