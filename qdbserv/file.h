// The narrow file interface through which the engine reaches the disk. The
// engine only positions, reads, writes, asks for the size and closes; tests
// substitute a FileSystem that keeps files in memory and injects failures and
// short transfers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qdb {

class File {
 public:
  virtual ~File() = default;
  // Sets the position of the next read or write; false when it cannot be set.
  virtual bool seek(uint64_t position) = 0;
  // Reads up to `size` bytes at the position and advances it. Returns the
  // number read (fewer at the end of the file) or -1 on failure.
  virtual long read(void* buffer, size_t size) = 0;
  // Writes `size` bytes at the position and advances it. Returns the number
  // written (fewer when the disk is full) or -1 on failure.
  virtual long write(const void* buffer, size_t size) = 0;
  // The current length of the file in bytes.
  virtual uint64_t size() = 0;
  // Closes the file; false when the system reports a failure. The object may
  // only be destroyed afterwards.
  virtual bool close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading and writing; null when it cannot.
  virtual std::unique_ptr<File> open(const std::string& path) = 0;
  // Creates a file for writing, truncating one of the same name; null when it
  // cannot.
  virtual std::unique_ptr<File> create(const std::string& path) = 0;
};

// The operating system's files.
FileSystem& systemFileSystem();

}  // namespace qdb
