/*
 * Drives a compile from source text to program image. compileProgram prepares each line, emits its
 * LINE instruction when that option is on, and lets compileStatements look up a compiler by the
 * first symbol of each statement. The statement compilers and this loop work together through
 * c.scan.symbol, which must be the first symbol after the statement when a compiler returns, and
 * c.driver.continuation, which says whether a ':' may start another one. After the last line
 * endChecks looks for errors only visible then, and resolves jumps and calls if there are none.
 */
#include "compiler/driver.h"

#include <array>
#include <cstring>

#include "compiler/control_flow.h"
#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/expressions.h"
#include "compiler/listing.h"
#include "compiler/procedure_statements.h"
#include "compiler/scanner.h"
#include "compiler/subroutines.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"

namespace corvane::compiler {
namespace {


// name: defines a label, name = ... assigns; one symbol of look-ahead tells.
void labelOrAssignment(Compiler& c) {
  nextSymbol(c);
  bool label = c.scan.symbol == S_COLON;
  // Whichever way it goes, the compiler called next expects the name itself to be current again.
  pushBack(c);
  if (!label) {
    assignment(c);
    return;
  }
  compileLabel(c);
  // Cleared here and not through endsLine, because the same table row also serves assignments,
  // after which a ':' does start another statement.
  c.driver.continuation = false;
}

// LINE INPUT ...
void lineStatement(Compiler& c) {
  nextSymbol(c);
  if (c.scan.symbol != S_INPUT) {
    reportError(c, E_INPUT_EXPECTED);
    return;
  }
  compileLineInput(c);
}

void notAStatement(Compiler& c) { reportError(c, E_NOT_A_STATEMENT); }

// --- the dispatch table -------------------------------------------------------------

using StatementCompiler = void (*)(Compiler&);

// The defaults are the error entry, so a table slot that nobody fills reports "not a statement" by
// itself.
struct Statement {
  StatementCompiler compile = notAStatement;
  bool endsLine = false;     // a ':' after it does not start another statement
  bool declaration = false;  // not executable: does not start the main program
};

// S_CHDIR has to stay the highest symbol code: statementFor treats a higher one as no statement,
// and a row for it would be written past the end of the table.
constexpr int kSymbolCodes = S_CHDIR + 1;

struct Row {
  int16_t symbol;
  Statement statement;
};

// Statement by first symbol; every symbol not listed is error 2099.
constexpr Row kStatementRows[] = {
    {S_INT_NAME, {assignment}},
    {S_LONG_NAME, {assignment}},
    {S_REAL_NAME, {labelOrAssignment}},
    {S_DOUBLE_NAME, {assignment}},
    {S_STRING_NAME, {assignment}},
    {S_DIM, {compileDim, false, true}},
    {S_IF, {compileIf, true}},
    {S_FOR, {compileFor, true}},
    {S_NEXT, {compileNext, true}},
    {S_ELSE, {compileElse, true}},
    {S_ELSEIF, {compileElseif, true}},
    {S_ENDIF, {compileEndif, true}},
    {S_WHILE, {compileWhile, true}},
    {S_WEND, {compileWend, true}},
    {S_REPEAT, {compileRepeat, true}},
    {S_UNTIL, {compileUntil, true}},
    {S_GOTO, {compileGoto, true}},
    {S_SUBROUTINE, {compileSubroutine, true}},
    {S_LOCAL, {compileLocal}},
    {S_RETURN, {compileReturn, true}},
    {S_GOSUB, {compileGosub}},
    {S_ENDSUB, {compileEndsub, true}},
    {S_LINE, {lineStatement}},
    {S_BREAK, {compileBreak, true}},
    {S_STATIC, {compileLocal}},
    {S_RECTYPE, {compileRectype, true, true}},
    {S_RECORD, {compileRecord, true, true}},
    {S_RECVAR, {compileRecvar, true, true}},
    {S_ENDREC, {compileEndrec, true, true}},
    {S_END, {compileEnd}},
    {S_DECLARE, {compileDeclare, true, true}},
};

std::array<Statement, kSymbolCodes> makeStatementTable() {
  std::array<Statement, kSymbolCodes> table{};
  for (int code = 0; code < kSymbolCodes; ++code) {
    if (isProcedureStatement(code)) table[static_cast<size_t>(code)] = Statement{compileProcedureStatement};
  }
  // Written after the procedure statements, so a row listed above wins over the general procedure
  // compiler for the same symbol.
  for (const Row& r : kStatementRows) table[static_cast<size_t>(r.symbol)] = r.statement;
  return table;
}

const std::array<Statement, kSymbolCodes>& statementTable() {
  static const std::array<Statement, kSymbolCodes> table = makeStatementTable();
  return table;
}

const Statement& statementFor(int symbol) {
  static const Statement none{};
  if (symbol < 0 || symbol >= kSymbolCodes) return none;
  return statementTable()[static_cast<size_t>(symbol)];
}

// The last instruction written; none while code generation is off.
const PcodeInstruction* lastInstruction(const Compiler& c) {
  int32_t last = c.emit.lastInstruction;
  if (!c.emit.codeGeneration || last < 0 || static_cast<uint32_t>(last) >= c.image.code.size()) return nullptr;
  return &c.image.code[static_cast<uint32_t>(last)];
}

void skipRestOfLine(Compiler& c) {
  // Moves the scanner to the end of the line without reading what lies between, so a ':' or a
  // stray character in a remark has no effect.
  c.scan.scanPos = c.scan.lineLength;
  c.scan.column = static_cast<int16_t>(c.scan.lineLength);
  nextSymbol(c);
}

// --- end of the program ----------------------------------------------------------------

// Errors found after the last line: at the last line, column 0.
void reportAtEnd(Compiler& c, ErrorCode error, std::string_view text = {}) {
  reportErrorSite(c, error, c.scan.lineNumber, 0, text);
}

void endChecks(Compiler& c) {
  // From here on the statement severity covers the end checks alone, which is what the test before
  // resolveJumps relies on.
  resetStatementErrors(c);
  if (c.driver.entryPoint < 0) reportAtEnd(c, E_NO_MAIN_PROGRAM);
  if (ErrorCode open = openBlockError(c)) {
    reportAtEnd(c, open);
    return;
  }
  reportUndefinedLabels(c, false);
  const SymbolTable& t = c.image.symbols;
  for (int i = 0; i <= t.lastGlobal; ++i) {
    const SymbolEntry& e = t.entries[static_cast<size_t>(i)];
    // A negative address marks a subroutine that has no code yet. resolveCalls replaces such
    // operands by the real address, so all subroutines must be defined before it runs.
    if (e.cls == CL_SUBROUTINE && e.address < 0) {
      reportAtEnd(c, E_UNDECLARED_SUBROUTINE, std::string_view(e.name, strnlen(e.name, sizeof e.name)));
    }
  }
  if (c.err.statementSeverity > kWarning || c.driver.entryPoint < 0) return;
  resolveJumps(c);
  resolveCalls(c);
  // Comes after both passes so that the dump shows final jump and call operands.
  writeCodeDump(c);
  if (c.out.listingLevel != 0) writeFinalListing(c);
}

}  // namespace

// --- interface ------------------------------------------------------------------------------

void noteExecutableStatement(Compiler& c) {
  if (c.emit.codeGeneration && c.sym.currentSubroutine == 0 && c.driver.entryPoint < 0)
    c.driver.entryPoint = c.driver.statementStart;
}

void compileStatements(Compiler& c) {
  ScannerState& s = c.scan;
  for (;;) {
    s.symbol = 0;
    s.previousSymbol = 0;
    nextSymbol(c);
    if (s.symbol == S_EOL) return;
    if (!c.emit.codeGeneration) c.emit.lastInstruction = 0;
    const PcodeInstruction* last = lastInstruction(c);
    // A statement starts with the LINE instruction of its line.
    int32_t start = last != nullptr && last->opcode() == OP_LINE ? c.emit.lastInstruction : nextInstruction(c);
    c.driver.statementStart = start;
    int code = s.symbol;
    // Handled ahead of the table, so a remark is also accepted inside a record type and never
    // becomes the entry point.
    if (code == S_REM) {
      skipRestOfLine(c);
      return;
    }
    c.driver.continuation = true;
    const Statement& statement = statementFor(code);
    if (c.rec.inRecordType && code != S_RECVAR && code != S_ENDREC) {
      reportError(c, E_NOT_IN_RECORD_TYPE);
    } else {
      statement.compile(c);
      if (statement.endsLine) c.driver.continuation = false;
    }
    closeStatementErrors(c);
    if (!statement.declaration) {
      // Restored because a statement compiler may have run this loop again, as the single-line IF
      // does, and left the start of an inner statement here.
      c.driver.statementStart = start;
      noteExecutableStatement(c);
    }
    // Must follow noteExecutableStatement: with the subroutine already left, ENDSUB itself would
    // count as the first statement of the main program.
    if (code == S_ENDSUB) c.sym.currentSubroutine = 0;
    if (c.driver.continuation && s.symbol == S_COLON && !statementFailed(c)) {
      resetStatementErrors(c);
      continue;
    }
    endStatement(c);
    return;
  }
}

void endStatement(Compiler& c) {
  // A failed statement may stop anywhere in its text, so what remains says nothing. After a good
  // one it does: in GOTO X : A% = 1 the ':' cannot continue the line, and the rest draws the
  // warning.
  if (statementFailed(c)) return;
  if (c.driver.continuation && c.scan.symbol == S_COLON) return;
  if (c.scan.symbol == S_EOL) return;
  reportError(c, E_EXTRA_TEXT);
}

int compileProgram(Compiler& c, const uint8_t* text, size_t length) {
  beginCompile(c, text, length);
  while (prepareLine(c) >= 0) {
    listSourceLine(c);
    if (c.options.lineNumbers) emitLine(c, c.scan.lineNumber);
    resetStatementErrors(c);
    compileStatements(c);
  }
  c.scan.line[0] = 0;
  c.scan.lineLength = 0;
  // emit writes nothing but LINE while a statement counts as failed, so the state is cleared
  // before the STOP and the end mark.
  resetStatementErrors(c);
  // The final STOP carries the type the last statement left current.
  emit(c, OP_STOP);
  emit(c, OP_ERR, kNoType);
  if (c.emit.codeGeneration) endChecks(c);
  closeOutputFiles(c);

  if (compileSucceeded(c)) {
    // entryPoint counts instructions and entryOffset is five times that: instruction 12 gives 60.
    c.image.entryOffset = 5u * static_cast<uint32_t>(c.driver.entryPoint);
  } else {
    // Nothing of a failed compile may run: its code is cut short anywhere.
    c.image.code.clear();
    // Offset 0 then leads straight to this end mark, and lastInstruction agrees with the one
    // instruction left.
    c.image.appendInstruction(OP_ERR, 0, 0, 0);
    c.image.entryOffset = 0;
    c.emit.lastInstruction = 0;
  }
  return c.err.statementSeverity;
}

bool compileSucceeded(const Compiler& c) {
  // The entry point is tested as well, since compileProgram multiplies it into an offset and -1
  // would give a meaningless one.
  return c.errorBlock.highestSeverity() <= kWarning && c.driver.entryPoint >= 0;
}

}  // namespace corvane::compiler
