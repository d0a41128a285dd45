// The interpreter loop: threaded dispatch over the decoded ops (vm/decode.h),
// one short handler per kind, each ending in NEXT(), which after an
// unchained op ends the statement: the temporaries are reclaimed and the
// message check is made inline, and statementEnd does the rest (keeping
// scratch-word strings, calling the window layer) only when needed. The
// generic forms of the larger instructions are functions below the loop.
#include <algorithm>
#include <array>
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
  static bool pushLocation(MachineState& m, Location loc);
  static void keepScratchTemps(MachineState& m, uint16_t mark);
  static void noteScratchStore(MachineState& m, Location loc, uint32_t words);
};

// --- the loop -----------------------------------------------------------------------------

// The slow half of the statement end: the window layer's process(), with the
// registers handed over in MachineState. Returns false when the run is
// abandoned.
static bool processMessages(MachineState& m) {
  m.pump.process(m.pump.context);
  return !m.abandoned();
}

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"  // labels as values: one jump per handler
#endif
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#endif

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
  // A handler run gives the interrupted run back its registers: stack and
  // frame pointers, the result register a REG may just have set, the
  // effective index and the current line.
  const uint16_t savedSp = m.sp, savedFp = m.fp;
  const Location savedResult = m.resultRegister, savedEffective = m.effective;
  const uint16_t savedLine = m.currentLine;
  // ... and its scratch words: a function result waits there between the
  // RET (a statement end, where messages are processed) and the push that
  // takes it.
  std::array<uint16_t, DataArea::kFirstVariable> savedScratch{};
  std::memcpy(savedScratch.data(), m.dataWords(), sizeof savedScratch);
  const uint8_t savedScratchTemps = m.scratchTemps_;
  const std::array<uint16_t, 4> savedScratchRefs = m.scratchRefs_;
  const uint32_t baseCallDepth = m.callDepth_;
  const uint16_t levelMark = strings.tempMark();
  ++m.runDepth_;

  static const void* const kHandlers[] = {
#define CORVANE_KIND_LABEL(k) &&L_##k,
      CORVANE_OP_KINDS(CORVANE_KIND_LABEL)
#undef CORVANE_KIND_LABEL
  };
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == K_KIND_COUNT);

  static const volatile uint8_t kNothing = 0;
  const DecodedOp* ops = m.decoded_.ops();
  uint32_t size = m.decoded_.size();
  uint16_t* const w = m.dataWords();
  uint16_t sp = m.sp, fp = m.fp;
  uint16_t mark = levelMark;
  uint16_t reclaimTo = mark;
  uint32_t countdown = m.countdown_;
  const volatile uint8_t* queued = m.pump.queued ? m.pump.queued : &kNothing;
  uint64_t count = 0;
  uint16_t result = 0;
  RunEnd end = RunEnd::Instruction;
  const DecodedOp* pc = ops + std::min(img.entryOffset / 5, size);
  const DecodedOp* nx = pc;  // the op to go on with after the current one
  // An unchained REG finds the effective index at the op executed before
  // it: the one before it in the code, or the jump that landed on it.
  const DecodedOp* landing = pc;
  const DecodedOp* jumpFrom = nullptr;

#define TARGET(i) (ops + ((i) < size ? (i) : size))
  // Every taken jump also looks at the window layer's "message queued" byte
  // and, when it is set, makes the statement that ends here run the message
  // check. Every loop passes through a jump, so a waiting message is seen
  // within one loop pass; straight-line code is covered by the countdown.
  // Looking only here, not at every statement end, keeps the per-statement
  // work to one decrement.
#define JUMP_TO(i)                                        \
  do {                                                    \
    nx = TARGET(i);                                       \
    jumpFrom = pc;                                        \
    landing = nx;                                         \
    if constexpr (kMode != ExecMode::NoMessageChecks) {   \
      if (*queued) countdown = 1;                         \
    }                                                     \
  } while (0)
#define SYNC_OUT()                                    \
  do {                                                \
    m.sp = sp;                                        \
    m.fp = fp;                                        \
    m.ip = static_cast<uint32_t>(pc - ops);           \
  } while (0)
  // After anything that may have run a nested handler or a procedure: the
  // registers, and the decoded code if a nested run rebuilt it.
#define SYNC_IN()                                                   \
  do {                                                              \
    sp = m.sp;                                                      \
    fp = m.fp;                                                      \
    if (m.decoded_.ops() != ops) {                                  \
      auto at_ = static_cast<uint32_t>(pc - ops);                   \
      auto nxAt_ = static_cast<uint32_t>(nx - ops);                 \
      ops = m.decoded_.ops();                                       \
      size = m.decoded_.size();                                     \
      pc = ops + std::min(at_, size);                               \
      nx = ops + std::min(nxAt_, size);                             \
      landing = nullptr; /* both pointed into the old ops */        \
      jumpFrom = nullptr;                                           \
    }                                                               \
  } while (0)
