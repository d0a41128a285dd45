// The generic forms of the larger instructions: the full rules of LOD, STO,
// the arithmetic, conversions, comparisons, CAT, ARR, MOV and NLL for every
// type and flag, on the registers held in MachineState. The dispatch loop
// (execute.cpp) calls them for whatever its specialised ops do not cover.
#include <algorithm>
#include <cstring>

#include "vm/interpreter.h"
#include "vm/value_rules.h"

namespace corvane {

using namespace values;

// Pushes one word that names loc: the index itself for the data area (block 0), otherwise what
// makeElementRef builds for the slot. The word is reserved first because the new stack pointer is
// needed to build and to store it; on false nothing has been written.
bool Interpreter::pushLocation(MachineState& m, Location loc) {
  if (!m.reserve(1)) return false;
  m.image.data[m.sp] = loc.block == 0 ? loc.index : m.makeElementRef(loc, m.sp);
  return true;
}

// Clears the scratchTemps_ bit of each scratch word a store covers, so that keepScratchTemps stops
// treating the word as one of LOD's temporary strings. The loop ends at the first variable: two
// words stored at index 3 clear bit 3 alone.
void Interpreter::noteScratchStore(MachineState& m, Location loc, uint32_t words) {
  if (loc.block != 0) return;
  for (uint32_t k = loc.index; k < loc.index + words && k < DataArea::kFirstVariable; ++k) {
    m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(1u << k));
  }
}

// Scratch words whose string LOD put into a buffer at or above the mark keep
// their text: it moves down to the first buffers from the mark, in address
// order, so that nothing not yet moved is overwritten.
void Interpreter::keepScratchTemps(MachineState& m, uint16_t mark) {
  StringMemory& strings = m.image.strings;
  uint16_t* w = m.dataWords();
  uint16_t refs[4];
  int n = 0;
  for (unsigned k = 0; k < 4; ++k) {
    if (!(m.scratchTemps_ & (1u << k))) continue;
    uint16_t ref = m.scratchRefs_[k];
    // Comparing with the recorded reference catches changes that noteScratchStore was not told of.
    if (w[k] != ref) {  // overwritten since
      m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(1u << k));
      continue;
    }
    // The division turns the reference into a buffer number. A buffer below the mark stays where
    // it is and its bit stays set.
    if ((ref - StringMemory::kTempBase) / StringMemory::kTempSize < mark) continue;
    int i = n;  // insertion in address order, each buffer once
    while (i > 0 && refs[i - 1] > ref) --i;
    // Two scratch words can share a buffer: it is moved once, and the inner loop below redirects
    // both.
    if (i > 0 && refs[i - 1] == ref) continue;
    for (int j = n; j > i; --j) refs[j] = refs[j - 1];
    refs[i] = ref;
    ++n;
  }
  for (int i = 0; i < n; ++i) {
    StringMemory::Temp t = strings.acquireTemp();
    // Nothing is copied when the buffer is already in place or none could be acquired; in the
    // second case the words below become 0.
    if (t.ref != refs[i] && t.ref != 0) {
      std::memmove(t.data, strings.bytes() + refs[i], StringMemory::kTempSize);
    }
    for (unsigned k = 0; k < 4; ++k) {
      if ((m.scratchTemps_ & (1u << k)) && m.scratchRefs_[k] == refs[i]) {
        // Word and record change together; otherwise the next call would take the word for
        // overwritten.
        w[k] = t.ref;
        m.scratchRefs_[k] = t.ref;
      }
    }
  }
}

