/*
 * Turns a source file on disk into the Windows-1252 text that a compile reads, and passes on what
 * the compiler and the running program report. Opening stores the name and reads the file once
 * just to prove that it can be read; each later request for the source reads it again into one
 * shared buffer, converts it there and hands out a view of that buffer. The echo and recording
 * flags decide separately whether a call of the running program is written out, kept, or both.
 */
#include "shell/editor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/charset.h"

namespace corvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// The code point that starts at i of valid UTF-8.
char32_t codePointAt(std::string_view s, size_t i) {
  auto b = static_cast<uint8_t>(s[i]);
  // The lead byte gives the length, and 0x7F >> len masks out its payload bits. E2 82 AC: the
  // length is 3, the mask 0x0F, and the parts 2, 02 and 2C join to U+20AC.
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
  // The mark is taken off before the conversion, so line and column below count from the first
  // character after it.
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
    // Continuation bytes are left out, so the column counts characters: after a two-byte letter at
    // the start of a line the next column is 2, not 3.
    problem->column = static_cast<uint32_t>(
        1 + std::count_if(text.begin() + static_cast<std::ptrdiff_t>(lineStart),
                          text.begin() + static_cast<std::ptrdiff_t>(bad),
                          [](char c) { return !isContinuation(c); }));
    problem->character = codePointAt(text, bad);
  }
  return false;
}

void FileEditor::report(const std::string& line) {
  if (!diagnostics_) return;
  *diagnostics_ << line << "\n";
  diagnostics_->flush();
}

bool FileEditor::readFile(std::string* bytes) {
  std::error_code ec;
  // On Linux fopen opens a folder for reading and only the read fails, so folders are turned away
  // first, with a clear reason.
  if (std::filesystem::is_directory(fileName_, ec)) {
    report("corvane: cannot read " + fileName_ + ": it is a folder");
    return false;
  }
  std::FILE* f = std::fopen(fileName_.c_str(), "rb");
  if (!f) {
    report("corvane: cannot read " + fileName_ + ": " + std::strerror(errno));
    return false;
  }
  bytes->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  // fread gives 0 at the end of the file and on an error alike. ferror tells them apart and has to
  // be asked before fclose ends the stream.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    report("corvane: cannot read " + fileName_ + ": read error");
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
  // Both are cleared first, so a failed attempt leaves neither the text nor the encoding problem
  // of an earlier one behind.
  problem_.reset();
  text_.clear();
  if (fileName_.empty()) return {true, text_};
  std::string bytes;
  if (!readFile(&bytes)) return {false, {}};
  EncodingProblem problem;
  if (!sourceToAnsi(bytes, &text_, &problem)) {
    problem_ = problem;
    text_.clear();
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(problem.character));
    report(fileName_ + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) +
           ": error: the character " + code +
           " has no Windows-1252 form; the program is not compiled");
    return {false, {}};
  }
  return {true, text_};
}

void FileEditor::showErrors(const compiler::ErrorBlock& block) { lastErrors_ = block; }

int FileEditor::traceLine(uint16_t line) {
  if (recording_) traced_.push_back(line);
  if (traceEcho_) report("trace: " + std::to_string(line));
  return traceAnswer_;
}

void FileEditor::badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) {
  if (recording_) badSubscripts_.push_back({line, dimension, subscript});
  if (subscriptEcho_) {
    report("bad subscript: line " + std::to_string(line) + ", dimension " + std::to_string(dimension) +
           ", subscript " + std::to_string(subscript));
  }
}

// The record keeps the Windows-1252 bytes as they came; only the echoed line is converted to
// UTF-8.
void FileEditor::handOver(std::string_view text) {
  if (recording_) handedOver_.emplace_back(text);
  if (handOverEcho_) report(fileName_ + ": " + charset::utf8FromAnsi(text));
}

void FileEditor::commandRefused(uint16_t command) {
  report(std::string("corvane: the program is running; the ") + (command == 1125 ? "compile" : "run") +
         " was refused");
}

}  // namespace corvane
