/*
 * Compiles subroutine headers, ENDSUB, RETURN and calls. A header lays down the subroutine's
 * entry, then its parameters, then a K_PARAMS_END entry; later headers and calls walk this run of
 * entries to check themselves against it. A definition then emits an SP whose operand, the frame
 * size, is unknown until the body is compiled, so RETURN and ENDSUB fill it in afterwards. c.flow
 * carries the frame size, the result type and the instructions still to be patched from the header
 * to ENDSUB. Calls push arguments in parameter order, then the return address, then emit CALL.
 */
#include "compiler/subroutines.h"

#include <cstring>
#include <string>

#include "compiler/control_flow.h"
#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/expressions.h"
#include "compiler/procedure_statements.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"

namespace corvane::compiler {
namespace {


bool failed(const Compiler& c) { return statementFailed(c); }
int symbol(const Compiler& c) { return c.scan.symbol; }

// A parameter as its header declares it.
struct Parameter {
  std::string name;
  int16_t kind = 0;   // identifier code, or 73 for a RECORD parameter
  // By value unless VAR, RECORD or array parentheses make it a reference.
  uint8_t cls = CL_VALUE_PARAM;
  int dims = 0;       // an array parameter's dimensions
  int recordType = -1;
  int16_t column = 0; // of the name
};

// [VAR] name[([,...])] | RECORD typename name; leaves the symbol after it.
bool parseParameter(Compiler& c, Parameter& p) {
  if (symbol(c) == S_RECORD) {
    nextSymbol(c);
    if (symbol(c) != S_REAL_NAME) {
      reportError(c, E_RECORD_NAME_EXPECTED);
      return false;
    }
    p.recordType = findRecordType(c, tokenText(c));
    if (p.recordType < 0) {
      reportError(c, E_NO_RECORD_TYPE);
      return false;
    }
    nextSymbol(c);
    // The type name before it may be any real-type name, but the parameter's own name must not be
    // a keyword.
    if (symbol(c) != S_REAL_NAME || c.scan.keywordRow >= 0) {
      reportError(c, E_RECORD_NAME_EXPECTED);
      return false;
    }
    p.kind = K_RECORD_VAR;
    p.cls = CL_REF_PARAM;
  } else {
    if (symbol(c) == S_VAR) {
      p.cls = CL_REF_PARAM;
      nextSymbol(c);
    }
    if (c.scan.keywordRow >= 0) {
      reportError(c, E_KEYWORD_AS_NAME);
      return false;
    }
    if (!isNameSymbol(symbol(c))) {
      reportError(c, E_NAME_EXPECTED);
      return false;
    }
    p.kind = symbol(c);
  }
  // The name is copied now because the next scan overwrites the token.
  p.name = tokenText(c);
  p.column = c.scan.tokenColumn;
  nextSymbol(c);
  if (p.kind != K_RECORD_VAR && symbol(c) == S_LPAREN) {
    // An array is passed by reference even without VAR.
    p.cls = CL_REF_PARAM;
    p.dims = 1;
    nextSymbol(c);
    // The dimensions are the commas plus one: A() has 1, A(,,) has 3. No bounds are given in a
    // header.
    while (symbol(c) == S_COMMA) {
      ++p.dims;
      nextSymbol(c);
    }
    if (symbol(c) != S_RPAREN || p.dims > kMaxBounds) {
      reportError(c, E_COMMA_OR_RPAREN_EXPECTED);
      return false;
    }
    nextSymbol(c);
  }
  return true;
}

// Makes the symbol-table entries of a new subroutine's parameter.
bool declareParameter(Compiler& c, const Parameter& p) {
  ScannerState& s = c.scan;
  // The lookup and createEntry take the name and its kind from the scanner, which already stands
  // on the symbol after the parameter. The parameter is therefore put in place of the current
  // token for a moment, and the token is restored before any return, so that the parse can go on.
  auto token = s.token;
  int16_t code = s.symbol;
  // The extra character is the terminating 0.
  std::memcpy(s.token.data(), p.name.c_str(), p.name.size() + 1);
  s.symbol = p.kind;
  bool exists = lookupVariable(c, -1) >= 0;
  int index = exists ? -1 : createEntry(c, p.cls);
  s.token = token;
  s.symbol = code;
  if (exists) {
    reportErrorAt(c, E_PARAMETER_TWICE, p.column);
    return false;
  }
  if (index < 0 || failed(c)) return false;
  // Calls compare this with the argument: 0 stands for a single value, more for an array of that
  // many dimensions.
  entryAt(c, index)->count = static_cast<int16_t>(p.dims);
  // The link entry directly follows its record parameter and holds the record type's index in its
  // address. matchesDeclared and argument read it there, and callArguments steps over it, so
  // nothing may be entered between the two.
  if (p.kind == K_RECORD_VAR &&
      appendInternalEntry(c, ".", K_TYPE_LINK, CL_RECORD_TYPE, static_cast<int16_t>(p.recordType), true) < 0) {
    return false;
  }
  return !failed(c);
}

// A subroutine DECLAREd before its definition: its header must declare the
// same parameters again. `cursor` walks the declared entries.
bool matchesDeclared(const Compiler& c, const Parameter& p, int* cursor) {
  const SymbolEntry* e = entryAt(c, *cursor);
  // Name, kind, passing mode and dimensions must all agree. K_PARAMS_END fails this test as well,
  // so a header with more parameters than declared is caught here.
  if (e == nullptr || *cursor > c.image.symbols.lastGlobal || e->kind != p.kind || e->cls != p.cls ||
      e->count != p.dims || !entryNameIs(*e, p.name)) {
    return false;
  }
  *cursor += 1;
  if (p.kind == K_RECORD_VAR) {
    const SymbolEntry* link = entryAt(c, *cursor);
    if (link == nullptr || link->kind != K_TYPE_LINK || link->address != p.recordType) return false;
    *cursor += 1;
  }
  return true;
}

// The parameter list of a subroutine header, if any.
void parameters(Compiler& c, int subroutine, int number, bool isNew) {
  if (symbol(c) != S_LPAREN) {
    // A header without parentheses fits an earlier declaration only if the end marker follows the
    // subroutine's entry at once.
    const SymbolEntry* end = entryAt(c, subroutine + 1);
    if (!isNew && (end == nullptr || end->kind != K_PARAMS_END)) reportError(c, E_PARAMETERS_DIFFER);
    return;
  }
  nextSymbol(c);
  // These two settings hold for the list only. The loop below leaves by break, never by return, so
  // that they are reset at the end on errors too.
  c.sym.parameterMode = true;
  c.sym.secondaryScope = number;
  int cursor = subroutine + 1;
  bool ok = true;
  if (symbol(c) == S_RPAREN) {
    nextSymbol(c);
  } else {
    for (;;) {
      Parameter p;
      if (!parseParameter(c, p)) {
        ok = false;
        break;
      }
      if (isNew) {
        ok = declareParameter(c, p);
      } else if (!matchesDeclared(c, p, &cursor)) {
        reportErrorAt(c, E_PARAMETERS_DIFFER, p.column);
        ok = false;
      }
      if (!ok) break;
      if (symbol(c) == S_RPAREN) {
        nextSymbol(c);
        break;
      }
      if (symbol(c) != S_COMMA) {
        reportError(c, E_COMMA_EXPECTED);
        ok = false;
        break;
      }
      nextSymbol(c);
    }
  }
  // The cursor now stands after the last matched parameter; if the end marker is not there, the
  // declaration had more of them.
  if (ok && !isNew) {
    const SymbolEntry* end = entryAt(c, cursor);
    if (end == nullptr || end->kind != K_PARAMS_END) reportError(c, E_PARAMETERS_DIFFER);
  }
  c.sym.parameterMode = false;
  c.sym.secondaryScope = 0;
}

// SUBROUTINE (define) and DECLARE: the header, its number and parameters.
void header(Compiler& c, bool define) {
  nextSymbol(c);
  if (isNameSymbol(symbol(c)) && tokenText(c).front() == '_') {
    reportError(c, E_UNDERSCORE_SUBROUTINE);
    return;
  }
  if (define) {
    if (c.driver.entryPoint >= 0) {
      reportError(c, E_SUBROUTINE_AFTER_MAIN);
      return;
    }
    if (c.sym.currentSubroutine != 0) {
      reportError(c, E_NESTED_SUBROUTINE);
      return;
    }
    c.flow.eventLabels = false;
    c.flow.dialogJump = 0;
  }
  // A new number is taken on trial and given back if the subroutine turns out to be declared
  // already.
  int before = c.sym.subroutineCounter;
  int number = ++c.sym.subroutineCounter;
  if (define) c.sym.currentSubroutine = number;
  int found = findSubroutine(c, false);
  if (found < 0 || failed(c)) return;
  int index = c.sym.entryIndex;
  bool isNew = c.sym.newlyDeclared;
  // Suppose A was declared as 1 and B as 2. Defining A takes 3 on trial, then reads 1 from the
  // owner of the entry after A's own. The counter is 1 while the body is compiled, and
  // restoreCounter keeps 2 for ENDSUB to put back. The entry after A exists even without
  // parameters, because the end marker follows.
  if (found == 1) {
    // Declared before: the subroutine keeps the number DECLARE gave it.
    if (const SymbolEntry* first = entryAt(c, index + 1)) number = first->owner;
    c.sym.subroutineCounter = define ? number : before;
    if (define) {
      c.sym.currentSubroutine = number;
      c.flow.restoreCounter = before;
    }
  }
  if (!define) {
    entryAt(c, index)->owner = 255;
    symbolTableChanged(c);
  }

  // DECLARE opens no body: the scope and the current subroutine's frame
  // are those of the statement's surroundings again afterwards.
  int scope = c.sym.lookupScope;
  int parameterWords = c.flow.parameterWords;
  // The parameters' entries have to carry this subroutine's number, which a later definition reads
  // back from them.
  c.sym.declaringOwner = number;
  c.sym.lookupScope = number;
  parameters(c, index, number, isNew);
  if (!failed(c)) assignParameterOffsets(c, index);
  // The marker has to come after the last parameter. A repeated header has only checked the
  // existing entries, which already end with one.
  if (!failed(c) && isNew) appendInternalEntry(c, ".", K_PARAMS_END, CL_PARAMS_END, 0, true);
  c.sym.declaringOwner = 0;
  if (!define) {
    c.sym.lookupScope = scope;
    c.flow.parameterWords = parameterWords;
    return;
  }
  if (failed(c)) return;

  SymbolEntry& sub = *entryAt(c, index);
  c.flow.returnType = typeOfSymbol(sub.kind);
  c.flow.frameCounter = 0;
  // Releases of an earlier subroutine must not be patched with this one's frame size.
  c.flow.returnReleases.clear();
  c.flow.returnWithoutRelease = false;
  // Set before SP is emitted, so the entry holds SP's own index and calls start there. Calls
  // inside the body already find this address.
  sub.address = static_cast<int16_t>(nextInstruction(c));
  int32_t sp = emit(c, OP_SP, kNoType, 0);  // its operand reserves the locals at ENDSUB
  if (sp >= 0) c.emit.subroutineCodeStart = sp;
}

// One argument for the parameter entry `param`.
bool argument(Compiler& c, const SymbolEntry& param, int paramIndex) {
  // A record argument must be a whole record variable of the very type the parameter's link names;
  // what is pushed is its word index.
  if (param.kind == K_RECORD_VAR) {
    if (symbol(c) != S_REAL_NAME || c.scan.keywordRow >= 0 || findRecordVariable(c) != K_RECORD_VAR) {
      reportError(c, E_NOT_A_RECORD);
      return false;
    }
    int record = c.sym.entryIndex;
    const SymbolEntry r = *entryAt(c, record);
    const SymbolEntry* link = entryAt(c, paramIndex + 1);
    if (link == nullptr || recordTypeOf(c, record) != link->address) {
      reportError(c, E_VAR_ARGUMENT_MISMATCH);
      return false;
    }
    emit(c, indirectFor(r, OP_STO), valueType(T_ADDRESS), static_cast<uint16_t>(r.address), r.cls);
    nextSymbol(c);
    return !failed(c);
  }

  if ((param.cls & CL_BYREF_BIT) != 0) {
    if (!isNameSymbol(symbol(c)) || c.scan.keywordRow >= 0) {
      reportError(c, E_VAR_ARGUMENT_NOT_VARIABLE);
      return false;
    }
    // The kinds must be equal, since the subroutine works on the variable itself and no conversion
    // can take place: an integer variable is refused for a real VAR parameter.
    if (symbol(c) != param.kind) {
      reportError(c, E_VAR_ARGUMENT_MISMATCH);
      return false;
    }
    int index = lookupVariable(c, 0);
    if (failed(c) || index < 0) return false;
    const SymbolEntry e = *entryAt(c, index);
    if (e.cls == CL_SUBROUTINE) {
      reportError(c, E_VAR_ARGUMENT_NOT_VARIABLE);
      return false;
    }
    int column = c.scan.tokenColumn;
    nextSymbol(c);
    // With a single-value parameter and an array variable, one element is passed and its
    // subscripts are compiled. Otherwise the dimensions must be equal: 2 against 2 passes the
    // whole array, 2 against 1 is an error.
    if (param.count == 0 && e.count > 0) {
      // One element, as an element reference.
      if (!arraySubscripts(c, index)) return false;
      if (emit(c, indirectFor(e, OP_STO), valueType(T_ELEMENTREF), static_cast<uint16_t>(e.address), e.cls) >= 0)
        markArray(c);
    } else if (param.count != e.count) {
      reportErrorAt(c, E_VAR_ARGUMENT_MISMATCH, column);
      return false;
    } else if (inFrame(e)) {
      // A local or parameter passes its own location (a VAR parameter the
      // location it holds).
      emit(c, indirectFor(e, OP_STO), valueType(T_REFERENCE), static_cast<uint16_t>(e.address), e.cls);
    } else {
      // A variable outside the frame has a fixed address, so a constant word holding it is enough.
      uint16_t word = newConstantWord(c, static_cast<uint16_t>(e.address), kOtherWord);
      emit(c, OP_STO, valueType(T_REFERENCE), word);
    }
    return !failed(c);
  }

  expression(c);
  if (failed(c)) return false;
  int type = typeOfSymbol(param.kind);
  // A value is converted to the parameter's type on the caller's side, so the subroutine can rely
  // on it.
  coerce(c, type);
  if (failed(c)) return false;
  if (isStringType(type)) {
    // A string variable's text passed by value: the subroutine gets a copy,
    // which the call keeps as long as it runs, so that assigning to the
    // variable meanwhile does not change the parameter.
    const CodeArea& code = c.image.code;
    // The last instruction shows where the text came from. A string STO with an operand or flags
    // pushed a variable and needs the copy; an argument that ends in CAT, say, does not get
    // another one. Without code generation there is no instruction to look at.
    int32_t last = c.emit.lastInstruction;
    if (c.emit.codeGeneration && last >= 0 && static_cast<uint32_t>(last) < code.size()) {
      const PcodeInstruction& ins = code[static_cast<uint32_t>(last)];
      if (ins.opcode() == OP_STO && ins.type() == T_STRING && (ins.operand() != 0 || ins.flags() != 0)) {
        pushEmptyString(c);
        // CAT makes a result of its own, so the parameter no longer refers to the variable's text.
        emit(c, OP_CAT, valueType(T_STRING));
      }
    }
  }
  return !failed(c);
}

void callArguments(Compiler& c, int index) {
  const SymbolEntry sub = *entryAt(c, index);
  // The parentheses are required even for a subroutine without parameters.
  if (symbol(c) != S_LPAREN) {
    reportError(c, E_LPAREN_EXPECTED);
    return;
  }
  nextSymbol(c);
  if (sub.count > 0) {
    // p walks the entries after the subroutine's own and must stay within the global ones.
    int p = index + 1;
    for (;;) {
      const SymbolEntry* param = p <= c.image.symbols.lastGlobal ? entryAt(c, p) : nullptr;
      if (param == nullptr || param->kind == K_PARAMS_END) {
        reportError(c, E_TOO_MANY_ARGUMENTS);
        return;
      }
      if (symbol(c) == S_RPAREN) {
        reportError(c, E_TOO_FEW_ARGUMENTS);
        return;
      }
      if (!argument(c, *param, p)) return;
      // A record parameter takes two entries, itself and its type link.
      p += param->kind == K_RECORD_VAR ? 2 : 1;
      if (symbol(c) == S_RPAREN) {
        // The closing parenthesis has to coincide with the end marker; otherwise parameters are
        // left without arguments.
        const SymbolEntry* end = p <= c.image.symbols.lastGlobal ? entryAt(c, p) : nullptr;
        if (end == nullptr || end->kind != K_PARAMS_END) {
          reportError(c, E_TOO_FEW_ARGUMENTS);
          return;
        }
        break;
      }
      if (symbol(c) != S_COMMA) {
        reportError(c, E_COMMA_EXPECTED);
        return;
      }
      nextSymbol(c);
    }
  } else if (symbol(c) != S_RPAREN) {
    reportError(c, E_RPAREN_EXPECTED);
    return;
  }
  nextSymbol(c);
  // The return address is the instruction after CALL. If the next instruction is 40, STO becomes
  // 40 and CALL 41, so the word holds 42. Nothing else may be emitted between here and CALL.
  uint16_t back = newConstantWord(c, static_cast<uint16_t>(nextInstruction(c) + 2), kOtherWord);
  emit(c, OP_STO, valueType(T_REFERENCE), back);
  int16_t address = entryAt(c, index)->address;
  emit(c, OP_CALL, kNoType, static_cast<uint16_t>(address));
  // A header puts the index of its first instruction into the entry, so a negative address belongs
  // to a subroutine declared but not yet defined. The CALL carries that value for now, and the
  // flag records that such calls exist.
  if (address < 0) c.emit.forwardCalls = true;
}

}  // namespace

void compileSubroutine(Compiler& c) { header(c, true); }

void compileDeclare(Compiler& c) { header(c, false); }

void compileEndsub(Compiler& c) {
  if (c.sym.currentSubroutine == 0) {
    // After an error a SUBROUTINE header may not have opened its body: only
    // a compile still generating code knows that this ENDSUB has none.
    if (c.emit.codeGeneration) reportError(c, E_ENDSUB_OUTSIDE_SUBROUTINE);
    nextSymbol(c);
    return;
  }
  ControlState& f = c.flow;
  // A block left open is reported at the end of the program.
  leaveBlocksOpen(c);
  // A RETURN compiled while the frame was empty emitted no release. A local added after it would
  // stay on the stack when that RETURN runs, so this is an error.
  if (f.returnWithoutRelease && f.frameCounter != 0) reportError(c, E_LOCAL_AFTER_RETURN);
  nextSymbol(c);
  // The frame size is final only now. If a RETURN was compiled at size 2 and later locals raise it
  // to 5, the SP at the start becomes 5 and that RETURN's release changes from -2 to -5.
  setInstructionOperand(c, c.emit.subroutineCodeStart, static_cast<uint16_t>(f.frameCounter));
  for (int32_t release : f.returnReleases) {
    setInstructionOperand(c, release, static_cast<uint16_t>(-f.frameCounter));
  }
  // STOP comes before the target of the dialog jumps, so a body with event labels halts when it
  // runs to its end, while the jumps skip STOP and reach the release and RET.
  if (f.eventLabels) emit(c, OP_STOP, kNoType);
  closeDialogJumps(c, nextInstruction(c));
  // The locals lie above the parameters and are released first; RET is given the parameter words.
  if (f.frameCounter != 0) emit(c, OP_SP, kNoType, static_cast<uint16_t>(-f.frameCounter));
  emit(c, OP_RET, kNoType, static_cast<uint16_t>(f.parameterWords));

  c.sym.lookupScope = 0;
  reportUndefinedLabels(c, true);
  resolveJumps(c);
  // Moving the start of the local entries to the end of the table leaves none, so the next
  // subroutine can use the same names again.
  c.image.symbols.firstLocal = SymbolTable::kEntries;
  symbolTableChanged(c);
  // A value of -1 means that the subroutine had no earlier DECLARE and its number simply stays
  // counted.
  if (f.restoreCounter >= 0) {
    c.sym.subroutineCounter = f.restoreCounter;
    f.restoreCounter = -1;
  }
  f.eventLabels = false;
  f.dialog = false;
  f.dialogJump = 0;
}

void compileReturn(Compiler& c) {
  if (c.sym.currentSubroutine == 0) {
    reportError(c, E_RETURN_OUTSIDE_SUBROUTINE);
    return;
  }
  nextSymbol(c);
  ControlState& f = c.flow;
  // A RETURN without an expression stores no result and goes straight to the release.
  if (symbol(c) != S_EOL && symbol(c) != S_COLON) {
    int type = expression(c);
    if (failed(c)) return;
    if (type == T_ADDRESS) {
      reportError(c, E_RETURN_OF_RECORD);
      return;
    }
    // Numbers are converted to the result type below, but there is no conversion between strings
    // and numbers.
    if (isStringType(type) != isStringType(f.returnType)) {
      reportError(c, E_STRING_NUMBER_MIXED);
      return;
    }
    coerce(c, f.returnType);
    if (failed(c)) return;
    emit(c, OP_LOD, currentType(), 0);  // the result goes to word 0
  }
  // The frame size so far is filled in at each RETURN and again at ENDSUB, where the last value
  // stands.
  setInstructionOperand(c, c.emit.subroutineCodeStart, static_cast<uint16_t>(f.frameCounter));
  if (f.frameCounter != 0) {
    int32_t release = emit(c, OP_SP, kNoType, static_cast<uint16_t>(-f.frameCounter));
    // Remembered so that ENDSUB can correct it if more locals follow; an index below 0 means
    // nothing was written.
    if (release >= 0) f.returnReleases.push_back(release);
  } else {
    f.returnWithoutRelease = true;
  }
  emit(c, OP_RET, kNoType, static_cast<uint16_t>(f.parameterWords));
}

void compileGosub(Compiler& c) {
  nextSymbol(c);
  if (findSubroutine(c, true) < 0 || failed(c)) return;
  // findSubroutine has left the subroutine's entry in entryIndex, which must be read before the
  // arguments are compiled, as their lookups may change it.
  callSubroutine(c, c.sym.entryIndex);
}

void callSubroutine(Compiler& c, int index) {
  bool outer = c.expr.inExpression;
  // The arguments, the return address and CALL are chained as one unit. The earlier setting is
  // restored afterwards, so a call compiled within a chained expression does not end its chain.
  c.expr.inExpression = true;
  callArguments(c, index);
  c.expr.inExpression = outer;
}

}  // namespace corvane::compiler