#define DISPATCH()                                          \
  do {                                                      \
    if constexpr (kMode == ExecMode::Counted) {             \
      if (++count > limit) goto limitReached;               \
    }                                                       \
    goto* kHandlers[pc->kind];                              \
  } while (0)
  // The end of every op: after an unchained one the statement ends: the
  // temporaries are reclaimed and the statement countdown ticks inline (a
  // taken jump brings it to 1 when a message waits, see JUMP_TO);
  // statementEnd does the rest when scratch words hold temporaries or the
  // countdown fires. Then the next op.
#define STATEMENT_END_SLOW()                                                          \
  ((kMode != ExecMode::NoMessageChecks ? static_cast<int>(--countdown == 0) : 0) |     \
   static_cast<int>(m.scratchTemps_ != 0))
#define NEXT()                                                           \
  do {                                                                   \
    if (!(pc->code & kChainedBit)) {                                     \
      strings.resetTemps(mark);                                          \
      if (STATEMENT_END_SLOW()) [[unlikely]] {                           \
        reclaimTo = mark;                                                \
        goto statementEnd;                                               \
      }                                                                  \
    }                                                                    \
    pc = nx;                                                             \
    DISPATCH();                                                          \
  } while (0)
#define STEP() \
  do {         \
    nx = pc + 1; \
    NEXT();    \
  } while (0)
#define PUSH_CHECK(n) \
  if (sp < kStackLimit + (n)) goto overflow

  // A run starts at a statement boundary.
  reclaimTo = mark;
  if constexpr (kMode != ExecMode::NoMessageChecks) --countdown;
  goto statementEnd;

  // --- specialised pushes and stores ------------------------------------------------
L_K_STO1:
  PUSH_CHECK(1);
  --sp;
  w[sp] = w[pc->operand];
  STEP();
L_K_STO1_L:
  PUSH_CHECK(1);
  --sp;
  w[sp] = *at(w, pc->operand + fp);
  STEP();
L_K_STO2:
  PUSH_CHECK(2);
  sp = static_cast<uint16_t>(sp - 2);
  std::memmove(w + sp, w + pc->operand, 4);
  STEP();
L_K_STO2_L:
  PUSH_CHECK(2);
  sp = static_cast<uint16_t>(sp - 2);
  std::memmove(w + sp, at(w, pc->operand + fp), 4);
  STEP();
L_K_STO4:
  PUSH_CHECK(4);
  sp = static_cast<uint16_t>(sp - 4);
  std::memmove(w + sp, w + pc->operand, 8);
  STEP();
L_K_STO4_L:
  PUSH_CHECK(4);
  sp = static_cast<uint16_t>(sp - 4);
  std::memmove(w + sp, at(w, pc->operand + fp), 8);
  STEP();
L_K_STO_IDX:
  PUSH_CHECK(1);
  --sp;
  w[sp] = pc->operand;
  STEP();
L_K_STO_IDX_L:
  PUSH_CHECK(1);
  --sp;
  w[sp] = static_cast<uint16_t>(pc->operand + fp);
  STEP();
L_K_REC:
  PUSH_CHECK(1);
  --sp;
  w[sp] = w[pc->operand];
  STEP();
L_K_LOD1:
  w[pc->operand] = w[sp];
  ++sp;
  STEP();
L_K_LOD1_L:
  *at(w, pc->operand + fp) = w[sp];
  ++sp;
  STEP();
L_K_LOD1_S:
  w[pc->operand] = w[sp];
  ++sp;
  m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(1u << pc->operand));
  STEP();
L_K_LOD2:
  std::memmove(w + pc->operand, w + sp, 4);
  sp = static_cast<uint16_t>(sp + 2);
  STEP();
L_K_LOD2_L:
  std::memmove(at(w, pc->operand + fp), w + sp, 4);
  sp = static_cast<uint16_t>(sp + 2);
  STEP();
L_K_LOD4:
  std::memmove(w + pc->operand, w + sp, 8);
  sp = static_cast<uint16_t>(sp + 4);
  STEP();
L_K_LOD4_L:
  std::memmove(at(w, pc->operand + fp), w + sp, 8);
  sp = static_cast<uint16_t>(sp + 4);
  STEP();

  // --- specialised arithmetic -----------------------------------------------------------
#define INT_ARITH(label, op)                     \
  label : {                                      \
    uint16_t* left = at(w, sp + 1u);             \
    *left = intArith(op, *left, w[sp]);          \
    ++sp;                                        \
    STEP();                                      \
  }
  INT_ARITH(L_K_ADD_I, OP_ADD)
  INT_ARITH(L_K_SUB_I, OP_SUB)
  INT_ARITH(L_K_MUL_I, OP_MUL)
  INT_ARITH(L_K_DIV_I, OP_DIV)
#define LONG_ARITH(label, op)                                                \
  label : {                                                                  \
    uint16_t* left = at(w, sp + 2u);                                         \
    st(left, longArith(op, ld<uint32_t>(left), ld<uint32_t>(w + sp)));       \
    sp = static_cast<uint16_t>(sp + 2);                                      \
    STEP();                                                                  \
  }
  LONG_ARITH(L_K_ADD_L, OP_ADD)
  LONG_ARITH(L_K_SUB_L, OP_SUB)
  LONG_ARITH(L_K_MUL_L, OP_MUL)
  LONG_ARITH(L_K_DIV_L, OP_DIV)
