/*
 * Loads a source file and converts it to the single-byte ANSI text the compiler reads.
 * readSourceFile collects the raw bytes and hands them to sourceFromBytes, which decodes UTF-8 and
 * records characters that have no ANSI form.
 */
#include "tools/corvane/source_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdio>

#include "platform/charset.h"

namespace corvane::tools {
namespace {

// Length of the UTF-8 sequence that starts with byte b (the text is valid).
size_t sequenceLength(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  return 4;
}

// The mask strips the length bits from the lead byte, then each further byte adds six bits. For C3
// A9, C3 & 1F is 3, and 3 << 6 | 29 gives E9.
char32_t decode(const std::string& s, size_t at, size_t length) {
  auto b = static_cast<uint8_t>(s[at]);
  if (length == 1) return b;
  char32_t v = b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) v = (v << 6) | (static_cast<uint8_t>(s[at + k]) & 0x3F);
  return v;
}

}  // namespace

SourceText sourceFromBytes(std::string bytes) {
  SourceText source;
  source.read = true;
  // Bytes that are not valid UTF-8 are taken as ANSI already and kept unchanged.
  if (!charset::isValidUtf8(bytes)) {
    source.text = std::move(bytes);
    return source;
  }
  size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  source.text.reserve(bytes.size());
  // Lines end as the compiler's reader ends them: any CRs, then at most one LF.
  int line = 1;
  int column = 1;
  while (i < bytes.size()) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r' || b == '\n') {
      while (i < bytes.size() && bytes[i] == '\r') source.text += bytes[i++];
      if (i < bytes.size() && bytes[i] == '\n') source.text += bytes[i++];
      ++line;
      column = 1;
      continue;
    }
    size_t length = sequenceLength(b);
    char32_t c = decode(bytes, i, length);
    uint8_t ansi = 0;
    // A character without an ANSI form is left out of the text, but its position is kept; columns
    // count characters, not bytes.
    if (charset::ansiFromUnicode(c, &ansi)) source.text += static_cast<char>(ansi);
    else source.problems.push_back({line, column, c});
    i += length;
    ++column;
  }
  return source;
}

SourceText readSourceFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    SourceText failed;
    failed.error = "is a folder";
    return failed;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    SourceText failed;
    failed.error = std::strerror(errno);
    return failed;
  }
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  bool bad = std::ferror(f) != 0;
  // Saved at once, because fclose may overwrite errno.
  int readErrno = errno;
  std::fclose(f);
  if (bad) {
    SourceText failed;
    failed.error = std::strerror(readErrno);
    return failed;
  }
  return sourceFromBytes(std::move(bytes));
}

}  // namespace corvane::tools
