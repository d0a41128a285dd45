// The value rules of the instruction set: what ADD ... DIV, the comparisons
// and the conversions compute for each value type, and how words of the
// data area are read as values. Every form of the interpreter (generic,
// specialised, fused) computes through these, so that wrap-around, the
// Integer and Long division rules and the floating-point errors have one
// definition (vm/pcode.h states them).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vm/pcode.h"

namespace corvane::values {

// A value of type T read from / written to words (unaligned, little-endian).
template <class T>
inline T ld(const uint16_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void st(uint16_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
// Word i of the data area, the index taken modulo 2^16.
inline uint16_t* at(uint16_t* w, uint32_t i) { return w + static_cast<uint16_t>(i); }

// Integer ADD, SUB, MUL, DIV: 16-bit two's complement with wrap-around.
inline uint16_t intArith(uint8_t op, uint16_t a, uint16_t b) {
  auto sa = static_cast<int16_t>(a), sb = static_cast<int16_t>(b);
  switch (op) {
    case OP_ADD: return static_cast<uint16_t>(a + b);
    case OP_SUB: return static_cast<uint16_t>(a - b);
    case OP_MUL: return static_cast<uint16_t>(static_cast<int32_t>(sa) * sb);
    default:  // DIV: toward zero; by 0 gives 0; -32768 / -1 wraps to -32768
      if (sb == 0) return 0;
      return static_cast<uint16_t>(static_cast<int32_t>(sa) / sb);
  }
}

// Long: 32-bit two's complement with wrap-around.
inline uint32_t longArith(uint8_t op, uint32_t a, uint32_t b) {
  switch (op) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    default: {
      auto sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
      if (sb == 0) return 0;
      if (sb == -1) return 0u - a;  // -2147483648 / -1 wraps to itself
      return static_cast<uint32_t>(sa / sb);
    }
  }
}

// Real and Double: false (a floating-point error) on a zero divisor or a
// result that is not finite.
template <class F>
inline bool floatArith(uint8_t op, F a, F b, F* r) {
  switch (op) {
    case OP_ADD: *r = a + b; break;
    case OP_SUB: *r = a - b; break;
    case OP_MUL: *r = a * b; break;
    default:
      if (b == 0) return false;
      *r = a / b;
      break;
  }
  return std::isfinite(*r);
}

// Relation of a comparison opcode from "equal" and "less" / "greater".
inline bool relation(uint8_t op, bool eq, bool lt, bool gt) {
  switch (op) {
    case OP_EQL: return eq;
    case OP_NEQ: return !eq;
    case OP_LSS: return lt;
    case OP_GEQ: return !lt;
    case OP_GTR: return gt;
    default: return !gt;  // LEQ
  }
}
// String order: byte by byte as unsigned values, then the shorter first
// (the texts are at most 255 characters already). <0, 0 or >0.
inline int compareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c == 0) c = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  return c;
}
// Truth values are the Integers -1 and 0.
inline uint16_t truth(bool b) { return b ? 0xFFFF : 0; }

// Truncation toward zero into 64 bits; false when out of range (or NaN).
inline bool toInt64(double v, int64_t* out) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

// Converts a value of type `from` (1..4) read at src into type `to` (1..4),
// written at dst (the two may overlap). False on a floating-point error.
inline bool convertValue(uint8_t from, uint8_t to, const uint16_t* src, uint16_t* dst) {
  int64_t i = 0;
  double d = 0;
  bool isFloat = false;
  switch (from) {
    case T_INTEGER: i = static_cast<int16_t>(src[0]); break;
    case T_LONG: i = ld<int32_t>(src); break;
    case T_REAL: d = ld<float>(src); isFloat = true; break;
    default: d = ld<double>(src); isFloat = true; break;
  }
  if (from == to) {
    std::memmove(dst, src, 2u * static_cast<uint32_t>(typeWords(from)));
    return true;
  }
  if (isFloat) {
    if (!std::isfinite(d)) return false;
    if (to == T_INTEGER || to == T_LONG) {
      if (!toInt64(d, &i)) return false;
      isFloat = false;
    }
  }
  auto bits = static_cast<uint64_t>(i);
  switch (to) {
    case T_INTEGER: dst[0] = static_cast<uint16_t>(bits); break;
    case T_LONG: st(dst, static_cast<uint32_t>(bits)); break;
    case T_REAL: {
      float f = isFloat ? static_cast<float>(d) : static_cast<float>(i);
      if (!std::isfinite(f)) return false;
      st(dst, f);
      break;
    }
    default: st(dst, isFloat ? d : static_cast<double>(i)); break;
  }
  return true;
}

}  // namespace corvane::values
