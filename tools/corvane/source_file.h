// A BASIC source file read as the system's text (Windows-1252). A file that
// is valid UTF-8 is converted from UTF-8 (a leading byte-order mark is
// dropped); a character that Windows-1252 lacks is reported with its line
// and column, and the text must not be compiled. Any other file is taken as
// Windows-1252 bytes as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::tools {

struct SourceProblem {
  int line = 0;    // 1-based, counted as the compiler counts lines
  int column = 0;  // 1-based, in characters
  char32_t character = 0;
};

struct SourceText {
  bool read = false;            // false: the file could not be read (see error)
  std::string error;            // why it could not be read
  std::string text;             // Windows-1252
  std::vector<SourceProblem> problems;  // characters without a Windows-1252 form
};

SourceText readSourceFile(const std::string& path);
// The conversion alone, for bytes already read.
SourceText sourceFromBytes(std::string bytes);

}  // namespace corvane::tools
