// Expressions and assignment. An expression compiles into stack code in one
// left-to-right pass: every operand is pushed, every operator pops its
// operands and pushes its result. The compiler keeps a current type that
// only grows while an expression is parsed, and inserts conversions so that
// both operands of an operator have the same type.
//
//   expression  -> relational { (AND | OR) relational }
//   relational  -> [NOT] additive [comparison additive]
//   additive    -> [+ | -] term { (+ | -) term }
//   term        -> factor { (* | /) factor }
//   factor      -> ( expression ) | constant | variable [(subscripts)]
//                | record [. field] | function(arguments)
//                | subroutine(arguments) | _LIBRARY.function(arguments)
//
// Types (vm/pcode.h): 1 integer < 2 long < 3 real < 4 double (5 the "!"
// type); 6 string (a fixed-length string field, 7, counts as 6); 9 a whole
// record. A number mixed with a string or record is error 3001; a record
// mixed with another type 2632. AND, OR and NOT work on integers: their
// operands are converted to integer. Every instruction of an expression is
// chained, so the interpreter runs it without yielding in between.
//
// Each function starts at its first symbol and leaves the symbol after what
// it compiled current; all of them return at the first error of severity 2
// or 3 (statementFailed).
#pragma once

#include "compiler/compiler.h"
#include "compiler/symbol_codes.h"

namespace corvane::compiler {

// A full expression from the current symbol; returns its type (the current
// type at its end). Chains every instruction it emits.
int expression(Compiler& c);

// Merges an operand type into the current type; errors 3001 and 2632 are
// reported at `column` (the token's column when -1).
void raiseType(Compiler& c, int type, int column = -1);
// Makes the value on top of the stack exactly `type`: raiseType, then the
// current type becomes `type` and the top value is converted from the last
// value type when they differ.
void coerce(Compiler& c, int type, int column = -1);
// Converts the top value from the last value type to the current type.
void convertTop(Compiler& c);
// Converts the value below the top from `fromType` to the current type.
void convertSecond(Compiler& c, int fromType);
// A condition of IF, ELSEIF, WHILE and UNTIL: a value of another numeric
// type is converted to integer, as JZ pops one integer word.
void conditionToInteger(Compiler& c, int type);

// The next expression must be a string: 0, else error 2800 and 1.
int stringExpression(Compiler& c);
// The current symbol must be ',': it is skipped and the result is 0; else
// error 2094, the symbol is skipped anyway and the result is 1.
int expectComma(Compiler& c);

// STO of the empty string constant; one constant word is shared by every
// use in a compile.
void pushEmptyString(Compiler& c);

// The subscripts "(" expression {"," expression} ")" of the array entry
// `index` (current symbol: the "("), each converted to integer, then ARR.
// false on an error.
bool arraySubscripts(Compiler& c, int index);

// variable = expression | variable = NIL. The target is the current symbol.
// A whole record is copied (MOV), a whole record or a fixed-length string
// field is cleared by NIL; NIL on any other target is error 2644.
void assignment(Compiler& c);

// --- targets: where assignment (and any statement that stores a value) puts it ---

struct Target {
  int index = -1;         // the variable's entry (the record variable's, for a field)
  SymbolEntry entry{};    // a copy of it
  int kind = 0;           // symbol code of the target's type: an identifier code,
                          // 33 a fixed-length string field, 73 a whole record
  int field = -1;         // the field's entry; -1 for a variable or a whole record
  int fieldOffset = 0;    // bytes into the record
  int fieldLength = 0;    // bytes of a fixed-length string field
  bool subscripted = false;
  bool wholeRecord() const { return kind == K_RECORD_VAR; }
  int type() const { return typeOfSymbol(kind); }  // the value type it takes
};

// The target from the current symbol on: a record variable or one of its
// fields, or a variable with its subscripts (compiled now, so that they lie
// under the value). A subroutine name (2108), a by-value string parameter
// (2720) or a keyword (2015) is refused: an assignment reports the first
// two at the symbol after the name (the '='), a statement's target at the
// name. Leaves the symbol after the target.
enum class TargetOf : uint8_t { kStatement, kAssignment };
bool compileTarget(Compiler& c, Target& t, TargetOf use = TargetOf::kStatement);
// Pushes the word offset of a field target, when it has one; it must lie
// directly under the value that storeIntoTarget stores.
void pushTargetOffset(Compiler& c, const Target& t);
// Stores the value on top of the stack into the target: LOD with the
// target's flags (and the PAR of a fixed-length string field). The value
// is converted from the last value type to the current type first. Whole
// records are not values: assignment copies them.
void storeIntoTarget(Compiler& c, const Target& t);

}  // namespace corvane::compiler
