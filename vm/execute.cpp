// The interpreter loop: one switch over the decoded ops with short cases,
// the generic forms of the larger instructions below it, and the work
// between statements (reclaiming temporaries, the message check) in
// statementEnd().
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vm/machine.h"

namespace corvane {

namespace {

enum class ExecMode { Normal, NoMessageChecks, Counted };

constexpr uint16_t kStackLimit = MachineState::kStackLimit;

template <class T>
T ld(const uint16_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void st(uint16_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
// Word i of the data area, the index taken modulo 2^16.
inline uint16_t* at(uint16_t* w, uint32_t i) { return w + static_cast<uint16_t>(i); }

// --- value rules shared by the generic and the specialised forms -----------------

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

// Real and Double: false on a zero divisor or a result that is not finite.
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
inline uint16_t truth(bool b) { return b ? 0xFFFF : 0; }

// Truncation toward zero into 64 bits; false when out of range (or NaN).
inline bool toInt64(double v, int64_t* out) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

// Converts a value of type `from` (1..4) read at src into type `to` (1..4),
// written at dst (the two may overlap). False on a floating-point error.
bool convertValue(uint8_t from, uint8_t to, const uint16_t* src, uint16_t* dst) {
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

}  // namespace

struct Interpreter {
  // Status of a generic handler.
  enum : int { kGoOn = 0, kSkipPar = 1, kStop = -1 };

  template <ExecMode kMode>
  static uint16_t run(MachineState& m, bool handlerRun, uint64_t limit, uint64_t* executed);

  static int lod(MachineState& m, const DecodedOp& op);
  static int sto(MachineState& m, const DecodedOp& op);
  static int arith(MachineState& m, const DecodedOp& op);
  static int convert(MachineState& m, const DecodedOp& op);
  static void neg(MachineState& m, const DecodedOp& op);
  static int compare(MachineState& m, const DecodedOp& op);
  static void cat(MachineState& m);
  static int arr(MachineState& m, const DecodedOp& op);
  static int mov(MachineState& m, const DecodedOp& op);
  static int nll(MachineState& m, const DecodedOp& op);
  static int reserveZeroed(MachineState& m, uint16_t words);
  static bool pushLocation(MachineState& m, Location loc);
  static void keepScratchTemps(MachineState& m, uint16_t mark);
  static void noteScratchStore(MachineState& m, Location loc, uint32_t words);
};

// --- the loop -----------------------------------------------------------------------------

template <ExecMode kMode>
uint16_t Interpreter::run(MachineState& m, bool handlerRun, uint64_t limit, uint64_t* executed) {
  ProgramImage& img = m.image;
  StringMemory& strings = img.strings;
  if (m.abandoned_) {
    m.lastRunEnd_ = RunEnd::Abandoned;
    return 0;
  }
  if (!m.decoded_.upToDate(img.code, m.specialise)) m.decoded_.rebuild(img.code, m.specialise);
  if (!handlerRun) {
    m.errorValue = 0;
    m.traceState = 0;
    m.sp = m.fp = MachineState::kStackTop;
    m.mouseButton = 0;
    m.eventParameter = 0;
    strings.resetHeap();
    strings.resetTemps(0);
    m.scratchTemps_ = 0;
    m.callDepth_ = 0;
    m.runtime_->runStarting(m);
  }
  const uint16_t savedSp = m.sp, savedFp = m.fp;
  const uint32_t baseCallDepth = m.callDepth_;
  const uint16_t levelMark = strings.tempMark();
  ++m.runDepth_;

  const DecodedOp* ops = m.decoded_.ops();
  uint32_t size = m.decoded_.size();
  uint16_t* const w = m.dataWords();
  uint16_t sp = m.sp, fp = m.fp;
  uint16_t mark = levelMark;
  uint32_t countdown = m.countdown_;
  static const volatile uint8_t kNothing = 0;
  const volatile uint8_t* queued = m.pump.queued ? m.pump.queued : &kNothing;
  uint64_t count = 0;
  uint16_t result = 0;
  RunEnd end = RunEnd::Instruction;

  uint32_t entry = img.entryOffset / 5;
  const DecodedOp* pc = ops + std::min(entry, size);
  // An unchained REG finds the effective index at the op executed before
  // it: the one before it in the code, or the jump that landed on it.
  const DecodedOp* landing = pc;
  const DecodedOp* jumpFrom = nullptr;

  auto target = [&](uint32_t i) { return ops + (i < size ? i : size); };
  auto syncOut = [&](const DecodedOp* p) {
    m.sp = sp;
    m.fp = fp;
    m.ip = static_cast<uint32_t>(p - ops);
  };
  // After anything that may have run a nested handler or a procedure: the
  // registers, and the decoded code if a nested run rebuilt it.
  auto syncIn = [&](const DecodedOp*& p) {
    sp = m.sp;
    fp = m.fp;
    if (m.decoded_.ops() != ops) {
      auto i = static_cast<uint32_t>(p - ops);
      ops = m.decoded_.ops();
      size = m.decoded_.size();
      p = ops + std::min(i, size);
    }
  };
  // Between statements: reclaim the statement's temporaries, then the cheap
  // message check; only when it fires, the window layer's process().
  auto statementEnd = [&](const DecodedOp*& p, uint16_t reclaimTo) -> bool {
    strings.resetTemps(reclaimTo);
    if (m.scratchTemps_) keepScratchTemps(m, reclaimTo);
    if constexpr (kMode != ExecMode::NoMessageChecks) {
      if (--countdown == 0 || *queued) {
        countdown = m.pump.interval ? m.pump.interval : 1;
        if (m.pump.process) {
          syncOut(p);
          m.countdown_ = countdown;
          m.pump.process(m.pump.context);
          countdown = m.countdown_;
          queued = m.pump.queued ? m.pump.queued : &kNothing;
          if (m.abandoned_) return false;
          syncIn(p);
        }
      }
    }
    return true;
  };

  // A run starts at a statement boundary.
  {
    const DecodedOp* before = pc;
    if (!statementEnd(pc, mark)) goto abandoned;
    if (pc != before) landing = pc;
  }

  for (;;) {
    const DecodedOp* op = pc;
    const DecodedOp* next = pc + 1;
    if constexpr (kMode == ExecMode::Counted) {
      if (++count > limit) {
        m.abandoned_ = true;
        goto abandoned;
      }
    }
    switch (op->kind) {
      // --- specialised pushes and stores --------------------------------------------
      case K_STO1:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        w[sp] = w[op->operand];
        break;
      case K_STO1_L:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        w[sp] = *at(w, op->operand + fp);
        break;
      case K_STO2:
        if (sp < kStackLimit + 2) goto overflow;
        sp = static_cast<uint16_t>(sp - 2);
        std::memmove(w + sp, w + op->operand, 4);
        break;
      case K_STO2_L:
        if (sp < kStackLimit + 2) goto overflow;
        sp = static_cast<uint16_t>(sp - 2);
        std::memmove(w + sp, at(w, op->operand + fp), 4);
        break;
      case K_STO4:
        if (sp < kStackLimit + 4) goto overflow;
        sp = static_cast<uint16_t>(sp - 4);
        std::memmove(w + sp, w + op->operand, 8);
        break;
      case K_STO4_L:
        if (sp < kStackLimit + 4) goto overflow;
        sp = static_cast<uint16_t>(sp - 4);
        std::memmove(w + sp, at(w, op->operand + fp), 8);
        break;
      case K_STO_IDX:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        w[sp] = op->operand;
        break;
      case K_STO_IDX_L:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        w[sp] = static_cast<uint16_t>(op->operand + fp);
        break;
      case K_LOD1:
        w[op->operand] = w[sp];
        ++sp;
        break;
      case K_LOD1_L:
        *at(w, op->operand + fp) = w[sp];
        ++sp;
        break;
      case K_LOD1_S:
        w[op->operand] = w[sp];
        ++sp;
        m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(1u << op->operand));
        break;
      case K_LOD2:
        std::memmove(w + op->operand, w + sp, 4);
        sp = static_cast<uint16_t>(sp + 2);
        break;
      case K_LOD2_L:
        std::memmove(at(w, op->operand + fp), w + sp, 4);
        sp = static_cast<uint16_t>(sp + 2);
        break;
      case K_LOD4:
        std::memmove(w + op->operand, w + sp, 8);
        sp = static_cast<uint16_t>(sp + 4);
        break;
      case K_LOD4_L:
        std::memmove(at(w, op->operand + fp), w + sp, 8);
        sp = static_cast<uint16_t>(sp + 4);
        break;

      // --- specialised arithmetic ------------------------------------------------------
      case K_ADD_I: case K_SUB_I: case K_MUL_I: case K_DIV_I: {
        uint16_t* left = at(w, sp + 1u);
        *left = intArith(static_cast<uint8_t>(OP_ADD + (op->kind - K_ADD_I)), *left, w[sp]);
        ++sp;
        break;
      }
      case K_ADD_L: case K_SUB_L: case K_MUL_L: case K_DIV_L: {
        uint16_t* left = at(w, sp + 2u);
        st(left, longArith(static_cast<uint8_t>(OP_ADD + (op->kind - K_ADD_L)), ld<uint32_t>(left),
                           ld<uint32_t>(w + sp)));
        sp = static_cast<uint16_t>(sp + 2);
        break;
      }
      case K_ADD_R: case K_SUB_R: case K_MUL_R: case K_DIV_R: {
        uint16_t* left = at(w, sp + 2u);
        float r;
        if (!floatArith(static_cast<uint8_t>(OP_ADD + (op->kind - K_ADD_R)), ld<float>(left),
                        ld<float>(w + sp), &r))
          goto fpError;
        st(left, r);
        sp = static_cast<uint16_t>(sp + 2);
        break;
      }
      case K_ADD_D: case K_SUB_D: case K_MUL_D: case K_DIV_D: {
        uint16_t* left = at(w, sp + 4u);
        double r;
        if (!floatArith(static_cast<uint8_t>(OP_ADD + (op->kind - K_ADD_D)), ld<double>(left),
                        ld<double>(w + sp), &r))
          goto fpError;
        st(left, r);
        sp = static_cast<uint16_t>(sp + 4);
        break;
      }
      case K_EQL_I: case K_NEQ_I: case K_LSS_I: case K_LEQ_I: case K_GTR_I: case K_GEQ_I: {
        uint16_t* left = at(w, sp + 1u);
        auto a = static_cast<int16_t>(*left), b = static_cast<int16_t>(w[sp]);
        *left = truth(relation(static_cast<uint8_t>(OP_EQL + (op->kind - K_EQL_I)), a == b, a < b,
                               a > b));
        ++sp;
        break;
      }
      case K_EQL_L: case K_NEQ_L: case K_LSS_L: case K_LEQ_L: case K_GTR_L: case K_GEQ_L: {
        auto a = ld<int32_t>(at(w, sp + 2u)), b = ld<int32_t>(w + sp);
        sp = static_cast<uint16_t>(sp + 3);
        w[sp] = truth(relation(static_cast<uint8_t>(OP_EQL + (op->kind - K_EQL_L)), a == b, a < b,
                               a > b));
        break;
      }
      case K_ITO_L:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        st(w + sp, static_cast<int32_t>(static_cast<int16_t>(w[sp + 1])));
        break;
      case K_ITO_R:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        st(w + sp, static_cast<float>(static_cast<int16_t>(w[sp + 1])));
        break;
      case K_ITO_D:
        if (sp < kStackLimit + 3) goto overflow;
        sp = static_cast<uint16_t>(sp - 3);
        st(w + sp, static_cast<double>(static_cast<int16_t>(w[sp + 3])));
        break;
      case K_LTO_I: {
        auto v = ld<uint32_t>(w + sp);
        ++sp;
        w[sp] = static_cast<uint16_t>(v);
        break;
      }
      case K_LTO_R:
        st(w + sp, static_cast<float>(ld<int32_t>(w + sp)));
        break;
      case K_LTO_D: {
        auto v = ld<int32_t>(w + sp);
        if (sp < kStackLimit + 2) goto overflow;
        sp = static_cast<uint16_t>(sp - 2);
        st(w + sp, static_cast<double>(v));
        break;
      }
      case K_RTO_I: case K_RTO_L: case K_DTO_I: case K_DTO_L: case K_DTO_R: case K_RTO_D: {
        // Conversions that narrow or check: the shared rule, in place.
        uint8_t from = (op->kind == K_RTO_I || op->kind == K_RTO_L || op->kind == K_RTO_D) ? T_REAL
                                                                                           : T_DOUBLE;
        uint8_t to = op->type();
        int grow = typeWords(to) - typeWords(from);
        if (grow > 0 && sp < kStackLimit + grow) goto overflow;
        auto dst = static_cast<uint16_t>(sp - grow);
        uint16_t tmp[4];
        if (!convertValue(from, to, w + sp, tmp)) goto fpError;
        std::memmove(w + dst, tmp, 2u * static_cast<uint32_t>(typeWords(to)));
        sp = dst;
        break;
      }
      case K_NEG_I:
        w[sp] = static_cast<uint16_t>(0u - w[sp]);
        break;
      case K_NEG_L:
        st(w + sp, 0u - ld<uint32_t>(w + sp));
        break;

      // --- control ------------------------------------------------------------------------
      case K_NOP:
        break;
      case K_JMP:
        next = target(op->operand);
        jumpFrom = op;
        landing = next;
        break;
      case K_JZ: {
        uint16_t v = w[sp];
        ++sp;
        if (v == 0) {
          next = target(op->operand);
          jumpFrom = op;
          landing = next;
        }
        break;
      }
      case K_CALL:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        w[sp] = fp;
        fp = sp;
        if (m.callDepth_ < MachineState::kCallMarks) m.callMarks_[m.callDepth_] = mark;
        ++m.callDepth_;
        mark = strings.tempMark();
        next = target(op->operand);
        jumpFrom = op;
        landing = next;
        break;
      case K_RET: {
        fp = w[sp];
        uint16_t back = *at(w, sp + 1u);
        sp = static_cast<uint16_t>(sp + 2 + op->operand);
        next = target(back);
        jumpFrom = op;
        landing = next;
        // The statement that RET ends belongs to the subroutine: reclaim to
        // the subroutine's mark, then go back to the caller's.
        uint16_t calleeMark = mark;
        if (m.callDepth_ > baseCallDepth) {
          --m.callDepth_;
          if (m.callDepth_ < MachineState::kCallMarks) mark = m.callMarks_[m.callDepth_];
        }
        if (!op->chained()) {
          if (!statementEnd(next, calleeMark)) goto abandoned;
          landing = next;
        }
        pc = next;
        continue;
      }
      case K_SP: {
        auto k = static_cast<int16_t>(op->operand);
        if (k >= 0) {
          sp = static_cast<uint16_t>(sp + k);
        } else {
          auto n = static_cast<uint16_t>(-k);
          if (sp < kStackLimit + n) goto overflow;
          sp = static_cast<uint16_t>(sp - n);
          std::memset(w + sp, 0, 2u * n);
        }
        break;
      }
      case K_REC:
        if (sp < kStackLimit + 1) goto overflow;
        --sp;
        w[sp] = w[op->operand];
        break;
      case K_AND:
        *at(w, sp + 1u) &= w[sp];
        ++sp;
        break;
      case K_OR:
        *at(w, sp + 1u) |= w[sp];
        ++sp;
        break;
      case K_NOT:
        w[sp] = static_cast<uint16_t>(~w[sp]);
        break;
      case K_REG: {
        Location loc;
        if (op->code == OP_REG) {  // unchained: the index of the op before
          const DecodedOp* prev = pc == landing ? jumpFrom : (pc > ops ? pc - 1 : nullptr);
          if (!prev) {
            loc = m.effective;
          } else if (prev->regSource == REG_OPERAND) {
            loc = Location{0, prev->operand};
          } else if (prev->regSource == REG_OPERAND_FRAME) {
            loc = Location{0, static_cast<uint16_t>(prev->operand + fp)};
          } else {
            loc = m.effective;
          }
        } else {
          loc = Location{0, op->operand};
        }
        m.effective = loc;
        m.resultRegister = loc;
        landing = nullptr;
        break;
      }
      case K_LINE:
        m.currentLine = op->operand;
        if (m.traceState == MachineState::kTraceOn) {
          syncOut(op);
          if (m.editor_->traceLine(op->operand) != 1) m.traceState = MachineState::kTraceOff;
          if (m.abandoned_) goto abandoned;
          syncIn(op);
          next = op + 1;
        }
        break;
      case K_PRO:
      case K_FUN: {
        syncOut(op);
        m.scratchTemps_ = 0;  // the library writes scratch words as it likes
        uint32_t before = m.ip;
        if (op->kind == K_PRO) {
          result = m.runtime_->callProcedure(m, op->instruction());
        } else {
          m.runtime_->callFunction(m, op->instruction());
        }
        if (m.abandoned_) goto abandoned;
        syncIn(op);
        next = op + 1;
        if (m.ip != before) {  // the procedure consumed instructions after it
          next = target(m.ip + 1);
          jumpFrom = op;
          landing = next;
        }
        if (result != 0) {
          end = RunEnd::Procedure;
          goto finish;
        }
        break;
      }

      // --- generic forms ---------------------------------------------------------------------
      case K_LOD: case K_STO: case K_ARITH: case K_CONV: case K_CMP: case K_ARR: case K_MOV:
      case K_NLL: case K_NEG: case K_CAT: {
        syncOut(op);
        int status = kGoOn;
        switch (op->kind) {
          case K_LOD: status = lod(m, *op); break;
          case K_STO: status = sto(m, *op); break;
          case K_ARITH: status = arith(m, *op); break;
          case K_CONV: status = convert(m, *op); break;
          case K_CMP: status = compare(m, *op); break;
          case K_ARR: status = arr(m, *op); break;
          case K_MOV: status = mov(m, *op); break;
          case K_NLL: status = nll(m, *op); break;
          case K_NEG: neg(m, *op); break;
          default: cat(m); break;
        }
        if (status == kStop) goto abandoned;
        sp = m.sp;
        if (status == kSkipPar) next = op + 2;
        break;
      }

      case K_END:
      default:
        goto finish;
    }
    if (!op->chained()) {
      const DecodedOp* before = next;
      if (!statementEnd(next, mark)) goto abandoned;
      if (next != before) landing = next;
    }
    pc = next;
  }

overflow:
  m.sp = sp;
  m.abandonRun("Stack overflow: subroutine calls nested too deeply");
  goto abandoned;
fpError:
  m.floatingPointError();
abandoned:
  end = RunEnd::Abandoned;
  result = 0;
finish:
  m.sp = sp;
  m.fp = fp;
  if constexpr (kMode == ExecMode::Counted) {
    if (executed) *executed = count;
  }
  m.countdown_ = countdown;
  --m.runDepth_;
  strings.resetTemps(levelMark);
  m.callDepth_ = baseCallDepth;
  if (handlerRun) {
    m.sp = savedSp;
    m.fp = savedFp;
  }
  m.lastRunEnd_ = end;
  if (end == RunEnd::Abandoned) {
    if (m.runDepth_ == 0) m.abandoned_ = false;  // unwound to the outermost run
  } else {
    m.runtime_->runEnded(m);
  }
  return result;
}

// --- generic forms ------------------------------------------------------------------------

bool Interpreter::pushLocation(MachineState& m, Location loc) {
  if (!m.reserve(1)) return false;
  m.image.data[m.sp] = loc.block == 0 ? loc.index : m.makeElementRef(loc, m.sp);
  return true;
}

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
    if (w[k] != ref) {  // overwritten since
      m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(1u << k));
      continue;
    }
    if ((ref - StringMemory::kTempBase) / StringMemory::kTempSize < mark) continue;
    int i = n;  // insertion in address order, each buffer once
    while (i > 0 && refs[i - 1] > ref) --i;
    if (i > 0 && refs[i - 1] == ref) continue;
    for (int j = n; j > i; --j) refs[j] = refs[j - 1];
    refs[i] = ref;
    ++n;
  }
  for (int i = 0; i < n; ++i) {
    StringMemory::Temp t = strings.acquireTemp();
    if (t.ref != refs[i] && t.ref != 0) {
      std::memmove(t.data, strings.bytes() + refs[i], StringMemory::kTempSize);
    }
    for (unsigned k = 0; k < 4; ++k) {
      if ((m.scratchTemps_ & (1u << k)) && m.scratchRefs_[k] == refs[i]) {
        w[k] = t.ref;
        m.scratchRefs_[k] = t.ref;
      }
    }
  }
}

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
  noteScratchStore(m, loc, t == T_FIXEDSTRING ? (op.next + 1u) / 2 : n);
  if (t == T_STRING) {
    StringMemory& strings = m.image.strings;
    char copy[StringMemory::kMaxLength];
    std::string_view src = strings.text(w[m.sp]);
    std::memmove(copy, src.data(), src.size());  // the source may be the old text
    std::string_view text(copy, src.size());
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
    uint32_t len = std::min<uint32_t>(op.next, 2 * avail);
    auto* bytes = reinterpret_cast<uint8_t*>(target);
    auto copied = std::min<uint32_t>(len, static_cast<uint32_t>(text.size()));
    std::memmove(bytes, text.data(), copied);
    std::memset(bytes + copied, ' ', len - copied);
    status = kSkipPar;
  } else {
    std::memmove(target, at(w, m.sp), 2u * n);
  }
  m.sp = static_cast<uint16_t>(m.sp + n);
  if (r & R_RECORD) m.sp = static_cast<uint16_t>(m.sp + 1);
  if (r & R_ARRAY) m.sp = static_cast<uint16_t>(m.sp + 1);
  return status;
}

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
    uint32_t len = std::min<uint32_t>({op.next, StringMemory::kMaxLength, 2 * avail});
    StringMemory::Temp temp = m.image.strings.acquireTemp();
    if (temp.ref == 0) m.runtimeError(MachineState::kStringOverflow);
    std::memmove(temp.data, source, len);
    temp.data[len] = 0;
    if (!m.reserve(1)) return kStop;
    m.image.data[m.sp] = temp.ref;
    return kSkipPar;
  }
  auto n = static_cast<uint16_t>(typeWords(t));
  uint16_t copy[4];
  std::memmove(copy, source, 2u * n);
  if (!m.reserve(n)) return kStop;
  std::memmove(m.image.data.at(m.sp), copy, 2u * n);
  return kGoOn;
}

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
  auto from = static_cast<uint8_t>(op.opcode() - OP_ITO + T_INTEGER);
  uint8_t to = op.type();
  int sizeFrom = typeWords(from), sizeTo = typeWords(to);
  int grow = sizeTo - sizeFrom;
  bool covered = to >= T_INTEGER && to <= T_DOUBLE;
  uint16_t* w = m.dataWords();
  uint16_t value[4];
  uint16_t* src = at(w, m.sp);
  if (op.flags() & R_INDIRECT) src = at(w, m.sp + sizeTo);  // under the top value
  if (covered && !convertValue(from, to, src, value)) {
    m.floatingPointError();
    return kStop;
  }
  if (grow > 0 && m.sp < MachineState::kStackLimit + grow) {
    m.abandonRun("Stack overflow: subroutine calls nested too deeply");
    return kStop;
  }
  auto newSp = static_cast<uint16_t>(m.sp - grow);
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
      if (std::isnan(a) || std::isnan(b)) {
        m.floatingPointError();
        return kStop;
      }
      eq = a == b, lt = a < b, gt = a > b;
      break;
    }
    case T_STRING: {
      std::string_view a = m.text(*left), b = m.text(*right);
      int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
      if (c == 0) c = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
      eq = c == 0, lt = c < 0, gt = c > 0;
      break;
    }
    default: break;  // EQL, LSS, GTR give 0, their complements -1
  }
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
  size_t nb = std::min(b.size(), StringMemory::kMaxLength - a.size());
  std::memmove(t.data, a.data(), a.size());
  std::memmove(t.data + a.size(), b.data(), nb);
  t.data[a.size() + nb] = 0;
  *left = t.ref;
}

