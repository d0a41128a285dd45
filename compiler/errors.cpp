/*
 * Filters reports by the current statement's highest severity and appends those that pass, with
 * their source text, to the error block. The shorter report functions only supply line, column and
 * text from the scanner's state. The statement state must be reset before each statement, or an
 * old severity hides new errors, and closed after it, where a failure ends code generation.
 */
#include "compiler/errors.h"

#include <cstring>

#include "compiler/compiler.h"

namespace corvane::compiler {

// --- the sink ----------------------------------------------------------------

void reportErrorSite(Compiler& c, ErrorCode error, uint16_t line, int column, std::string_view text) {
  const int number = error;
  const int severity = severityOf(error);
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

  // Cuts at the first 0 byte: one inside the text would make ErrorBlock::text find the wrong text
  // for every later entry.
  if (!text.empty()) text = text.substr(0, strnlen(text.data(), text.size()));
  size_t room = ErrorBlock::kTextSize - e.textUsed;
  // The extra byte is the closing 0. With 1000 bytes used, 24 remain: 23 characters fit, 24 do
  // not.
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

void reportErrorAt(Compiler& c, ErrorCode error, int column) {
  reportErrorSite(c, error, c.scan.lineNumber, column,
                  std::string_view(c.scan.line.data(), strnlen(c.scan.line.data(), c.scan.line.size())));
}

void reportError(Compiler& c, ErrorCode error) {
  reportErrorAt(c, error, c.scan.tokenColumn);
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
  // Must go together with clearing the block, since listed and textUsed are positions in it.
  c.err = ErrorState{};
  c.errorBlock.clearCompilerPart();
}

}  // namespace corvane::compiler
