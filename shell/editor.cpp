#include "shell/editor.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/charset.h"

namespace corvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// The code point that starts at i of valid UTF-8.
char32_t codePointAt(std::string_view s, size_t i) {
  auto b = static_cast<uint8_t>(s[i]);
  int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len && i + static_cast<size_t>(k) < s.size(); ++k) {
    c = (c << 6) | (static_cast<uint8_t>(s[i + static_cast<size_t>(k)]) & 0x3F);
  }
  return c;
}

}  // namespace

bool sourceToAnsi(std::string_view bytes, std::string* out, EncodingProblem* problem) {
  std::string_view text = bytes;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(3);
  if (!charset::isValidUtf8(text)) {
    out->assign(bytes);  // not UTF-8: Windows-1252 bytes as they are
    return true;
  }
  size_t bad = 0;
  if (charset::ansiFromUtf8(text, out, &bad)) return true;
  if (problem) {
    size_t lineStart = text.rfind('\n', bad == 0 ? std::string_view::npos : bad - 1);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    problem->line = static_cast<uint32_t>(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n'));
    problem->column = static_cast<uint32_t>(
        1 + std::count_if(text.begin() + static_cast<std::ptrdiff_t>(lineStart),
                          text.begin() + static_cast<std::ptrdiff_t>(bad),
                          [](char c) { return !isContinuation(c); }));
    problem->character = codePointAt(text, bad);
  }
  return false;
}

void FileEditor::report(const char* format, ...) {
  if (!diagnostics_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(diagnostics_, format, args);
  va_end(args);
  std::fputc('\n', diagnostics_);
  std::fflush(diagnostics_);
}

bool FileEditor::readFile(std::string* bytes) {
  std::FILE* f = std::fopen(fileName_.c_str(), "rb");
  if (!f) {
    report("%s: cannot open the file: %s", fileName_.c_str(), std::strerror(errno));
    return false;
  }
  bytes->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    report("%s: cannot read the file", fileName_.c_str());
    return false;
  }
  return true;
}

bool FileEditor::open(std::string_view fileName) {
  fileName_ = std::string(fileName);
  text_.clear();
  if (fileName_.empty()) return true;  // open without a file: an empty text
  std::string bytes;
  return readFile(&bytes);
}

SourceText FileEditor::sourceText() {
  problem_.reset();
  text_.clear();
  if (fileName_.empty()) return {true, text_};
  std::string bytes;
  if (!readFile(&bytes)) return {false, {}};
  EncodingProblem problem;
  if (!sourceToAnsi(bytes, &text_, &problem)) {
    problem_ = problem;
    text_.clear();
    report("%s:%u:%u: the character U+%04X has no Windows-1252 form; the program is not compiled",
           fileName_.c_str(), problem.line, problem.column, static_cast<unsigned>(problem.character));
    return {false, {}};
  }
  return {true, text_};
}

void FileEditor::showErrors(std::span<const uint8_t, kErrorBlockSize> block) {
  ErrorBlock copy;
  std::copy(block.begin(), block.end(), copy.begin());
  lastErrors_ = copy;
}

int FileEditor::traceLine(uint16_t line) {
  traced_.push_back(line);
  if (echo_) report("%s: trace: line %u", fileName_.c_str(), line);
  return traceAnswer_;
}

void FileEditor::badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) {
  badSubscripts_.push_back({line, dimension, subscript});
  if (echo_) {
    report("%s:%u: subscript %u of dimension %u is out of range", fileName_.c_str(), line,
           subscript, dimension);
  }
}

void FileEditor::handOver(std::string_view text) {
  handedOver_.emplace_back(text);
  if (echo_) {
    std::string utf8 = charset::utf8FromAnsi(text);
    report("%s: %s", fileName_.c_str(), utf8.c_str());
  }
}

}  // namespace corvane