int Interpreter::arr(MachineState& m, const DecodedOp& op) {
  Location loc = m.resolve(op.operand, op.flags() & (R_LOCAL | R_INDIRECT), 0, 0);
  m.effective = loc;
  uint32_t avail = 0;
  const uint16_t* desc = m.wordsAt(loc, &avail);
  auto word = [&](uint32_t k) -> uint16_t {
    if (loc.block == 0) return m.image.data[static_cast<uint16_t>(loc.index + k)];
    return k < avail ? desc[k] : 0;
  };
  uint16_t dims = word(1);
  uint16_t multiplier = word(2);
  uint32_t offset = 0;
  bool bad = false;
  for (uint32_t d = dims; d >= 1; --d) {
    uint16_t s = m.popWord();
    uint16_t bound = word(2 + d);
    if (s < 1 || s > bound) {
      bad = true;
      if (m.lineNumberOption && m.currentLine > 0) {
        m.editor_->badSubscript(m.currentLine, static_cast<uint16_t>(d), s);
      }
    }
    offset += (static_cast<uint32_t>(s) - 1u) * multiplier;
    multiplier = static_cast<uint16_t>(multiplier * bound);
  }
  if (bad) offset = 0;
  m.pushWord(static_cast<uint16_t>(offset));
  return m.abandoned_ ? kStop : kGoOn;
}

