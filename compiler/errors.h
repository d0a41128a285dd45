// The error sink: every compile error and warning goes through reportError,
// which keeps the state of the current statement and records the error in the
// error block that the editor component shows after the compile.
//
// ErrorBlock is header-only and needs nothing but the standard library, so
// that the shell and the editor, which only hand the block on and read it,
// can take it from here without linking the compiler.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "compiler/error_codes.h"
#include "platform/le_words.h"

namespace corvane::compiler {

struct Compiler;

// Bytes of the error block.
constexpr size_t kErrorBlockSize = 1184;

/*
  The error block: 1184 bytes, every value a 16-bit little-endian word.

    offset  size  field
         0     4  not written by the compiler
         4     2  number of entries (0 to 19)
         6     2  highest severity of all errors reported
         8   152  19 entries of 8 bytes, entry k (0-based) at 8 + 8k:
                    +0 source line number, +2 column (0-based),
                    +4 error number, +6 severity
       160  1024  text area: the source line of each entry, in entry order,
                  each 0-terminated, packed one after the other
*/
class ErrorBlock {
 public:
  static constexpr size_t kSize = kErrorBlockSize;
  static constexpr size_t kCountOffset = 4;
  static constexpr size_t kSeverityOffset = 6;
  static constexpr size_t kEntriesOffset = 8;
  static constexpr size_t kEntrySize = 8;
  static constexpr int kMaxEntries = 19;
  static constexpr size_t kTextOffset = 160;
  static constexpr size_t kTextSize = 1024;

  struct Entry {
    uint16_t line;
    uint16_t column;
    uint16_t number;
    uint16_t severity;
  };

  ErrorBlock() = default;
  // A copy of a block handed over as bytes.
  explicit ErrorBlock(std::span<const uint8_t, kSize> bytes) { std::copy(bytes.begin(), bytes.end(), bytes_.begin()); }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<const uint8_t, kSize> bytes() const { return bytes_; }

  uint16_t count() const { return readLe16(at(kCountOffset)); }
  uint16_t highestSeverity() const { return readLe16(at(kSeverityOffset)); }
  void setCount(uint16_t n) { writeLe16(at(kCountOffset), n); }
  void setHighestSeverity(uint16_t s) { writeLe16(at(kSeverityOffset), s); }

  // Entry k, 0 <= k < kMaxEntries.
  Entry entry(int k) const {
    const uint8_t* p = at(entryOffset(k));
    return {readLe16(p), readLe16(p + 2), readLe16(p + 4), readLe16(p + 6)};
  }
  void setEntry(int k, const Entry& e) {
    uint8_t* p = at(entryOffset(k));
    writeLe16(p, e.line);
    writeLe16(p + 2, e.column);
    writeLe16(p + 4, e.number);
    writeLe16(p + 6, e.severity);
  }
  // The line text of entry k (0-based, k < count()); walks the text area.
  std::string_view text(int k) const {
    const char* area = reinterpret_cast<const char*>(at(kTextOffset));
    size_t pos = 0;
    for (int i = 0; i <= k && pos < kTextSize; ++i) {
      size_t len = strnlen(area + pos, kTextSize - pos);
      if (i == k) return {area + pos, len};
      pos += len + 1;
    }
    return {};
  }

  // Everything the compiler writes (bytes 4 on) becomes 0.
  void clearCompilerPart() { std::fill(bytes_.begin() + kCountOffset, bytes_.end(), uint8_t{0}); }

  bool operator==(const ErrorBlock&) const = default;

 private:
  static constexpr size_t entryOffset(int k) { return kEntriesOffset + kEntrySize * static_cast<size_t>(k); }
  uint8_t* at(size_t offset) { return bytes_.data() + offset; }
  const uint8_t* at(size_t offset) const { return bytes_.data() + offset; }
  std::array<uint8_t, kSize> bytes_{};
};
static_assert(ErrorBlock::kEntriesOffset + ErrorBlock::kMaxEntries * ErrorBlock::kEntrySize ==
                  ErrorBlock::kTextOffset &&
              ErrorBlock::kTextOffset + ErrorBlock::kTextSize == ErrorBlock::kSize,
              "error block layout");
static_assert(sizeof(ErrorBlock) == kErrorBlockSize, "the error block is its bytes");

// Error state of the statement being compiled, and the bookkeeping of the
// list. A statement reports at most one error per rising severity.
struct ErrorState {
  int lastNumber = 0;          // last error number of the statement
  int statementSeverity = 0;   // highest severity of the statement
  int16_t column = 0;          // column of the statement's last error
  int listed = 0;              // entries recorded in the block
  size_t textUsed = 0;         // bytes of the text area in use
  int unlisted = 0;            // errors reported but not listed (list or text area full)
};

// Reports an error of the current statement at the current token's column,
// on the current line with the current (prepared) line as text. Nothing
// happens when the statement already has an error of this or a higher
// severity. Otherwise the statement's error state takes it, the block's
// highest severity is raised to it, and it is listed unless 19 entries are
// recorded or the line text does not fit the rest of the text area (then it
// is counted as unlisted). Either way an error of severity 2 or 3 makes the
// statement fail, so code generation goes off when the statement closes.
// The severity is the error's own (error_codes.h).
void reportError(Compiler& c, ErrorCode error);
// The same at another column of the current line.
void reportErrorAt(Compiler& c, ErrorCode error, int column);
// The same with every detail given: errors found after the last line, or
// undefined labels reported with their first-use line and their name as text.
void reportErrorSite(Compiler& c, ErrorCode error, uint16_t line, int column, std::string_view text);

// Start of a source line or of a ':'-separated statement: no error yet.
void resetStatementErrors(Compiler& c);
// statementFailed (compiler.h): the statement has an error of severity 2 or 3.
// End of a statement: a failed statement switches code generation off for
// the rest of the compile.
void closeStatementErrors(Compiler& c);

// Start of a compile: an empty list (count 0, highest severity 0, no text).
void clearErrorList(Compiler& c);

}  // namespace corvane::compiler
