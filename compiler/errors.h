// The error sink: every compile error and warning goes through reportError,
// which keeps the state of the current statement and records the error in the
// error block that the editor component shows after the compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::compiler {

struct Compiler;

enum Severity : int {
  kNoError = 0,
  kWarning = 1,
  kError = 2,  // errors and fatal errors stop code generation
  kFatal = 3,
};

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
  static constexpr size_t kSize = 1184;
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

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  uint16_t count() const { return word(kCountOffset); }
  uint16_t highestSeverity() const { return word(kSeverityOffset); }
  void setCount(uint16_t n) { setWord(kCountOffset, n); }
  void setHighestSeverity(uint16_t s) { setWord(kSeverityOffset, s); }

  // Entry k, 0 <= k < kMaxEntries.
  Entry entry(int k) const;
  void setEntry(int k, const Entry& e);
  // The line text of entry k (0-based, k < count()); walks the text area.
  std::string_view text(int k) const;

  // Everything the compiler writes (bytes 4 on) becomes 0.
  void clearCompilerPart();

 private:
  uint16_t word(size_t offset) const {
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  void setWord(size_t offset, uint16_t v) {
    bytes_[offset] = static_cast<uint8_t>(v & 0xFF);
    bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  std::array<uint8_t, kSize> bytes_{};
};
static_assert(ErrorBlock::kEntriesOffset + ErrorBlock::kMaxEntries * ErrorBlock::kEntrySize ==
                  ErrorBlock::kTextOffset &&
              ErrorBlock::kTextOffset + ErrorBlock::kTextSize == ErrorBlock::kSize,
              "error block layout");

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
void reportError(Compiler& c, int number, int severity);
// The same at another column of the current line.
void reportErrorAt(Compiler& c, int number, int severity, int column);
// The same with every detail given: errors found after the last line, or
// undefined labels reported with their first-use line and their name as text.
void reportErrorSite(Compiler& c, int number, int severity, uint16_t line, int column,
                     std::string_view text);

// Start of a source line or of a ':'-separated statement: no error yet.
void resetStatementErrors(Compiler& c);
// statementFailed (compiler.h): the statement has an error of severity 2 or 3.
// End of a statement: a failed statement switches code generation off for
// the rest of the compile.
void closeStatementErrors(Compiler& c);

// Start of a compile: an empty list (count 0, highest severity 0, no text).
void clearErrorList(Compiler& c);

}  // namespace corvane::compiler