// Stores the value on top of the stack into the operand's location. A record or array word lies
// under the value, so it is read at sp + n, and sp moves only at the end: a two-word value with
// R_ARRAY raises it by 3.
int Interpreter::lod(MachineState& m, const DecodedOp& op) {
  uint8_t t = op.type(), r = op.flags();
  auto n = static_cast<uint16_t>(typeWords(t));
  uint16_t* w = m.dataWords();
  uint16_t under = *at(w, m.sp + n);  // record / array word under the value
  Location loc = m.resolve(op.operand, r, under, under);
  m.effective = loc;
  uint32_t avail = 0;
  uint16_t* target = m.wordsAt(loc, &avail);
  int status = kGoOn;
  // A fixed string's byte length is rounded up to words, 5 bytes counting as 3. This must come
  // before the string branch, which sets the bit again for a new temporary.
  noteScratchStore(m, loc, t == T_FIXEDSTRING ? (op.nextOperand() + 1u) / 2 : n);
  if (t == T_STRING) {
    StringMemory& strings = m.image.strings;
    char copy[StringMemory::kMaxLength];
    std::string_view src = strings.text(w[m.sp]);
    std::memmove(copy, src.data(), src.size());  // the source may be the old text
    std::string_view text(copy, src.size());
    // A variable gives up its old text before the new one is allocated; a scratch word's text is a
    // temporary and is not freed here.
    if (!loc.isScratch()) strings.free(*target);
    uint16_t ref = loc.isScratch() ? m.newTemp(text) : m.newString(text);
    target = m.wordsAt(loc);
    *target = ref;
    if (loc.isScratch() && StringMemory::isTemp(ref)) {
      m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ | (1u << loc.index));
      m.scratchRefs_[loc.index] = ref;
    }
  } else if (t == T_FIXEDSTRING) {
    std::string_view text = m.image.strings.text(w[m.sp]);
    // The length is cut to the room at the target and the rest is filled with blanks: a length of
    // 10 with a 4-character text gives 4 characters and 6 blanks.
    uint32_t len = std::min<uint32_t>(op.nextOperand(), 2 * avail);
    auto* bytes = reinterpret_cast<uint8_t*>(target);
    auto copied = std::min<uint32_t>(len, static_cast<uint32_t>(text.size()));
    std::memmove(bytes, text.data(), copied);
    std::memset(bytes + copied, ' ', len - copied);
    // The next instruction holds the length and is not to be executed.
    status = kSkipPar;
  } else {
    std::memmove(target, at(w, m.sp), 2u * n);
  }
  m.sp = static_cast<uint16_t>(m.sp + n);
  if (r & R_RECORD) m.sp = static_cast<uint16_t>(m.sp + 1);
  if (r & R_ARRAY) m.sp = static_cast<uint16_t>(m.sp + 1);
  return status;
}

// Pushes the value at the operand's location, or the location itself for the reference types. The
// record word is popped before the array word, so it must lie above it on the stack.
int Interpreter::sto(MachineState& m, const DecodedOp& op) {
  uint8_t t = op.type(), r = op.flags();
  uint16_t recordWord = 0, arrayWord = 0;
  if (r & R_RECORD) recordWord = m.popWord();
  if (r & R_ARRAY) arrayWord = m.popWord();
  Location loc = m.resolve(op.operand, r, recordWord, arrayWord);
  m.effective = loc;
  // Pushes of a location: an Address, a local passed by reference, an
  // array element passed by reference (one word, see vm/pcode.h).
  if (t == T_ADDRESS || (t == T_REFERENCE && (r & R_LOCAL)) ||
      (t == T_ELEMENTREF && (r & R_ARRAY))) {
    return pushLocation(m, loc) ? kGoOn : kStop;
  }
  uint32_t avail = 0;
  const uint16_t* source = m.wordsAt(loc, &avail);
  if (t == T_FIXEDSTRING) {
    // The length is bounded by the operand, by what a temporary buffer holds and by the bytes left
    // at the source. The text goes to a temporary and only its reference is pushed.
    uint32_t len = std::min<uint32_t>({op.nextOperand(), StringMemory::kMaxLength, 2 * avail});
    StringMemory::Temp temp = m.image.strings.acquireTemp();
    if (temp.ref == 0) m.runtimeError(MachineState::kStringOverflow);
    std::memmove(temp.data, source, len);
    temp.data[len] = 0;
    if (!m.reserve(1)) return kStop;
    m.image.data[m.sp] = temp.ref;
    return kSkipPar;
  }
  auto n = static_cast<uint16_t>(typeWords(t));
  // The value is taken out before the stack grows, so the source may overlap the new top. It is
  // not cut to avail: a read of up to four words near the end of an array block runs into its tail
  // words.
  uint16_t copy[4];
  std::memmove(copy, source, 2u * n);
  if (!m.reserve(n)) return kStop;
  std::memmove(m.image.data.at(m.sp), copy, 2u * n);
  return kGoOn;
}

// Works in place: the left operand lies under the right one, the result overwrites it, and
// dropping the right operand's n words leaves it on top. A floating-point failure stops before sp
// or the left operand changes.
int Interpreter::arith(MachineState& m, const DecodedOp& op) {
  uint8_t t = op.type(), code = op.opcode();
  auto n = static_cast<uint16_t>(typeWords(t));
  uint16_t* w = m.dataWords();
  uint16_t* right = at(w, m.sp);
  uint16_t* left = at(w, m.sp + n);
  switch (t) {
    case T_INTEGER: *left = intArith(code, *left, *right); break;
    case T_LONG: st(left, longArith(code, ld<uint32_t>(left), ld<uint32_t>(right))); break;
    case T_REAL: {
      float v;
      if (!floatArith(code, ld<float>(left), ld<float>(right), &v)) {
        m.floatingPointError();
        return kStop;
      }
      st(left, v);
      break;
    }
    case T_DOUBLE: {
      double v;
      if (!floatArith(code, ld<double>(left), ld<double>(right), &v)) {
        m.floatingPointError();
        return kStop;
      }
      st(left, v);
      break;
    }
    default: break;  // the right operand is dropped, the left stays
  }
  m.sp = static_cast<uint16_t>(m.sp + n);
  return kGoOn;
}

