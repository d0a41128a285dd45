// Code emission: every instruction of the program image is written by emit,
// which also turns constants into constant words, keeps the last value type,
// grows the code area and lists the instruction. After the last line (and at
// ENDSUB and the end of loops with BREAK) resolveJumps and resolveCalls put
// the addresses of labels and subroutines into the jumps and calls that were
// emitted before those were defined.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/compiler.h"
#include "compiler/symbol_codes.h"

namespace corvane::compiler {

// emit's opcode: the opcode (OP_*, vm/pcode.h) and what is asked of the
// instruction's flags beyond what emit derives itself.
struct Op {
  constexpr Op(int opcode) : code(static_cast<uint8_t>(opcode)) {}  // from OP_*
  uint8_t code;
  bool indirect = false;  // set the indirect flag
  bool chained = false;   // chained even outside an expression
};
constexpr Op withIndirect(Op op, bool on = true) {
  op.indirect = on;
  return op;
}
constexpr Op chainedOp(Op op) {
  op.chained = true;
  return op;
}
// The opcode for an instruction on the entry's variable: indirect when the
// variable is passed by reference.
inline Op indirectFor(const SymbolEntry& e, Op op) { return withIndirect(op, (e.cls & CL_BYREF_BIT) != 0); }

// Whether instructions reach the entry's variable through the frame (locals
// and parameters; statics live in the data area).
inline bool inFrame(const SymbolEntry& e) {
  return e.cls != CL_STATIC && (e.cls & (CL_LOCAL | CL_VALUE_PARAM)) != 0;
}

// emit's type: where the instruction's type field comes from.
class TypeField {
 public:
  enum class Source : uint8_t { kCurrent, kSymbol, kValue };
  constexpr TypeField(Source source, int code) : source_(source), code_(code) {}
  constexpr Source source() const { return source_; }
  // The type field given the compiler's current type.
  constexpr int resolve(int currentType) const {
    switch (source_) {
      case Source::kCurrent: return currentType;
      case Source::kSymbol: return typeOfSymbol(code_);
      default: return code_;
    }
  }

 private:
  Source source_;
  int code_;
};
// The type the expression being compiled has reached (c.expr.currentType).
constexpr TypeField currentType() { return {TypeField::Source::kCurrent, 0}; }
// The type of a symbol code or entry kind (typeOfSymbol; 0 for codes that
// carry none).
constexpr TypeField symbolType(int code) { return {TypeField::Source::kSymbol, code}; }
// A value type (vm/pcode.h) or jump type given as it is.
constexpr TypeField valueType(int type) { return {TypeField::Source::kValue, type}; }
// t = 0: instructions that move no value (jumps, calls, frames, REG).
inline constexpr TypeField kNoType = valueType(T_NONE);

// Appends one instruction; nothing while code generation is off or after an
// error of the statement.
//  op            the opcode; withIndirect / indirectFor set the indirect flag
//  type          the type field (currentType, symbolType, valueType)
//  operand       16 bits
//  storageClass  the class of the symbol entry the instruction refers to:
//                locals and parameters get the local flag on STO, LOD, PAR
//                and NLL.
// Inside an expression every instruction is chained; a conversion (ITO ..
// BTO) gets the indirect flag while the convert-second flag is on. Returns
// the index of the instruction written, -1 when none was (also after error
// 9020 when the code area cannot grow).
int32_t emit(Compiler& c, Op op, TypeField type = currentType(), int operand = 0, int storageClass = 0);
// STO of a constant symbol (S_INT_CONST .. S_STRING_CONST) with its token
// text: a number becomes constant words (the operand is the first), a string
// is copied into the string constant space (the operand is a constant word
// holding its location, the type is T_STRINGCONST).
int32_t emitConstant(Compiler& c, int constantSymbol, std::string_view text);
// ARR of the array whose symbol entry is `entryIndex`: the type field is its
// dimension count, the operand its descriptor's word index; indirect and
// local as the entry's class says.
int32_t emitArrayAccess(Compiler& c, int entryIndex);
// LINE with the line number; its type field is always 0, and a failed
// statement does not hold it back.
int32_t emitLine(Compiler& c, uint16_t line);

// Sets the arraycode / recordcode flag of the last instruction.
void markArray(Compiler& c);
void markRecord(Compiler& c);

// Index the next emitted instruction will get.
inline int32_t nextInstruction(const Compiler& c) { return c.emit.lastInstruction + 1; }
// Patches the operand of an instruction already emitted (jump targets);
// nothing while code generation is off or for an index not emitted.
void setInstructionOperand(Compiler& c, int32_t index, uint16_t operand);
// Takes the last instruction back (an event label drops the LINE before it);
// the next emit reuses its place.
void dropLastInstruction(Compiler& c);

// Unresolved jumps: JMP with type 2 whose operand is the index of a label's
// symbol entry; resolved ones have type 1 and the instruction as operand.
constexpr int kUnresolvedJumpType = 2;
constexpr int kResolvedJumpType = 1;

// Every unresolved JMP from the subroutine code start to the last
// instruction whose label now has an address gets it (type 1).
void resolveJumps(Compiler& c);
// With a forward call emitted: every CALL whose operand designates a
// subroutine (see undefinedSubroutineAddress) gets its address.
void resolveCalls(Compiler& c);

// The words of a numeric constant of type 1..4 as emit stores them
// (integer: low 16 bits; long: 32 bits; real: single; double). Words that
// the type does not use are 0. Exposed for the tests.
void convertConstant(std::string_view text, int type, uint16_t words[4]);

}  // namespace corvane::compiler