#define FLOAT_ARITH(label, F, words, op)                                     \
  label : {                                                                  \
    uint16_t* left = at(w, sp + (words));                                    \
    F r;                                                                     \
    if (!floatArith(op, ld<F>(left), ld<F>(w + sp), &r)) goto fpError;       \
    st(left, r);                                                             \
    sp = static_cast<uint16_t>(sp + (words));                                \
    STEP();                                                                  \
  }
  FLOAT_ARITH(L_K_ADD_R, float, 2u, OP_ADD)
  FLOAT_ARITH(L_K_SUB_R, float, 2u, OP_SUB)
  FLOAT_ARITH(L_K_MUL_R, float, 2u, OP_MUL)
  FLOAT_ARITH(L_K_DIV_R, float, 2u, OP_DIV)
  FLOAT_ARITH(L_K_ADD_D, double, 4u, OP_ADD)
  FLOAT_ARITH(L_K_SUB_D, double, 4u, OP_SUB)
  FLOAT_ARITH(L_K_MUL_D, double, 4u, OP_MUL)
  FLOAT_ARITH(L_K_DIV_D, double, 4u, OP_DIV)
#define INT_COMPARE(label, expr)                                             \
  label : {                                                                  \
    uint16_t* left = at(w, sp + 1u);                                         \
    auto a = static_cast<int16_t>(*left), b = static_cast<int16_t>(w[sp]);   \
    *left = truth(expr);                                                     \
    ++sp;                                                                    \
    STEP();                                                                  \
  }
  INT_COMPARE(L_K_EQL_I, a == b)
  INT_COMPARE(L_K_NEQ_I, a != b)
  INT_COMPARE(L_K_LSS_I, a < b)
  INT_COMPARE(L_K_LEQ_I, a <= b)
  INT_COMPARE(L_K_GTR_I, a > b)
  INT_COMPARE(L_K_GEQ_I, a >= b)
#define LONG_COMPARE(label, expr)                                            \
  label : {                                                                  \
    auto a = ld<int32_t>(at(w, sp + 2u)), b = ld<int32_t>(w + sp);           \
    sp = static_cast<uint16_t>(sp + 3);                                      \
    w[sp] = truth(expr);                                                     \
    STEP();                                                                  \
  }
  LONG_COMPARE(L_K_EQL_L, a == b)
  LONG_COMPARE(L_K_NEQ_L, a != b)
  LONG_COMPARE(L_K_LSS_L, a < b)
  LONG_COMPARE(L_K_LEQ_L, a <= b)
  LONG_COMPARE(L_K_GTR_L, a > b)
  LONG_COMPARE(L_K_GEQ_L, a >= b)
  // Real and Double: a NaN operand is an invalid operation.
#define FLOAT_COMPARE(label, F, words, expr)                                 \
  label : {                                                                  \
    auto a = ld<F>(at(w, sp + (words))), b = ld<F>(w + sp);                  \
    if (std::isnan(a) || std::isnan(b)) goto fpError;                        \
    sp = static_cast<uint16_t>(sp + 2 * (words) - 1);                        \
    w[sp] = truth(expr);                                                     \
    STEP();                                                                  \
  }
  FLOAT_COMPARE(L_K_EQL_R, float, 2u, a == b)
  FLOAT_COMPARE(L_K_NEQ_R, float, 2u, a != b)
  FLOAT_COMPARE(L_K_LSS_R, float, 2u, a < b)
  FLOAT_COMPARE(L_K_LEQ_R, float, 2u, a <= b)
  FLOAT_COMPARE(L_K_GTR_R, float, 2u, a > b)
  FLOAT_COMPARE(L_K_GEQ_R, float, 2u, a >= b)
  FLOAT_COMPARE(L_K_EQL_D, double, 4u, a == b)
  FLOAT_COMPARE(L_K_NEQ_D, double, 4u, a != b)
  FLOAT_COMPARE(L_K_LSS_D, double, 4u, a < b)
  FLOAT_COMPARE(L_K_LEQ_D, double, 4u, a <= b)
  FLOAT_COMPARE(L_K_GTR_D, double, 4u, a > b)
  FLOAT_COMPARE(L_K_GEQ_D, double, 4u, a >= b)

L_K_ITO_L:
  PUSH_CHECK(1);
  --sp;
  st(w + sp, static_cast<int32_t>(static_cast<int16_t>(w[sp + 1])));
  STEP();
L_K_ITO_R:
  PUSH_CHECK(1);
  --sp;
  st(w + sp, static_cast<float>(static_cast<int16_t>(w[sp + 1])));
  STEP();
L_K_ITO_D:
  PUSH_CHECK(3);
  sp = static_cast<uint16_t>(sp - 3);
  st(w + sp, static_cast<double>(static_cast<int16_t>(w[sp + 3])));
  STEP();
L_K_LTO_I: {
  auto v = ld<uint32_t>(w + sp);
  ++sp;
  w[sp] = static_cast<uint16_t>(v);
  STEP();
}
L_K_LTO_R:
  st(w + sp, static_cast<float>(ld<int32_t>(w + sp)));
  STEP();
L_K_LTO_D: {
  auto v = ld<int32_t>(w + sp);
  PUSH_CHECK(2);
  sp = static_cast<uint16_t>(sp - 2);
  st(w + sp, static_cast<double>(v));
  STEP();
}
  // Conversions from Real and Double: the shared rule, checked, in place.