int Interpreter::convert(MachineState& m, const DecodedOp& op) {
  // Relies on the conversion opcodes following OP_ITO in the same order as the types follow
  // T_INTEGER.
  auto from = static_cast<uint8_t>(op.opcode() - OP_ITO + T_INTEGER);
  uint8_t to = op.type();
  int sizeFrom = typeWords(from), sizeTo = typeWords(to);
  int grow = sizeTo - sizeFrom;
  bool covered = to >= T_INTEGER && to <= T_DOUBLE;
  uint16_t* w = m.dataWords();
  uint16_t value[4];
  uint16_t* src = at(w, m.sp);
  // The top value already has the target type, so its size is sizeTo, not sizeFrom.
  if (op.flags() & R_INDIRECT) src = at(w, m.sp + sizeTo);  // under the top value
  // The result goes to a local first, because source and destination overlap on the stack; a
  // failure leaves the stack as it was.
  if (covered && !convertValue(from, to, src, value)) {
    m.floatingPointError();
    return kStop;
  }
  if (grow > 0 && m.sp < MachineState::kStackLimit + grow) {
    m.stackOverflow();
    return kStop;
  }
  auto newSp = static_cast<uint16_t>(m.sp - grow);
  // With an Integer under a Double, the Integer is at sp + 4 and grow is 3: the top moves to sp -
  // 3 .. sp and the converted value fills sp + 1 .. sp + 4.
  if (op.flags() & R_INDIRECT) {
    // Move the top value so that the converted value, whose far end stays
    // put, fits under it.
    uint16_t top[4];
    std::memmove(top, at(w, m.sp), 2u * static_cast<uint32_t>(sizeTo));
    std::memmove(at(w, newSp), top, 2u * static_cast<uint32_t>(sizeTo));
    if (covered) std::memmove(at(w, newSp + sizeTo), value, 2u * static_cast<uint32_t>(sizeTo));
  } else if (covered) {
    std::memmove(at(w, newSp), value, 2u * static_cast<uint32_t>(sizeTo));
  }
  m.sp = newSp;
  return kGoOn;
}

// Negates the top value in place. The integer types use unsigned subtraction, so -32768 wraps to
// itself without an error.
void Interpreter::neg(MachineState& m, const DecodedOp& op) {
  uint16_t* top = m.image.data.at(m.sp);
  switch (op.type()) {
    case T_INTEGER: *top = static_cast<uint16_t>(0u - *top); break;
    case T_LONG: st(top, 0u - ld<uint32_t>(top)); break;
    case T_REAL: st(top, -ld<float>(top)); break;
    case T_DOUBLE: st(top, -ld<double>(top)); break;
    default: break;
  }
}

int Interpreter::compare(MachineState& m, const DecodedOp& op) {
  uint8_t t = op.type(), code = op.opcode();
  auto n = static_cast<uint16_t>(typeWords(t));
  uint16_t* w = m.dataWords();
  const uint16_t* right = at(w, m.sp);
  const uint16_t* left = at(w, m.sp + n);
  bool eq = false, lt = false, gt = false;
  switch (t) {
    case T_INTEGER: {
      // The words are stored unsigned; without the cast -1 would compare as 65535.
      auto a = static_cast<int16_t>(*left), b = static_cast<int16_t>(*right);
      eq = a == b, lt = a < b, gt = a > b;
      break;
    }
    case T_LONG: {
      auto a = ld<int32_t>(left), b = ld<int32_t>(right);
      eq = a == b, lt = a < b, gt = a > b;
      break;
    }
    case T_REAL:
    case T_DOUBLE: {
      double a = t == T_REAL ? ld<float>(left) : ld<double>(left);
      double b = t == T_REAL ? ld<float>(right) : ld<double>(right);
      // A NaN has no order, so it stops the run before a result is pushed.
      if (std::isnan(a) || std::isnan(b)) {
        m.floatingPointError();
        return kStop;
      }
      eq = a == b, lt = a < b, gt = a > b;
      break;
    }
    case T_STRING: {
      int c = compareText(m.text(*left), m.text(*right));
      eq = c == 0, lt = c < 0, gt = c > 0;
      break;
    }
    default: break;  // EQL, LSS, GTR give 0, their complements -1
  }
  // Both operands give way to one result word: for Long, four words go and one comes, so sp rises
  // by 3.
  m.sp = static_cast<uint16_t>(m.sp + 2 * n - 1);
  w[m.sp] = truth(relation(code, eq, lt, gt));
  return kGoOn;
}