int Interpreter::mov(MachineState& m, const DecodedOp& op) {
  uint8_t flags = op.flags() & (R_LOCAL | R_INDIRECT);
  Location dst = m.resolve(op.operand, flags, 0, 0);
  Location src = m.resolve(m.popWord(), flags, 0, 0);
  m.effective = dst;
  uint32_t da = 0, sa = 0;
  uint16_t* d = m.wordsAt(dst, &da);
  const uint16_t* s = m.wordsAt(src, &sa);
  uint32_t len = std::min<uint32_t>({op.next, 2 * da, 2 * sa});
  std::memmove(d, s, len);
  noteScratchStore(m, dst, (len + 1) / 2);
  return kSkipPar;
}

int Interpreter::nll(MachineState& m, const DecodedOp& op) {
  Location dst = m.resolve(op.operand, op.flags() & (R_LOCAL | R_INDIRECT), 0, 0);
  m.effective = dst;
  uint32_t da = 0;
  uint16_t* d = m.wordsAt(dst, &da);
  uint32_t words = std::min<uint32_t>(op.next / 2u, da);
  std::memset(d, 0, 2u * words);
  noteScratchStore(m, dst, words);
  return kSkipPar;
}

// --- entry points ---------------------------------------------------------------------------

uint16_t runMachine(MachineState& m, bool handlerRun) {
  return Interpreter::run<ExecMode::Normal>(m, handlerRun, 0, nullptr);
}

uint16_t runMachineWithoutMessageChecks(MachineState& m, bool handlerRun) {
  return Interpreter::run<ExecMode::NoMessageChecks>(m, handlerRun, 0, nullptr);
}

uint16_t runMachineCounted(MachineState& m, bool handlerRun, uint64_t limit, uint64_t* executed) {
  return Interpreter::run<ExecMode::Counted>(m, handlerRun, limit, executed);
}

}  // namespace corvane
