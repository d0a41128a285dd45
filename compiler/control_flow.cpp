#include "compiler/control_flow.h"

#include <charconv>
#include <cstring>
#include <string>

#include "compiler/driver.h"
#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/expressions.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "runtime/procedures.h"

namespace corvane::compiler {
namespace {


bool failed(const Compiler& c) { return statementFailed(c); }
int symbol(const Compiler& c) { return c.scan.symbol; }
bool atStatementEnd(const Compiler& c) { return symbol(c) == S_EOL || symbol(c) == S_COLON; }

// The name of a hidden label or variable, stem%depth, built without the
// heap: FOR, NEXT and the ends of blocks look several of them up.
class HiddenName {
 public:
  HiddenName(const char* stem, int depth) {
    size_t n = std::strlen(stem);
    std::memcpy(text_, stem, n);
    text_[n++] = '%';
    length_ = static_cast<size_t>(std::to_chars(text_ + n, text_ + sizeof text_, depth).ptr - text_);
  }
  operator std::string_view() const { return {text_, length_}; }

 private:
  char text_[24];  // the longest stem, '%' and a negative int
  size_t length_;
};

HiddenName hiddenName(const char* stem, int depth) { return {stem, depth}; }

// Runs `use` with the current token and symbol replaced by (name, kind): the
// symbol-table functions take names from the current token.
template <class F>
int withName(Compiler& c, std::string_view name, int16_t kind, F use) {
  ScannerState& s = c.scan;
  auto token = s.token;
  int16_t code = s.symbol;
  int row = s.keywordRow;
  size_t n = name.size() < s.token.size() - 1 ? name.size() : s.token.size() - 1;
  std::memcpy(s.token.data(), name.data(), n);
  s.token[n] = 0;
  s.symbol = kind;
  s.keywordRow = -1;
  int result = use();
  s.token = token;
  s.symbol = code;
  s.keywordRow = row;
  return result;
}

// Entries made for the code of the current subroutine belong to it (the
// local part of the table inside a subroutine).
template <class F>
int asSubroutine(Compiler& c, F use) {
  int owner = c.sym.declaringOwner;
  c.sym.declaringOwner = c.sym.currentSubroutine;
  int result = use();
  c.sym.declaringOwner = owner;
  return result;
}

// --- block stacks -------------------------------------------------------------------

bool pushBlockValue(Compiler& c, int32_t value) {
  ControlState& f = c.flow;
  if (!c.emit.codeGeneration) return true;
  if (f.blockValueCount >= kMaxBlockValues) {
    reportError(c, E_BLOCKS_TOO_DEEP);
    return false;
  }
  f.blockValues[static_cast<size_t>(f.blockValueCount++)] = static_cast<uint16_t>(value);
  return true;
}

int32_t popBlockValue(Compiler& c) {
  ControlState& f = c.flow;
  if (!c.emit.codeGeneration || f.blockValueCount == 0) return 0;
  return f.blockValues[static_cast<size_t>(--f.blockValueCount)];
}

bool pushOpenBlock(Compiler& c, int marker) {
  ControlState& f = c.flow;
  if (!c.emit.codeGeneration) return true;
  if (f.openBlockCount >= kMaxOpenBlocks) {
    reportError(c, E_BLOCKS_TOO_DEEP);
    return false;
  }
  f.openBlocks[static_cast<size_t>(f.openBlockCount++)] = static_cast<int16_t>(marker);
  return true;
}

int popOpenBlock(Compiler& c) {
  ControlState& f = c.flow;
  if (!c.emit.codeGeneration || f.openBlockCount == 0) return 0;
  return f.openBlocks[static_cast<size_t>(--f.openBlockCount)];
}

void decrement(int& depth) {
  if (depth > 0) --depth;
}

// Pops the marker of the innermost block and checks that `closing` ends it.
// 0 when it does; -1 after the error of the open block. A marker of no block
// (an empty stack) gives -1 without a message while code generation is on,
// and 0 while it is off.
int checkBlockEnd(Compiler& c, int closing) {
  int marker = popOpenBlock(c);
  int opening = closing == S_ENDIF ? S_IF : closing == S_NEXT ? S_FOR : closing == S_WEND ? S_WHILE : S_REPEAT;
  if (marker == opening) return 0;
  switch (marker) {
    case S_IF: reportError(c, E_IF_STILL_OPEN); return -1;
    case S_FOR: reportError(c, E_FOR_STILL_OPEN); return -1;
    case S_WHILE: reportError(c, E_WHILE_STILL_OPEN); return -1;
    case S_REPEAT: reportError(c, E_REPEAT_STILL_OPEN); return -1;
    default: return c.emit.codeGeneration ? -1 : 0;
  }
}

// --- labels -------------------------------------------------------------------------------

// A label of the lookup scope: local part first (ascending), then the
// global part (descending). -1 when there is none.
int findLabel(const Compiler& c, std::string_view name) {
  const SymbolTable& t = c.image.symbols;
  const NameKey key = nameKey(name);
  if ((c.sym.labelNames & nameBit(key)) == 0) return -1;
  auto isLabel = [&](int i) {
    const SymbolEntry& e = t.entries[static_cast<size_t>(i)];
    return e.kind == K_LABEL && nameKey(e) == key && e.owner == c.sym.lookupScope;
  };
  for (int i = t.firstLocal; i < SymbolTable::kEntries; ++i) {
    if (isLabel(i)) return i;
  }
  for (int i = t.lastGlobal; i >= 0; --i) {
    if (isLabel(i)) return i;
  }
  return -1;
}

int createLabel(Compiler& c, std::string_view name, int count, int address) {
  int index = asSubroutine(c, [&] { return withName(c, name, K_LABEL, [&] { return createEntry(c, CL_ORDINARY); }); });
  if (SymbolEntry* e = entryAt(c, index)) {
    e->count = static_cast<int16_t>(count);
    e->address = static_cast<int16_t>(address);
  }
  return index;
}

// A hidden label stem%depth, created (undefined, address 0) when absent.
int hiddenLabel(Compiler& c, const char* stem, int depth) {
  HiddenName name = hiddenName(stem, depth);
  int index = findLabel(c, name);
  return index >= 0 ? index : createLabel(c, name, 0, 0);
}

// Gives the hidden label stem%depth, if it exists, the next instruction as
// its address, resolves the jumps to it and makes it undefined again, so
// that the next block at that depth gets its own end.
void closeHiddenLabel(Compiler& c, const char* stem, int depth) {
  SymbolEntry* e = entryAt(c, findLabel(c, hiddenName(stem, depth)));
  if (e == nullptr) return;
  e->address = static_cast<int16_t>(nextInstruction(c));
  if (e->count < 0) e->count = static_cast<int16_t>(-e->count);
  resolveJumps(c);
  e->address = 0;
}

void endOfLoop(Compiler& c) { closeHiddenLabel(c, "brk", c.flow.loopDepth); }

// A hidden variable of a FOR loop (same kind as the loop variable). Found
// by name and kind: loops over integers and reals at one depth have one of
// each. Created when `create` is set; -1 when absent.
int hiddenVariable(Compiler& c, const char* stem, int16_t kind, bool create) {
  return asSubroutine(c, [&] {
    return withName(c, hiddenName(stem, c.flow.forDepth), kind, [&] { return lookupVariable(c, create ? 0 : -1); });
  });
}

// The condition of IF, ELSEIF, WHILE, UNTIL, as an integer on the stack.
void condition(Compiler& c) {
  int type = expression(c);
  if (failed(c)) return;
  if (type != T_INTEGER) conditionToInteger(c, type);
}

// The end of an IF or ELSEIF condition: THEN or the end of the line.
bool conditionEnd(Compiler& c) {
  if (symbol(c) == S_THEN || symbol(c) == S_EOL) return true;
  reportError(c, E_THEN_EXPECTED);
  return false;
}

int32_t emitJump(Compiler& c, Op opcode, TypeField type, int32_t target) {
  return emit(c, opcode, type, static_cast<uint16_t>(target));
}

}  // namespace

// --- IF -------------------------------------------------------------------------------------

void compileIf(Compiler& c) {
  nextSymbol(c);
  condition(c);
  if (failed(c) || !conditionEnd(c)) return;
  int32_t jz = emitJump(c, OP_JZ, valueType(T_INTEGER), 0);
  if (symbol(c) == S_THEN) nextSymbol(c);
  if (symbol(c) != S_EOL) {
    // Single-line IF: the rest of the line is its body.
    // The IF is the statement that starts the main program, not the first
    // statement of its body.
    noteExecutableStatement(c);
    pushBack(c);
    compileStatements(c);
    setInstructionOperand(c, jz, static_cast<uint16_t>(nextInstruction(c)));
    return;
  }
  if (!pushBlockValue(c, jz)) return;
  ++c.flow.ifDepth;
  pushOpenBlock(c, S_IF);
}

void compileElseif(Compiler& c) {
  if (c.flow.ifDepth < 1) {
    reportError(c, E_ELSE_WITHOUT_IF);
    return;
  }
  int end = hiddenLabel(c, "if", c.flow.ifDepth);
  if (failed(c)) return;
  emitJump(c, OP_JMP, valueType(kUnresolvedJumpType), end);
  setInstructionOperand(c, popBlockValue(c), static_cast<uint16_t>(nextInstruction(c)));
  nextSymbol(c);
  condition(c);
  if (failed(c) || !conditionEnd(c)) return;
  int32_t jz = emitJump(c, OP_JZ, valueType(T_INTEGER), 0);
  if (!pushBlockValue(c, jz)) return;
  if (symbol(c) == S_THEN) nextSymbol(c);
}

void compileElse(Compiler& c) {
  if (c.flow.ifDepth < 1) {
    reportError(c, E_ELSE_WITHOUT_IF);
    return;
  }
  nextSymbol(c);
  int32_t jmp = emitJump(c, OP_JMP, valueType(kResolvedJumpType), 0);
  setInstructionOperand(c, popBlockValue(c), static_cast<uint16_t>(nextInstruction(c)));
  pushBlockValue(c, jmp);
}

void compileEndif(Compiler& c) {
  if (c.flow.ifDepth < 1 && c.emit.codeGeneration) {
    reportError(c, E_ENDIF_WITHOUT_IF);
    return;
  }
  if (checkBlockEnd(c, S_ENDIF) != 0) {
    nextSymbol(c);
    return;
  }
  setInstructionOperand(c, popBlockValue(c), static_cast<uint16_t>(nextInstruction(c)));
  if (c.flow.ifDepth > 0) {
    closeHiddenLabel(c, "if", c.flow.ifDepth);
    --c.flow.ifDepth;
  }
  nextSymbol(c);
}

// --- FOR -------------------------------------------------------------------------------------

void compileFor(Compiler& c) {
  nextSymbol(c);
  ++c.flow.forDepth;
  ++c.flow.loopDepth;
  // The loop variable must be a number that NEXT can count: not a string,
  // an array or a record.
  int column = c.scan.tokenColumn;
  if (symbol(c) == S_REAL_NAME && c.scan.keywordRow < 0 && findRecordVariable(c) == K_RECORD_VAR) {
    reportError(c, E_BAD_LOOP_VARIABLE);
    return;
  }
  if (declareVariable(c) != 0 || failed(c)) return;
  int variable = c.sym.entryIndex;
  const SymbolEntry v = *entryAt(c, variable);
  if (v.kind == S_STRING_NAME || v.count > 0) {
    reportErrorAt(c, E_BAD_LOOP_VARIABLE, column);
    return;
  }
  pushBack(c);
  assignment(c);
  if (failed(c)) return;
  int loopType = typeOfSymbol(v.kind);

  if (symbol(c) != S_TO && symbol(c) != S_DOWNTO) {
    reportError(c, E_TO_EXPECTED);
    return;
  }
  int direction = symbol(c) == S_DOWNTO ? 1 : 0;
  nextSymbol(c);
  expression(c);
  if (failed(c)) return;
  coerce(c, loopType);
  int limit = hiddenVariable(c, "tfor", v.kind, true);
  if (failed(c) || limit < 0) return;
  SymbolEntry& l = *entryAt(c, limit);
  l.count = static_cast<int16_t>(direction);
  emit(c, OP_LOD, symbolType(l.kind), static_cast<uint16_t>(l.address), l.cls);

  // A ':' ends the statement like the end of the line (what follows draws
  // the warning for extra text).
  if (symbol(c) != S_STEP && !atStatementEnd(c)) {
    reportError(c, E_STEP_EXPECTED);
    return;
  }
  int step = hiddenVariable(c, "sfor", v.kind, true);
  if (failed(c) || step < 0) return;
  SymbolEntry& s = *entryAt(c, step);
  s.count = static_cast<int16_t>(direction);
  if (symbol(c) == S_STEP) {
    nextSymbol(c);
    expression(c);
  } else {
    c.expr.currentType = T_INTEGER;
    emitConstant(c, S_INT_CONST, "1");
  }
  if (failed(c)) return;
  coerce(c, loopType);
  emit(c, OP_LOD, symbolType(s.kind), static_cast<uint16_t>(s.address), s.cls);
  if (failed(c)) return;

  if (pushBlockValue(c, nextInstruction(c)) && pushBlockValue(c, variable)) pushOpenBlock(c, S_FOR);
}

void compileNext(Compiler& c) {
  if (c.flow.forDepth < 1 && c.emit.codeGeneration) {
    reportError(c, E_NEXT_WITHOUT_FOR);
    return;
  }
  nextSymbol(c);
  if (checkBlockEnd(c, S_NEXT) != 0) return;
  if (c.flow.forDepth < 1) return;
  const SymbolEntry* loopVariable = entryAt(c, popBlockValue(c));
  int step = loopVariable != nullptr ? hiddenVariable(c, "sfor", loopVariable->kind, false) : -1;
  int limit = loopVariable != nullptr ? hiddenVariable(c, "tfor", loopVariable->kind, false) : -1;
  if (c.emit.codeGeneration && step >= 0 && limit >= 0) {
    const SymbolEntry v = *loopVariable;
    const SymbolEntry& s = *entryAt(c, step);
    const SymbolEntry& l = *entryAt(c, limit);
    bool down = s.count == 1;
    c.expr.currentType = 0;
    raiseType(c, typeOfSymbol(v.kind));
    auto address = [](const SymbolEntry& e) { return static_cast<uint16_t>(e.address); };
    emit(c, indirectFor(v, OP_STO), symbolType(v.kind), address(v), v.cls);
    emit(c, OP_STO, symbolType(s.kind), address(s), s.cls);
    emit(c, down ? OP_SUB : OP_ADD);
    emit(c, indirectFor(v, OP_LOD), symbolType(v.kind), address(v), v.cls);
    emit(c, indirectFor(v, OP_STO), symbolType(v.kind), address(v), v.cls);
    emit(c, OP_STO, symbolType(l.kind), address(l), l.cls);
    emit(c, down ? OP_LSS : OP_GTR);
    emitJump(c, OP_JZ, valueType(T_INTEGER), popBlockValue(c));
    endOfLoop(c);
  }
  decrement(c.flow.forDepth);
  decrement(c.flow.loopDepth);
}

// --- WHILE and REPEAT ----------------------------------------------------------------------------

void compileWhile(Compiler& c) {
  nextSymbol(c);
  if (!pushBlockValue(c, nextInstruction(c))) return;
  condition(c);
  if (failed(c)) return;
  int32_t jz = emitJump(c, OP_JZ, valueType(T_INTEGER), 0);
  if (!pushBlockValue(c, jz)) return;
  ++c.flow.whileDepth;
  ++c.flow.loopDepth;
  pushOpenBlock(c, S_WHILE);
}

void compileWend(Compiler& c) {
  if (c.flow.whileDepth < 1 && c.emit.codeGeneration) {
    reportError(c, E_WEND_WITHOUT_WHILE);
    return;
  }
  if (checkBlockEnd(c, S_WEND) == 0 && c.flow.whileDepth > 0) {
    int32_t jz = popBlockValue(c);
    setInstructionOperand(c, jz, static_cast<uint16_t>(nextInstruction(c) + 1));
    emitJump(c, OP_JMP, valueType(kResolvedJumpType), popBlockValue(c));
    endOfLoop(c);
    --c.flow.whileDepth;
    decrement(c.flow.loopDepth);
  }
  nextSymbol(c);
}

void compileRepeat(Compiler& c) {
  nextSymbol(c);
  if (!pushBlockValue(c, nextInstruction(c))) return;
  ++c.flow.repeatDepth;
  ++c.flow.loopDepth;
  pushOpenBlock(c, S_REPEAT);
}

void compileUntil(Compiler& c) {
  if (c.flow.repeatDepth < 1 && c.emit.codeGeneration) {
    reportError(c, E_UNTIL_WITHOUT_REPEAT);
    return;
  }
  if (checkBlockEnd(c, S_UNTIL) != 0) {
    nextSymbol(c);
    return;
  }
  nextSymbol(c);
  condition(c);
  if (failed(c)) return;
  if (c.flow.repeatDepth < 1) return;
  emitJump(c, OP_JZ, valueType(T_INTEGER), popBlockValue(c));
  endOfLoop(c);
  --c.flow.repeatDepth;
  decrement(c.flow.loopDepth);
}

void compileBreak(Compiler& c) {
  if (c.flow.loopDepth <= 0) {
    reportError(c, E_BREAK_OUTSIDE_LOOP);
    return;
  }
  nextSymbol(c);
  int end = hiddenLabel(c, "brk", c.flow.loopDepth);
  if (failed(c)) return;
  emitJump(c, OP_JMP, valueType(kUnresolvedJumpType), end);
}

// --- GOTO and labels ------------------------------------------------------------------------------

void compileGoto(Compiler& c) {
  nextSymbol(c);
  if (c.scan.keywordRow >= 0) {
    reportError(c, E_KEYWORD_AS_NAME);
    return;
  }
  if (symbol(c) != S_REAL_NAME) {
    reportError(c, E_NAME_EXPECTED);
    return;
  }
  std::string name(tokenText(c));
  int index = findLabel(c, name);
  if (index < 0) {
    index = createLabel(c, name, -c.scan.lineNumber, -1);
    if (failed(c)) return;
    emitJump(c, OP_JMP, valueType(kUnresolvedJumpType), index);
  } else if (entryAt(c, index)->address != -1) {
    emitJump(c, OP_JMP, valueType(kResolvedJumpType), entryAt(c, index)->address);
  } else {
    emitJump(c, OP_JMP, valueType(kUnresolvedJumpType), index);
  }
  nextSymbol(c);
}

void compileLabel(Compiler& c) {
  if (c.scan.keywordRow >= 0) {
    reportError(c, E_KEYWORD_AS_NAME);
    return;
  }
  std::string name(tokenText(c));
  int index = findLabel(c, name);
  if (index < 0) {
    index = createLabel(c, name, c.scan.lineNumber, -1);
    if (failed(c)) return;
  } else if (entryAt(c, index)->count > 0) {
    reportError(c, E_LABEL_TWICE);
  } else {
    entryAt(c, index)->count = static_cast<int16_t>(-entryAt(c, index)->count);
  }

  if (name.front() == '_') {
    c.flow.eventLabels = true;
    int16_t event = eventCode(name, c.sym.currentSubroutine);
    const CodeArea& code = c.image.code;
    auto lastIs = [&](int op) {
      int32_t last = c.emit.lastInstruction;
      return c.emit.codeGeneration && last >= 0 && static_cast<uint32_t>(last) < code.size() &&
             code[static_cast<uint32_t>(last)].opcode() == op;
    };
    if (lastIs(OP_LINE)) dropLastInstruction(c);
    // The code above a handler never runs into it.
    if (!lastIs(OP_STOP)) emit(c, OP_STOP, kNoType);
    registerEventHandler(c, event, static_cast<uint16_t>(nextInstruction(c)));
    if (failed(c)) return;
  }
  entryAt(c, index)->address = static_cast<int16_t>(nextInstruction(c));
  nextSymbol(c);
  nextSymbol(c);
}

int16_t eventCode(std::string_view labelName, int subroutine) {
  std::string_view name = labelName.substr(labelName.empty() ? 0 : 1);
  int32_t n = 0;
  for (char ch : name) {
    if (ch < '0' || ch > '9') break;
    n = (n * 10 + (ch - '0')) & 0xFFFF;
  }
  if (subroutine == 0) {
    static constexpr struct {
      std::string_view name;
      int16_t code;
    } kMainEvents[] = {{"MOUSE", -200}, {"CLOSE", -101}, {"TIMER", -250},
                       {"KEY", -300},   {"COMM", -400},  {"DDE", -350}};
    for (const auto& e : kMainEvents) {
      if (name == e.name) return e.code;
    }
    return static_cast<int16_t>(n != 0 ? n : -1);
  }
  int32_t base = 20000 + 100 * subroutine;
  if (name == "INIT") return static_cast<int16_t>(base);
  return static_cast<int16_t>(n != 0 ? base + n : base - 1);
}

// --- END ----------------------------------------------------------------------------------------------

void compileEnd(Compiler& c) {
  nextSymbol(c);
  if (atStatementEnd(c)) {
    emitConstant(c, S_STRING_CONST, "");
  } else if (stringExpression(c) != 0) {
    return;
  }
  emit(c, OP_PRO, valueType(T_STRING), procedureOperand(PROC_END));
}

// --- shared with the driver and ENDSUB ------------------------------------------------------------------

ErrorCode openBlockError(const Compiler& c) {
  const ControlState& f = c.flow;
  if (f.ifDepth > 0 || (f.leftOpen & kLeftOpenIf) != 0) return E_IF_NOT_CLOSED;
  if (f.forDepth > 0 || (f.leftOpen & kLeftOpenFor) != 0) return E_FOR_NOT_CLOSED;
  if (f.whileDepth > 0 || (f.leftOpen & kLeftOpenWhile) != 0) return E_WHILE_NOT_CLOSED;
  if (f.repeatDepth > 0 || (f.leftOpen & kLeftOpenRepeat) != 0) return E_REPEAT_NOT_CLOSED;
  return ErrorCode{};
}

void leaveBlocksOpen(Compiler& c) {
  ControlState& f = c.flow;
  if (f.ifDepth > 0) f.leftOpen |= kLeftOpenIf;
  if (f.forDepth > 0) f.leftOpen |= kLeftOpenFor;
  if (f.whileDepth > 0) f.leftOpen |= kLeftOpenWhile;
  if (f.repeatDepth > 0) f.leftOpen |= kLeftOpenRepeat;
  f.blockValueCount = f.openBlockCount = 0;
  f.ifDepth = f.forDepth = f.whileDepth = f.repeatDepth = f.loopDepth = 0;
}

void reportUndefinedLabels(Compiler& c, bool localPart) {
  const SymbolTable& t = c.image.symbols;
  int first = localPart ? t.firstLocal : 0;
  int last = localPart ? SymbolTable::kEntries - 1 : t.lastGlobal;
  for (int i = first; i <= last; ++i) {
    const SymbolEntry& e = t.entries[static_cast<size_t>(i)];
    if (e.kind != K_LABEL || e.count >= 0) continue;
    reportErrorSite(c, E_UNDEFINED_LABEL, static_cast<uint16_t>(-e.count), 0,
                    std::string_view(e.name, strnlen(e.name, sizeof e.name)));
  }
}

}  // namespace corvane::compiler