void Interpreter::cat(MachineState& m) {
  StringMemory& strings = m.image.strings;
  uint16_t* w = m.dataWords();
  uint16_t* left = at(w, m.sp + 1u);
  std::string_view a = strings.text(*left), b = strings.text(w[m.sp]);
  m.sp = static_cast<uint16_t>(m.sp + 1);
  StringMemory::Temp t = strings.acquireTemp();
  if (t.ref == 0) {
    m.runtimeError(MachineState::kStringOverflow);
    *left = 0;
    return;
  }
  // The left text is kept whole and the right one is cut to what still fits. The left must not
  // exceed kMaxLength, or the unsigned difference would wrap.
  size_t nb = std::min(b.size(), StringMemory::kMaxLength - a.size());
  std::memmove(t.data, a.data(), a.size());
  std::memmove(t.data + a.size(), b.data(), nb);
  t.data[a.size() + nb] = 0;
  *left = t.ref;
}

// Pops one subscript per dimension, the last on top, and pushes the element's word offset. With
// bounds 3 and 4, element size 2 and subscripts (2, 3): (3 - 1) * 2 = 4, the multiplier becomes 2
// * 4 = 8, and (2 - 1) * 8 brings the offset to 12.
int Interpreter::arr(MachineState& m, const DecodedOp& op) {
  Location loc = m.resolve(op.operand, op.flags() & (R_LOCAL | R_INDIRECT), 0, 0);
  m.effective = loc;
  uint32_t avail = 0;
  const uint16_t* desc = m.wordsAt(loc, &avail);
  auto word = [&](uint32_t k) -> uint16_t {
    if (loc.block == 0) return m.image.data[static_cast<uint16_t>(loc.index + k)];
    // Descriptor words beyond the block's end read as 0.
    return k < avail ? desc[k] : 0;
  };
  uint16_t dims = word(1);
  uint16_t multiplier = word(2);
  uint32_t offset = 0;
  bool bad = false;
  for (uint32_t d = dims; d >= 1; --d) {
    uint16_t s = m.popWord();
    uint16_t bound = word(2 + d);
    // Subscripts are unsigned here, so -1 arrives as 65535. The loop goes on after a bad one so
    // that the remaining subscripts still leave the stack.
    if (s < 1 || s > bound) {
      bad = true;
      if (m.lineNumberOption && m.currentLine > 0) {
        m.editor_->badSubscript(m.currentLine, static_cast<uint16_t>(d), s);
      }
    }
    offset += (static_cast<uint32_t>(s) - 1u) * multiplier;
    multiplier = static_cast<uint16_t>(multiplier * bound);
  }
  // A bad subscript selects the first element.
  if (bad) offset = 0;
  m.pushWord(static_cast<uint16_t>(offset));
  return m.abandoned_ ? kStop : kGoOn;
}

// Copies a block of bytes to the operand's location. The source comes from the stack as a second
// operand, resolved with the same flags; the length is cut to the room on both sides.
int Interpreter::mov(MachineState& m, const DecodedOp& op) {
  uint8_t flags = op.flags() & (R_LOCAL | R_INDIRECT);
  Location dst = m.resolve(op.operand, flags, 0, 0);
  Location src = m.resolve(m.popWord(), flags, 0, 0);
  m.effective = dst;
  uint32_t da = 0, sa = 0;
  uint16_t* d = m.wordsAt(dst, &da);
  const uint16_t* s = m.wordsAt(src, &sa);
  uint32_t len = std::min<uint32_t>({op.nextOperand(), 2 * da, 2 * sa});
  std::memmove(d, s, len);
  noteScratchStore(m, dst, (len + 1) / 2);
  return kSkipPar;
}

int Interpreter::nll(MachineState& m, const DecodedOp& op) {
  Location dst = m.resolve(op.operand, op.flags() & (R_LOCAL | R_INDIRECT), 0, 0);
  m.effective = dst;
  uint32_t da = 0;
  uint16_t* d = m.wordsAt(dst, &da);
  // The length is in bytes and an odd one rounds down: 7 clears 3 words.
  uint32_t words = std::min<uint32_t>(op.nextOperand() / 2u, da);
  std::memset(d, 0, 2u * words);
  noteScratchStore(m, dst, words);
  return kSkipPar;
}

}  // namespace corvane
