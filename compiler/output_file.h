// A text file the compiler writes by the way (the listing and the code dump).
// Opening or writing may fail; the compile never notices: a file that cannot
// be created is simply not written.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace corvane::compiler {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  // Creates or replaces the file; false (and closed) when that fails.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  void write(std::string_view bytes);
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace corvane::compiler
