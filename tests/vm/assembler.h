// A small assembler for images written by hand (tests and the benchmark).
// Instructions of an expression are chained by default; statement ends are
// written with `end = true` (unchained), as the compiler does.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "vm/image.h"
#include "vm/pcode.h"

namespace corvane::testing {

class Assembler {
 public:
  explicit Assembler(ProgramImage& image) : img(image) { img.resetForCompile(); }

  ProgramImage& img;

  // --- data ---------------------------------------------------------------------
  uint16_t var(int words = 1) { return img.allocVariableWords(words); }
  uint16_t constWords(std::initializer_list<uint16_t> words) {
    uint16_t at = img.allocConstantWords(static_cast<int>(words.size()));
    uint16_t i = at;
    for (uint16_t w : words) img.data[i++] = w;
    return at;
  }
  template <class T>
  uint16_t constant(T v) {
    uint16_t words[4] = {};
    std::memcpy(words, &v, sizeof v);
    uint16_t at = img.allocConstantWords(static_cast<int>((sizeof v + 1) / 2));
    std::memcpy(img.data.at(at), words, sizeof v);
    return at;
  }
  uint16_t integer(int16_t v) { return constant(v); }
  uint16_t longValue(int32_t v) { return constant(v); }
  uint16_t real(float v) { return constant(v); }
  uint16_t doubleValue(double v) { return constant(v); }
  // A string literal: the constant word that holds its reference (push it
  // with STO t = StringConst).
  uint16_t string(std::string_view text) {
    uint16_t ref = img.allocStringConstant(static_cast<uint32_t>(text.size() + 1));
    std::memcpy(img.strings.bytes() + ref, text.data(), text.size());
    img.strings.bytes()[ref + text.size()] = 0;
    return constWords({ref});
  }
  // A global array: its descriptor, registered in the array table.
  uint16_t array(std::initializer_list<uint16_t> bounds, uint16_t elementWords = 1) {
    uint16_t desc = img.allocConstantWords(static_cast<int>(bounds.size() + 3));
    img.data[static_cast<uint16_t>(desc + 1)] = static_cast<uint16_t>(bounds.size());
    img.data[static_cast<uint16_t>(desc + 2)] = elementWords;
    uint32_t size = elementWords;
    uint16_t i = static_cast<uint16_t>(desc + 3);
    for (uint16_t b : bounds) {
      img.data[i++] = b;
      size *= b;
    }
    img.registerArray(size, desc);
    return desc;
  }

  // --- code -----------------------------------------------------------------------
  uint16_t here() const { return static_cast<uint16_t>(img.code.size()); }
  uint16_t emit(uint8_t op, uint8_t t = 0, uint8_t r = 0, uint16_t operand = 0, bool end = false) {
    return static_cast<uint16_t>(img.appendInstruction(op, t, r, operand, !end));
  }
  uint16_t sto(uint8_t t, uint16_t index, uint8_t r = 0) { return emit(OP_STO, t, r, index); }
  uint16_t lod(uint8_t t, uint16_t index, uint8_t r = 0, bool end = true) {
    return emit(OP_LOD, t, r, index, end);
  }
  uint16_t op(uint8_t opcode, uint8_t t = 0, uint8_t r = 0) { return emit(opcode, t, r, 0); }
  uint16_t par(uint16_t bytes) { return emit(OP_PAR, 1, 0, bytes); }
  uint16_t jmp(uint16_t target) { return emit(OP_JMP, 1, 0, target, true); }
  uint16_t jz(uint16_t target) { return emit(OP_JZ, 0, 0, target, true); }
  uint16_t stop() { return emit(OP_STOP, 0, 0, 0, true); }
  // Pushes the return number and calls (the return number is the
  // instruction after the CALL).
  uint16_t call(uint16_t target) {
    sto(T_REFERENCE, constWords({static_cast<uint16_t>(here() + 2)}));
    return emit(OP_CALL, 0, 0, target);
  }
  uint16_t ret(uint16_t parameterWords) { return emit(OP_RET, 0, 0, parameterWords, true); }
  uint16_t sp(int16_t words) {
    return emit(OP_SP, 0, 0, static_cast<uint16_t>(words), true);
  }
  void patch(uint16_t instruction, uint16_t operand) { img.code[instruction].setOperand(operand); }

  // SUBROUTINE FIB%(N%): IF N% < 2 THEN RETURN N%: RETURN FIB%(N%-1) + FIB%(N%-2)
  // Written where the code stands, jumped over; returns its first instruction.
  uint16_t fibonacci() {
    uint16_t over = jmp(0);
    uint16_t fib = sp(0);
    sto(T_INTEGER, 2, R_LOCAL);
    sto(T_INTEGER, integer(2));
    op(OP_LSS, T_INTEGER);
    uint16_t skip = jz(0);
    sto(T_INTEGER, 2, R_LOCAL);
    lod(T_INTEGER, 0);
    ret(1);
    patch(skip, here());
    for (int16_t k : {1, 2}) {
      sto(T_INTEGER, 2, R_LOCAL);
      sto(T_INTEGER, integer(k));
      op(OP_SUB, T_INTEGER);
      call(fib);
      sto(T_INTEGER, 0);
    }
    op(OP_ADD, T_INTEGER);
    lod(T_INTEGER, 0);
    ret(1);
    patch(over, here());
    return fib;
  }
};

}  // namespace corvane::testing
