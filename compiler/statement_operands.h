// The operands of the statements that call standard procedures, and how
// their code is emitted: shared by the statement compilers of
// io_statements, dialog_statements, device_statements and
// procedure_statements. What each procedure takes from the stack is
// documented in runtime/procedures.h.
//
// A statement of this group runs as one: while it is compiled every
// instruction is chained (StatementScope), except REG, which the machine
// needs unchained, and the statement's last instruction, which each
// compiler emits with `last` set. So the temporary strings and the file a
// statement selects stay valid from its first PRO to its last.
//
// Operand forms:
//   int      an expression converted to integer
//   str      a string expression (error 2800)
//   channel  '#' then an integer constant or an integer variable (2820, 2802)
//   ivar     an integer variable (2802); svar a string variable (2803)
//   record   a record variable used whole
// Every function returns false (or leaves the statement failed) at the
// first error; the caller then returns at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/compiler.h"
#include "compiler/emitter.h"
#include "compiler/expressions.h"

namespace corvane::compiler {

// Chains every instruction emitted while it lives.
class StatementScope {
 public:
  explicit StatementScope(Compiler& c) : c_(c), outer_(c.expr.inExpression) { c.expr.inExpression = true; }
  ~StatementScope() { c_.expr.inExpression = outer_; }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  Compiler& c_;
  bool outer_;
};

inline bool failed(const Compiler& c) { return statementFailed(c); }
inline int symbol(const Compiler& c) { return c.scan.symbol; }
// The end of the statement: the end of the line or ':'.
inline bool atEnd(const Compiler& c) { return c.scan.symbol == S_EOL || c.scan.symbol == S_COLON; }
inline bool isSeparator(int code) { return code == S_COMMA || code == S_SEMICOLON; }

// PRO number/variant with the type field `type`; `last` leaves it
// unchained. Returns the instruction's index (-1 when none was written).
int32_t emitProcedure(Compiler& c, int number, int variant = 0, TypeField type = kNoType, bool last = false);
// REG: the result register designates the variable pushed just before.
void emitResultRegister(Compiler& c);
// An instruction that is the statement's last one (unchained).
int32_t emitLast(Compiler& c, Op op, TypeField type = currentType(), int operand = 0, int storageClass = 0);

// --- values ----------------------------------------------------------------------------

// An int / str argument.
bool integerArgument(Compiler& c);
bool stringArgument(Compiler& c);
// ',' between arguments (error 2094).
bool comma(Compiler& c);
// A default pushed for an argument that is not written: an integer constant
// (for the empty string: pushEmptyString, expressions.h).
void pushInteger(Compiler& c, int16_t value);
// A word of the constant region holding `value`, pushed with type `type`
// (STO t:type): symbol-entry references (t 8 or 11), addresses (t 1).
void pushConstantWord(Compiler& c, uint16_t value, int type);

// channel: '#' and an integer constant or integer variable, pushed as an
// integer.
bool channel(Compiler& c);

// --- variables ------------------------------------------------------------------------------

// A variable of identifier code `code` (S_INT_NAME or S_STRING_NAME) as the
// target of a statement; another symbol, a keyword or (unless `subscripts`)
// an array is error `error`. Array subscripts are compiled here. A
// subroutine name (2108) and a string parameter passed by value (2720) are
// refused.
bool variableTarget(Compiler& c, int code, ErrorCode error, bool subscripts, Target& t);
// STO of the target's current value, with its flags (and arraycode when
// subscripted); a record field with its REC offset and PAR.
void pushTarget(Compiler& c, const Target& t);
// pushTarget, then REG: the result register protocol.
void pushForRegister(Compiler& c, const Target& t);
// Stores the value on top into the target (LOD); `last` leaves it unchained.
void popIntoTarget(Compiler& c, const Target& t, bool last);

// A record variable used whole: the current symbol must name one (else
// `notRecord` at it) and no '.' may follow (else `field` at the name).
// Skips the name; returns the record variable's entry index, -1 on error.
int recordVariable(Compiler& c, ErrorCode notRecord, ErrorCode field);
// The word index of the record variable (STO t:9 with its flags).
void pushRecordIndex(Compiler& c, int record);
// The record argument of FORM, DBWRITE and DBFIND: the word index, then a
// reference to the record variable's symbol entry (t 8).
void pushRecordArgument(Compiler& c, int record);
// The record type whose name is the current symbol (skipped), error 2804
// when there is none; -1 on error.
int recordTypeName(Compiler& c);

}  // namespace corvane::compiler