L_K_RTO_I:
L_K_RTO_L:
L_K_RTO_D:
L_K_DTO_I:
L_K_DTO_L:
L_K_DTO_R: {
  uint8_t from = (pc->kind == K_RTO_I || pc->kind == K_RTO_L || pc->kind == K_RTO_D) ? T_REAL
                                                                                     : T_DOUBLE;
  uint8_t to = pc->type();
  int grow = typeWords(to) - typeWords(from);
  if (grow > 0) PUSH_CHECK(grow);
  auto dst = static_cast<uint16_t>(sp - grow);
  uint16_t tmp[4];
  if (!convertValue(from, to, w + sp, tmp)) goto fpError;
  std::memmove(w + dst, tmp, 2u * static_cast<uint32_t>(typeWords(to)));
  sp = dst;
  STEP();
}
L_K_NEG_I:
  w[sp] = static_cast<uint16_t>(0u - w[sp]);
  STEP();
L_K_NEG_L:
  st(w + sp, 0u - ld<uint32_t>(w + sp));
  STEP();
L_K_ARR1: {
  // One dimension, subscript in range: offset (s - 1) * element size.
  const uint16_t* desc = w + pc->operand;
  uint16_t s = w[sp];
  if (*at(w, pc->operand + 1u) != 1 || s < 1 || s > *at(w, pc->operand + 3u)) goto L_K_ARR;
  w[sp] = static_cast<uint16_t>((s - 1u) * *at(w, pc->operand + 2u));
  (void)desc;
  STEP();
}

  // One word of an array element: the element offset is the stack word (for
  // LOD under the value). The location is recorded for a REG after it.
L_K_STO1_A: {
  uint16_t handle = w[pc->operand];
  uint32_t words = 0;
  uint16_t* block = img.arrays.block(handle, &words);
  if (!block) goto L_K_STO;
  uint16_t offset = w[sp];
  m.effective = Location{handle, offset};
  w[sp] = block[offset < words ? offset : 0];
  STEP();
}
L_K_LOD1_A: {
  uint16_t handle = w[pc->operand];
  uint32_t words = 0;
  uint16_t* block = img.arrays.block(handle, &words);
  if (!block) goto L_K_LOD;
  uint16_t offset = *at(w, sp + 1u);
  m.effective = Location{handle, offset};
  block[offset < words ? offset : 0] = w[sp];
  sp = static_cast<uint16_t>(sp + 2);
  STEP();
}

  // --- fused ops: the pushes of an expression with its operator -------------------------
  // A push's operand, plain or relative to the frame pointer (its local flag).
#define OPND(p) \
  at(w, (p)->operand + (fp & static_cast<uint16_t>(0u - ((static_cast<unsigned>((p)->typeFlags) >> 6) & 1u))))
