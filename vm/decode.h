// The interpreter's decoded copy of the code area.
//
// The code area stays the truth: the interpreter decodes it into one
// DecodedOp per instruction, at the same instruction number, before a run
// when the code area has changed since the last decode (CodeArea's
// generation). A decoded op keeps the instruction's bytes and adds a handler
// kind chosen from the opcode, the type and the flags, so that the common
// forms (an Integer pushed from a global, a Long added, ...) run without
// looking at t and r again. Every kind behaves exactly as the generic form
// of its opcode; the tests run every case with and without specialisation.
//
// Because the numbering is one to one, jumps, return numbers, PAR skipping
// and REG's look at the instruction before it work on decoded ops as they do
// on instructions. Later kinds may fuse a chained run of instructions into
// one handler at the run's first instruction; the instructions after it keep
// their own ops, so a jump into the middle of the run still behaves.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/image.h"
#include "vm/pcode.h"

namespace corvane {

enum OpKind : uint8_t {
  // Generic forms: the full rules of each opcode.
  K_END,  // ERR, DATA, STOP, opcodes above 39, and the ops past the code
  K_NOP,  // NOP, PAR, BTO
  K_LOD, K_STO, K_ARITH, K_CONV, K_NEG, K_CMP, K_CAT, K_ARR, K_PRO, K_FUN,
  K_AND, K_OR, K_NOT, K_JMP, K_JZ, K_CALL, K_RET, K_SP, K_MOV, K_LINE, K_REG,
  K_NLL, K_REC,

  // Specialised forms. _L: relative to the frame pointer (local flag only).
  K_STO1, K_STO1_L,        // push the word at the index
  K_STO2, K_STO2_L,        // push two words
  K_STO4, K_STO4_L,        // push four words
  K_STO_IDX, K_STO_IDX_L,  // push the index itself (Address; Reference local)
  K_LOD1, K_LOD1_L, K_LOD2, K_LOD2_L, K_LOD4, K_LOD4_L,
  K_LOD1_S,                // one word into a scratch word 0..3
  K_ADD_I, K_SUB_I, K_MUL_I, K_DIV_I,
  K_ADD_L, K_SUB_L, K_MUL_L, K_DIV_L,
  K_ADD_R, K_SUB_R, K_MUL_R, K_DIV_R,
  K_ADD_D, K_SUB_D, K_MUL_D, K_DIV_D,
  K_EQL_I, K_NEQ_I, K_LSS_I, K_LEQ_I, K_GTR_I, K_GEQ_I,
  K_EQL_L, K_NEQ_L, K_LSS_L, K_LEQ_L, K_GTR_L, K_GEQ_L,
  K_ITO_L, K_ITO_R, K_ITO_D,  // conversions of the top value (r = 0)
  K_LTO_I, K_LTO_R, K_LTO_D,
  K_RTO_I, K_RTO_L, K_RTO_D,
  K_DTO_I, K_DTO_L, K_DTO_R,
  K_NEG_I, K_NEG_L,
  K_KIND_COUNT
};

// How an unchained REG right after this op finds the effective index.
enum RegSource : uint8_t {
  REG_OPERAND,        // the op's operand (every op loads it)
  REG_OPERAND_FRAME,  // operand + frame pointer (specialised local forms)
  REG_RECORDED,       // the location the op recorded in MachineState::effective
};

struct DecodedOp {
  uint8_t kind = K_END;
  uint8_t code = 0;       // byte 0 of the instruction: opcode and chained bit
  uint8_t typeFlags = 0;  // byte 1: t and r
  uint8_t regSource = REG_OPERAND;
  uint16_t operand = 0;
  uint16_t next = 0;  // operand of the following instruction (a PAR's length)

  bool chained() const { return (code & kChainedBit) != 0; }
  uint8_t opcode() const { return code & 0x7F; }
  uint8_t type() const { return typeFlags & 0x0F; }
  uint8_t flags() const { return typeFlags >> 4; }
  PcodeInstruction instruction() const {
    return PcodeInstruction::make(opcode(), type(), flags(), operand, chained());
  }
};
static_assert(sizeof(DecodedOp) == 8, "decoded ops stay small");

class DecodedCode {
 public:
  // Decodes the whole code area; with specialise false every op gets the
  // generic kind of its opcode (the tests compare both).
  void rebuild(const CodeArea& code, bool specialise);
  bool upToDate(const CodeArea& code, bool specialise) const {
    return generation_ == code.generation() && specialised_ == specialise;
  }
  // size() real ops followed by two K_END ops, so that running off the end
  // of the code, or skipping a PAR after the last instruction, ends the run.
  const DecodedOp* ops() const { return ops_.data(); }
  uint32_t size() const { return size_; }

  static DecodedOp decode(PcodeInstruction ins, uint16_t nextOperand, bool specialise);

 private:
  std::vector<DecodedOp> ops_ = std::vector<DecodedOp>(2);
  uint32_t size_ = 0;
  uint64_t generation_ = 0;
  bool specialised_ = true;
};

}  // namespace corvane
