/*
 * Compiles the operands of the statements that call standard procedures and emits the PRO, REG and
 * store instructions around them. The value functions leave their argument pushed. variableTarget
 * parses a variable into a Target, which pushTarget or pushForRegister pushes before the call and
 * popIntoTarget fills afterwards. Whether an instruction is chained depends on
 * c.expr.inExpression, which unchained switches off around a single step. An error leaves the
 * statement failed, so callers must stop at the first false or -1.
 */
#include "compiler/statement_operands.h"

#include <string>

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "runtime/procedures.h"

namespace corvane::compiler {
namespace {

// Emits with the chaining of the statement switched off.
template <class F>
int32_t unchained(Compiler& c, F&& f) {
  bool outer = c.expr.inExpression;
  c.expr.inExpression = false;
  int32_t index = f();
  // The earlier value is put back instead of true, so this also works where chaining was already
  // off.
  c.expr.inExpression = outer;
  return index;
}

}  // namespace

int32_t emitProcedure(Compiler& c, int number, int variant, TypeField type, bool last) {
  // Number and variant are packed into the one operand, each cut to 8 bits.
  int operand = procedureOperand(static_cast<uint8_t>(number), static_cast<uint8_t>(variant));
  if (!last) return emit(c, OP_PRO, type, operand);
  return unchained(c, [&] { return emit(c, OP_PRO, type, operand); });
}

void emitResultRegister(Compiler& c) {
  unchained(c, [&] { return emit(c, OP_REG, kNoType); });
}

int32_t emitLast(Compiler& c, Op op, TypeField type, int operand, int storageClass) {
  return unchained(c, [&] { return emit(c, op, type, operand, storageClass); });
}

// --- values ----------------------------------------------------------------------------

bool integerArgument(Compiler& c) {
  expression(c);
  if (failed(c)) return false;
  coerce(c, T_INTEGER);
  return !failed(c);
}

bool stringArgument(Compiler& c) { return stringExpression(c) == 0; }

bool comma(Compiler& c) { return expectComma(c) == 0; }

void pushInteger(Compiler& c, int16_t value) {
  emitConstant(c, S_INT_CONST, std::to_string(value));
}

void pushConstantWord(Compiler& c, uint16_t value, int type) {
  // The word kind separates references to symbol entries from plain values such as addresses, so a
  // new reference type has to be added here too.
  DataWordKind kind = type == T_REFERENCE || type == T_RECTYPEREF ? kSymbolRefWord : kOtherWord;
  uint16_t word = newConstantWord(c, value, kind);
  emit(c, OP_STO, valueType(type), word);
}

bool channel(Compiler& c) {
  if (symbol(c) != S_HASH) {
    reportError(c, E_HASH_EXPECTED);
    return false;
  }
  nextSymbol(c);
  if (symbol(c) == S_INT_CONST) {
    emitConstant(c, S_INT_CONST, tokenText(c));
    nextSymbol(c);
    return !failed(c);
  }
  // The name code alone is not enough, since a keyword may carry it as well; keywordRow tells them
  // apart.
  if (symbol(c) != S_INT_NAME || c.scan.keywordRow >= 0) {
    reportError(c, E_INTEGER_VARIABLE_EXPECTED);
    return false;
  }
  int column = c.scan.tokenColumn;
  int index = lookupVariable(c, 0);
  if (failed(c) || index < 0) return false;
  const SymbolEntry e = *entryAt(c, index);
  // A count above 0 means an array here, or a subroutine with parameters; neither can be a channel
  // number. A subroutine without parameters has count 0, hence the test of its class.
  if (e.count > 0 || e.cls == CL_SUBROUTINE) {
    reportErrorAt(c, E_INTEGER_VARIABLE_EXPECTED, column);
    return false;
  }
  emit(c, indirectFor(e, OP_STO), valueType(T_INTEGER), static_cast<uint16_t>(e.address), e.cls);
  nextSymbol(c);
  return !failed(c);
}

// --- variables ------------------------------------------------------------------------------

bool variableTarget(Compiler& c, int code, ErrorCode error, bool subscripts, Target& t) {
  if (symbol(c) != code || c.scan.keywordRow >= 0) {
    reportError(c, error);
    return false;
  }
  // Arrays have to be refused before compileTarget, which would accept the name and compile its
  // subscripts.
  if (!subscripts) {
    int index = lookupVariable(c, 0);
    if (failed(c) || index < 0) return false;
    const SymbolEntry* e = entryAt(c, index);
    if (e->count > 0 && e->cls != CL_SUBROUTINE) {  // a subroutine: 2108 below
      reportError(c, error);
      return false;
    }
  }
  return compileTarget(c, t) && !failed(c);
}

void pushTarget(Compiler& c, const Target& t) {
  const SymbolEntry& e = t.entry;
  // The offset goes below the variable on the stack, so it is pushed first.
  pushTargetOffset(c, t);
  int32_t i = emit(c, indirectFor(e, OP_STO), symbolType(t.kind), static_cast<uint16_t>(e.address), e.cls);
  // The marks apply to the instruction just emitted and take no index, so they are made only when
  // emit really wrote one.
  if (i >= 0 && t.subscripted) markArray(c);
  // A field at offset 0 starts where the record does and gets no mark.
  if (i >= 0 && t.field >= 0 && t.fieldOffset > 0) markRecord(c);
  if (t.kind == S_FIXED_STRING) emit(c, OP_PAR, valueType(T_INTEGER), static_cast<uint16_t>(t.fieldLength));
}

void pushForRegister(Compiler& c, const Target& t) {
  pushTarget(c, t);
  // Nothing may be emitted between the push and REG, which refers to the variable pushed last.
  emitResultRegister(c);
}

// No expression was compiled for this value, so the type fields still describe an earlier argument
// and are set by hand before the store.
void popIntoTarget(Compiler& c, const Target& t, bool last) {
  // The procedure left a value of the target's own type.
  c.expr.currentType = isStringType(t.type()) ? T_STRING : t.type();
  c.expr.lastValueType = c.expr.currentType;
  if (!last) {
    storeIntoTarget(c, t);
    return;
  }
  // The whole store runs unchained, including any further instruction it emits; the 0 only
  // satisfies the return type that unchained expects.
  unchained(c, [&] {
    storeIntoTarget(c, t);
    return 0;
  });
}

int recordVariable(Compiler& c, ErrorCode notRecord, ErrorCode field) {
  if (symbol(c) != S_REAL_NAME || c.scan.keywordRow >= 0 || findRecordVariable(c) != K_RECORD_VAR) {
    reportError(c, notRecord);
    return -1;
  }
  // Index and column are taken before the scan moves on: nextSymbol changes the token column, and
  // a later lookup may change entryIndex.
  int index = c.sym.entryIndex;
  int column = c.scan.tokenColumn;
  nextSymbol(c);
  if (symbol(c) == S_PERIOD) {
    reportErrorAt(c, field, column);
    return -1;
  }
  return index;
}

void pushRecordIndex(Compiler& c, int record) {
  const SymbolEntry e = *entryAt(c, record);
  emit(c, indirectFor(e, OP_STO), valueType(T_ADDRESS), static_cast<uint16_t>(e.address), e.cls);
}

void pushRecordArgument(Compiler& c, int record) {
  pushRecordIndex(c, record);
  // T_REFERENCE makes pushConstantWord mark the word as a symbol reference; the value is the
  // entry's index, not its address.
  pushConstantWord(c, static_cast<uint16_t>(record), T_REFERENCE);
}

int recordTypeName(Compiler& c) {
  int type = isNameSymbol(symbol(c)) ? findRecordType(c, tokenText(c)) : -1;
  if (type < 0) {
    reportError(c, E_RECORD_TYPE_EXPECTED);
    return -1;
  }
  nextSymbol(c);
  return type;
}

}  // namespace corvane::compiler
