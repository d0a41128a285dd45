/*
 * Compiles the window, dialog, menu and trace statements into pushes followed by a procedure call.
 * A statement compiler moves past its keyword, lets the operand helpers check and push the
 * operands in source order, then hands emitProcedure a procedure and a variant. When an operand
 * fails, it returns before that call is emitted. DIALOG also keeps state between statements:
 * c.flow.dialogJump heads a chain of jumps that compileDialog extends and closeDialogJumps fills
 * in, so the chain must be closed before another subroutine adds to it.
 */
#include "compiler/dialog_statements.h"

#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/expressions.h"
#include "compiler/procedure_statements.h"
#include "compiler/scanner.h"
#include "compiler/statement_operands.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "runtime/procedures.h"

namespace corvane::compiler {
namespace {

// Where an integer variable lives, pushed for MOUSE to store into: a
// global's or static's word index as a constant; a local's or value
// parameter's frame word (its effective index); for a VAR parameter the
// location its frame slot holds.
bool pushLocation(Compiler& c) {
  Target t;
  if (!variableTarget(c, S_INT_NAME, E_INTEGER_VARIABLE_EXPECTED, false, t)) return false;
  const SymbolEntry& e = t.entry;
  // Tested before inFrame, so that a VAR parameter never takes the T_ADDRESS form, which would
  // push the index of its slot instead of the location held there.
  if ((e.cls & CL_BYREF_BIT) != 0) {
    emit(c, OP_STO, valueType(T_INTEGER), static_cast<uint16_t>(e.address), e.cls);
  } else if (inFrame(e)) {
    emit(c, OP_STO, valueType(T_ADDRESS), static_cast<uint16_t>(e.address), e.cls);
  } else {
    pushConstantWord(c, static_cast<uint16_t>(e.address), T_INTEGER);
  }
  return !failed(c);
}

// Cut texts always fit: a type code is one digit.
static_assert(kTraceMaxValues * (2 + kTraceTextMax + 1) <= kTraceDescriptionMax, "cut TRACE descriptions fit");

std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  // A text of blanks alone must leave here: substr throws when its start is npos.
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

void compileMouse(Compiler& c) {
  nextSymbol(c);
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && !comma(c)) return;
    if (!pushLocation(c)) return;
  }
  emitProcedure(c, PROC_MOUSE, PV_NONE, kNoType, true);
}

void compileClip(Compiler& c) {
  nextSymbol(c);
  int variant = symbol(c) == S_GET ? PV_CLIP_GET : (symbol(c) == S_PUT ? PV_CLIP_PUT : -1);
  if (variant < 0) {
    reportError(c, E_GET_OR_PUT_EXPECTED);
    return;
  }
  nextSymbol(c);
  if (!stringArgument(c)) return;
  emitProcedure(c, PROC_CLIP, variant, kNoType, true);
}

void compileMessagebox(Compiler& c) {
  nextSymbol(c);
  if (!stringArgument(c) || !comma(c) || !stringArgument(c) || !comma(c)) return;
  // The style is taken as the integer it is: no other type is converted.
  int column = c.scan.tokenColumn;
  int type = expression(c);
  if (failed(c)) return;
  if (type != T_INTEGER) {
    reportErrorAt(c, E_INTEGER_VARIABLE_EXPECTED, column);
    return;
  }
  if (!comma(c)) return;
  Target t;
  if (!variableTarget(c, S_INT_NAME, E_INTEGER_VARIABLE_EXPECTED, false, t)) return;
  pushForRegister(c, t);
  emitProcedure(c, PROC_MESSAGEBOX, PV_NONE, kNoType, true);
}

