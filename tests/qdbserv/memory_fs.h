// An in-memory FileSystem for the engine's tests. Files are byte vectors;
// faults can be armed to fail the n-th seek, read or write from now on, or to
// make the n-th write short, so that tests can check what survives.
#ifndef TESTS_QDBSERV_MEMORY_FS_H
#define TESTS_QDBSERV_MEMORY_FS_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qdbserv/file.h"

namespace qdbtest {

class MemoryFileSystem : public qdb::FileSystem {
 public:
  enum class Op { Seek, Read, Write, ShortWrite };

  std::unique_ptr<qdb::File> open(const std::string& path) override;
  std::unique_ptr<qdb::File> create(const std::string& path) override;

  std::vector<uint8_t>& bytes(const std::string& path) { return files_[path]; }
  bool exists(const std::string& path) const { return files_.count(path) != 0; }

  // The n-th (1-based) operation of this kind from now on fails.
  void failAt(Op op, int n) { faults_[static_cast<int>(op)] = n; }
  void clearFaults() { faults_.clear(); }
  // Counts of operations since construction.
  long reads = 0, writes = 0, seeks = 0;

  bool trip(Op op);  // used by the files

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<int, int> faults_;
};

}  // namespace qdbtest

#endif
