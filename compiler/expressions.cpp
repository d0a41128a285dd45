#include "compiler/expressions.h"

#include <algorithm>
#include <string>

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/keywords.h"
#include "compiler/scanner.h"
#include "compiler/subroutines.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "runtime/procedures.h"

namespace corvane::compiler {
namespace {

// Scratch word that holds a record's index while it is copied word by word.
constexpr uint16_t kRecordScratchWord = 1;

bool failed(const Compiler& c) { return statementFailed(c); }
int symbol(const Compiler& c) { return c.scan.symbol; }


// The conversion opcode from a type; -1 when the type needs none.
int conversionFrom(int type) {
  switch (type) {
    case T_INTEGER: return OP_ITO;
    case T_LONG: return OP_LTO;
    case T_REAL: return OP_RTO;
    case T_DOUBLE: return OP_DTO;
    case T_RESERVED5: return OP_BTO;
    default: return -1;
  }
}

// The top value, of numeric type `from`, becomes `to`.
void convertValue(Compiler& c, int from, int to) {
  int op = conversionFrom(from);
  if (op < 0 || from == to) return;
  c.expr.currentType = to;
  emit(c, op);
}

// AND, OR and NOT take integers: a value of another numeric type is
// converted; a string or record is error 3001.
void integerOperand(Compiler& c) {
  int t = c.expr.currentType;
  if (t >= T_STRING) {
    reportError(c, E_STRING_NUMBER_MIXED);
    return;
  }
  convertValue(c, t, T_INTEGER);
  c.expr.currentType = T_INTEGER;
}

int comparisonOpcode(int code) {
  switch (code) {
    case S_EQ: return OP_EQL;
    case S_NE: return OP_NEQ;
    case S_LT: return OP_LSS;
    case S_LE: return OP_LEQ;
    case S_GT: return OP_GTR;
    case S_GE: return OP_GEQ;
    default: return -1;
  }
}

// The opcode of + - * / for the current type; on strings + joins and the
// others are error 3002 (reported at the operator, the current symbol).
int arithmeticOpcode(Compiler& c, int code) {
  if (c.expr.currentType == T_STRING) {
    if (code == S_PLUS) return OP_CAT;
    reportError(c, E_STRING_OPERATOR);
    return -1;
  }
  switch (code) {
    case S_PLUS: return OP_ADD;
    case S_MINUS: return OP_SUB;
    case S_TIMES: return OP_MUL;
    default: return OP_DIV;
  }
}

int relational(Compiler& c);
int additive(Compiler& c);
void term(Compiler& c);

// --- factors -----------------------------------------------------------------------

// A record variable (current entry `index`): the whole record, or one field.
void recordFactor(Compiler& c, int index) {
  const SymbolEntry record = *entryAt(c, index);
  nextSymbol(c);
  if (symbol(c) != S_PERIOD) {
    raiseType(c, T_ADDRESS);
    if (failed(c)) return;
    emit(c, indirectFor(record, OP_STO), valueType(T_ADDRESS), static_cast<uint16_t>(record.address), record.cls);
    return;
  }
  nextSymbol(c);
  int offset = 0;
  int field = findRecordField(c, recordTypeOf(c, index), "." + std::string(tokenText(c)), &offset);
  if (field < 0) {
    reportError(c, E_NO_SUCH_FIELD);
    return;
  }
  const SymbolEntry f = *entryAt(c, field);
  if (offset > 0) {
    uint16_t word = newConstantWord(c, static_cast<uint16_t>(offset / 2), kOtherWord);
    emit(c, OP_REC, valueType(T_INTEGER), word);
  }
  raiseType(c, typeOfSymbol(f.kind));
  if (failed(c)) return;
  int32_t push = emit(c, indirectFor(record, OP_STO), symbolType(f.kind), static_cast<uint16_t>(record.address),
                      record.cls);
  if (push >= 0 && offset > 0) markRecord(c);
  if (f.kind == S_FIXED_STRING) emit(c, OP_PAR, valueType(T_INTEGER), static_cast<uint16_t>(f.address));
  convertTop(c);
  nextSymbol(c);
}

// The argument types of built-in function `number`, argument k (0-based):
// kAnyType for any type, T_NONE for none.
constexpr int kAnyType = -1;
int argumentType(int number, int k) {
  struct Row {
    int number;
    int types[3];
  };
  static constexpr Row kRows[] = {
      {1, {T_STRING}},
      {2, {}},
      {3, {T_STRING, T_INTEGER}},
      {4, {T_STRING, T_INTEGER}},
      {6, {T_STRING}},
      {7, {T_STRING}},
      {5, {T_STRING, T_INTEGER, T_INTEGER}},
      {8, {T_STRING, T_STRING}},
      {10, {T_STRING}},
      {9, {T_STRING}},
      {11, {T_STRING}},
      {12, {T_STRING}},
      {13, {kAnyType}},
      {14, {T_STRING}},
      {15, {T_INTEGER}},
      {16, {T_INTEGER}},
      {17, {T_REAL}},
      {18, {T_REAL}},
      {19, {T_REAL}},
      {20, {T_REAL}},
      {21, {T_REAL}},
      {22, {T_REAL}},
      {23, {T_REAL}},
      {24, {T_STRING}},
      {25, {T_INTEGER}},
      {26, {}},
      {31, {}},
      {33, {T_STRING}},
      {32, {T_STRING}},
  };
  if (k < 0 || k > 2) return T_NONE;
  for (const Row& r : kRows) {
    if (r.number == number) return r.types[k];
  }
  return T_NONE;
}

// name(arguments) of a built-in function; the name is current.
void functionCall(Compiler& c) {
  const KeywordRow& row = kKeywordTable[static_cast<size_t>(c.scan.keywordRow)];
  int savedType = c.expr.currentType;
  int savedLast = c.expr.lastValueType;
  nextSymbol(c);
  if (symbol(c) != S_LPAREN) {
    reportError(c, E_LPAREN_EXPECTED);
    return;
  }
  nextSymbol(c);
  int given = 0;
  while (symbol(c) != S_RPAREN) {
    if (given >= row.argumentCount) {
      reportError(c, E_TOO_MANY_ARGUMENTS);
      return;
    }
    expression(c);
    if (failed(c)) return;
    int wanted = argumentType(row.functionNumber, given);
    if (wanted > 0 && wanted != c.expr.currentType) coerce(c, wanted);
    if (failed(c)) return;
    ++given;
    if (symbol(c) == S_RPAREN) break;
    if (expectComma(c) != 0) return;
  }
  if (given < row.argumentCount) {
    reportError(c, E_TOO_FEW_ARGUMENTS);
    return;
  }
  nextSymbol(c);
  // The type field tells a function of any argument type (STR$) what it got.
  emit(c, OP_FUN, currentType(), row.functionNumber);
  c.expr.currentType = savedType;
  c.expr.lastValueType = savedLast;
  int result = typeOfSymbol(row.symbol);
  raiseType(c, result);
  if (failed(c)) return;
  emit(c, OP_STO, valueType(result), 0);  // the function leaves its result in word 0
}

// A subroutine called in an expression; its entry is current.
void subroutineCallFactor(Compiler& c, int index) {
  int savedType = c.expr.currentType;
  int savedLast = c.expr.lastValueType;
  nextSymbol(c);
  callSubroutine(c, index);
  if (failed(c)) return;
  c.expr.currentType = savedType;
  c.expr.lastValueType = savedLast;
  int result = typeOfSymbol(entryAt(c, index)->kind);
  raiseType(c, result);
  if (failed(c)) return;
  emit(c, OP_STO, valueType(result), 0);  // RETURN left the value in word 0
}

// A variable, array element, function call or subroutine call.
void identifierFactor(Compiler& c) {
  int code = symbol(c);
  raiseType(c, typeOfSymbol(code));
  if (failed(c)) return;
  if (c.scan.keywordRow >= 0) {
    functionCall(c);
  } else {
    int index = lookupVariable(c, 0);
    if (failed(c) || index < 0) return;
    const SymbolEntry e = *entryAt(c, index);
    if (e.cls == CL_SUBROUTINE) {
      subroutineCallFactor(c, index);
    } else {
      nextSymbol(c);
      bool subscripted = e.count > 0;
      if (subscripted && !arraySubscripts(c, index)) return;
      int32_t push = emit(c, indirectFor(e, OP_STO), symbolType(code), static_cast<uint16_t>(e.address), e.cls);
      if (push >= 0 && subscripted) markArray(c);
    }
  }
  if (failed(c)) return;
  if (code != S_STRING_NAME) convertTop(c);
}

// _LIBRARY.Function(arguments): the function of an outside library, called
// by name through the run time. Returns a Long.
void libraryCall(Compiler& c) {
  std::string library(tokenText(c).substr(1));
  int savedType = c.expr.currentType;
  nextSymbol(c);
  if (symbol(c) != S_PERIOD) {
    reportError(c, E_OPERAND_EXPECTED);
    return;
  }
  nextSymbol(c);
  std::string_view function = tokenText(c);
  if (function.empty() || !((function[0] >= 'A' && function[0] <= 'Z') || function[0] == '_')) {
    reportError(c, E_NAME_EXPECTED);
    return;
  }
  std::string name = library == "WINDOWS" ? std::string(function) : library + "." + std::string(function);
  emitConstant(c, S_STRING_CONST, name);
  nextSymbol(c);
  if (symbol(c) != S_LPAREN) {
    reportError(c, E_LPAREN_EXPECTED);
    return;
  }
  nextSymbol(c);
  int words = 0;
  while (!failed(c) && symbol(c) != S_RPAREN) {
    if (symbol(c) == S_VAR) {
      nextSymbol(c);
      if (!isNameSymbol(symbol(c))) {
        reportError(c, E_NAME_EXPECTED);
        return;
      }
      int index = symbol(c) == S_REAL_NAME && findRecordVariable(c) == K_RECORD_VAR ? c.sym.entryIndex
                                                                                    : lookupVariable(c, 0);
      if (failed(c) || index < 0) return;
      const SymbolEntry e = *entryAt(c, index);
      // The run time turns a word index of the data area into a pointer:
      // only variables that live there (not in a frame) can be passed.
      if (e.cls != CL_ORDINARY && e.cls != CL_STATIC) {
        reportError(c, E_VAR_ARGUMENT_IN_FRAME);
        return;
      }
      uint16_t word = newConstantWord(c, static_cast<uint16_t>(e.address), kOtherWord);
      emit(c, OP_STO, valueType(T_INTEGER), word);
      uint8_t variant = e.count > 0 ? PV_ADDRESS_OF_ARRAY : PV_ADDRESS_OF_WORD;
      emit(c, OP_PRO, valueType(T_INTEGER), procedureOperand(PROC_ADDRESS_OF, variant));
      words += 2;
      nextSymbol(c);
    } else {
      int type = expression(c);
      if (failed(c)) return;
      if (isStringType(type)) {
        // The text's far pointer: two words on the stack.
        emit(c, OP_PRO, valueType(T_STRING), procedureOperand(PROC_ADDRESS_OF));
        words += 2;
      } else {
        words += typeWords(static_cast<unsigned>(type));
      }
    }
    if (symbol(c) == S_COMMA) {
      nextSymbol(c);
    } else if (symbol(c) != S_RPAREN) {
      reportError(c, E_LPAREN_EXPECTED);
      return;
    }
  }
  if (failed(c)) return;
  uint16_t count = newConstantWord(c, static_cast<uint16_t>(words), kOtherWord);
  emit(c, OP_STO, valueType(T_INTEGER), count);
  nextSymbol(c);
  emit(c, OP_PRO, valueType(T_LONG), procedureOperand(PROC_CALL_LIBRARY));
  c.expr.currentType = savedType;
  raiseType(c, T_LONG);
  if (failed(c)) return;
  convertTop(c);
}

// One factor. Returns true when it ends its term (a library call: what
// follows it is not multiplied).
bool factor(Compiler& c) {
  int code = symbol(c);
  // (The first character straight from the token: no need to measure it.)
  if (isNameSymbol(code) && c.scan.token[0] == '_') {
    libraryCall(c);
    return true;
  }
  if (code == S_LPAREN) {
    int outer = c.expr.currentType;
    nextSymbol(c);
    int inner = expression(c);
    if (failed(c)) return false;
    c.expr.currentType = std::max(outer, inner);
    if (symbol(c) != S_RPAREN) {
      reportError(c, E_RPAREN_EXPECTED);
      return false;
    }
    nextSymbol(c);
    convertTop(c);
  } else if (isConstantSymbol(code)) {
    // A "!" constant (the six-byte type, on which no instruction computes)
    // is taken as a double-precision constant of the same value.
    if (code == S_BANG_CONST) code = S_DOUBLE_CONST;
    raiseType(c, typeOfSymbol(code));
    if (failed(c)) return false;
    emitConstant(c, code, tokenText(c));
    if (code != S_STRING_CONST) convertTop(c);
    nextSymbol(c);
  } else if (code == S_REAL_NAME && c.scan.keywordRow < 0 && findRecordVariable(c) == K_RECORD_VAR) {
    recordFactor(c, c.sym.entryIndex);
  } else if (isNameSymbol(code)) {
    identifierFactor(c);
  } else {
    reportError(c, E_OPERAND_EXPECTED);
  }
  return false;
}

// --- operator levels ---------------------------------------------------------------------

// term -> factor { (* | /) factor }; operators of one level associate to
// the left.
void term(Compiler& c) {
  int pending = -1;
  int pendingType = 0;
  for (;;) {
    bool endsTerm = factor(c);
    if (failed(c)) return;
    if (endsTerm) break;
    if (symbol(c) == S_PERIOD) {
      reportError(c, E_NOT_A_RECORD);
      return;
    }
    if (symbol(c) == S_LPAREN) {
      reportError(c, E_LPAREN_AFTER_OPERAND);
      return;
    }
    if (symbol(c) != S_TIMES && symbol(c) != S_SLASH) break;
    int next = arithmeticOpcode(c, symbol(c));
    if (failed(c)) return;
    nextSymbol(c);
    if (pending >= 0) {
      if (c.expr.currentType != pendingType) convertSecond(c, pendingType);
      emit(c, pending);
    }
    pendingType = c.expr.currentType;
    pending = next;
  }
  if (pending >= 0) {
    if (c.expr.currentType != pendingType) convertSecond(c, pendingType);
    emit(c, pending);
  }
}

// additive -> [+ | -] term { (+ | -) term }; a leading minus negates the
// first term. The current type is restored at the end; the result is the
// additive's own type.
int additive(Compiler& c) {
  int saved = c.expr.currentType;
  bool negate = symbol(c) == S_MINUS;
  if (symbol(c) == S_PLUS || symbol(c) == S_MINUS) nextSymbol(c);
  term(c);
  if (failed(c)) return 0;
  if (negate) emit(c, OP_NEG);
  while (symbol(c) == S_PLUS || symbol(c) == S_MINUS) {
    int op = arithmeticOpcode(c, symbol(c));
    if (failed(c)) return 0;
    int before = c.expr.currentType;
    nextSymbol(c);
    term(c);
    if (failed(c)) return 0;
    if (c.expr.currentType != before) convertSecond(c, before);
    emit(c, op);
  }
  int result = c.expr.currentType;
  c.expr.currentType = saved;
  return result;
}

// relational -> [NOT] additive [comparison additive]; only one comparison:
// in a < b < c the second < stays current. A comparison yields an integer.
int relational(Compiler& c) {
  c.expr.currentType = 0;
  bool negate = symbol(c) == S_NOT;
  if (negate) nextSymbol(c);
  int left = additive(c);
  if (failed(c)) return 0;
  c.expr.currentType = left;
  int op = comparisonOpcode(symbol(c));
  if (op >= 0) {
    int column = c.scan.tokenColumn;
    nextSymbol(c);
    int right = additive(c);  // starts from the left type
    if (failed(c)) return 0;
    if (isStringType(left) != isStringType(right)) {
      reportErrorAt(c, E_STRING_COMPARED, column);
      return 0;
    }
    if (left > 0 && right > left) {
      c.expr.currentType = right;
      convertSecond(c, left);
    } else if (right > 0 && right < left) {
      c.expr.currentType = left;
      convertTop(c);
    } else {
      c.expr.currentType = left;
    }
    emit(c, op);
    // The comparison leaves an integer, whatever type it compared.
    c.expr.currentType = T_INTEGER;
    c.expr.lastValueType = T_INTEGER;
  }
  if (negate) {
    integerOperand(c);
    if (failed(c)) return 0;
    emit(c, OP_NOT);
  }
  return c.expr.currentType;
}

// --- assignment ----------------------------------------------------------------------------

/*
  Copies words into the record `target` (a record parameter, addressed
  through the frame) from word `first` on. MOV cannot be used there: the
  interpreter applies MOV's local and indirect flags to its source too. The
  source is the zero constant `zeros` (4 words), or with zeros == 0 the
  record whose word index was stored in the scratch word. Each chunk of up
  to 4 words:   [REC offset]  [REC offset] STO t:n source  LOD t:n target
*/
void copyWordsIntoRecord(Compiler& c, const SymbolEntry& target, int first, int words, uint16_t zeros) {
  for (int done = 0; done < words && !failed(c);) {
    int n = words - done >= 4 ? 4 : (words - done >= 2 ? 2 : 1);
    int type = n == 4 ? T_DOUBLE : (n == 2 ? T_LONG : T_INTEGER);
    int offset = first + done;
    uint16_t offsetWord = offset > 0 ? newConstantWord(c, static_cast<uint16_t>(offset), kOtherWord) : 0;
    if (offset > 0) emit(c, OP_REC, valueType(T_INTEGER), offsetWord);
    if (zeros != 0) {
      emit(c, OP_STO, valueType(type), zeros);
    } else {
      if (offset > 0) emit(c, OP_REC, valueType(T_INTEGER), offsetWord);
      if (emit(c, withIndirect(OP_STO), valueType(type), kRecordScratchWord) >= 0 && offset > 0) markRecord(c);
    }
    if (emit(c, indirectFor(target, OP_LOD), valueType(type), static_cast<uint16_t>(target.address), target.cls) >= 0 &&
        offset > 0) {
      markRecord(c);
    }
    done += n;
  }
}

int recordWords(const Compiler& c, int recordIndex) {
  const SymbolEntry* type = entryAt(c, recordTypeOf(c, recordIndex));
  return type != nullptr ? type->address : 0;
}

// target = NIL: a whole record or a fixed-length string field is filled
// with zeros; the field's filler byte (odd lengths) is cleared with it.
void assignNil(Compiler& c, const Target& t) {
  const SymbolEntry& r = t.entry;
  if (t.wholeRecord()) {
    emit(c, indirectFor(r, OP_NLL), valueType(T_ADDRESS), static_cast<uint16_t>(r.address), r.cls);
    emit(c, OP_PAR, valueType(T_INTEGER), static_cast<uint16_t>(2 * recordWords(c, t.index)));
    return;
  }
  if (t.kind != S_FIXED_STRING) {
    reportError(c, E_BAD_NIL);
    return;
  }
  int bytes = (t.fieldLength + 1) & ~1;
  if (!inFrame(r)) {
    // A record in the data area: the field's words are known now.
    emit(c, OP_NLL, valueType(T_FIXEDSTRING), static_cast<uint16_t>(r.address + t.fieldOffset / 2));
    emit(c, OP_PAR, valueType(T_INTEGER), static_cast<uint16_t>(bytes));
  } else if (t.fieldOffset == 0) {
    emit(c, indirectFor(r, OP_NLL), valueType(T_FIXEDSTRING), static_cast<uint16_t>(r.address), r.cls);
    emit(c, OP_PAR, valueType(T_INTEGER), static_cast<uint16_t>(bytes));
  } else {
    uint16_t zeros = allocConstantWords(c, 4);
    if (failed(c)) return;
    for (int i = 0; i < 4; ++i) storeConstantWord(c, static_cast<uint16_t>(zeros + i), 0, kNumericWord);
    copyWordsIntoRecord(c, r, t.fieldOffset / 2, bytes / 2, zeros);
  }
}

// target = source for whole records; the source's word index is on the stack.
void assignRecord(Compiler& c, const Target& t) {
  const SymbolEntry& r = t.entry;
  int words = recordWords(c, t.index);
  if (!inFrame(r)) {
    emit(c, indirectFor(r, OP_MOV), valueType(T_ADDRESS), static_cast<uint16_t>(r.address), r.cls);
    emit(c, OP_PAR, valueType(T_INTEGER), static_cast<uint16_t>(2 * words));
    return;
  }
  emit(c, OP_LOD, valueType(T_INTEGER), kRecordScratchWord);
  copyWordsIntoRecord(c, r, 0, words, 0);
}

}  // namespace

// --- interface ---------------------------------------------------------------------------------

int expression(Compiler& c) {
  // Nested expressions (parentheses, subscripts, arguments) keep the outer
  // expression chained to its end.
  bool outer = c.expr.inExpression;
  c.expr.inExpression = true;
  relational(c);
  while (!failed(c) && (symbol(c) == S_AND || symbol(c) == S_OR || symbol(c) == S_NOT)) {
    if (symbol(c) == S_NOT) {
      // "a NOT b" would leave a on the stack.
      reportError(c, E_NOT_AFTER_OPERAND);
      break;
    }
    int op = symbol(c) == S_AND ? OP_AND : OP_OR;
    integerOperand(c);
    if (failed(c)) break;
    nextSymbol(c);
    relational(c);
    if (failed(c)) break;
    integerOperand(c);
    if (failed(c)) break;
    emit(c, op);
  }
  c.expr.inExpression = outer;
  return c.expr.currentType;
}

void raiseType(Compiler& c, int type, int column) {
  int& current = c.expr.currentType;
  auto error = [&](ErrorCode e) {
    if (column < 0) reportError(c, e);
    else reportErrorAt(c, e, column);
  };
  if (type >= T_INTEGER && type <= T_RESERVED5) {
    if (current >= T_STRING) error(E_STRING_NUMBER_MIXED);
    else current = std::max(current, type);
  } else if (isStringType(type)) {
    if (isStringType(current) || current <= 0) current = T_STRING;
    else error(E_STRING_NUMBER_MIXED);
  } else if (type == T_ADDRESS) {
    if (current <= 0 || current == T_ADDRESS) current = T_ADDRESS;
    else error(E_RECORD_MIXED);
  }
}

void coerce(Compiler& c, int type, int column) {
  raiseType(c, type, column);
  if (failed(c)) return;
  c.expr.currentType = type;
  convertTop(c);
}

void convertTop(Compiler& c) {
  int from = c.expr.lastValueType;
  int op = conversionFrom(from);
  if (op < 0 || from == c.expr.currentType || c.expr.currentType <= 0) return;
  emit(c, op);
}

void convertSecond(Compiler& c, int fromType) {
  int op = conversionFrom(fromType);
  if (op < 0 || fromType == c.expr.currentType) return;
  c.expr.convertSecond = true;
  emit(c, op);
  c.expr.convertSecond = false;
}

void conditionToInteger(Compiler& c, int type) {
  convertValue(c, type, T_INTEGER);
  c.expr.currentType = T_INTEGER;
}

int stringExpression(Compiler& c) {
  int type = expression(c);
  if (failed(c)) return 1;
  if (!isStringType(type)) {
    reportError(c, E_STRING_EXPECTED);
    return 1;
  }
  return 0;
}

int expectComma(Compiler& c) {
  if (symbol(c) == S_COMMA) {
    nextSymbol(c);
    return 0;
  }
  reportError(c, E_COMMA_EXPECTED);
  nextSymbol(c);
  return 1;
}

void pushEmptyString(Compiler& c) {
  uint16_t& shared = c.expr.emptyStringWord;
  if (shared != 0) {
    emit(c, OP_STO, valueType(T_STRINGCONST), shared);
    return;
  }
  int32_t i = emitConstant(c, S_STRING_CONST, "");
  if (i >= 0) shared = c.image.code[static_cast<uint32_t>(i)].operand();
}

bool arraySubscripts(Compiler& c, int index) {
  const SymbolEntry e = *entryAt(c, index);
  if (symbol(c) != S_LPAREN) {
    reportError(c, E_LPAREN_EXPECTED);
    return false;
  }
  nextSymbol(c);
  for (int k = 1; k <= e.count; ++k) {
    int savedType = c.expr.currentType;
    int savedLast = c.expr.lastValueType;
    expression(c);
    if (failed(c)) return false;
    coerce(c, T_INTEGER);
    if (failed(c)) return false;
    c.expr.currentType = savedType;
    c.expr.lastValueType = savedLast;
    if (k < e.count) {
      if (symbol(c) != S_COMMA) {
        reportError(c, E_TOO_FEW_ARGUMENTS);
        return false;
      }
      nextSymbol(c);
    }
  }
  emitArrayAccess(c, index);
  if (symbol(c) != S_RPAREN) {
    reportError(c, E_TOO_MANY_ARGUMENTS);
    return false;
  }
  nextSymbol(c);
  return true;
}

bool compileTarget(Compiler& c, Target& t, TargetOf use) {
  int code = symbol(c);
  if (code == S_REAL_NAME && c.scan.keywordRow < 0 && findRecordVariable(c) == K_RECORD_VAR) {
    t.index = c.sym.entryIndex;
    t.entry = *entryAt(c, t.index);
    t.kind = K_RECORD_VAR;
    nextSymbol(c);
    if (symbol(c) != S_PERIOD) return true;
    nextSymbol(c);
    t.field = findRecordField(c, recordTypeOf(c, t.index), "." + std::string(tokenText(c)), &t.fieldOffset);
    if (t.field < 0) {
      reportError(c, E_NO_SUCH_FIELD);
      return false;
    }
    const SymbolEntry& f = *entryAt(c, t.field);
    t.kind = f.kind;
    if (f.kind == S_FIXED_STRING) t.fieldLength = f.address;
    nextSymbol(c);
    return true;
  }
  if (c.scan.keywordRow >= 0) {
    reportError(c, E_KEYWORD_AS_NAME);
    return false;
  }
  t.index = lookupVariable(c, 0);
  if (failed(c) || t.index < 0) return false;
  t.entry = *entryAt(c, t.index);
  t.kind = code;
  int column = c.scan.tokenColumn;
  nextSymbol(c);
  if (use == TargetOf::kAssignment) column = c.scan.tokenColumn;
  const SymbolEntry& e = t.entry;
  if (code == S_STRING_NAME && e.owner > 0 && (e.cls & (CL_BYREF_BIT | CL_LOCAL)) == 0 && e.cls != CL_STATIC) {
    reportErrorAt(c, E_VALUE_PARAMETER_AS_TARGET, column);
    return false;
  }
  if (e.cls == CL_SUBROUTINE) {
    reportErrorAt(c, E_SUBROUTINE_AS_TARGET, column);
    return false;
  }
  if (e.count > 0) {
    t.subscripted = true;
    return arraySubscripts(c, t.index);
  }
  return true;
}

void pushTargetOffset(Compiler& c, const Target& t) {
  if (t.field < 0 || t.fieldOffset == 0) return;
  uint16_t word = newConstantWord(c, static_cast<uint16_t>(t.fieldOffset / 2), kOtherWord);
  emit(c, OP_REC, valueType(T_INTEGER), word);
}

void storeIntoTarget(Compiler& c, const Target& t) {
  convertTop(c);
  const SymbolEntry& e = t.entry;
  if (emit(c, indirectFor(e, OP_LOD), symbolType(t.kind), static_cast<uint16_t>(e.address), e.cls) >= 0) {
    if (t.subscripted) markArray(c);
    if (t.field >= 0 && t.fieldOffset > 0) markRecord(c);
  }
  if (t.kind == S_FIXED_STRING) emit(c, OP_PAR, valueType(T_INTEGER), static_cast<uint16_t>(t.fieldLength));
}

void assignment(Compiler& c) {
  c.expr.currentType = 0;
  c.expr.lastValueType = 0;
  Target t;
  if (!compileTarget(c, t, TargetOf::kAssignment) || failed(c)) return;
  if (symbol(c) != S_EQ) {
    reportError(c, E_EQUALS_EXPECTED);
    return;
  }
  int equalsColumn = c.scan.tokenColumn;
  nextSymbol(c);
  if (symbol(c) == S_REAL_NAME && tokenText(c) == "NIL") {
    assignNil(c, t);
    nextSymbol(c);
    return;
  }
  pushTargetOffset(c, t);
  expression(c);
  if (failed(c)) return;
  coerce(c, t.type(), equalsColumn);
  if (failed(c)) return;
  if (c.expr.currentType == T_ADDRESS) assignRecord(c, t);
  else storeIntoTarget(c, t);
}

}  // namespace corvane::compiler
