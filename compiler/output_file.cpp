/*
 * Wraps one stdio stream whose null handle means closed: open first closes any earlier stream, and
 * write and print drop their data while there is none.
 */
#include "compiler/output_file.h"

#include <cstdarg>

namespace corvane::compiler {

bool OutputFile::open(const std::string& path) {
  close();
  // Binary mode: line ends are LF whatever the platform.
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

void OutputFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  // Cleared so that a second close, as from the destructor, does nothing.
  file_ = nullptr;
}

void OutputFile::write(std::string_view bytes) {
  if (file_ != nullptr && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

void OutputFile::print(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
}

}  // namespace corvane::compiler
