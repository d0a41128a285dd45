/*
 * Executes the program one instruction at a time on a stack that grows downwards in the data area.
 * The run loop fetches, switches on the opcode, then settles the end of the statement: temporary
 * strings are reclaimed and the message pump may be called. Operands go through resolve, which
 * turns flags into a location, and words, which turns a location into storage and its remaining
 * length. A pump callback can start a handler through dispatch, which re-enters run; the nested
 * level shares the stack, the budget and the countdown with the level it interrupted, and restores
 * the registers it borrowed.
 */
#include "tests/vm/reference_machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "vm/value_rules.h"

namespace corvane::testing {

using namespace values;

namespace {

constexpr std::string_view kStackMessage = "Stack overflow: subroutine calls nested too deeply";
// The lowest value sp may take; reservations below it abandon the run.
constexpr uint16_t kLimit = MachineState::kStackLimit;

// LOD uses the index of a scratch word to address scratchRefs_ and a bit of scratchTemps_, so
// kFirstVariable must not exceed the four entries there.
bool isScratch(Location at) { return at.block == 0 && at.index < DataArea::kFirstVariable; }

}  // namespace

// --- locations ---------------------------------------------------------------------

uint16_t* ReferenceMachine::words(Location at, uint32_t* available) {
  if (at.block == 0) {
    // The count includes the tail words after the addressable ones, so a multi-word value at the
    // last index still has room.
    if (available) *available = DataArea::kAddressableWords + DataArea::kTailWords - at.index;
    return m.image.data.at(at.index);
  }
  uint32_t size = 0;
  uint16_t* block = m.image.arrays.block(at.block, &size);
  if (block == nullptr) {  // no live block: eight zero words, fresh every time
    noBlock_.fill(0);
    if (available) *available = static_cast<uint32_t>(noBlock_.size());
    return noBlock_.data();
  }
  // An index past the block falls back to its first word: with size 10, index 12 gives offset 0
  // and the whole block plus tail as available.
  uint32_t offset = at.index < size ? at.index : 0;
  if (available) *available = size + ArrayStore::kTailWords - offset;
  return block + offset;
}

// The flags apply in a fixed order: frame, indirection, record offset, array. The record offset
// therefore picks the word that holds the block number, and only then does arrayWord index into
// that block.
Location ReferenceMachine::resolve(uint16_t operand, uint8_t flags, uint16_t recordWord,
                                   uint16_t arrayWord) {
  Location at{0, operand};
  // The sum wraps at 16 bits, which is how negative frame offsets work: operand 65534 with fp 100
  // gives index 98.
  if (flags & R_LOCAL) at.index = static_cast<uint16_t>(at.index + m.fp);
  if (flags & R_INDIRECT) {
    // The word read is either a plain data index or, from kElementRefBase up, the number of a slot
    // that STO filled with an array location.
    uint16_t v = *words(at);
    at = v >= kElementRefBase ? elementRefs_[static_cast<uint16_t>(v - kElementRefBase)]
                              : Location{0, v};
  }
  if (flags & R_RECORD) at.index = static_cast<uint16_t>(at.index + recordWord);
  if (flags & R_ARRAY) at = Location{*words(at), arrayWord};
  return at;
}

bool ReferenceMachine::push(uint16_t n) {
  // The sum is computed as int, so it cannot wrap. With sp at kLimit + 3, three words still fit
  // and four abandon the run with sp unchanged.
  if (m.sp < kLimit + n) {
    m.abandonRun(kStackMessage);
    return false;
  }
  m.sp = static_cast<uint16_t>(m.sp - n);
  return true;
}

uint16_t ReferenceMachine::pop() {
  uint16_t v = m.image.data[m.sp];
  m.sp = static_cast<uint16_t>(m.sp + 1);
  return v;
}

// --- scratch words -------------------------------------------------------------------

void ReferenceMachine::clearScratch(Location at, uint32_t n) {
  // Only block 0 has scratch words; a store into an array leaves the bits alone.
  if (at.block != 0) return;
  for (uint32_t k = at.index; k < at.index + n && k < DataArea::kFirstVariable; ++k) {
    scratchTemps_ = static_cast<uint8_t>(scratchTemps_ & ~(1u << k));
  }
}

// The texts that scratch words hold in temporaries from the mark on move to
// the first temporaries from the mark, lowest buffer first, each once.
void ReferenceMachine::keepScratchTexts(uint16_t mark) {
  StringMemory& strings = m.image.strings;
  uint16_t* w = m.image.data.words();
  std::vector<uint16_t> keep;
  for (unsigned k = 0; k < 4; ++k) {
    if (!(scratchTemps_ & (1u << k))) continue;
    // The word was overwritten without passing through clearScratch, so it no longer refers to the
    // remembered text and the bit is dropped.
    if (w[k] != scratchRefs_[k]) {
      scratchTemps_ = static_cast<uint8_t>(scratchTemps_ & ~(1u << k));
      continue;
    }
    uint16_t ref = scratchRefs_[k];
    // Temporaries numbered below the mark survive the reset, so their texts can stay where they
    // are.
    if ((ref - StringMemory::kTempBase) / StringMemory::kTempSize < mark) continue;
    if (std::find(keep.begin(), keep.end(), ref) == keep.end()) keep.push_back(ref);
  }
  // Ascending order keeps a move from overwriting a text still to be moved. With mark 2 and texts
  // in temporaries 5 and 3, the text in 3 goes to 2 first, and then 5 can go to 3.
  std::sort(keep.begin(), keep.end());
  for (size_t i = 0; i < keep.size(); ++i) {
    StringMemory::Temp t = strings.acquireTemp();
    if (t.ref != 0 && t.ref != keep[i]) {
      std::memmove(t.data, strings.bytes() + keep[i], StringMemory::kTempSize);
    }
    for (unsigned k = 0; k < 4; ++k) {
      // Every word that held the old reference is redirected. A word already redirected cannot
      // match a later entry, because its new reference lies below the entries still to come.
      if ((scratchTemps_ & (1u << k)) && scratchRefs_[k] == keep[i]) {
        w[k] = t.ref;
        scratchRefs_[k] = t.ref;
      }
    }
  }
}

// --- runs ----------------------------------------------------------------------------

bool ReferenceMachine::dispatch(int16_t code, int32_t parameter, uint64_t limit) {
  if (m.abandoned()) return false;
  // Codes from 20000 up are recorded by their last two digits, 20512 as 12. This happens before
  // the lookup, so it is recorded even when no handler exists.
  m.lastEventCode = code >= 20000 ? static_cast<int16_t>(code % 100) : code;
  int32_t handler = m.image.events.find(code);
  if (handler < 0) return false;
  uint32_t savedEntry = m.image.entryOffset;
  // The event table gives an instruction index while entryOffset counts bytes; run divides by 5
  // again, so handler 12 becomes 60 and then ip 12.
  m.image.entryOffset = 5u * static_cast<uint32_t>(handler);
  m.eventParameter = parameter;
  // The limit counts only if this is the outermost run. True is returned afterwards even if the
  // handler was abandoned, since it says only that a handler was found.
  run(true, limit);
  m.image.entryOffset = savedEntry;
  return true;
}

uint16_t ReferenceMachine::run(bool handlerRun, uint64_t limit) {
  ProgramImage& img = m.image;
  const CodeArea& code = img.code;
  StringMemory& strings = img.strings;
  uint16_t* w = img.data.words();
  if (m.abandoned()) {
    lastRunEnd = RunEnd::Abandoned;
    return 0;
  }
  // Only the outermost level starts a new budget; handlers started from the pump spend what is
  // left of it.
  if (depth_ == 0) {
    executed = 0;
    budgetExhausted = false;
    limit_ = limit;
  }
  // A program run starts from an empty stack and heap. A handler run keeps them and pushes below
  // the words of the code it interrupted.
  if (!handlerRun) {
    m.errorValue = 0;
    m.traceState = 0;
    m.sp = m.fp = MachineState::kStackTop;
    m.mouseButton = 0;
    m.eventParameter = 0;
    strings.resetHeap();
    strings.resetTemps(0);
    scratchTemps_ = 0;
    callDepth_ = 0;
    m.runtime().runStarting(m);
  }
  const uint16_t savedSp = m.sp, savedFp = m.fp, savedLine = m.currentLine;
  const Location savedResult = m.resultRegister, savedEffective = m.effective;
  std::array<uint16_t, 4> savedScratch{};
  std::memcpy(savedScratch.data(), w, sizeof savedScratch);
  const uint8_t savedScratchTemps = scratchTemps_;
  const std::array<uint16_t, 4> savedScratchRefs = scratchRefs_;
  const uint32_t baseCallDepth = callDepth_;
  // Temporaries below this mark belong to the interrupted statement, so no statement end on this
  // level may free them.
  const uint16_t levelMark = strings.tempMark();
  ++depth_;

  uint16_t mark = levelMark;
  const uint32_t size = code.size();
  // An entry beyond the code is clamped to its end, and the run then finishes at once without
  // executing anything.
  uint32_t ip = std::min(img.entryOffset / 5, size);
  Location effective = m.effective;  // of the instruction executed last
  RunEnd end = RunEnd::Instruction;
  uint16_t result = 0;

  // The end of a statement: the temporaries from `reclaimTo` on are free
  // again (scratch-word texts kept), and the message check runs when the
  // countdown is out or, at a full check, a message is queued. `slow`
  // false: the cheap check of every statement end, which goes on to the
  // full one only when the countdown runs out or scratch words hold texts.
  auto statementEnd = [&](uint16_t reclaimTo, uint32_t resumeAt, bool slow) -> bool {
    strings.resetTemps(reclaimTo);
    if (!slow) {
      --countdown_;
      // While scratch words hold texts the cheap path is not enough, because the reset has just
      // freed the buffers those texts may lie in.
      if (countdown_ != 0 && scratchTemps_ == 0) return true;
    }
    if (scratchTemps_) keepScratchTexts(reclaimTo);
    const volatile uint8_t* queued = m.pump.queued;
    if (countdown_ == 0 || (queued && *queued)) {
      // An interval of 0 counts as 1, since decrementing a zero countdown would wrap to a huge
      // value. It is set before the callback, so a nested run finds a valid countdown.
      countdown_ = m.pump.interval ? m.pump.interval : 1;
      if (m.pump.process) {
        m.ip = resumeAt;
        m.pump.process(m.pump.context);
        // The callback may have run a handler that abandoned the machine or used up the budget,
        // and this level must then stop too.
        if (m.abandoned() || budgetExhausted) return false;
      }
    }
    return true;
  };

  // A run starts at a statement boundary.
  --countdown_;
  if (!statementEnd(mark, ip, true)) {
    end = RunEnd::Abandoned;
    goto finish;
  }

  for (;;) {
    // The count goes up before the fetch, so with a limit of 3 the fourth instruction is not
    // executed although executed reads 4.
    if (++executed > limit_) {
      budgetExhausted = true;
      end = RunEnd::Abandoned;
      break;
    }
    if (ip >= size) break;  // off the end of the code, or a jump past it
    const PcodeInstruction ins = code[ip];
    const uint8_t op = ins.opcode(), t = ins.type(), r = ins.flags();
    const uint16_t operand = ins.operand();
    // Fixed-length operations take their byte length from the operand of the following
    // instruction, and step over it by setting next to ip + 2.
    const uint16_t parLength = ip + 1 < size ? code[ip + 1].operand() : 0;
    const auto n = static_cast<uint16_t>(typeWords(t));
    uint32_t next = ip + 1;
    bool jumped = false;
    bool stop = false;  // abandoned
    uint16_t reclaimTo = mark;
    Location here{0, operand};
    // Published before execution so that the library can advance it; PRO and FUN compare it with
    // ip afterwards.
    m.ip = ip;

    switch (op) {
      case OP_LOD: {
        // The value lies on top, with the record offset or array index beneath it, n words down.
        uint16_t under = w[static_cast<uint16_t>(m.sp + n)];
        Location at = resolve(operand, r, under, under);
        here = at;
        uint32_t avail = 0;
        uint16_t* target = words(at, &avail);
        // Forget an old scratch text before the store; a string store registers the new one below.
        // A fixed string of 5 bytes covers 3 words.
        clearScratch(at, t == T_FIXEDSTRING ? (parLength + 1u) / 2 : n);
        if (t == T_STRING) {
          std::string_view src = strings.text(w[m.sp]);
          // The text is copied out first because the source may be the very string that is freed
          // next, as when a variable is assigned to itself.
          char copy[StringMemory::kMaxLength];
          std::memmove(copy, src.data(), src.size());
          std::string_view text(copy, src.size());
          // Scratch words receive temporaries, which the statement end reclaims, so only the
          // string of an ordinary variable is freed here.
          if (!isScratch(at)) strings.free(*target);
          uint16_t ref = isScratch(at) ? m.newTemp(text) : m.newString(text);
          *words(at) = ref;
          if (isScratch(at) && StringMemory::isTemp(ref)) {
            scratchTemps_ = static_cast<uint8_t>(scratchTemps_ | (1u << at.index));
            scratchRefs_[at.index] = ref;
          }
        } else if (t == T_FIXEDSTRING) {
          std::string_view text = strings.text(w[m.sp]);
          uint32_t len = std::min<uint32_t>(parLength, 2 * avail);
          auto* bytes = reinterpret_cast<uint8_t*>(target);
          // Longer texts are cut and shorter ones padded with spaces: "ABC" stored with length 5
          // becomes "ABC" and two spaces, with no terminator.
          auto copied = std::min<uint32_t>(len, static_cast<uint32_t>(text.size()));
          std::memmove(bytes, text.data(), copied);
          std::memset(bytes + copied, ' ', len - copied);
          next = ip + 2;
        } else {
          std::memmove(target, w + m.sp, 2u * n);
        }
        m.sp = static_cast<uint16_t>(m.sp + n + ((r & R_RECORD) ? 1 : 0) + ((r & R_ARRAY) ? 1 : 0));
        break;
      }
      case OP_STO: {
        // The record offset is on top of the array index, so it has to be popped first.
        uint16_t recordWord = (r & R_RECORD) ? pop() : 0;
        uint16_t arrayWord = (r & R_ARRAY) ? pop() : 0;
        Location at = resolve(operand, r, recordWord, arrayWord);
        here = at;
        // These cases push where the operand is, not what it contains.
        if (t == T_ADDRESS || (t == T_REFERENCE && (r & R_LOCAL)) ||
            (t == T_ELEMENTREF && (r & R_ARRAY))) {
          if (!push(1)) {
            stop = true;
            break;
          }
          if (at.block == 0) {
            w[m.sp] = at.index;
          } else {  // an element reference, in the slot of its stack word
            // The slot follows from sp, so the word must be pushed first. The reference lasts
            // until another element reference is pushed at a position with the same remainder.
            auto slot = static_cast<uint16_t>(m.sp % kElementRefCount);
            elementRefs_[slot] = at;
            w[m.sp] = static_cast<uint16_t>(kElementRefBase + slot);
          }
          break;
        }
        uint32_t avail = 0;
        const uint16_t* source = words(at, &avail);
        if (t == T_FIXEDSTRING) {
          // Three limits apply: the declared length, the capacity of a temporary, and the words
          // that exist from the location on.
          uint32_t len = std::min<uint32_t>({parLength, StringMemory::kMaxLength, 2 * avail});
          StringMemory::Temp temp = strings.acquireTemp();
          if (temp.ref == 0) m.runtimeError(MachineState::kStringOverflow);
          std::memmove(temp.data, source, len);
          temp.data[len] = 0;
          if (!push(1)) {
            stop = true;
            break;
          }
          w[m.sp] = temp.ref;
          next = ip + 2;
          break;
        }
        uint16_t value[4];
        std::memmove(value, source, 2u * n);
        if (!push(n)) {
          stop = true;
          break;
        }
        std::memmove(w + m.sp, value, 2u * n);
        break;
      }
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: {
        uint16_t* right = w + m.sp;
        // The right operand is on top and the left one n words deeper; the result replaces the
        // left and the right is popped. For LONG that is sp and sp + 2.
        uint16_t* left = at(w, m.sp + n);
        if (t == T_INTEGER) {
          *left = intArith(op, *left, *right);
        } else if (t == T_LONG) {
          st(left, longArith(op, ld<uint32_t>(left), ld<uint32_t>(right)));
        } else if (t == T_REAL || t == T_DOUBLE) {
          bool ok;
          if (t == T_REAL) {
            float v;
            ok = floatArith(op, ld<float>(left), ld<float>(right), &v);
            if (ok) st(left, v);
          } else {
            double v;
            ok = floatArith(op, ld<double>(left), ld<double>(right), &v);
            if (ok) st(left, v);
          }
          if (!ok) {
            m.floatingPointError();
            stop = true;
            break;
          }
        }
        m.sp = static_cast<uint16_t>(m.sp + n);
        break;
      }
      case OP_ITO: case OP_LTO: case OP_RTO: case OP_DTO: {
        // This relies on the four conversion opcodes and the four numeric types being numbered in
        // the same order.
        auto from = static_cast<uint8_t>(op - OP_ITO + T_INTEGER);
        int sizeFrom = typeWords(from), sizeTo = typeWords(t);
        int grow = sizeTo - sizeFrom;
        bool covered = t >= T_INTEGER && t <= T_DOUBLE;
        // The indirect flag means that the value to convert lies beneath a top value already of
        // the target type, so the left operand can be widened after the right was pushed.
        bool under = (r & R_INDIRECT) != 0;
        uint16_t value[4];
        if (covered && !convertValue(from, t, at(w, under ? m.sp + sizeTo : m.sp), value)) {
          m.floatingPointError();
          stop = true;
          break;
        }
        // Only a widening conversion needs room. The check comes before any word is moved, so the
        // stack is intact when the run is abandoned.
        if (grow > 0 && m.sp < kLimit + grow) {
          m.abandonRun(kStackMessage);
          stop = true;
          break;
        }
        auto newSp = static_cast<uint16_t>(m.sp - grow);
        if (under) {
          uint16_t top[4];
          // The top value must shift as well. INTEGER to LONG with sp 100: the top at 100 and 101
          // moves to 99 and 100, and the converted value fills 101 and 102.
          std::memmove(top, at(w, m.sp), 2u * static_cast<uint32_t>(sizeTo));
          std::memmove(at(w, newSp), top, 2u * static_cast<uint32_t>(sizeTo));
          if (covered) std::memmove(at(w, newSp + sizeTo), value, 2u * static_cast<uint32_t>(sizeTo));
        } else if (covered) {
          std::memmove(at(w, newSp), value, 2u * static_cast<uint32_t>(sizeTo));
        }
        m.sp = newSp;
        break;
      }
      case OP_NEG: {
        uint16_t* top = w + m.sp;
        // Unsigned arithmetic makes -32768 negate to itself without signed overflow.
        if (t == T_INTEGER) *top = static_cast<uint16_t>(0u - *top);
        if (t == T_LONG) st(top, 0u - ld<uint32_t>(top));
        if (t == T_REAL) st(top, -ld<float>(top));
        if (t == T_DOUBLE) st(top, -ld<double>(top));
        break;
      }
      case OP_CAT: {
        uint16_t* left = at(w, m.sp + 1u);
        std::string_view a = strings.text(*left), b = strings.text(w[m.sp]);
        m.sp = static_cast<uint16_t>(m.sp + 1);
        StringMemory::Temp temp = strings.acquireTemp();
        if (temp.ref == 0) {
          m.runtimeError(MachineState::kStringOverflow);
          *left = 0;
          break;
        }
        // The right text is cut to the space left: if the left one is two characters short of the
        // maximum, two characters of it are appended.
        size_t nb = std::min(b.size(), StringMemory::kMaxLength - a.size());
        std::memmove(temp.data, a.data(), a.size());
        std::memmove(temp.data + a.size(), b.data(), nb);
        temp.data[a.size() + nb] = 0;
        *left = temp.ref;
        break;
      }
      case OP_ARR: {
        Location at = resolve(operand, r & (R_LOCAL | R_INDIRECT), 0, 0);
        here = at;
        uint32_t avail = 0;
        const uint16_t* desc = words(at, &avail);
        auto word = [&](uint32_t k) -> uint16_t {
          if (at.block == 0) return w[static_cast<uint16_t>(at.index + k)];
          return k < avail ? desc[k] : 0;
        };
        // Word 1 of the descriptor is the number of dimensions, word 2 the step of the last
        // subscript, and the bounds follow from word 3.
        uint16_t dims = word(1), multiplier = word(2);
        uint32_t offset = 0;
        bool bad = false;
        // Subscripts come off the stack last first. For bounds 3 and 4, step 1 and subscripts (2,
        // 3), the last adds 2 and the step becomes 4, then the first adds 4, giving offset 6.
        for (uint32_t d = dims; d >= 1; --d) {
          uint16_t s = pop();
          uint16_t bound = word(2 + d);
          if (s < 1 || s > bound) {
            // The loop goes on after a bad subscript so that the remaining ones are still popped;
            // the offset pushed is then 0.
            bad = true;
            if (m.lineNumberOption && m.currentLine > 0) {
              m.editor().badSubscript(m.currentLine, static_cast<uint16_t>(d), s);
            }
          }
          offset += (static_cast<uint32_t>(s) - 1u) * multiplier;
          multiplier = static_cast<uint16_t>(multiplier * bound);
        }
        if (!push(1)) {
          stop = true;
          break;
        }
        w[m.sp] = bad ? 0 : static_cast<uint16_t>(offset);
        // Reporting a bad subscript may have abandoned the machine.
        stop = m.abandoned();
        break;
      }
      case OP_PRO: case OP_FUN: {
        scratchTemps_ = 0;  // the library writes scratch words as it likes
        if (op == OP_PRO) {
          result = m.runtime().callProcedure(m, ins);
        } else {
          m.runtime().callFunction(m, ins);
        }
        if (m.abandoned() || budgetExhausted) {
          stop = true;
          break;
        }
        // The library leaves m.ip at the last instruction it consumed: from ip 10 to 12 means
        // execution resumes at 13.
        if (m.ip != ip) {  // the procedure consumed the instructions after it
          next = m.ip + 1;
          jumped = true;
        }
        break;
      }
      case OP_EQL: case OP_NEQ: case OP_LSS: case OP_LEQ: case OP_GTR: case OP_GEQ: {
        const uint16_t* right = w + m.sp;
        const uint16_t* left = at(w, m.sp + n);
        bool eq = false, lt = false, gt = false;
        if (t == T_INTEGER) {
          auto a = static_cast<int16_t>(*left), b = static_cast<int16_t>(*right);
          eq = a == b, lt = a < b, gt = a > b;
        } else if (t == T_LONG) {
          auto a = ld<int32_t>(left), b = ld<int32_t>(right);
          eq = a == b, lt = a < b, gt = a > b;
        } else if (t == T_REAL || t == T_DOUBLE) {
          double a = t == T_REAL ? ld<float>(left) : ld<double>(left);
          double b = t == T_REAL ? ld<float>(right) : ld<double>(right);
          // Without this test a NaN would leave all three relations false and the comparison would
          // quietly yield a result.
          if (std::isnan(a) || std::isnan(b)) {  // an invalid operation
            m.floatingPointError();
            stop = true;
            break;
          }
          eq = a == b, lt = a < b, gt = a > b;
        } else if (t == T_STRING) {
          int c = compareText(strings.text(*left), strings.text(*right));
          eq = c == 0, lt = c < 0, gt = c > 0;
        }
        // Both operands go and one truth word stays, so a LONG comparison raises sp by 3.
        m.sp = static_cast<uint16_t>(m.sp + 2 * n - 1);
        w[m.sp] = truth(relation(op, eq, lt, gt));
        break;
      }
      case OP_AND:
        w[static_cast<uint16_t>(m.sp + 1)] &= w[m.sp];
        m.sp = static_cast<uint16_t>(m.sp + 1);
        break;
      case OP_OR:
        w[static_cast<uint16_t>(m.sp + 1)] |= w[m.sp];
        m.sp = static_cast<uint16_t>(m.sp + 1);
        break;
      case OP_NOT: w[m.sp] = static_cast<uint16_t>(~w[m.sp]); break;
      case OP_JMP:
        next = operand;
        jumped = true;
        break;
      case OP_JZ:
        if (pop() == 0) {
          next = operand;
          jumped = true;
        }
        break;
      case OP_CALL:
        if (!push(1)) {
          stop = true;
          break;
        }
        // The return index already lies on the stack above this word; RET reads it from sp + 1.
        w[m.sp] = m.fp;
        m.fp = m.sp;
        // Calls nested deeper than the table are counted but not saved, so the depth stays
        // balanced and RET skips the restore for them.
        if (callDepth_ < kCallMarks) {
          callMarks_[callDepth_] = mark;
          callResults_[callDepth_] = m.resultRegister;
        }
        ++callDepth_;
        // Statements of the subroutine reclaim only from here on, leaving the temporaries of the
        // unfinished calling statement alone.
        mark = strings.tempMark();
        next = operand;
        jumped = true;
        break;
      case OP_RET: {
        m.fp = w[m.sp];
        next = w[static_cast<uint16_t>(m.sp + 1)];
        // Drops the saved fp, the return index and the operand's count of parameter words: with
        // operand 3, sp goes from 200 to 205.
        m.sp = static_cast<uint16_t>(m.sp + 2 + operand);
        jumped = true;
        // The statement RET ends is the subroutine's; the caller's
        // temporaries and result register come back.
        reclaimTo = mark;
        // A RET at the depth where this run began has no saved entry of its own, so the marks of
        // the interrupted level stay untouched.
        if (callDepth_ > baseCallDepth) {
          --callDepth_;
          if (callDepth_ < kCallMarks) {
            mark = callMarks_[callDepth_];
            m.resultRegister = callResults_[callDepth_];
          }
        }
        break;
      }
      case OP_SP: {
        // The operand is signed: 65533 is -3 and reserves three words, while a positive value
        // releases words.
        auto k = static_cast<int16_t>(operand);
        if (k >= 0) {
          m.sp = static_cast<uint16_t>(m.sp + k);
        } else {
          auto count = static_cast<uint16_t>(-k);
          if (!push(count)) {
            stop = true;
            break;
          }
          // New words must be zero, because a string store frees whatever reference it finds in a
          // variable.
          std::memset(w + m.sp, 0, 2u * count);
        }
        break;
      }
      case OP_MOV: {
        uint8_t flags = r & (R_LOCAL | R_INDIRECT);
        Location dst = resolve(operand, flags, 0, 0);
        // The source operand comes from the stack and is resolved with the same flags as the
        // destination.
        Location src = resolve(pop(), flags, 0, 0);
        here = dst;
        uint32_t da = 0, sa = 0;
        uint16_t* d = words(dst, &da);
        const uint16_t* s = words(src, &sa);
        // The length is cut to what exists at both ends, so a missing array block limits the copy
        // to its eight substitute words.
        uint32_t len = std::min<uint32_t>({parLength, 2 * da, 2 * sa});
        std::memmove(d, s, len);
        clearScratch(dst, (len + 1) / 2);
        next = ip + 2;
        break;
      }
      case OP_NLL: {
        Location dst = resolve(operand, r & (R_LOCAL | R_INDIRECT), 0, 0);
        here = dst;
        uint32_t da = 0;
        uint16_t* d = words(dst, &da);
        // The length is in bytes and an odd one rounds down, so 7 clears 3 words.
        uint32_t count = std::min<uint32_t>(parLength / 2u, da);
        std::memset(d, 0, 2u * count);
        clearScratch(dst, count);
        next = ip + 2;
        break;
      }
      case OP_LINE:
        m.currentLine = operand;
        if (m.traceState == kTraceOn) {
          // Any answer but 1 switches tracing off for the following lines.
          if (m.editor().traceLine(operand) != 1) m.traceState = kTraceOff;
          stop = m.abandoned();
        }
        break;
      case OP_REG:
        if (!ins.chained()) {
          here = effective;  // the index of the instruction before
          reclaimTo = strings.tempMark();  // the PRO after it takes what was pushed
        }
        m.effective = here;
        m.resultRegister = here;
        break;
      case OP_REC:
        if (!push(1)) {
          stop = true;
          break;
        }
        w[m.sp] = w[operand];
        break;
      case OP_NOP: case OP_PAR: case OP_BTO: break;
      default:  // ERR, DATA, STOP, above 39
        // Leaves end at RunEnd::Instruction and the result at 0, so this counts as a normal end.
        goto finish;
    }
    // A break inside the switch leaves only the switch, so the flag carries the abandonment out to
    // the loop.
    if (stop) {
      end = RunEnd::Abandoned;
      break;
    }
    if (result != 0) {
      end = RunEnd::Procedure;
      break;
    }
    effective = here;
    // With a message waiting, a jump sets the countdown so that the next statement end reaches
    // zero and calls the pump, which keeps tight loops responsive.
    if (jumped && m.pump.queued && *m.pump.queued) countdown_ = 1;
    // A chained instruction does not end its statement, so its temporaries stay for the next one.
    if (!ins.chained() && !statementEnd(reclaimTo, next, false)) {
      end = RunEnd::Abandoned;
      break;
    }
    ip = next;
  }

finish:
  --depth_;
  strings.resetTemps(levelMark);
  // Calls that never reached their RET, as when the code stops inside a subroutine, are dropped
  // here.
  callDepth_ = baseCallDepth;
  // A program run leaves its final registers in place for its caller; only a handler has to hand
  // back the state it interrupted.
  if (handlerRun) {
    m.sp = savedSp;
    m.fp = savedFp;
    m.resultRegister = savedResult;
    m.effective = savedEffective;
    m.currentLine = savedLine;
    // The scratch words and their bookkeeping go back together, since keepScratchTexts drops a
    // text whose word and remembered reference differ.
    std::memcpy(w, savedScratch.data(), sizeof savedScratch);
    scratchTemps_ = savedScratchTemps;
    scratchRefs_ = savedScratchRefs;
  }
  lastRunEnd = end;
  // An abandoned run skips the library's end hook, while a handler run that ends normally does
  // call it.
  if (end == RunEnd::Abandoned) return 0;
  m.runtime().runEnded(m);
  return result;
}

}  // namespace corvane::testing