#define P2_FUSED_I(kind, EXPR)                                                \
  L_##kind : {                                                                \
    PUSH_CHECK(2);                                                            \
    uint16_t a_ = *OPND(pc), b_ = *OPND(pc + 1);                              \
    --sp;                                                                     \
    w[sp] = (EXPR);                                                           \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_I(kind, EXPR)                                                \
  L_##kind : {                                                                \
    PUSH_CHECK(1);                                                            \
    uint16_t a_ = w[sp], b_ = *OPND(pc);                                      \
    w[sp] = (EXPR);                                                           \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_L_ARITH(kind, EXPR)                                          \
  L_##kind : {                                                                \
    PUSH_CHECK(4);                                                            \
    uint32_t a_ = ld<uint32_t>(OPND(pc)), b_ = ld<uint32_t>(OPND(pc + 1));    \
    sp = static_cast<uint16_t>(sp - 2);                                       \
    st(w + sp, static_cast<uint32_t>(EXPR));                                  \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_L_ARITH(kind, EXPR)                                          \
  L_##kind : {                                                                \
    PUSH_CHECK(2);                                                            \
    uint32_t a_ = ld<uint32_t>(w + sp), b_ = ld<uint32_t>(OPND(pc));          \
    st(w + sp, static_cast<uint32_t>(EXPR));                                  \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_L_CMP(kind, EXPR)                                            \
  L_##kind : {                                                                \
    PUSH_CHECK(4);                                                            \
    uint32_t a_ = ld<uint32_t>(OPND(pc)), b_ = ld<uint32_t>(OPND(pc + 1));    \
    --sp;                                                                     \
    w[sp] = truth(EXPR);                                                      \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_L_CMP(kind, EXPR)                                            \
  L_##kind : {                                                                \
    PUSH_CHECK(2);                                                            \
    uint32_t a_ = ld<uint32_t>(w + sp), b_ = ld<uint32_t>(OPND(pc));          \
    ++sp;                                                                     \
    w[sp] = truth(EXPR);                                                      \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_F_ARITH(kind, F, W, OP)                                      \
  L_##kind : {                                                                \
    PUSH_CHECK(2 * (W));                                                      \
    F a_ = ld<F>(OPND(pc)), b_ = ld<F>(OPND(pc + 1)), r_;                     \
    if (!floatArith(OP, a_, b_, &r_)) goto fpError;                           \
    sp = static_cast<uint16_t>(sp - (W));                                     \
    st(w + sp, r_);                                                           \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_F_ARITH(kind, F, W, OP)                                      \
  L_##kind : {                                                                \
    PUSH_CHECK(W);                                                            \
    F a_ = ld<F>(w + sp), b_ = ld<F>(OPND(pc)), r_;                           \
    if (!floatArith(OP, a_, b_, &r_)) goto fpError;                           \
    st(w + sp, r_);                                                           \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_F_CMP(kind, F, W, EXPR)                                      \
  L_##kind : {                                                                \
    PUSH_CHECK(2 * (W));                                                      \
    F a_ = ld<F>(OPND(pc)), b_ = ld<F>(OPND(pc + 1));                         \
    if (std::isnan(a_) || std::isnan(b_)) goto fpError;                       \
    --sp;                                                                     \
    w[sp] = truth(EXPR);                                                      \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_F_CMP(kind, F, W, EXPR)                                      \
  L_##kind : {                                                                \
    PUSH_CHECK(W);                                                            \
    F a_ = ld<F>(w + sp), b_ = ld<F>(OPND(pc));                               \
    if (std::isnan(a_) || std::isnan(b_)) goto fpError;                       \
    sp = static_cast<uint16_t>(sp + (W) - 1);                                 \
    w[sp] = truth(EXPR);                                                      \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
  P2_FUSED_I(K_P2_ADD_I, intArith(OP_ADD, a_, b_))
  P2_FUSED_I(K_P2_SUB_I, intArith(OP_SUB, a_, b_))
  P2_FUSED_I(K_P2_MUL_I, intArith(OP_MUL, a_, b_))
  P2_FUSED_I(K_P2_DIV_I, intArith(OP_DIV, a_, b_))
  P2_FUSED_I(K_P2_AND_I, static_cast<uint16_t>(a_ & b_))
  P2_FUSED_I(K_P2_OR_I, static_cast<uint16_t>(a_ | b_))
  P2_FUSED_I(K_P2_EQL_I, truth(static_cast<int16_t>(a_) == static_cast<int16_t>(b_)))
  P2_FUSED_I(K_P2_NEQ_I, truth(static_cast<int16_t>(a_) != static_cast<int16_t>(b_)))
  P2_FUSED_I(K_P2_LSS_I, truth(static_cast<int16_t>(a_) < static_cast<int16_t>(b_)))
  P2_FUSED_I(K_P2_LEQ_I, truth(static_cast<int16_t>(a_) <= static_cast<int16_t>(b_)))
  P2_FUSED_I(K_P2_GTR_I, truth(static_cast<int16_t>(a_) > static_cast<int16_t>(b_)))
  P2_FUSED_I(K_P2_GEQ_I, truth(static_cast<int16_t>(a_) >= static_cast<int16_t>(b_)))
  P2_FUSED_L_ARITH(K_P2_ADD_L, longArith(OP_ADD, a_, b_))
  P2_FUSED_L_ARITH(K_P2_SUB_L, longArith(OP_SUB, a_, b_))
  P2_FUSED_L_ARITH(K_P2_MUL_L, longArith(OP_MUL, a_, b_))
  P2_FUSED_L_ARITH(K_P2_DIV_L, longArith(OP_DIV, a_, b_))
  P2_FUSED_L_CMP(K_P2_EQL_L, static_cast<int32_t>(a_) == static_cast<int32_t>(b_))
  P2_FUSED_L_CMP(K_P2_NEQ_L, static_cast<int32_t>(a_) != static_cast<int32_t>(b_))
  P2_FUSED_L_CMP(K_P2_LSS_L, static_cast<int32_t>(a_) < static_cast<int32_t>(b_))
  P2_FUSED_L_CMP(K_P2_LEQ_L, static_cast<int32_t>(a_) <= static_cast<int32_t>(b_))
  P2_FUSED_L_CMP(K_P2_GTR_L, static_cast<int32_t>(a_) > static_cast<int32_t>(b_))
  P2_FUSED_L_CMP(K_P2_GEQ_L, static_cast<int32_t>(a_) >= static_cast<int32_t>(b_))
  P2_FUSED_F_ARITH(K_P2_ADD_R, float, 2, OP_ADD)
  P2_FUSED_F_ARITH(K_P2_SUB_R, float, 2, OP_SUB)
  P2_FUSED_F_ARITH(K_P2_MUL_R, float, 2, OP_MUL)
  P2_FUSED_F_ARITH(K_P2_DIV_R, float, 2, OP_DIV)
  P2_FUSED_F_CMP(K_P2_EQL_R, float, 2, a_ == b_)
  P2_FUSED_F_CMP(K_P2_NEQ_R, float, 2, a_ != b_)
  P2_FUSED_F_CMP(K_P2_LSS_R, float, 2, a_ < b_)
  P2_FUSED_F_CMP(K_P2_LEQ_R, float, 2, a_ <= b_)
  P2_FUSED_F_CMP(K_P2_GTR_R, float, 2, a_ > b_)
  P2_FUSED_F_CMP(K_P2_GEQ_R, float, 2, a_ >= b_)
  P2_FUSED_F_ARITH(K_P2_ADD_D, double, 4, OP_ADD)
  P2_FUSED_F_ARITH(K_P2_SUB_D, double, 4, OP_SUB)
  P2_FUSED_F_ARITH(K_P2_MUL_D, double, 4, OP_MUL)
  P2_FUSED_F_ARITH(K_P2_DIV_D, double, 4, OP_DIV)
  P2_FUSED_F_CMP(K_P2_EQL_D, double, 4, a_ == b_)
  P2_FUSED_F_CMP(K_P2_NEQ_D, double, 4, a_ != b_)
  P2_FUSED_F_CMP(K_P2_LSS_D, double, 4, a_ < b_)
  P2_FUSED_F_CMP(K_P2_LEQ_D, double, 4, a_ <= b_)
  P2_FUSED_F_CMP(K_P2_GTR_D, double, 4, a_ > b_)
  P2_FUSED_F_CMP(K_P2_GEQ_D, double, 4, a_ >= b_)
  P1_FUSED_I(K_P1_ADD_I, intArith(OP_ADD, a_, b_))
  P1_FUSED_I(K_P1_SUB_I, intArith(OP_SUB, a_, b_))
  P1_FUSED_I(K_P1_MUL_I, intArith(OP_MUL, a_, b_))
  P1_FUSED_I(K_P1_DIV_I, intArith(OP_DIV, a_, b_))
  P1_FUSED_I(K_P1_AND_I, static_cast<uint16_t>(a_ & b_))
  P1_FUSED_I(K_P1_OR_I, static_cast<uint16_t>(a_ | b_))
  P1_FUSED_I(K_P1_EQL_I, truth(static_cast<int16_t>(a_) == static_cast<int16_t>(b_)))
  P1_FUSED_I(K_P1_NEQ_I, truth(static_cast<int16_t>(a_) != static_cast<int16_t>(b_)))
  P1_FUSED_I(K_P1_LSS_I, truth(static_cast<int16_t>(a_) < static_cast<int16_t>(b_)))
  P1_FUSED_I(K_P1_LEQ_I, truth(static_cast<int16_t>(a_) <= static_cast<int16_t>(b_)))
  P1_FUSED_I(K_P1_GTR_I, truth(static_cast<int16_t>(a_) > static_cast<int16_t>(b_)))
  P1_FUSED_I(K_P1_GEQ_I, truth(static_cast<int16_t>(a_) >= static_cast<int16_t>(b_)))
  P1_FUSED_L_ARITH(K_P1_ADD_L, longArith(OP_ADD, a_, b_))
  P1_FUSED_L_ARITH(K_P1_SUB_L, longArith(OP_SUB, a_, b_))
  P1_FUSED_L_ARITH(K_P1_MUL_L, longArith(OP_MUL, a_, b_))
  P1_FUSED_L_ARITH(K_P1_DIV_L, longArith(OP_DIV, a_, b_))
  P1_FUSED_L_CMP(K_P1_EQL_L, static_cast<int32_t>(a_) == static_cast<int32_t>(b_))
  P1_FUSED_L_CMP(K_P1_NEQ_L, static_cast<int32_t>(a_) != static_cast<int32_t>(b_))
  P1_FUSED_L_CMP(K_P1_LSS_L, static_cast<int32_t>(a_) < static_cast<int32_t>(b_))
  P1_FUSED_L_CMP(K_P1_LEQ_L, static_cast<int32_t>(a_) <= static_cast<int32_t>(b_))
  P1_FUSED_L_CMP(K_P1_GTR_L, static_cast<int32_t>(a_) > static_cast<int32_t>(b_))
  P1_FUSED_L_CMP(K_P1_GEQ_L, static_cast<int32_t>(a_) >= static_cast<int32_t>(b_))
  P1_FUSED_F_ARITH(K_P1_ADD_R, float, 2, OP_ADD)
  P1_FUSED_F_ARITH(K_P1_SUB_R, float, 2, OP_SUB)
  P1_FUSED_F_ARITH(K_P1_MUL_R, float, 2, OP_MUL)
  P1_FUSED_F_ARITH(K_P1_DIV_R, float, 2, OP_DIV)
  P1_FUSED_F_CMP(K_P1_EQL_R, float, 2, a_ == b_)
  P1_FUSED_F_CMP(K_P1_NEQ_R, float, 2, a_ != b_)
  P1_FUSED_F_CMP(K_P1_LSS_R, float, 2, a_ < b_)
  P1_FUSED_F_CMP(K_P1_LEQ_R, float, 2, a_ <= b_)
  P1_FUSED_F_CMP(K_P1_GTR_R, float, 2, a_ > b_)
  P1_FUSED_F_CMP(K_P1_GEQ_R, float, 2, a_ >= b_)
  P1_FUSED_F_ARITH(K_P1_ADD_D, double, 4, OP_ADD)
  P1_FUSED_F_ARITH(K_P1_SUB_D, double, 4, OP_SUB)
  P1_FUSED_F_ARITH(K_P1_MUL_D, double, 4, OP_MUL)
  P1_FUSED_F_ARITH(K_P1_DIV_D, double, 4, OP_DIV)
  P1_FUSED_F_CMP(K_P1_EQL_D, double, 4, a_ == b_)
  P1_FUSED_F_CMP(K_P1_NEQ_D, double, 4, a_ != b_)
  P1_FUSED_F_CMP(K_P1_LSS_D, double, 4, a_ < b_)
  P1_FUSED_F_CMP(K_P1_LEQ_D, double, 4, a_ <= b_)
  P1_FUSED_F_CMP(K_P1_GTR_D, double, 4, a_ > b_)
  P1_FUSED_F_CMP(K_P1_GEQ_D, double, 4, a_ >= b_)
  // push a, push b, compare, JZ: the comparison decides the jump.
