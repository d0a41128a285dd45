#include "compiler/io_statements.h"

#include <string>

#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/expressions.h"
#include "compiler/scanner.h"
#include "compiler/statement_operands.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "runtime/procedures.h"

namespace corvane::compiler {
namespace {

// Scratch word through which a keyboard INPUT reaches a record field at an
// offset (the offset cannot lie under the prompt, pushed before the field
// was known).
constexpr uint16_t kInputScratchWord = 0;

// A print PRO held back until the next instruction, so that the one that
// turns out to end the statement is emitted unchained.
class PendingProcedure {
 public:
  explicit PendingProcedure(Compiler& c) : c_(c) {}
  void hold(int number, int variant, TypeField type = kNoType) {
    flush(false);
    number_ = number;
    variant_ = variant;
    type_ = type;
  }
  void flush(bool last) {
    if (number_ >= 0) emitProcedure(c_, number_, variant_, type_, last);
    number_ = -1;
  }

 private:
  Compiler& c_;
  int number_ = -1;
  int variant_ = 0;
  TypeField type_ = kNoType;
};

// The target of an INPUT: a variable (an array element only when reading
// a file) or a record field.
bool inputTarget(Compiler& c, bool keyboard, Target& t) {
  int code = symbol(c);
  if (!isNameSymbol(code)) {
    reportError(c, E_NAME_EXPECTED);
    return false;
  }
  int column = c.scan.tokenColumn;
  bool record = code == S_REAL_NAME && c.scan.keywordRow < 0 && findRecordVariable(c) == K_RECORD_VAR;
  if (!record && keyboard && c.scan.keywordRow < 0) {
    int index = lookupVariable(c, 0);
    if (failed(c) || index < 0) return false;
    const SymbolEntry* e = entryAt(c, index);
    if (e->count > 0 && e->cls != CL_SUBROUTINE) {
      reportError(c, E_PLAIN_VARIABLE_EXPECTED);
      return false;
    }
  }
  if (!compileTarget(c, t) || failed(c)) return false;
  if (t.wholeRecord()) {
    reportErrorAt(c, E_RECORD_MIXED, column);
    return false;
  }
  return true;
}

// The value the keyboard INPUT left goes into a field at an offset: through
// a scratch word, so that the field's offset can be pushed under it.
void popKeyboardField(Compiler& c, const Target& t) {
  int type = isStringType(t.type()) ? T_STRING : t.type();
  emit(c, OP_LOD, valueType(type), kInputScratchWord);
  pushTargetOffset(c, t);
  emit(c, OP_STO, valueType(type), kInputScratchWord);
  popIntoTarget(c, t, true);
}

int inputType(const Target& t) { return isStringType(t.type()) ? T_STRING : t.type(); }

void keyboardInput(Compiler& c, bool line) {
  if (c.sym.currentSubroutine != 0 && c.flow.dialog) {
    reportError(c, E_INPUT_WITH_DIALOG);
    return;
  }
  if (!stringArgument(c) || !comma(c) || !integerArgument(c) || !comma(c)) return;
  Target t;
  if (!inputTarget(c, true, t)) return;
  pushTarget(c, t);  // the value the dialog shows first
  if (emitProcedure(c, PROC_INPUT, PV_ITEM, valueType(inputType(t))) >= 0 && line) markArray(c);
  if (t.field >= 0 && t.fieldOffset > 0) popKeyboardField(c, t);
  else popIntoTarget(c, t, true);
}

void fileInput(Compiler& c, bool line) {
  if (!channel(c)) return;
  emitProcedure(c, PROC_INPUT_FILE, PV_SELECT_FILE);
  for (;;) {
    if (!comma(c)) return;
    Target t;
    if (!inputTarget(c, false, t)) return;
    pushTargetOffset(c, t);  // under the value read, for the LOD
    if (emitProcedure(c, PROC_INPUT_FILE, PV_ITEM, valueType(inputType(t))) >= 0 && line) markArray(c);
    bool last = atEnd(c);
    popIntoTarget(c, t, last);
    if (last || failed(c)) return;
  }
}

}  // namespace

void compilePrint(Compiler& c) {
  int keyword = symbol(c);
  int p = keyword == S_WRITE ? PROC_WRITE : (keyword == S_LPRINT ? PROC_LPRINT : PROC_PRINT);
  nextSymbol(c);
  PendingProcedure pending(c);
  if (symbol(c) == S_HASH) {
    if (p != PROC_WRITE) p = PROC_PRINT_FILE;
    if (!channel(c)) return;
    pending.hold(p, PV_SELECT_FILE);
    if (!atEnd(c) && !comma(c)) return;
  }
  if (atEnd(c)) {
    pending.hold(p, PV_NEW_LINE, currentType());
    pending.flush(true);
    return;
  }
  for (;;) {
    if (atEnd(c)) break;  // after a separator: no new line
    if (symbol(c) == S_USING) {
      nextSymbol(c);
      pending.flush(false);
      if (!stringArgument(c)) return;
      pending.hold(p, PV_USING, valueType(T_STRING));
      if (!isSeparator(symbol(c))) break;
      nextSymbol(c);
    } else if (isSeparator(symbol(c))) {
      if (symbol(c) == S_COMMA || p == PROC_WRITE) pending.hold(p, PV_COMMA);
      nextSymbol(c);
    } else {
      pending.flush(false);
      int type = expression(c);
      if (failed(c)) return;
      pending.hold(p, PV_ITEM, valueType(type));
      if (atEnd(c)) {
        pending.hold(p, PV_NEW_LINE, currentType());
        break;
      }
      if (!isSeparator(symbol(c))) break;  // the driver reports what follows
    }
  }
  pending.flush(true);
}

void compileInput(Compiler& c, bool line) {
  nextSymbol(c);
  if (symbol(c) == S_HASH) fileInput(c, line);
  else keyboardInput(c, line);
}

void compileOpen(Compiler& c) {
  nextSymbol(c);
  if (symbol(c) != S_STRING_CONST) {
    reportError(c, E_STRING_CONSTANT_EXPECTED);
    return;
  }
  std::string mode(tokenText(c));
  emitConstant(c, S_STRING_CONST, mode);
  nextSymbol(c);
  if (!comma(c) || !channel(c) || !comma(c) || !stringArgument(c)) return;
  // Only a mode written with an upper-case R names a record type, and only
  // then does a PAR with the record length follow.
  if (mode.empty() || mode[0] != 'R') {
    emitProcedure(c, PROC_OPEN, PV_NONE, kNoType, true);
    return;
  }
  if (!comma(c)) return;
  int type = recordTypeName(c);
  if (type < 0) return;
  emitProcedure(c, PROC_OPEN, PV_NONE, kNoType, true);
  emitLast(c, OP_PAR, valueType(T_INTEGER), 2 * entryAt(c, type)->address);
}

void compileClose(Compiler& c) {
  nextSymbol(c);
  if (!channel(c)) return;
  emitProcedure(c, PROC_CLOSE, PV_NONE, kNoType, true);
}

void compileGetPut(Compiler& c) {
  int p = symbol(c) == S_GET ? PROC_GET : PROC_PUT;
  nextSymbol(c);
  if (!channel(c)) return;
  emitProcedure(c, p, PV_SELECT_FILE);
  if (!comma(c) || !integerArgument(c)) return;
  emitProcedure(c, p, PV_RECORD_NUMBER);
  if (!comma(c)) return;
  int record = recordVariable(c, E_NOT_A_RECORD, E_RECORD_EXPECTED);
  if (record < 0) return;
  const SymbolEntry e = *entryAt(c, record);
  // The procedure reads the record variable from the PAR and goes on after
  // it: both end the statement.
  emitProcedure(c, p, PV_NONE, valueType(T_ADDRESS), true);
  emitLast(c, indirectFor(e, OP_PAR), valueType(T_ADDRESS), static_cast<uint16_t>(e.address), e.cls);
}

void compileFiles(Compiler& c) {
  nextSymbol(c);
  if (!stringArgument(c) || !comma(c) || !stringArgument(c) || !comma(c)) return;
  Target t;
  if (!variableTarget(c, S_STRING_NAME, E_STRING_VARIABLE_EXPECTED, true, t)) return;
  pushForRegister(c, t);
  emitProcedure(c, PROC_FILES, PV_NONE, kNoType, true);
}

void compileGetdir(Compiler& c) {
  nextSymbol(c);
  Target t;
  if (!variableTarget(c, S_STRING_NAME, E_STRING_VARIABLE_EXPECTED, true, t)) return;
  pushForRegister(c, t);
  emitProcedure(c, PROC_GETDIR, PV_NONE, kNoType, true);
}

void compileStringEdit(Compiler& c) {
  int p = symbol(c);  // SET$, INSERT$, DELETE$ are procedures 85, 86, 87
  nextSymbol(c);
  Target t;
  if (!variableTarget(c, S_STRING_NAME, E_STRING_VARIABLE_EXPECTED, true, t)) return;
  pushForRegister(c, t);
  if (!comma(c) || !integerArgument(c) || !comma(c)) return;
  if (p == S_DELETE ? !integerArgument(c) : !stringArgument(c)) return;
  emitProcedure(c, p, PV_NONE, kNoType, true);
}

}  // namespace corvane::compiler
