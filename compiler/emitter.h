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

// Bits of emit's opcode word above the opcode byte.
constexpr int kEmitChained = 0x80;    // mark this instruction chained
constexpr int kEmitIndirect = 0x200;  // set the indirect flag

// A symbol code that carries no type: as emit's symbolOrType it gives t = 0
// (instructions that move no value: jumps, calls, frames, STOP).
constexpr int kNoType = S_EOL;

// The indirect request for an instruction on a variable passed by reference.
inline int indirectFor(const SymbolEntry& e) { return (e.cls & CL_BYREF_BIT) != 0 ? kEmitIndirect : 0; }
// Whether instructions reach the entry's variable through the frame (locals
// and parameters; statics live in the data area).
inline bool inFrame(const SymbolEntry& e) {
  return e.cls != CL_STATIC && (e.cls & (CL_LOCAL | CL_VALUE_PARAM)) != 0;
}

// Appends one instruction; nothing while code generation is off.
//  opcodeWord    opcode 0..39, plus kEmitChained / kEmitIndirect
//  symbolOrType  0: the current type; a positive symbol code: that symbol's
//                type; negative: minus the type itself. For LINE the type is
//                always minus this argument.
//  constantText  the token text when the instruction is an STO of a constant
//                symbol (20..25): a number becomes constant words (the operand
//                is the first), a string is copied into the string constant
//                space (the operand is a constant word holding its location,
//                the type becomes 10).
//  operand       16 bits; for ARR the index of the array's symbol entry (the
//                type becomes its dimension count, the operand its descriptor).
//  storageClass  the class of the symbol entry the instruction refers to:
//                locals and parameters get the local flag on STO, LOD, ARR, PAR
//                and NLL.
// Inside an expression every instruction is chained. Returns the index of
// the instruction written, -1 when none was (also after an error of the
// statement, and after error 9020 when the code area cannot grow).
int32_t emit(Compiler& c, int opcodeWord, int symbolOrType = 0, std::string_view constantText = {},
             int operand = 0, int storageClass = 0);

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