#define P2J_FUSED(kind, T, W, NANCHECK, REL)                                  \
  L_##kind : {                                                                \
    PUSH_CHECK(2 * (W));                                                      \
    T a_ = ld<T>(OPND(pc)), b_ = ld<T>(OPND(pc + 1));                         \
    if (NANCHECK && (std::isnan(static_cast<double>(a_)) ||                    \
                     std::isnan(static_cast<double>(b_))))                     \
      goto fpError;                                                           \
    pc += 3; /* the JZ */                                                     \
    if (a_ REL b_) {                                                          \
      nx = pc + 1;                                                            \
    } else {                                                                  \
      JUMP_TO(pc->operand);                                                   \
    }                                                                         \
    NEXT();                                                                   \
  }
#define P2J_ALL(suffix, T, W, NANCHECK)                          \
  P2J_FUSED(K_P2J_EQL_##suffix, T, W, NANCHECK, ==)              \
  P2J_FUSED(K_P2J_NEQ_##suffix, T, W, NANCHECK, !=)              \
  P2J_FUSED(K_P2J_LSS_##suffix, T, W, NANCHECK, <)               \
  P2J_FUSED(K_P2J_LEQ_##suffix, T, W, NANCHECK, <=)              \
  P2J_FUSED(K_P2J_GTR_##suffix, T, W, NANCHECK, >)               \
  P2J_FUSED(K_P2J_GEQ_##suffix, T, W, NANCHECK, >=)
  P2J_ALL(I, int16_t, 1u, false)
  P2J_ALL(L, int32_t, 2u, false)
  P2J_ALL(R, float, 2u, true)
  P2J_ALL(D, double, 4u, true)
L_K_P1_ARR1: {
  // A subscript pushed for a 1-dimensional array, in range: the offset.
  PUSH_CHECK(1);
  uint16_t s = *OPND(pc);
  uint16_t desc = (pc + 1)->operand;
  --sp;
  w[sp] = s;
  ++pc;
  if (*at(w, desc + 1u) != 1 || s < 1 || s > *at(w, desc + 3u)) goto L_K_ARR;
  w[sp] = static_cast<uint16_t>((s - 1u) * *at(w, desc + 2u));
  STEP();
}
#undef P2J_FUSED
#undef P2J_ALL
#undef OPND
#undef P2_FUSED_I
#undef P1_FUSED_I
#undef P2_FUSED_L_ARITH
#undef P1_FUSED_L_ARITH
#undef P2_FUSED_L_CMP
#undef P1_FUSED_L_CMP
#undef P2_FUSED_F_ARITH
#undef P1_FUSED_F_ARITH
#undef P2_FUSED_F_CMP
#undef P1_FUSED_F_CMP

  // --- control --------------------------------------------------------------------------
L_K_NOP:
  STEP();
L_K_JMP:
  JUMP_TO(pc->operand);
  NEXT();
L_K_JZ: {
  uint16_t v = w[sp];
  ++sp;
  if (v == 0) {
    JUMP_TO(pc->operand);
  } else {
    nx = pc + 1;
  }
  NEXT();
}
L_K_CALL:
  PUSH_CHECK(1);
  --sp;
  w[sp] = fp;
  fp = sp;
  if (m.callDepth_ < MachineState::kCallMarks) {
    m.callMarks_[m.callDepth_] = mark;
    m.callResults_[m.callDepth_] = m.resultRegister;
  }
  ++m.callDepth_;
  mark = strings.tempMark();
  JUMP_TO(pc->operand);
  NEXT();
L_K_RET: {
  fp = w[sp];
  uint16_t back = *at(w, sp + 1u);
  sp = static_cast<uint16_t>(sp + 2 + pc->operand);
  JUMP_TO(back);
  // The statement that RET ends belongs to the subroutine: reclaim to the
  // subroutine's mark, then go back to the caller's.
  reclaimTo = mark;
  if (m.callDepth_ > baseCallDepth) {
    --m.callDepth_;
    if (m.callDepth_ < MachineState::kCallMarks) {
      mark = m.callMarks_[m.callDepth_];
      m.resultRegister = m.callResults_[m.callDepth_];
    }
  }
  if (!(pc->code & kChainedBit)) {
    strings.resetTemps(reclaimTo);
    if (STATEMENT_END_SLOW()) goto statementEnd;
  }
  pc = nx;
  DISPATCH();
}
L_K_SP: {
  auto k = static_cast<int16_t>(pc->operand);
  if (k >= 0) {
    sp = static_cast<uint16_t>(sp + k);
  } else {
    auto n = static_cast<uint16_t>(-k);
    PUSH_CHECK(n);
    sp = static_cast<uint16_t>(sp - n);
    std::memset(w + sp, 0, 2u * n);
  }
  STEP();
}
L_K_AND:
  *at(w, sp + 1u) &= w[sp];
  ++sp;
  STEP();
L_K_OR:
  *at(w, sp + 1u) |= w[sp];
  ++sp;
  STEP();
L_K_NOT:
  w[sp] = static_cast<uint16_t>(~w[sp]);
  STEP();
L_K_REG: {
  Location loc;
  if (pc->code == OP_REG) {  // unchained: the index of the op before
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
    loc = Location{0, pc->operand};
  }
  m.effective = loc;
  m.resultRegister = loc;
  landing = nullptr;
  STEP();
}
L_K_LINE:
  m.currentLine = pc->operand;
  nx = pc + 1;
  if (m.traceState == kTraceOn) {
    SYNC_OUT();
    if (m.editor_->traceLine(pc->operand) != 1) m.traceState = kTraceOff;
    if (m.abandoned_) goto abandoned;
    SYNC_IN();
  }
  NEXT();
L_K_PRO:
L_K_FUN: {
  nx = pc + 1;
  SYNC_OUT();
  m.scratchTemps_ = 0;  // the library writes scratch words as it likes
  uint32_t before = m.ip;
  if (pc->kind == K_PRO) {
    result = m.runtime_->callProcedure(m, pc->instruction());
  } else {
    m.runtime_->callFunction(m, pc->instruction());
  }
  if (m.abandoned_) goto abandoned;
  SYNC_IN();
  if (m.ip != before) JUMP_TO(m.ip + 1);  // the procedure consumed instructions after it
  if (result != 0) {
    end = RunEnd::Procedure;
    goto finish;
  }
  NEXT();
}

  // --- generic forms ----------------------------------------------------------------------
L_K_LOD:
L_K_STO:
L_K_ARITH:
L_K_CONV:
L_K_CMP:
L_K_ARR:
L_K_MOV:
L_K_NLL:
L_K_NEG:
L_K_CAT: {
  SYNC_OUT();
  int status = kGoOn;
  switch (pc->opcode()) {
    case OP_LOD: status = lod(m, *pc); break;
    case OP_STO: status = sto(m, *pc); break;
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: status = arith(m, *pc); break;
    case OP_ITO: case OP_LTO: case OP_RTO: case OP_DTO: status = convert(m, *pc); break;
    case OP_ARR: status = arr(m, *pc); break;
    case OP_MOV: status = mov(m, *pc); break;
    case OP_NLL: status = nll(m, *pc); break;
    case OP_NEG: neg(m, *pc); break;
    case OP_CAT: cat(m); break;
    default: status = compare(m, *pc); break;
  }
  if (status == kStop || m.abandoned_) goto abandoned;  // a box may have run a nested run
  sp = m.sp;
  nx = status == kSkipPar ? pc + 2 : pc + 1;
  NEXT();
}

L_K_END:
  goto finish;

  // Between statements: reclaim the statement's temporaries, keep what
  // scratch words still need, then the cheap message check; only when it
  // fires, the window layer's process(). Then the op in nx.
statementEnd:
  strings.resetTemps(reclaimTo);
  if (m.scratchTemps_) keepScratchTemps(m, reclaimTo);
  if constexpr (kMode != ExecMode::NoMessageChecks) {
    if (countdown == 0 || *queued) {
      countdown = m.pump.interval ? m.pump.interval : 1;
      if (m.pump.process) {
        pc = nx;
        SYNC_OUT();
        m.countdown_ = countdown;
        bool goOn = processMessages(m);
        countdown = m.countdown_;
        queued = m.pump.queued ? m.pump.queued : &kNothing;
        if (!goOn) goto abandoned;
        SYNC_IN();
        nx = pc;
      }
    }
  }
  pc = nx;
  DISPATCH();

overflow:
  m.sp = sp;
  m.stackOverflow();
  goto abandoned;
fpError:
  m.floatingPointError();
  goto abandoned;
limitReached: __attribute__((unused));
  m.abandoned_ = true;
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
    m.resultRegister = savedResult;
    m.effective = savedEffective;
    m.currentLine = savedLine;
    std::memcpy(m.dataWords(), savedScratch.data(), sizeof savedScratch);
    m.scratchTemps_ = savedScratchTemps;
    m.scratchRefs_ = savedScratchRefs;
  }
  m.lastRunEnd_ = end;
  if (end == RunEnd::Abandoned) {
    if (m.runDepth_ == 0) m.abandoned_ = false;  // unwound to the outermost run
  } else {
    m.runtime_->runEnded(m);
  }
  return result;
#undef TARGET
#undef JUMP_TO
#undef SYNC_OUT
#undef SYNC_IN
#undef DISPATCH
#undef NEXT
#undef STEP
#undef PUSH_CHECK
#undef INT_ARITH
#undef LONG_ARITH
#undef FLOAT_ARITH
#undef INT_COMPARE
#undef LONG_COMPARE
#undef FLOAT_COMPARE
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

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
    m.stackOverflow();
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
