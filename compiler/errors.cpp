#include "compiler/errors.h"

#include <algorithm>
#include <cstring>

#include "compiler/compiler.h"

namespace corvane::compiler {

// --- the block ---------------------------------------------------------------

ErrorBlock::Entry ErrorBlock::entry(int k) const {
  size_t at = kEntriesOffset + kEntrySize * static_cast<size_t>(k);
  return {word(at), word(at + 2), word(at + 4), word(at + 6)};
}

void ErrorBlock::setEntry(int k, const Entry& e) {
  size_t at = kEntriesOffset + kEntrySize * static_cast<size_t>(k);
  setWord(at, e.line);
  setWord(at + 2, e.column);
  setWord(at + 4, e.number);
  setWord(at + 6, e.severity);
}

std::string_view ErrorBlock::text(int k) const {
  const char* area = reinterpret_cast<const char*>(bytes_.data() + kTextOffset);
  size_t at = 0;
  for (int i = 0; i <= k && at < kTextSize; ++i) {
    size_t len = strnlen(area + at, kTextSize - at);
    if (i == k) return {area + at, len};
    at += len + 1;
  }
  return {};
}

void ErrorBlock::clearCompilerPart() {
  std::fill(bytes_.begin() + kCountOffset, bytes_.end(), uint8_t{0});
}

// --- the sink ----------------------------------------------------------------

void reportErrorSite(Compiler& c, int number, int severity, uint16_t line, int column,
                     std::string_view text) {
  ErrorState& e = c.err;
  if (severity <= e.statementSeverity) return;
  e.lastNumber = number;
  e.statementSeverity = severity;
  e.column = static_cast<int16_t>(column);

  // The block's severity covers every error reported, listed or not: the
  // shell must not take a compile whose error did not fit the list for a
  // success.
  ErrorBlock& block = c.errorBlock;
  if (block.highestSeverity() < severity) block.setHighestSeverity(static_cast<uint16_t>(severity));

  if (!text.empty()) text = text.substr(0, strnlen(text.data(), text.size()));
  size_t room = ErrorBlock::kTextSize - e.textUsed;
  if (e.listed >= ErrorBlock::kMaxEntries || text.size() + 1 > room) {
    ++e.unlisted;
    return;
  }
  block.setEntry(e.listed, {line, static_cast<uint16_t>(column), static_cast<uint16_t>(number),
                            static_cast<uint16_t>(severity)});
  uint8_t* area = block.data() + ErrorBlock::kTextOffset + e.textUsed;
  if (!text.empty()) std::memcpy(area, text.data(), text.size());
  area[text.size()] = 0;
  e.textUsed += text.size() + 1;
  ++e.listed;
  block.setCount(static_cast<uint16_t>(e.listed));
}

void reportErrorAt(Compiler& c, int number, int severity, int column) {
  reportErrorSite(c, number, severity, c.scan.lineNumber, column,
                  std::string_view(c.scan.line.data(), strnlen(c.scan.line.data(), c.scan.line.size())));
}

void reportError(Compiler& c, int number, int severity) {
  reportErrorAt(c, number, severity, c.scan.tokenColumn);
}

void resetStatementErrors(Compiler& c) {
  c.err.lastNumber = 0;
  c.err.statementSeverity = 0;
  c.err.column = 0;
}

void closeStatementErrors(Compiler& c) {
  if (statementFailed(c)) c.emit.codeGeneration = false;
}

void clearErrorList(Compiler& c) {
  c.err = ErrorState{};
  c.errorBlock.clearCompilerPart();
}

}  // namespace corvane::compiler