void compileMenu(Compiler& c) {
  nextSymbol(c);
  if (symbol(c) != S_STRING_NAME || c.scan.keywordRow >= 0) {
    reportError(c, E_STRING_EXPECTED);
    return;
  }
  int index = lookupVariable(c, 0);
  if (failed(c) || index < 0) return;
  // A copy, so the class and address used below stay the same whatever nextSymbol does to the
  // symbol table.
  const SymbolEntry e = *entryAt(c, index);
  if (e.count != 1 || e.cls == CL_SUBROUTINE) {
    reportError(c, E_STRING_ARRAY_EXPECTED);
    return;
  }
  nextSymbol(c);
  // The array itself: its descriptor's first word, the block handle.
  emit(c, indirectFor(e, OP_STO), valueType(T_INTEGER), static_cast<uint16_t>(e.address), e.cls);
  emitProcedure(c, PROC_MENU, PV_NONE, kNoType, true);
}

void compileDlgitem(Compiler& c) {
  nextSymbol(c);
  if (!integerArgument(c) || !comma(c)) return;
  // The symbol after the first comma chooses the form: a string variable means read, anything else
  // must be the first of three more integers and a string.
  if (symbol(c) == S_STRING_NAME && c.scan.keywordRow < 0) {
    Target t;
    if (!variableTarget(c, S_STRING_NAME, E_STRING_VARIABLE_EXPECTED, false, t)) return;
    // Text after the variable, as in DLGITEM 5, A$, 1, is refused before the read is emitted. The
    // call comes first and popIntoTarget then stores the string it leaves.
    if (!atEnd(c)) {
      reportError(c, E_PLAIN_VARIABLE_EXPECTED);
      return;
    }
    emitProcedure(c, PROC_DLGITEM, PV_DLGITEM_READ);
    popIntoTarget(c, t, true);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    if (!integerArgument(c) || !comma(c)) return;
  }
  if (!stringArgument(c)) return;
  emitProcedure(c, PROC_DLGITEM, PV_DLGITEM_WRITE, kNoType, true);
}

void compileDialog(Compiler& c) {
  int keywordColumn = c.scan.tokenColumn;
  int subroutine = c.sym.currentSubroutine;
  // Set for every form of DIALOG inside a subroutine, and before parsing, so it holds even when
  // the statement turns out to be wrong.
  if (subroutine != 0) c.flow.dialog = true;
  nextSymbol(c);
  if (atEnd(c)) {
    if (subroutine == 0) {
      reportErrorAt(c, E_DIALOG_OUTSIDE_SUBROUTINE, keywordColumn);
      return;
    }
    pushConstantWord(c, static_cast<uint16_t>(subroutine), T_INTEGER);
    emitProcedure(c, PROC_DIALOG, PV_DIALOG_RUN);
    // The jumps of one subroutine's DIALOGs are chained through their
    // operands (0 ends the chain) until ENDSUB knows where they go.
    int32_t jump = emitLast(c, OP_JMP, valueType(kResolvedJumpType), c.flow.dialogJump);
    // With an empty chain, a jump written at 40 gets operand 0 and becomes the head; a second at
    // 55 gets operand 40 and becomes the head in turn. A negative index means no jump was written,
    // and the old head stays. The jumps carry the resolved type from the start, so resolveJumps
    // never takes their links for label entries.
    if (jump >= 0) c.flow.dialogJump = jump;
    return;
  }
  if (symbol(c) == S_OTHER && tokenText(c) == "@") {
    nextSymbol(c);
    emitProcedure(c, PROC_DIALOG, PV_DIALOG_CLOSE);
    emitLast(c, OP_STOP, kNoType);
    return;
  }
  for (int k = 0; k < 6; ++k) {
    if (!integerArgument(c) || !comma(c)) return;
  }
  if (!stringArgument(c)) return;
  emitProcedure(c, PROC_DIALOG, PV_DIALOG_ITEM, kNoType, true);
}

void closeDialogJumps(Compiler& c, int32_t target) {
  int32_t jump = c.flow.dialogJump;
  // Cleared before the code generation test, so the next subroutine starts with an empty chain in
  // either case.
  c.flow.dialogJump = 0;
  if (!c.emit.codeGeneration) return;
  while (jump > 0 && jump <= c.emit.lastInstruction) {
    // The link has to be read before the operand is overwritten with the target. For jumps at 55
    // and 40 the walk patches 55, follows its operand to 40, patches that and stops at 0.
    int32_t next = c.image.code[static_cast<uint32_t>(jump)].operand();
    setInstructionOperand(c, jump, static_cast<uint16_t>(target));
    jump = next;
  }
}

void compileForm(Compiler& c) {
  nextSymbol(c);
  int record = recordVariable(c, E_RECORD_EXPECTED, E_RECORD_EXPECTED);
  if (record < 0) return;
  pushRecordArgument(c, record);
  if (!comma(c) || !stringArgument(c) || !comma(c)) return;
  Target t;
  if (!variableTarget(c, S_INT_NAME, E_INTEGER_VARIABLE_EXPECTED, false, t)) return;
  pushForRegister(c, t);
  // The position is given whole or not at all. Without it the defaults are pushed, so the
  // procedure finds the same number of values in both forms.
  if (symbol(c) == S_COMMA) {
    nextSymbol(c);
    if (!integerArgument(c) || !comma(c) || !integerArgument(c)) return;
  } else {
    pushInteger(c, kFormX);
    pushInteger(c, kFormY);
  }
  emitProcedure(c, PROC_FORM, PV_NONE, kNoType, true);
}

void compileTrace(Compiler& c) {
  // A value's text runs from after the keyword or separator before it up to
  // the symbol that ends it.
  int start = c.scan.tokenColumn + static_cast<int>(tokenText(c).size());
  nextSymbol(c);
  if (symbol(c) == S_ON || symbol(c) == S_OFF) {
    int variant = symbol(c) == S_ON ? PV_TRACE_ON : PV_TRACE_OFF;
    nextSymbol(c);
    emitProcedure(c, PROC_TRACE, variant, kNoType, true);
    return;
  }
  std::vector<TraceEntry> entries;
  for (;;) {
    int type = expression(c);
    if (failed(c)) return;
    std::string_view line = lineText(c);
    // The expression stops with the symbol after it current, so that symbol's column ends the
    // text. In TRACE A%+1; B% from column 0, start is 5 and the ';' is at 10, which gives " A%+1"
    // with its blank; the next text starts at 11.
    int end = c.scan.tokenColumn;
    entries.push_back({type, start < end ? std::string(line.substr(static_cast<size_t>(start),
                                                                   static_cast<size_t>(end - start)))
                                         : std::string()});
    if (!isSeparator(symbol(c))) break;
    start = c.scan.tokenColumn + 1;
    nextSymbol(c);
    // Tested after the separator is passed, so a separator behind the sixth value draws the
    // message even when nothing follows it.
    if (static_cast<int>(entries.size()) == kTraceMaxValues) {
      reportError(c, E_EXTRA_TEXT);  // the seventh is not compiled
      break;
    }
  }
  // The values are already pushed in source order; the description and then their count go on top
  // of them.
  emitConstant(c, S_STRING_CONST, traceDescription(entries));
  pushInteger(c, static_cast<int16_t>(entries.size()));
  emitProcedure(c, PROC_TRACE, PV_TRACE_SHOW, kNoType, true);
}

std::string traceDescription(const std::vector<TraceEntry>& entries) {
  // Cutting is all or nothing: if the full description is too long, short texts lose their outer
  // blanks too. The entry {1, " X%"} gives "1: X%;" in full and "1:X%;" when cut.
  auto build = [&](bool cut) {
    std::string out;
    for (const TraceEntry& e : entries) {
      std::string text = cut ? trimmed(e.text).substr(0, kTraceTextMax) : e.text;
      for (char& ch : text) {
        // A ';' ends an entry, so one inside a text, such as a string constant, would split the
        // entry in two.
        if (ch == ';') ch = ',';
      }
      out += std::to_string(e.type) + ":" + text + ";";
    }
    return out;
  };
  std::string full = build(false);
  if (static_cast<int>(full.size()) <= kTraceDescriptionMax) return full;
  return build(true);
}

}  // namespace corvane::compiler
