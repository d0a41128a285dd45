// The interpreter loop: threaded dispatch over the decoded ops (vm/decode.h),
// one handler per kind: the specialised forms, the fused instruction
// sequences (whose rules decode.h states), control, and the calls of the
// generic forms (generic_forms.cpp) for everything else; what the operators
// compute is in value_rules.h. Each handler ends in NEXT(), which after an
// unchained op ends the statement: the temporaries are reclaimed and the
// statement countdown ticks inline, and statementEnd does the rest (keeping
// scratch-word strings, calling the window layer) only when the countdown
// fires. docs/interpreter.md describes the whole.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "vm/interpreter.h"
#include "vm/value_rules.h"

namespace corvane {

using namespace values;

namespace {
// Runs a machine's decoded ops until an op ends the run, a procedure returns a nonzero result or
// the run is abandoned. A run first brings the decoded code up to date, then either resets the
// machine or, for a handler run, saves the interrupted run's registers. Control then goes from
// handler to handler through DISPATCH, with statementEnd between statements and finish at the
// close. The stack pointer and the countdown live in local variables, so code that calls out must
// write them back to MachineState first and read them again afterwards. The three entry points at
// the end differ only in the loop's mode.
constexpr uint16_t kStackLimit = MachineState::kStackLimit;

// ADD ... DIV of one type by its rule; false on a floating-point error.
template <class T>
inline bool arithValue(uint8_t op, T a, T b, T* r) {
  // Gives the fused ops that convert an operand one form for the four number types. The type picks
  // the branch at compile time, so for Integers and Longs the caller's test for an error folds
  // away and only Real and Double keep a way back to the single instructions.
  if constexpr (std::is_same_v<T, uint16_t>) {
    *r = intArith(op, a, b);
    // The Integer rule has no failure result, so a caller that tests the return value does not
    // hand over to the single instructions on account of the arithmetic.
    return true;
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    *r = longArith(op, a, b);
    return true;
  } else {
    // On false the caller must not use *r. The fused ops then run their instructions one by one,
    // and the operator meets the same error again at its own instruction, with its operands on the
    // stack.
    return floatArith(op, a, b, r);
  }
}
}  // namespace

// --- the loop -----------------------------------------------------------------------------

// The slow half of the statement end: the window layer's process(), with the
// registers handed over in MachineState. Returns false when the run is
// abandoned.
static bool processMessages(MachineState& m) {
  // The caller has already tested that process is set and has written sp, ip and the countdown to
  // MachineState. The window layer may start a nested run from here, which works on the stack
  // below the sp handed over, so a stale m.sp would let it overwrite live words.
  m.pump.process(m.pump.context);
  // The abandoned flag is read after the call, as a nested run or a box shown by the window layer
  // can have set it. On false the caller leaves through abandonedOutside and does not touch the
  // ops again.
  return !m.abandoned();
}

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"  // labels as values: one jump per handler
#endif
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#endif

// The mode is a template argument so that the op count and the message checks cost nothing in the
// loops that lack them. handlerRun marks a run started while another is interrupted on the same
// machine. limit and executed matter only in Counted mode. The return value is the nonzero result
// of the procedure that ended the run, or 0 for any other end.
template <Interpreter::Mode kMode>
uint16_t Interpreter::run(MachineState& m, bool handlerRun, uint64_t limit, uint64_t* executed) {
  ProgramImage& img = m.image;
  StringMemory& strings = img.strings;
  // While outer runs are still unwinding from an abandon, a new run must not execute anything.
  // This return comes before runDepth_ is raised and before any register is touched, so there is
  // nothing to undo; executed is left unwritten as well.
  if (m.abandoned_) {
    m.lastRunEnd_ = RunEnd::Abandoned;
    return 0;
  }
  // Must come before ops and size are taken from m.decoded_ below, because a rebuild can replace
  // the op array. When a nested run rebuilds here, the interrupted outer run notices the new array
  // in its SYNC_IN and moves its own pointers over.
  if (!m.decoded_.upToDate(img.code, m.specialise, *m.runtime_)) {
    m.decoded_.rebuild(img.code, m.specialise, *m.runtime_);
  }
  // Only a fresh run starts from a clean machine. A handler run keeps the stack, the string heap
  // and the temporaries as they are, since the interrupted run still refers to them, and works
  // below the stack pointer it finds.
  if (!handlerRun) {
    m.errorValue = 0;
    m.traceState = 0;
    // The stack grows downwards, so the empty stack has sp at the top. With fp equal to it, ops
    // with the local flag outside a subroutine are relative to the stack top.
    m.sp = m.fp = MachineState::kStackTop;
    m.mouseButton = 0;
    m.mousePosition = 0;
    m.eventParameter = 0;
    strings.resetHeap();
    // The heap and the temporaries are reset together with the scratch-word flags and the call
    // depth, since a flag that survived would make the first statement end keep a temporary that
    // no longer exists.
    strings.resetTemps(0);
    m.scratchTemps_ = 0;
    m.callDepth_ = 0;
    m.runtime_->runStarting(m);
  }
  // A handler run gives the interrupted run back its registers: stack and
  // frame pointers, the result register a REG may just have set, the
  // effective index and the current line.
  const uint16_t savedSp = m.sp, savedFp = m.fp;
  // The result register is saved as well as the effective index because a REG sets both. If a
  // handler ran between a REG and the procedure that uses its location, the procedure would
  // otherwise deliver its result to wherever the handler's last REG pointed.
  const Location savedResult = m.resultRegister, savedEffective = m.effective;
  const uint16_t savedLine = m.currentLine;
  // ... and its scratch words: a function result waits there between the
  // RET (a statement end, where messages are processed) and the push that
  // takes it.
  std::array<uint16_t, DataArea::kFirstVariable> savedScratch{};
  // Copies the words below kFirstVariable, which are the scratch words. The flags and the
  // references that say which of them hold string temporaries are saved along with them, as the
  // words alone would not tell a number from a string after the restore.
  std::memcpy(savedScratch.data(), m.dataWords(), sizeof savedScratch);
  const uint8_t savedScratchTemps = m.scratchTemps_;
  const std::array<uint16_t, 4> savedScratchRefs = m.scratchRefs_;
  // RET compares with this depth, so a handler run's RET does not take marks and result registers
  // that belong to calls of the interrupted run. At the end the depth is set back to it, even when
  // the run stopped inside a subroutine.
  const uint32_t baseCallDepth = m.callDepth_;
  // Temporaries taken before this point belong to an interrupted run's unfinished statement. As
  // the first value of mark it keeps this run's statement ends from giving them back, and finish
  // resets to it so that the run leaves none of its own behind.
  const uint16_t levelMark = strings.tempMark();
  // Pairs with the decrement at finish. Every path from here on leaves through finish, which
  // matters because the abandoned flag is cleared only when the depth is back at 0.
  ++m.runDepth_;

  // The table holds the address of the label L_ plus kind name for each entry of CORVANE_OP_KINDS,
  // in the order of the enum, so pc->kind indexes it directly. A kind added to the list without a
  // handler label here does not compile.
  static const void* const kHandlers[] = {
#define CORVANE_KIND_LABEL(k) &&L_##k,
      CORVANE_OP_KINDS(CORVANE_KIND_LABEL)
#undef CORVANE_KIND_LABEL
  };
  // Checks that list and enum have the same length. The index is not tested at run time, so a
  // table shorter than the enum would make the computed goto read past its end.
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == K_KIND_COUNT);

  // Stands in for the window layer's byte when none is given. The queued pointer can then be read
  // without a null test, and it reads as no message waiting.
  static const volatile uint8_t kNothing = 0;
  const DecodedOp* ops = m.decoded_.ops();
  uint32_t size = m.decoded_.size();
  // This pointer is taken once and not refreshed by SYNC_IN, unlike the ops. The data area
  // therefore has to stay at one address for the length of a run, including whatever the library
  // and nested runs do.
  uint16_t* const w = m.dataWords();
  // Handlers work on this local copy and m.sp is out of date between SYNC_OUT and the next one.
  // Anything that reads or moves the stack through MachineState needs SYNC_OUT before it and
  // SYNC_IN after it, or its pushes and pops are lost.
  uint16_t sp = m.sp;
  // The frame pointer stays in MachineState (m.fp): it is one operand of an
  // instruction either way, and the register it would take serves better.
  uint16_t& fp = m.fp;
  // The mark is the level to which a statement end gives back temporaries. CALL raises it to what
  // is in use at that moment and RET brings back the caller's. reclaimTo is the level for the
  // statement end in progress, which differs from mark after a RET and at an unchained REG.
  uint16_t mark = levelMark;
  uint16_t reclaimTo = mark;
  // The statement countdown. While scratch words hold temporaries, every
  // statement end must go to statementEnd (to keep them): the hot counter
  // then stays at 1 and the real count waits in heldCountdown.
  uint32_t countdown = m.countdown_;
  // Meaningful only while holding is true. Code that wants to force the message check must then
  // change this count and not the hot one, which is why JUMP_TO_OP chooses between the two.
  uint32_t heldCountdown = 0;
  bool holding = false;
  const volatile uint8_t* queued = m.pump.queued ? m.pump.queued : &kNothing;
  // The window layer sets the byte only while the interpreter has called out
  // (the run-time library, a box, the editor, the message check: one
  // thread), so the loop reads it again after each of those and its jumps
  // test this copy.
  bool queuedNow = *queued != 0;
  // Counts dispatches in Counted mode only; in the other modes it stays 0 and nothing reads it. A
  // fused op is dispatched once and so counts as one, however many instructions it covers.
  uint64_t count = 0;
  uint16_t result = 0;
  RunEnd end = RunEnd::Instruction;
  // Dividing the entry offset by 5 gives the instruction number, so an offset of 35 starts at op
  // 7. An offset past the code is cut to size, which is the first of the K_END ops, and the run
  // then ends at once.
  const DecodedOp* pc = ops + std::min(img.entryOffset / 5, size);
  // A handler leaves pc on the instruction it finished with and names the successor in nx. The
  // statement end needs both: the chained bit of pc says whether a statement ends here, and nx
  // says where to go on, possibly after a nested run has replaced the ops.
  const DecodedOp* nx = pc;  // the op to go on with after the current one
  // An unchained REG finds the effective index at the op executed before
  // it: the one before it in the code, or the jump that landed on it.
  const DecodedOp* landing = pc;
  // Null until a jump lands on an unchained REG. A run that begins at such a REG has landing equal
  // to pc and no jump to look at, so the REG uses the effective index kept in MachineState.
  const DecodedOp* jumpFrom = nullptr;

  // A 16-bit instruction number past the code lands on one of the K_END
  // ops that follow it (DecodedCode::kOpsEnd).
#define TARGET(i) (ops + static_cast<uint16_t>(i))
  // Every taken jump also looks at the window layer's "message queued" byte
  // and, when it is set, makes the statement that ends here run the message
  // check. Every loop passes through a jump, so a waiting message is seen
  // within one loop pass; straight-line code is covered by the countdown.
  // Looking only here, not at every statement end, keeps the per-statement
  // work to one decrement. A jump that lands on an unchained REG tells it
  // where it came from (the REG runs next and forgets it).
#define JUMP_TO(i) JUMP_TO_OP(TARGET(i))
// Expects pc to be the jumping instruction still, since jumpFrom is taken from it; fused ops
// therefore move pc to their JZ first. Comparing the whole code byte with OP_REG leaves out a
// chained REG, whose index is its own operand. Setting a count to 1 works because the statement
// end decrements before it tests for 0. A chained jump leaves the count at 1 for the next
// statement end.
#define JUMP_TO_OP(target)                                \
  do {                                                    \
    nx = (target);                                        \
    if (nx->code == OP_REG) [[unlikely]] {                \
      jumpFrom = pc;                                      \
      landing = nx;                                       \
    }                                                     \
    if constexpr (kMode != Mode::NoMessageChecks) {       \
      if (queuedNow) [[unlikely]] {                       \
        if (holding) heldCountdown = 1;                   \
        else countdown = 1;                               \
      }                                                   \
    }                                                     \
  } while (0)
// Besides the stack pointer this writes the number of the current instruction, which the run-time
// library may move forward when a procedure takes in the instructions after it. The countdown is
// not included; only the message check hands that over.
#define SYNC_OUT()                                    \
  do {                                                \
    m.sp = sp;                                        \
    m.ip = static_cast<uint32_t>(pc - ops);           \
  } while (0)
  // After anything that may have run a nested handler or a procedure: the
  // registers, and the decoded code if a nested run rebuilt it.
#define SYNC_IN()                                                   \
  do {                                                              \
    sp = m.sp;                                                      \
    queuedNow = *queued != 0;                                       \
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
// The count is raised before the op runs. With a limit of 10, ten ops execute and the eleventh
// dispatch goes to limitReached with count at 11 and that op not run.
#define DISPATCH()                                          \
  do {                                                      \
    if constexpr (kMode == Mode::Counted) {                 \
      if (++count > limit) goto limitReached;               \
    }                                                       \
    goto* kHandlers[pc->kind];                              \
  } while (0)
  // The end of every op: after an unchained one the statement ends: the
  // temporaries are reclaimed and the statement countdown ticks inline (a
  // taken jump brings it to 1 when a message waits, see JUMP_TO);
  // statementEnd does the rest when the countdown fires (or is held at 1
  // for scratch-word temporaries). Then the next op.
#define STATEMENT_END_SLOW() (kMode != Mode::NoMessageChecks ? --countdown == 0 : holding)
  // After anything that can leave a temporary in a scratch word (the
  // generic LOD of a string) and after each statementEnd.
#define HOLD_IF_SCRATCH()                  \
  do {                                     \
    if (m.scratchTemps_ != 0 && !holding) { \
      holding = true;                      \
      heldCountdown = countdown;           \
      countdown = 1;                       \
    }                                      \
  } while (0)
// Temporaries go back before the countdown is looked at, because in the usual case nothing else
// happens here. On the slow path the reset is made again at runStart with reclaimTo, so reclaimTo
// has to be set before the jump.
#define END_STATEMENT()                                                  \
  do {                                                                   \
    strings.resetTemps(mark);                                            \
    if (STATEMENT_END_SLOW()) [[unlikely]] {                             \
      reclaimTo = mark;                                                  \
      goto statementEnd;                                                 \
    }                                                                    \
  } while (0)
// The chained bit tested is that of pc, so a fused op must have moved pc to the last instruction
// it covers. With pc left at its first, chained, push the statement end would be skipped, the
// temporaries would pile up and the countdown would not tick.
#define NEXT()                                                           \
  do {                                                                   \
    if (!(pc->code & kChainedBit)) END_STATEMENT();                      \
    pc = nx;                                                             \
    DISPATCH();                                                          \
  } while (0)
  // NEXT() after an op the decoder knows to be unchained.
#define NEXT_UNCHAINED() \
  do {                   \
    END_STATEMENT();     \
    pc = nx;             \
    DISPATCH();          \
  } while (0)
// For handlers that go on with the next instruction in the code. Jumps and conditional jumps set
// nx themselves and end in NEXT, as STEP would overwrite their target.
#define STEP() \
  do {         \
    nx = pc + 1; \
    NEXT();    \
  } while (0)
  // A fused op that spans several statements runs their statement ends but
  // the last at once: only when none of them would fire the countdown.
#define ENDS_WOULD_CHECK(k) (kMode != Mode::NoMessageChecks ? countdown <= (k) : holding)
// Takes off the statement ends that a fused op passes over, after ENDS_WOULD_CHECK has shown that
// none would fire. With a countdown of 8 and seven inner ends, 8 <= 7 is false, the count drops to
// 1 and the op's own last end brings it to 0. With a countdown of 7 the seventh inner end would
// fire, so the op is not run fused.
#define SKIP_ENDS(k)                                       \
  do {                                                     \
    if constexpr (kMode != Mode::NoMessageChecks) countdown -= (k); \
  } while (0)
// The stack may be filled down to kStackLimit itself. With sp two words above the limit a push of
// two passes and a push of three goes to overflow. The test comes before sp moves, so the overflow
// leaves the stack as it was before the instruction.
#define PUSH_CHECK(n) \
  if (sp < kStackLimit + (n)) goto overflow

  // A run starts at a statement boundary, with the full check.
  reclaimTo = mark;
  // Entering at runStart bypasses the tick that a statement end makes before it arrives there.
  // Ticking here keeps the count the same as if a statement had just ended, so a countdown of 1
  // left by an earlier run leads to a message check before the first op.
  if constexpr (kMode != Mode::NoMessageChecks) --countdown;
  // The handlers below are entered only through DISPATCH or by a goto from another handler, so the
  // code between here and the labels must not be reached by falling through.
  goto runStart;

  // --- specialised pushes and stores ------------------------------------------------
L_K_STO1:
  // In this instruction set STO pushes a value from the data area onto the stack and LOD pops one
  // into it, the reverse of what the names suggest. The specialised forms differ in the number of
  // words and in whether the operand is relative to fp.
  PUSH_CHECK(1);
  --sp;
  w[sp] = w[pc->operand];
  STEP();
L_K_STO1_L:
  PUSH_CHECK(1);
  --sp;
  // The local form adds fp to the operand on each execution, as the same instruction runs at
  // different stack depths when a subroutine is called from different places or calls itself.
  w[sp] = *at(w, pc->operand + fp);
  STEP();
L_K_STO2:
  PUSH_CHECK(2);
  sp = static_cast<uint16_t>(sp - 2);
  // The source is a place in the same word array as the stack, so the two ranges are not known to
  // be apart. memmove gives the right words even when the operand names words close to sp.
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
  // Pushes the operand itself and not the word it names, which is how a variable is handed on by
  // address. No data word is read, so nothing is checked about what lies at that index.
  w[sp] = pc->operand;
  STEP();
L_K_STO_IDX_L:
  PUSH_CHECK(1);
  --sp;
  // The sum is cut to 16 bits, which lets an operand stand for a negative distance: an operand of
  // 65534 with fp at 100 gives index 98, two words below the frame pointer.
  w[sp] = static_cast<uint16_t>(pc->operand + fp);
  STEP();
L_K_REC:
  // Does the same work as the push of one plain word. It has a kind of its own because it comes
  // from another opcode, whose generic form it is, so it is in use with specialisation switched
  // off too.
  PUSH_CHECK(1);
  --sp;
  w[sp] = w[pc->operand];
  STEP();
L_K_LOD1:
  // A pop needs no room check, so the LOD forms cannot overflow. The word is copied first and sp
  // raised afterwards; the value stays in the memory below sp but counts as gone.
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
  // Bit n of scratchTemps_ says that scratch word n holds a string temporary. The number just
  // stored replaced it, so for word 2 the mask ~(1 << 2) clears bit 2. Were the bit left set,
  // statement ends would take the slow path and treat the number as a string reference.
  m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(1u << pc->operand));
  STEP();
  // Numbers into scratch words (a function's result): a word no longer
  // holds a string temporary once a number overwrites it.
L_K_LOD2_S:
  std::memcpy(w + pc->operand, w + sp, 4);
  sp = static_cast<uint16_t>(sp + 2);
  // Two words were written, so two flags go: with operand 1 the mask 3 << 1 clears bits 1 and 2. A
  // Long or Real can replace two string temporaries at once in this way.
  m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(3u << pc->operand));
  STEP();
L_K_LOD4_S:
  std::memcpy(w + pc->operand, w + sp, 8);
  sp = static_cast<uint16_t>(sp + 4);
  // Four words clear four flags. With operand 0 the mask is 15, which covers scratch words 0 to 3,
  // the place a Double result of a function is kept.
  m.scratchTemps_ = static_cast<uint8_t>(m.scratchTemps_ & ~(15u << pc->operand));
  STEP();
L_K_LOD2:
  std::memmove(w + pc->operand, w + sp, 4);
  sp = static_cast<uint16_t>(sp + 2);
  STEP();
L_K_LOD2_L:
  // The target may lie in the current frame and so not far above sp. As with the pushes, memmove
  // makes no demand that the two ranges are apart.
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
  // The left operand was pushed first and lies deeper, at sp + 1, with the right one on top. The
  // result replaces the left operand and sp rises by one. With 10 pushed and then 3, SUB leaves 7.
  // The Long and floating-point forms below follow the same pattern with two or four words, and
  // the floating-point ones leave for fpError before they pop anything.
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
  // An Integer takes one word and a Long two, so the conversion needs one more word, below the
  // value. The check comes first, leaving the Integer in place if there is no room.
  PUSH_CHECK(1);
  --sp;
  // The word goes through int16_t to carry its sign: 65534 becomes the Long -2, not 65534. The
  // argument is read before st writes, which is needed because the new value covers the word it is
  // made from.
  st(w + sp, static_cast<int32_t>(static_cast<int16_t>(w[sp + 1])));
  STEP();
L_K_ITO_R:
  PUSH_CHECK(1);
  --sp;
  st(w + sp, static_cast<float>(static_cast<int16_t>(w[sp + 1])));
  STEP();
L_K_ITO_D:
  // The Double takes four words where the Integer had one, so three more are needed. The Integer
  // lies at sp + 3 once sp has moved and is the last of the four words the result is written over.
  PUSH_CHECK(3);
  sp = static_cast<uint16_t>(sp - 3);
  st(w + sp, static_cast<double>(static_cast<int16_t>(w[sp + 3])));
  STEP();
L_K_LTO_I: {
  auto v = ld<uint32_t>(w + sp);
  ++sp;
  // Keeps the low 16 bits and reports nothing when the Long does not fit: 65537 becomes 1 and
  // 40000 becomes the Integer -25536. The conversions from Real and Double below do have an error
  // path.
  w[sp] = static_cast<uint16_t>(v);
  STEP();
}
L_K_LTO_R:
  // Both types take two words, so the stack pointer stays. A Real has 24 significant bits, so a
  // large Long is rounded here: 16777217 becomes 16777216.
  st(w + sp, static_cast<float>(ld<int32_t>(w + sp)));
  STEP();
L_K_LTO_D: {
  auto v = ld<int32_t>(w + sp);
  // The value has been read but nothing has been written, so an overflow found here still leaves
  // the Long on the stack. A Double holds any Long exactly, which is why there is no error path.
  PUSH_CHECK(2);
  sp = static_cast<uint16_t>(sp - 2);
  st(w + sp, static_cast<double>(v));
  STEP();
}
  // Conversions from Real and Double: the shared rule, checked, in place;
  // the converted value's far end stays where the value's was.
#define CONVERT_TOP(kind, FROM, TO)                                           \
  L_##kind : {                                                                \
    constexpr int grow_ = typeWords(TO) - typeWords(FROM);                    \
    uint16_t tmp_[4];                                                         \
    if (!convertValue(FROM, TO, w + sp, tmp_)) goto fpError;                  \
    if (grow_ > 0) PUSH_CHECK(grow_);                                         \
    sp = static_cast<uint16_t>(sp - grow_);                                   \
    std::memcpy(w + sp, tmp_, 2u * typeWords(TO));                            \
    STEP();                                                                   \
  }
  // The value is converted into tmp_ before room is checked, so a value that cannot be converted
  // gives the floating-point error even on a full stack. grow_ may be negative: Real to Double is
  // +2 and moves sp down two words, Double to Integer is -3 and moves it up three. In both cases
  // the highest word of the value keeps its place, so what lies above on the stack is not
  // disturbed.
  CONVERT_TOP(K_RTO_I, T_REAL, T_INTEGER)
  CONVERT_TOP(K_RTO_L, T_REAL, T_LONG)
  CONVERT_TOP(K_RTO_D, T_REAL, T_DOUBLE)
  CONVERT_TOP(K_DTO_I, T_DOUBLE, T_INTEGER)
  CONVERT_TOP(K_DTO_L, T_DOUBLE, T_LONG)
  CONVERT_TOP(K_DTO_R, T_DOUBLE, T_REAL)
#undef CONVERT_TOP
  // The value under the top value (of the target type) converted: the top
  // value moves so that the converted value fits under it.
#define CONVERT_UNDER(kind, FROM, TO)                                         \
  L_##kind : {                                                                \
    constexpr int n_ = typeWords(TO);                                         \
    constexpr int grow_ = n_ - typeWords(FROM);                               \
    uint16_t value_[4], top_[4];                                              \
    if (!convertValue(FROM, TO, at(w, sp + n_), value_)) goto fpError;        \
    if (grow_ > 0) PUSH_CHECK(grow_);                                         \
    std::memcpy(top_, w + sp, 2u * n_);                                       \
    sp = static_cast<uint16_t>(sp - grow_);                                   \
    std::memcpy(w + sp, top_, 2u * n_);                                       \
    std::memcpy(at(w, sp + n_), value_, 2u * n_);                             \
    STEP();                                                                   \
  }
  CONVERT_UNDER(K_ITO_L_U, T_INTEGER, T_LONG)
  CONVERT_UNDER(K_ITO_R_U, T_INTEGER, T_REAL)
  CONVERT_UNDER(K_ITO_D_U, T_INTEGER, T_DOUBLE)
  CONVERT_UNDER(K_LTO_I_U, T_LONG, T_INTEGER)
  CONVERT_UNDER(K_LTO_R_U, T_LONG, T_REAL)
  CONVERT_UNDER(K_LTO_D_U, T_LONG, T_DOUBLE)
  CONVERT_UNDER(K_RTO_I_U, T_REAL, T_INTEGER)
  CONVERT_UNDER(K_RTO_L_U, T_REAL, T_LONG)
  CONVERT_UNDER(K_RTO_D_U, T_REAL, T_DOUBLE)
  CONVERT_UNDER(K_DTO_I_U, T_DOUBLE, T_INTEGER)
  CONVERT_UNDER(K_DTO_L_U, T_DOUBLE, T_LONG)
  CONVERT_UNDER(K_DTO_R_U, T_DOUBLE, T_REAL)
#undef CONVERT_UNDER
L_K_NEG_I:
  // Subtracting from an unsigned 0 avoids signed overflow, which C++ leaves undefined. The
  // smallest Integer, -32768, has no positive counterpart and comes out as -32768 again.
  w[sp] = static_cast<uint16_t>(0u - w[sp]);
  STEP();
L_K_NEG_L:
  // The same rule for a Long, in unsigned 32-bit arithmetic: the smallest Long is its own negation
  // and no error is raised.
  st(w + sp, 0u - ld<uint32_t>(w + sp));
  STEP();
L_K_ARR1: {
  // One dimension, subscript in range: offset (s - 1) * element size.
  const uint16_t* desc = w + pc->operand;
  uint16_t s = w[sp];
  // The operand names the array's descriptor: word 1 holds the number of dimensions, word 2 the
  // element size in words and word 3 the upper bound. The subscript is unsigned here, so -1 reads
  // as 65535 and fails the test against a smaller bound. The subscript is still on the stack when
  // the generic ARR takes over, so that handler finds the state it expects.
  if (w[pc->operand + 1u] != 1 || s < 1 || s > w[pc->operand + 3u]) goto L_K_ARR;
  // Subscripts begin at 1 and offsets at 0. With two-word elements, subscript 3 gives (3 - 1) * 2
  // = 4. The offset replaces the subscript, so sp does not change, and the element push or store
  // that follows reads it from there.
  w[sp] = static_cast<uint16_t>((s - 1u) * w[pc->operand + 2u]);
  (void)desc;
  STEP();
}

  // One word of an array element: the element offset is the stack word (for
  // LOD under the value). The location is recorded for a REG after it.
L_K_STO1_A: {
  uint16_t handle = w[pc->operand];
  uint32_t words = 0;
  uint16_t* block = img.arrays.block(handle, &words);
  // An array without a block goes to the generic form, which owns that case. Neither the stack nor
  // the effective index has been changed at this point.
  if (!block) goto L_K_STO;
  uint16_t offset = w[sp];
  // The offset is recorded as it came from the stack, before the cut in the next line, and
  // together with the handle. A REG after this op cannot work the place out from the operand,
  // which names only the word that holds the handle.
  m.effective = Location{handle, offset};
  // An offset at or past the block's end reads the block's first word, so the access stays inside
  // the block. The value takes the place of the offset and the stack keeps its depth.
  w[sp] = block[offset < words ? offset : 0];
  STEP();
}
L_K_LOD1_A: {
  uint16_t handle = w[pc->operand];
  uint32_t words = 0;
  uint16_t* block = img.arrays.block(handle, &words);
  if (!block) goto L_K_LOD;
  // The target's offset was pushed before the value, so it lies one word under it. Both are still
  // on the stack if the generic form has to take over above.
  uint16_t offset = *at(w, sp + 1u);
  m.effective = Location{handle, offset};
  block[offset < words ? offset : 0] = w[sp];
  // Removes the value and the offset under it together, which leaves the stack as it was before
  // the subscript was pushed.
  sp = static_cast<uint16_t>(sp + 2);
  STEP();
}
  // Two and four words: the element offset pops, the value pushes (STO), or
  // the offset lies under the value (LOD).
#define ELEMENT_PUSH(kind, W)                                                 \
  L_##kind : {                                                                \
    uint16_t handle = w[pc->operand];                                         \
    uint32_t words = 0;                                                       \
    uint16_t* block = img.arrays.block(handle, &words);                       \
    if (!block || sp < kStackLimit + (W) - 1) goto L_K_STO;                   \
    uint16_t offset = w[sp];                                                  \
    m.effective = Location{handle, offset};                                   \
    uint16_t value[W];                                                        \
    std::memcpy(value, block + (offset < words ? offset : 0), 2 * (W));      \
    sp = static_cast<uint16_t>(sp + 1 - (W));                                 \
    std::memcpy(w + sp, value, 2 * (W));                                      \
    STEP();                                                                   \
  }
// The offset lies W words up, under the value, and W + 1 words are popped: three for a Long or
// Real, five for a Double. The value goes straight from the stack to the block, while the push
// form above goes through a local copy because it needs the offset's word for the value.
#define ELEMENT_STORE(kind, W)                                                \
  L_##kind : {                                                                \
    uint16_t handle = w[pc->operand];                                         \
    uint32_t words = 0;                                                       \
    uint16_t* block = img.arrays.block(handle, &words);                       \
    if (!block) goto L_K_LOD;                                                 \
    uint16_t offset = *at(w, sp + (W));                                       \
    m.effective = Location{handle, offset};                                   \
    std::memmove(block + (offset < words ? offset : 0), w + sp, 2 * (W));    \
    sp = static_cast<uint16_t>(sp + (W) + 1);                                 \
    STEP();                                                                   \
  }
  // The push replaces the offset, so it needs only W - 1 further words: one for a Long or Real,
  // three for a Double. When they are not there the generic form is entered with the offset still
  // on the stack, and the overflow is reported from there. The stores need no room at all.
  ELEMENT_PUSH(K_STO2_A, 2)
  ELEMENT_PUSH(K_STO4_A, 4)
  ELEMENT_STORE(K_LOD2_A, 2u)
  ELEMENT_STORE(K_LOD4_A, 4u)
#undef ELEMENT_PUSH
#undef ELEMENT_STORE

  // --- fused ops: the pushes of an expression with its operator -------------------------
  // A fused op runs at its first instruction, a push, and does all of its
  // instructions or none: without room on the stack, on a floating-point
  // error or anything else out of the ordinary, the instructions run one by
  // one from the first (which has not happened), so that every error comes
  // from its own instruction with the state it leaves.
#define UNFUSED() goto L_K_STO
#define FUSED_ROOM(n) \
  if (sp < kStackLimit + (n)) UNFUSED()
  // A push's operand, plain or relative to the frame pointer (its local flag).
#define OPND(p) at(w, (p)->operand + (fp & static_cast<uint16_t>((p)->localMask)))
#define P2_FUSED_I(kind, EXPR)                                                \
  L_##kind : {                                                                \
    FUSED_ROOM(2);                                                            \
    uint16_t a_ = *OPND(pc), b_ = *OPND(pc + 1);                              \
    --sp;                                                                     \
    w[sp] = (EXPR);                                                           \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_I(kind, EXPR)                                                \
  L_##kind : {                                                                \
    FUSED_ROOM(1);                                                            \
    uint16_t a_ = w[sp], b_ = *OPND(pc);                                      \
    w[sp] = (EXPR);                                                           \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_L_ARITH(kind, EXPR)                                          \
  L_##kind : {                                                                \
    FUSED_ROOM(4);                                                            \
    uint32_t a_ = ld<uint32_t>(OPND(pc)), b_ = ld<uint32_t>(OPND(pc + 1));    \
    sp = static_cast<uint16_t>(sp - 2);                                       \
    st(w + sp, static_cast<uint32_t>(EXPR));                                  \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_L_ARITH(kind, EXPR)                                          \
  L_##kind : {                                                                \
    FUSED_ROOM(2);                                                            \
    uint32_t a_ = ld<uint32_t>(w + sp), b_ = ld<uint32_t>(OPND(pc));          \
    st(w + sp, static_cast<uint32_t>(EXPR));                                  \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_L_CMP(kind, EXPR)                                            \
  L_##kind : {                                                                \
    FUSED_ROOM(4);                                                            \
    uint32_t a_ = ld<uint32_t>(OPND(pc)), b_ = ld<uint32_t>(OPND(pc + 1));    \
    --sp;                                                                     \
    w[sp] = truth(EXPR);                                                      \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_L_CMP(kind, EXPR)                                            \
  L_##kind : {                                                                \
    FUSED_ROOM(2);                                                            \
    uint32_t a_ = ld<uint32_t>(w + sp), b_ = ld<uint32_t>(OPND(pc));          \
    ++sp;                                                                     \
    w[sp] = truth(EXPR);                                                      \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_F_ARITH(kind, F, W, OP)                                      \
  L_##kind : {                                                                \
    FUSED_ROOM(2 * (W));                                                      \
    F a_ = ld<F>(OPND(pc)), b_ = ld<F>(OPND(pc + 1)), r_;                     \
    if (!floatArith(OP, a_, b_, &r_)) UNFUSED();                           \
    sp = static_cast<uint16_t>(sp - (W));                                     \
    st(w + sp, r_);                                                           \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_F_ARITH(kind, F, W, OP)                                      \
  L_##kind : {                                                                \
    FUSED_ROOM(W);                                                            \
    F a_ = ld<F>(w + sp), b_ = ld<F>(OPND(pc)), r_;                           \
    if (!floatArith(OP, a_, b_, &r_)) UNFUSED();                           \
    st(w + sp, r_);                                                           \
    pc += 1;                                                                  \
    STEP();                                                                   \
  }
#define P2_FUSED_F_CMP(kind, F, W, EXPR)                                      \
  L_##kind : {                                                                \
    FUSED_ROOM(2 * (W));                                                      \
    F a_ = ld<F>(OPND(pc)), b_ = ld<F>(OPND(pc + 1));                         \
    if (std::isnan(a_) || std::isnan(b_)) UNFUSED();                       \
    --sp;                                                                     \
    w[sp] = truth(EXPR);                                                      \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
#define P1_FUSED_F_CMP(kind, F, W, EXPR)                                      \
  L_##kind : {                                                                \
    FUSED_ROOM(W);                                                            \
    F a_ = ld<F>(w + sp), b_ = ld<F>(OPND(pc));                               \
    if (std::isnan(a_) || std::isnan(b_)) UNFUSED();                       \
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
#define P2J_FUSED_AT(kind, T, W, NANCHECK, REL, ADDRESS)                      \
  L_##kind : {                                                                \
    FUSED_ROOM(2 * (W));                                                      \
    T a_ = ld<T>(ADDRESS(pc)), b_ = ld<T>(ADDRESS(pc + 1));                   \
    if (NANCHECK && (a_ != a_ || b_ != b_)) /* a NaN */                       \
      UNFUSED();                                                           \
    pc += 3; /* the JZ */                                                     \
    if (a_ REL b_) {                                                          \
      nx = pc + 1;                                                            \
    } else {                                                                  \
      JUMP_TO(pc->operand);                                                   \
    }                                                                         \
    NEXT();                                                                   \
  }
  // (globals: their words without the frame pointer)
#define P2J_GLOBAL_AT(p) (w + (p)->operand)
#define P2J_FUSED(kind, T, W, NANCHECK, REL) P2J_FUSED_AT(kind, T, W, NANCHECK, REL, OPND)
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
#define P2JG_FUSED(kind, T, W, REL) P2J_FUSED_AT(kind, T, W, false, REL, P2J_GLOBAL_AT)
#define P2JG_ALL(suffix, T, W)                                   \
  P2JG_FUSED(K_P2JG_EQL_##suffix, T, W, ==)                      \
  P2JG_FUSED(K_P2JG_NEQ_##suffix, T, W, !=)                      \
  P2JG_FUSED(K_P2JG_LSS_##suffix, T, W, <)                       \
  P2JG_FUSED(K_P2JG_LEQ_##suffix, T, W, <=)                      \
  P2JG_FUSED(K_P2JG_GTR_##suffix, T, W, >)                       \
  P2JG_FUSED(K_P2JG_GEQ_##suffix, T, W, >=)
  P2JG_ALL(I, int16_t, 1u)
  P2JG_ALL(L, int32_t, 2u)
#undef P2JG_ALL
#undef P2JG_FUSED
#undef P2J_FUSED_AT
#undef P2J_GLOBAL_AT
  // The store of a fused op, plain or local, that may go into a scratch word
  // (a function's result): there it ends the word's string temporary.
#define STORE_FUSED(p, V)                                                     \
  do {                                                                        \
    auto dst_ = static_cast<uint16_t>((p)->operand + (fp & static_cast<uint16_t>((p)->localMask))); \
    st(w + dst_, V);                                                          \
    if (dst_ < DataArea::kFirstVariable) [[unlikely]]                         \
      m.scratchTemps_ = static_cast<uint8_t>(                                 \
          m.scratchTemps_ & ~(((1u << (sizeof(V) / 2)) - 1) << dst_));        \
  } while (0)
  // --- assignments of one operator: the pushes, the operator and the store ----------
#define ASSIGN_FUSED(kind, T, W, LEFT, RIGHT, COMPUTE, ROOM, POP, STORE_AT)  \
  L_##kind : {                                                                \
    FUSED_ROOM(ROOM);                                                         \
    T a_ = LEFT, b_ = RIGHT, r_;                                              \
    if (!(COMPUTE)) UNFUSED();                                                \
    sp = static_cast<uint16_t>(sp + (POP));                                   \
    st(OPND(pc + (STORE_AT)), r_);                                            \
    pc += (STORE_AT);                                                         \
    STEP();                                                                   \
  }
  ASSIGN_FUSED(K_P2S_ADD_I, uint16_t, 1, ld<uint16_t>(OPND(pc)), ld<uint16_t>(OPND(pc + 1)), (r_ = intArith(OP_ADD, a_, b_), true), 2, 0, 3)
  ASSIGN_FUSED(K_P1S_ADD_I, uint16_t, 1, ld<uint16_t>(w + sp), ld<uint16_t>(OPND(pc)), (r_ = intArith(OP_ADD, a_, b_), true), 1, 1, 2)
  ASSIGN_FUSED(K_P2S_SUB_I, uint16_t, 1, ld<uint16_t>(OPND(pc)), ld<uint16_t>(OPND(pc + 1)), (r_ = intArith(OP_SUB, a_, b_), true), 2, 0, 3)
  ASSIGN_FUSED(K_P1S_SUB_I, uint16_t, 1, ld<uint16_t>(w + sp), ld<uint16_t>(OPND(pc)), (r_ = intArith(OP_SUB, a_, b_), true), 1, 1, 2)
  ASSIGN_FUSED(K_P2S_MUL_I, uint16_t, 1, ld<uint16_t>(OPND(pc)), ld<uint16_t>(OPND(pc + 1)), (r_ = intArith(OP_MUL, a_, b_), true), 2, 0, 3)
  ASSIGN_FUSED(K_P1S_MUL_I, uint16_t, 1, ld<uint16_t>(w + sp), ld<uint16_t>(OPND(pc)), (r_ = intArith(OP_MUL, a_, b_), true), 1, 1, 2)
  ASSIGN_FUSED(K_P2S_DIV_I, uint16_t, 1, ld<uint16_t>(OPND(pc)), ld<uint16_t>(OPND(pc + 1)), (r_ = intArith(OP_DIV, a_, b_), true), 2, 0, 3)
  ASSIGN_FUSED(K_P1S_DIV_I, uint16_t, 1, ld<uint16_t>(w + sp), ld<uint16_t>(OPND(pc)), (r_ = intArith(OP_DIV, a_, b_), true), 1, 1, 2)
  ASSIGN_FUSED(K_P2S_AND_I, uint16_t, 1, ld<uint16_t>(OPND(pc)), ld<uint16_t>(OPND(pc + 1)), (r_ = static_cast<uint16_t>(a_ & b_), true), 2, 0, 3)
  ASSIGN_FUSED(K_P1S_AND_I, uint16_t, 1, ld<uint16_t>(w + sp), ld<uint16_t>(OPND(pc)), (r_ = static_cast<uint16_t>(a_ & b_), true), 1, 1, 2)
  ASSIGN_FUSED(K_P2S_OR_I, uint16_t, 1, ld<uint16_t>(OPND(pc)), ld<uint16_t>(OPND(pc + 1)), (r_ = static_cast<uint16_t>(a_ | b_), true), 2, 0, 3)
  ASSIGN_FUSED(K_P1S_OR_I, uint16_t, 1, ld<uint16_t>(w + sp), ld<uint16_t>(OPND(pc)), (r_ = static_cast<uint16_t>(a_ | b_), true), 1, 1, 2)
  ASSIGN_FUSED(K_P2S_ADD_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), ld<uint32_t>(OPND(pc + 1)), (r_ = longArith(OP_ADD, a_, b_), true), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_ADD_L, uint32_t, 2, ld<uint32_t>(w + sp), ld<uint32_t>(OPND(pc)), (r_ = longArith(OP_ADD, a_, b_), true), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_ADD_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc + 1)))), (r_ = longArith(OP_ADD, a_, b_), true), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_ADD_L, uint32_t, 2, ld<uint32_t>(w + sp), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc)))), (r_ = longArith(OP_ADD, a_, b_), true), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_SUB_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), ld<uint32_t>(OPND(pc + 1)), (r_ = longArith(OP_SUB, a_, b_), true), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_SUB_L, uint32_t, 2, ld<uint32_t>(w + sp), ld<uint32_t>(OPND(pc)), (r_ = longArith(OP_SUB, a_, b_), true), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_SUB_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc + 1)))), (r_ = longArith(OP_SUB, a_, b_), true), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_SUB_L, uint32_t, 2, ld<uint32_t>(w + sp), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc)))), (r_ = longArith(OP_SUB, a_, b_), true), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_MUL_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), ld<uint32_t>(OPND(pc + 1)), (r_ = longArith(OP_MUL, a_, b_), true), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_MUL_L, uint32_t, 2, ld<uint32_t>(w + sp), ld<uint32_t>(OPND(pc)), (r_ = longArith(OP_MUL, a_, b_), true), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_MUL_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc + 1)))), (r_ = longArith(OP_MUL, a_, b_), true), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_MUL_L, uint32_t, 2, ld<uint32_t>(w + sp), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc)))), (r_ = longArith(OP_MUL, a_, b_), true), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_DIV_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), ld<uint32_t>(OPND(pc + 1)), (r_ = longArith(OP_DIV, a_, b_), true), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_DIV_L, uint32_t, 2, ld<uint32_t>(w + sp), ld<uint32_t>(OPND(pc)), (r_ = longArith(OP_DIV, a_, b_), true), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_DIV_L, uint32_t, 2, ld<uint32_t>(OPND(pc)), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc + 1)))), (r_ = longArith(OP_DIV, a_, b_), true), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_DIV_L, uint32_t, 2, ld<uint32_t>(w + sp), static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(*OPND(pc)))), (r_ = longArith(OP_DIV, a_, b_), true), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_ADD_R, float, 2, ld<float>(OPND(pc)), ld<float>(OPND(pc + 1)), floatArith(OP_ADD, a_, b_, &r_), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_ADD_R, float, 2, ld<float>(w + sp), ld<float>(OPND(pc)), floatArith(OP_ADD, a_, b_, &r_), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_ADD_R, float, 2, ld<float>(OPND(pc)), static_cast<float>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_ADD, a_, b_, &r_), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_ADD_R, float, 2, ld<float>(w + sp), static_cast<float>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_ADD, a_, b_, &r_), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_SUB_R, float, 2, ld<float>(OPND(pc)), ld<float>(OPND(pc + 1)), floatArith(OP_SUB, a_, b_, &r_), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_SUB_R, float, 2, ld<float>(w + sp), ld<float>(OPND(pc)), floatArith(OP_SUB, a_, b_, &r_), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_SUB_R, float, 2, ld<float>(OPND(pc)), static_cast<float>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_SUB, a_, b_, &r_), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_SUB_R, float, 2, ld<float>(w + sp), static_cast<float>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_SUB, a_, b_, &r_), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_MUL_R, float, 2, ld<float>(OPND(pc)), ld<float>(OPND(pc + 1)), floatArith(OP_MUL, a_, b_, &r_), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_MUL_R, float, 2, ld<float>(w + sp), ld<float>(OPND(pc)), floatArith(OP_MUL, a_, b_, &r_), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_MUL_R, float, 2, ld<float>(OPND(pc)), static_cast<float>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_MUL, a_, b_, &r_), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_MUL_R, float, 2, ld<float>(w + sp), static_cast<float>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_MUL, a_, b_, &r_), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_DIV_R, float, 2, ld<float>(OPND(pc)), ld<float>(OPND(pc + 1)), floatArith(OP_DIV, a_, b_, &r_), 4, 0, 3)
  ASSIGN_FUSED(K_P1S_DIV_R, float, 2, ld<float>(w + sp), ld<float>(OPND(pc)), floatArith(OP_DIV, a_, b_, &r_), 2, 2, 2)
  ASSIGN_FUSED(K_P2CS_DIV_R, float, 2, ld<float>(OPND(pc)), static_cast<float>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_DIV, a_, b_, &r_), 4, 0, 4)
  ASSIGN_FUSED(K_P1CS_DIV_R, float, 2, ld<float>(w + sp), static_cast<float>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_DIV, a_, b_, &r_), 2, 2, 3)
  ASSIGN_FUSED(K_P2S_ADD_D, double, 4, ld<double>(OPND(pc)), ld<double>(OPND(pc + 1)), floatArith(OP_ADD, a_, b_, &r_), 8, 0, 3)
  ASSIGN_FUSED(K_P1S_ADD_D, double, 4, ld<double>(w + sp), ld<double>(OPND(pc)), floatArith(OP_ADD, a_, b_, &r_), 4, 4, 2)
  ASSIGN_FUSED(K_P2CS_ADD_D, double, 4, ld<double>(OPND(pc)), static_cast<double>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_ADD, a_, b_, &r_), 8, 0, 4)
  ASSIGN_FUSED(K_P1CS_ADD_D, double, 4, ld<double>(w + sp), static_cast<double>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_ADD, a_, b_, &r_), 4, 4, 3)
  ASSIGN_FUSED(K_P2S_SUB_D, double, 4, ld<double>(OPND(pc)), ld<double>(OPND(pc + 1)), floatArith(OP_SUB, a_, b_, &r_), 8, 0, 3)
  ASSIGN_FUSED(K_P1S_SUB_D, double, 4, ld<double>(w + sp), ld<double>(OPND(pc)), floatArith(OP_SUB, a_, b_, &r_), 4, 4, 2)
  ASSIGN_FUSED(K_P2CS_SUB_D, double, 4, ld<double>(OPND(pc)), static_cast<double>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_SUB, a_, b_, &r_), 8, 0, 4)
  ASSIGN_FUSED(K_P1CS_SUB_D, double, 4, ld<double>(w + sp), static_cast<double>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_SUB, a_, b_, &r_), 4, 4, 3)
  ASSIGN_FUSED(K_P2S_MUL_D, double, 4, ld<double>(OPND(pc)), ld<double>(OPND(pc + 1)), floatArith(OP_MUL, a_, b_, &r_), 8, 0, 3)
  ASSIGN_FUSED(K_P1S_MUL_D, double, 4, ld<double>(w + sp), ld<double>(OPND(pc)), floatArith(OP_MUL, a_, b_, &r_), 4, 4, 2)
  ASSIGN_FUSED(K_P2CS_MUL_D, double, 4, ld<double>(OPND(pc)), static_cast<double>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_MUL, a_, b_, &r_), 8, 0, 4)
  ASSIGN_FUSED(K_P1CS_MUL_D, double, 4, ld<double>(w + sp), static_cast<double>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_MUL, a_, b_, &r_), 4, 4, 3)
  ASSIGN_FUSED(K_P2S_DIV_D, double, 4, ld<double>(OPND(pc)), ld<double>(OPND(pc + 1)), floatArith(OP_DIV, a_, b_, &r_), 8, 0, 3)
  ASSIGN_FUSED(K_P1S_DIV_D, double, 4, ld<double>(w + sp), ld<double>(OPND(pc)), floatArith(OP_DIV, a_, b_, &r_), 4, 4, 2)
  ASSIGN_FUSED(K_P2CS_DIV_D, double, 4, ld<double>(OPND(pc)), static_cast<double>(static_cast<int16_t>(*OPND(pc + 1))), floatArith(OP_DIV, a_, b_, &r_), 8, 0, 4)
  ASSIGN_FUSED(K_P1CS_DIV_D, double, 4, ld<double>(w + sp), static_cast<double>(static_cast<int16_t>(*OPND(pc))), floatArith(OP_DIV, a_, b_, &r_), 4, 4, 3)
#undef ASSIGN_FUSED
  // Two operators, one type: v = a op1 b op2 c without the stack.
#define ASSIGN3_FUSED(kind, T, W, FIRST, SECOND)                              \
  L_##kind : {                                                                \
    FUSED_ROOM(2 * (W));                                                      \
    T a_ = ld<T>(OPND(pc)), b_ = ld<T>(OPND(pc + 1)), m_;                     \
    if (!(FIRST)) UNFUSED();                                                  \
    T c_ = ld<T>(OPND(pc + 3)), r_;                                           \
    if (!(SECOND)) UNFUSED();                                                 \
    st(OPND(pc + 5), r_);                                                     \
    pc += 5;                                                                  \
    STEP();                                                                   \
  }
  ASSIGN3_FUSED(K_P3S_ADDADD_I, uint16_t, 1, (m_ = intArith(OP_ADD, a_, b_), true), (r_ = intArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDSUB_I, uint16_t, 1, (m_ = intArith(OP_ADD, a_, b_), true), (r_ = intArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDMUL_I, uint16_t, 1, (m_ = intArith(OP_ADD, a_, b_), true), (r_ = intArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDDIV_I, uint16_t, 1, (m_ = intArith(OP_ADD, a_, b_), true), (r_ = intArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBADD_I, uint16_t, 1, (m_ = intArith(OP_SUB, a_, b_), true), (r_ = intArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBSUB_I, uint16_t, 1, (m_ = intArith(OP_SUB, a_, b_), true), (r_ = intArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBMUL_I, uint16_t, 1, (m_ = intArith(OP_SUB, a_, b_), true), (r_ = intArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBDIV_I, uint16_t, 1, (m_ = intArith(OP_SUB, a_, b_), true), (r_ = intArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULADD_I, uint16_t, 1, (m_ = intArith(OP_MUL, a_, b_), true), (r_ = intArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULSUB_I, uint16_t, 1, (m_ = intArith(OP_MUL, a_, b_), true), (r_ = intArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULMUL_I, uint16_t, 1, (m_ = intArith(OP_MUL, a_, b_), true), (r_ = intArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULDIV_I, uint16_t, 1, (m_ = intArith(OP_MUL, a_, b_), true), (r_ = intArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVADD_I, uint16_t, 1, (m_ = intArith(OP_DIV, a_, b_), true), (r_ = intArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVSUB_I, uint16_t, 1, (m_ = intArith(OP_DIV, a_, b_), true), (r_ = intArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVMUL_I, uint16_t, 1, (m_ = intArith(OP_DIV, a_, b_), true), (r_ = intArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVDIV_I, uint16_t, 1, (m_ = intArith(OP_DIV, a_, b_), true), (r_ = intArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDADD_L, uint32_t, 2, (m_ = longArith(OP_ADD, a_, b_), true), (r_ = longArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDSUB_L, uint32_t, 2, (m_ = longArith(OP_ADD, a_, b_), true), (r_ = longArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDMUL_L, uint32_t, 2, (m_ = longArith(OP_ADD, a_, b_), true), (r_ = longArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDDIV_L, uint32_t, 2, (m_ = longArith(OP_ADD, a_, b_), true), (r_ = longArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBADD_L, uint32_t, 2, (m_ = longArith(OP_SUB, a_, b_), true), (r_ = longArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBSUB_L, uint32_t, 2, (m_ = longArith(OP_SUB, a_, b_), true), (r_ = longArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBMUL_L, uint32_t, 2, (m_ = longArith(OP_SUB, a_, b_), true), (r_ = longArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_SUBDIV_L, uint32_t, 2, (m_ = longArith(OP_SUB, a_, b_), true), (r_ = longArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULADD_L, uint32_t, 2, (m_ = longArith(OP_MUL, a_, b_), true), (r_ = longArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULSUB_L, uint32_t, 2, (m_ = longArith(OP_MUL, a_, b_), true), (r_ = longArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULMUL_L, uint32_t, 2, (m_ = longArith(OP_MUL, a_, b_), true), (r_ = longArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_MULDIV_L, uint32_t, 2, (m_ = longArith(OP_MUL, a_, b_), true), (r_ = longArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVADD_L, uint32_t, 2, (m_ = longArith(OP_DIV, a_, b_), true), (r_ = longArith(OP_ADD, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVSUB_L, uint32_t, 2, (m_ = longArith(OP_DIV, a_, b_), true), (r_ = longArith(OP_SUB, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVMUL_L, uint32_t, 2, (m_ = longArith(OP_DIV, a_, b_), true), (r_ = longArith(OP_MUL, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_DIVDIV_L, uint32_t, 2, (m_ = longArith(OP_DIV, a_, b_), true), (r_ = longArith(OP_DIV, m_, c_), true))
  ASSIGN3_FUSED(K_P3S_ADDADD_R, float, 2, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_ADDSUB_R, float, 2, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_ADDMUL_R, float, 2, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_ADDDIV_R, float, 2, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBADD_R, float, 2, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBSUB_R, float, 2, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBMUL_R, float, 2, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBDIV_R, float, 2, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULADD_R, float, 2, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULSUB_R, float, 2, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULMUL_R, float, 2, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULDIV_R, float, 2, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVADD_R, float, 2, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVSUB_R, float, 2, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVMUL_R, float, 2, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVDIV_R, float, 2, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_ADDADD_D, double, 4, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_ADDSUB_D, double, 4, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_ADDMUL_D, double, 4, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_ADDDIV_D, double, 4, floatArith(OP_ADD, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBADD_D, double, 4, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBSUB_D, double, 4, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBMUL_D, double, 4, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_SUBDIV_D, double, 4, floatArith(OP_SUB, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULADD_D, double, 4, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULSUB_D, double, 4, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULMUL_D, double, 4, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_MULDIV_D, double, 4, floatArith(OP_MUL, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVADD_D, double, 4, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_ADD, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVSUB_D, double, 4, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_SUB, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVMUL_D, double, 4, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_MUL, m_, c_, &r_))
  ASSIGN3_FUSED(K_P3S_DIVDIV_D, double, 4, floatArith(OP_DIV, a_, b_, &m_), floatArith(OP_DIV, m_, c_, &r_))
#undef ASSIGN3_FUSED
  // push a, push b, a converted to b's type, operator, store
#define LEFT_CONVERTED(kind, F, T, TT, OP)                                    \
  L_##kind : {                                                                \
    FUSED_ROOM(2 * typeWords(T));                                             \
    uint16_t v_[4];                                                           \
    if (!convertValue(F, T, OPND(pc), v_)) UNFUSED();                         \
    TT a_ = ld<TT>(v_), b_ = ld<TT>(OPND(pc + 1)), r_;                        \
    if (!arithValue(OP, a_, b_, &r_)) UNFUSED();                              \
    STORE_FUSED(pc + 4, r_);                                                  \
    pc += 4;                                                                  \
    STEP();                                                                   \
  }
#define LEFT_CONVERTED_ALL(suffix, F, T, TT)                                  \
  LEFT_CONVERTED(K_P2US_ADD_##suffix, F, T, TT, OP_ADD)                       \
  LEFT_CONVERTED(K_P2US_SUB_##suffix, F, T, TT, OP_SUB)                       \
  LEFT_CONVERTED(K_P2US_MUL_##suffix, F, T, TT, OP_MUL)                       \
  LEFT_CONVERTED(K_P2US_DIV_##suffix, F, T, TT, OP_DIV)
  LEFT_CONVERTED_ALL(IL, T_INTEGER, T_LONG, uint32_t)
  LEFT_CONVERTED_ALL(IR, T_INTEGER, T_REAL, float)
  LEFT_CONVERTED_ALL(ID, T_INTEGER, T_DOUBLE, double)
  LEFT_CONVERTED_ALL(LR, T_LONG, T_REAL, float)
  LEFT_CONVERTED_ALL(LD, T_LONG, T_DOUBLE, double)
  LEFT_CONVERTED_ALL(RD, T_REAL, T_DOUBLE, double)
#undef LEFT_CONVERTED_ALL
#undef LEFT_CONVERTED
  // push a, push Integer b, b converted to a's type, operator
#define RIGHT_CONVERTED(kind, T, TT, OP)                                      \
  L_##kind : {                                                                \
    FUSED_ROOM(2 * typeWords(T));                                             \
    TT a_ = ld<TT>(OPND(pc)), r_;                                             \
    auto b_ = static_cast<TT>(static_cast<int16_t>(*OPND(pc + 1)));           \
    if (!arithValue(OP, a_, b_, &r_)) UNFUSED();                              \
    sp = static_cast<uint16_t>(sp - typeWords(T));                            \
    st(w + sp, r_);                                                           \
    pc += 3;                                                                  \
    STEP();                                                                   \
  }
#define RIGHT_CONVERTED_ALL(suffix, T, TT)                                    \
  RIGHT_CONVERTED(K_P2C_ADD_##suffix, T, TT, OP_ADD)                          \
  RIGHT_CONVERTED(K_P2C_SUB_##suffix, T, TT, OP_SUB)                          \
  RIGHT_CONVERTED(K_P2C_MUL_##suffix, T, TT, OP_MUL)                          \
  RIGHT_CONVERTED(K_P2C_DIV_##suffix, T, TT, OP_DIV)
  RIGHT_CONVERTED_ALL(L, T_LONG, uint32_t)
  RIGHT_CONVERTED_ALL(R, T_REAL, float)
  RIGHT_CONVERTED_ALL(D, T_DOUBLE, double)
#undef RIGHT_CONVERTED_ALL
#undef RIGHT_CONVERTED
  // push a, convert, store; the statement end after the conversion, when
  // it has one, as in NEXT.
#define CONVERT_STORE(kind, FROM, TO)                                         \
  L_##kind : {                                                                \
    FUSED_ROOM(typeWords(TO));                                                \
    unsigned ends_ = ((pc + 1)->code & kChainedBit) ? 0u : 1u;                \
    if (ends_ && ENDS_WOULD_CHECK(1)) UNFUSED();                              \
    uint16_t v_[4];                                                           \
    if (!convertValue(FROM, TO, OPND(pc), v_)) UNFUSED();                     \
    SKIP_ENDS(ends_);                                                         \
    if constexpr (typeWords(TO) == 2) {                                       \
      STORE_FUSED(pc + 2, ld<uint32_t>(v_));                                  \
    } else {                                                                  \
      STORE_FUSED(pc + 2, ld<uint64_t>(v_));                                  \
    }                                                                         \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
  CONVERT_STORE(K_PCS_ITO_L, T_INTEGER, T_LONG)
  CONVERT_STORE(K_PCS_ITO_R, T_INTEGER, T_REAL)
  CONVERT_STORE(K_PCS_ITO_D, T_INTEGER, T_DOUBLE)
  CONVERT_STORE(K_PCS_LTO_R, T_LONG, T_REAL)
  CONVERT_STORE(K_PCS_LTO_D, T_LONG, T_DOUBLE)
  CONVERT_STORE(K_PCS_RTO_D, T_REAL, T_DOUBLE)
#undef CONVERT_STORE
  // --- array elements: a read by subscript, a store of one operator ---------------------
  // The subscript in range of a one-dimensional array whose block exists;
  // otherwise the instructions one by one, which report and select element 1.
#define ELEMENT_READ(kind, W)                                                 \
  L_##kind : {                                                                \
    FUSED_ROOM(W);                                                            \
    uint16_t s_ = *OPND(pc);                                                  \
    uint16_t d_ = (pc + 1)->operand;                                          \
    if (w[d_ + 1u] != 1 || s_ < 1 || s_ > w[d_ + 3u]) UNFUSED();    \
    auto offset_ = static_cast<uint16_t>((s_ - 1u) * w[d_ + 2u]);        \
    uint16_t handle_ = w[(pc + 2)->operand];                                  \
    uint32_t words_ = 0;                                                      \
    uint16_t* block_ = img.arrays.block(handle_, &words_);                    \
    if (!block_) UNFUSED();                                                   \
    m.effective = Location{handle_, offset_};                                 \
    sp = static_cast<uint16_t>(sp - (W));                                     \
    std::memcpy(w + sp, block_ + (offset_ < words_ ? offset_ : 0), 2 * (W)); \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
  ELEMENT_READ(K_P1_ELEM1, 1)
  ELEMENT_READ(K_P1_ELEM2, 2)
  ELEMENT_READ(K_P1_ELEM4, 4)
#undef ELEMENT_READ
  // The element of a subscript in range (s_) at the ARR op pc + (AT), its
  // block's words in e_; otherwise the instructions one by one.
#define ELEMENT_AT(AT, ELEMENT_OP, RECORD)                                    \
  uint16_t d_ = (pc + (AT))->operand;                                         \
  if (w[d_ + 1u] != 1 || s_ < 1 || s_ > w[d_ + 3u]) UNFUSED();      \
  auto offset_ = static_cast<uint16_t>((s_ - 1u) * w[d_ + 2u]);          \
  uint16_t handle_ = w[(pc + (ELEMENT_OP))->operand];                         \
  uint32_t words_ = 0;                                                        \
  uint16_t* block_ = img.arrays.block(handle_, &words_);                      \
  if (!block_) UNFUSED();                                                     \
  if (RECORD) m.effective = Location{handle_, offset_};                       \
  uint16_t* e_ = block_ + (offset_ < words_ ? offset_ : 0)
L_K_P1_ELEM1S: {  // v = A(s)
  // Room is asked for although this path pushes nothing. The single instructions would push the
  // subscript and then the element, each in the same one word, and without that word the run has
  // to end in their overflow.
  FUSED_ROOM(1);
  uint16_t s_ = *OPND(pc);
  // The bounds and the block are tested in here, with a jump to the single instructions if one
  // fails, and only then is the location recorded. The numbers 1 and 2 are the places of the ARR
  // and of the element push after pc. It declares names such as d_ and e_, so it can be used once
  // in a block.
  ELEMENT_AT(1, 2, true);
  // The store goes through STORE_FUSED because the target can be a scratch word, as when a
  // function returns an element. In that case the word's string flag has to be cleared as the
  // single store would do.
  STORE_FUSED(pc + 3, *e_);
  // Puts pc on the store, the last of the four instructions, so that its chained bit decides about
  // the statement end and STEP goes on behind it.
  pc += 3;
  STEP();
}
L_K_P1_ELEM1J: {  // IF A(s) THEN
  FUSED_ROOM(1);
  // The subscript is read straight from its variable. It is not written to the stack, so a
  // hand-over from the bounds test starts again at the push with the stack untouched.
  uint16_t s_ = *OPND(pc);
  ELEMENT_AT(1, 2, true);
  // pc moves before the test because both outcomes are counted from the JZ: the jump target is its
  // operand, and an unchained REG at the target looks at the JZ as the op that came before it.
  pc += 3;  // the JZ
  // JZ jumps on a zero word, so any other element value counts as true and goes on with the
  // instruction after the JZ.
  if (*e_ == 0) {
    JUMP_TO(pc->operand);
  } else {
    nx = pc + 1;
  }
  NEXT();
}
  // IF A(s) rel B(t) THEN: two element reads, the comparison decides the
  // jump. The second read's location is the one recorded.
#define ELEMENT_COMPARE(kind, REL, EXPRESSION)                                \
  L_##kind : {                                                                \
    FUSED_ROOM((EXPRESSION) ? 3 : 2); /* the left element, a and b pushed */  \
    int16_t left_, right_;                                                    \
    {                                                                         \
      uint16_t s_ = *OPND(pc);                                                \
      ELEMENT_AT(1, 2, false);                                                \
      left_ = static_cast<int16_t>(*e_);                                      \
    }                                                                         \
    {                                                                         \
      uint16_t s_ = *OPND(pc + 3);                                            \
      if (EXPRESSION) {                                                       \
        s_ = intArith((pc + 5)->opcode(), s_, *OPND(pc + 4));                 \
        ELEMENT_AT(6, 7, true);                                               \
        right_ = static_cast<int16_t>(*e_);                                   \
        pc += 9;                                                              \
      } else {                                                                \
        ELEMENT_AT(4, 5, true);                                               \
        right_ = static_cast<int16_t>(*e_);                                   \
        pc += 7;                                                              \
      }                                                                       \
    }                                                                         \
    if (left_ REL right_) {                                                   \
      nx = pc + 1;                                                            \
    } else {                                                                  \
      JUMP_TO(pc->operand);                                                   \
    }                                                                         \
    NEXT();                                                                   \
  }
  // ECJ covers eight instructions: three for the left element, three for the right, the comparison
  // and the JZ at pc + 7. With a subscript a + b there are two more and the JZ is at pc + 9. The
  // left read records no location, so a hand-over during the right one leaves the effective index
  // as it was. The words are compared as signed, so -1 is less than 1.
  ELEMENT_COMPARE(K_ECJ_EQL, ==, false)
  ELEMENT_COMPARE(K_ECJ_NEQ, !=, false)
  ELEMENT_COMPARE(K_ECJ_LSS, <, false)
  ELEMENT_COMPARE(K_ECJ_LEQ, <=, false)
  ELEMENT_COMPARE(K_ECJ_GTR, >, false)
  ELEMENT_COMPARE(K_ECJ_GEQ, >=, false)
  ELEMENT_COMPARE(K_ECXJ_EQL, ==, true)
  ELEMENT_COMPARE(K_ECXJ_NEQ, !=, true)
  ELEMENT_COMPARE(K_ECXJ_LSS, <, true)
  ELEMENT_COMPARE(K_ECXJ_LEQ, <=, true)
  ELEMENT_COMPARE(K_ECXJ_GTR, >, true)
  ELEMENT_COMPARE(K_ECXJ_GEQ, >=, true)
#undef ELEMENT_COMPARE
#define SUBSCRIPT_ELEMENT(kind, W, OP)                                        \
  L_##kind : {                                                                \
    FUSED_ROOM((W) > 2 ? (W) : 2);                                            \
    uint16_t s_ = intArith(OP, *OPND(pc), *OPND(pc + 1));                     \
    ELEMENT_AT(3, 4, true);                                                   \
    sp = static_cast<uint16_t>(sp - (W));                                     \
    std::memcpy(w + sp, e_, 2 * (W));                                         \
    pc += 4;                                                                  \
    STEP();                                                                   \
  }
  SUBSCRIPT_ELEMENT(K_P2_ELEM1_ADD, 1, OP_ADD)
  SUBSCRIPT_ELEMENT(K_P2_ELEM1_SUB, 1, OP_SUB)
  SUBSCRIPT_ELEMENT(K_P2_ELEM2_ADD, 2, OP_ADD)
  SUBSCRIPT_ELEMENT(K_P2_ELEM2_SUB, 2, OP_SUB)
  SUBSCRIPT_ELEMENT(K_P2_ELEM4_ADD, 4, OP_ADD)
  SUBSCRIPT_ELEMENT(K_P2_ELEM4_SUB, 4, OP_SUB)
#undef SUBSCRIPT_ELEMENT
#undef ELEMENT_AT
  // A subscript a + b (a - b) of a one-dimensional array, in range: the
  // offset; otherwise ARR itself reports, from its own instruction.
#define SUBSCRIPT_OFFSET(kind, OP)                                            \
  L_##kind : {                                                                \
    FUSED_ROOM(2);                                                            \
    uint16_t s_ = intArith(OP, *OPND(pc), *OPND(pc + 1));                     \
    uint16_t d_ = (pc + 3)->operand;                                          \
    --sp;                                                                     \
    w[sp] = s_;                                                               \
    pc += 3;                                                                  \
    if (w[d_ + 1u] != 1 || s_ < 1 || s_ > w[d_ + 3u]) goto L_K_ARR; \
    w[sp] = static_cast<uint16_t>((s_ - 1u) * w[d_ + 2u]);               \
    STEP();                                                                   \
  }
  SUBSCRIPT_OFFSET(K_P2_ARR1_ADD, OP_ADD)
  SUBSCRIPT_OFFSET(K_P2_ARR1_SUB, OP_SUB)
#undef SUBSCRIPT_OFFSET
  // A(s) = b: one bounds check, one block look-up; the statement end after
  // the subscript's ARR, when it has one, as in NEXT.
#define ELEMENT_ASSIGN_PUSHED(kind, W, NEGATE)                                \
  L_##kind : {                                                                \
    FUSED_ROOM(1 + (W));                                                      \
    unsigned ends_ = ((pc + 1)->code & kChainedBit) ? 0u : 1u;                \
    if (ends_ && ENDS_WOULD_CHECK(1)) UNFUSED();                              \
    uint16_t s_ = *OPND(pc);                                                  \
    uint16_t d_ = (pc + 1)->operand;                                          \
    if (w[d_ + 1u] != 1 || s_ < 1 || s_ > w[d_ + 3u]) UNFUSED();    \
    auto offset_ = static_cast<uint16_t>((s_ - 1u) * w[d_ + 2u]);        \
    const DecodedOp* store_ = pc + 3 + (NEGATE);                              \
    uint16_t handle_ = w[store_->operand];                                    \
    uint32_t words_ = 0;                                                      \
    uint16_t* block_ = img.arrays.block(handle_, &words_);                    \
    if (!block_) UNFUSED();                                                   \
    m.effective = Location{handle_, offset_};                                 \
    uint16_t* e_ = block_ + (offset_ < words_ ? offset_ : 0);                 \
    if (NEGATE) {                                                             \
      *e_ = static_cast<uint16_t>(0u - *OPND(pc + 2));                        \
    } else {                                                                  \
      std::memcpy(e_, OPND(pc + 2), 2 * (W));                                 \
    }                                                                         \
    SKIP_ENDS(ends_);                                                         \
    pc = store_;                                                              \
    STEP();                                                                   \
  }
  // A(s) = B(a + b): both bounds checked, then the element copied
L_K_AEX1: {
  // The three words are the target's offset and the two operands of the source subscript, the
  // deepest the single instructions get. This path itself leaves the stack alone.
  FUSED_ROOM(3);
  // The ARR of the target may end a statement of its own. If it does, one statement end lies
  // inside the sequence; it can be passed over only when it would not fire, and it has to be taken
  // off the countdown later.
  unsigned ends_ = ((pc + 1)->code & kChainedBit) ? 0u : 1u;
  if (ends_ && ENDS_WOULD_CHECK(1)) UNFUSED();
  // t_ is the target's subscript and s_ the source's. The operator is read from the instruction at
  // pc + 4, so one kind serves both a + b and a - b.
  uint16_t t_ = *OPND(pc), s_ = intArith((pc + 4)->opcode(), *OPND(pc + 2), *OPND(pc + 3));
  // These are the places of the two array descriptors in the data area. Target and source have
  // their own bounds and element sizes, even where both name the same array.
  uint16_t dt_ = (pc + 1)->operand, ds_ = (pc + 5)->operand;
  // Both subscripts are tested before anything is changed. A bad source subscript must also hand
  // over from the first instruction, because the target's offset has not been pushed and the later
  // instructions would not find it.
  if (w[dt_ + 1u] != 1 || t_ < 1 || t_ > w[dt_ + 3u]) UNFUSED();
  if (w[ds_ + 1u] != 1 || s_ < 1 || s_ > w[ds_ + 3u]) UNFUSED();
  // With one-word elements, target subscript 5 gives offset 4 and a source subscript of 2 + 1
  // gives offset 2, so the word at 2 is copied to the word at 4 of the other block.
  auto to_ = static_cast<uint16_t>((t_ - 1u) * w[dt_ + 2u]);
  auto so_ = static_cast<uint16_t>((s_ - 1u) * w[ds_ + 2u]);
  uint32_t sw_ = 0, tw_ = 0;
  uint16_t th_ = w[(pc + 7)->operand];
  const uint16_t* sb_ = img.arrays.block(w[(pc + 6)->operand], &sw_);
  // The source handle is read through the operand of the element push at pc + 6 and this one
  // through the store at pc + 7. When both name the same array the two pointers are into one
  // block, which does no harm as a single word is read and then written.
  uint16_t* tb_ = img.arrays.block(th_, &tw_);
  if (!sb_ || !tb_) UNFUSED();
  // The store is the last instruction to record a location, so the target's is the one left
  // behind. The source's would have been overwritten by then and is not recorded at all.
  m.effective = Location{th_, to_};
  tb_[to_ < tw_ ? to_ : 0] = sb_[so_ < sw_ ? so_ : 0];
  // Taken off only here, after the last point where the op can hand over. Done earlier, a
  // hand-over would tick the same statement end a second time when the ARR ran by itself.
  SKIP_ENDS(ends_);
  pc += 7;
  STEP();
}
  // A(a + b) = v (A(a - b) = v), as A(s) = b
#define SUBSCRIPTED_ASSIGN(kind, W)                                           \
  L_##kind : {                                                                \
    FUSED_ROOM(1 + (W));                                                      \
    unsigned ends_ = ((pc + 3)->code & kChainedBit) ? 0u : 1u;                \
    if (ends_ && ENDS_WOULD_CHECK(1)) UNFUSED();                              \
    uint16_t s_ = intArith((pc + 2)->opcode(), *OPND(pc), *OPND(pc + 1));     \
    uint16_t d_ = (pc + 3)->operand;                                          \
    if (w[d_ + 1u] != 1 || s_ < 1 || s_ > w[d_ + 3u]) UNFUSED();              \
    auto offset_ = static_cast<uint16_t>((s_ - 1u) * w[d_ + 2u]);             \
    uint16_t handle_ = w[(pc + 5)->operand];                                  \
    uint32_t words_ = 0;                                                      \
    uint16_t* block_ = img.arrays.block(handle_, &words_);                    \
    if (!block_) UNFUSED();                                                   \
    m.effective = Location{handle_, offset_};                                 \
    std::memcpy(block_ + (offset_ < words_ ? offset_ : 0), OPND(pc + 4), 2 * (W)); \
    SKIP_ENDS(ends_);                                                         \
    pc += 5;                                                                  \
    STEP();                                                                   \
  }
  // The sequence is push a, push b, the operator, ARR, push v and the store at pc + 5. Room for 1
  // + W words covers the offset with the value on top, and also the two operands, since W is at
  // least 1. The value is copied from its variable to the block without passing through the stack,
  // and the only statement end that can lie inside is the ARR's.
  SUBSCRIPTED_ASSIGN(K_ASX1, 1)
  SUBSCRIPTED_ASSIGN(K_ASX2, 2)
  SUBSCRIPTED_ASSIGN(K_ASX4, 4)
#undef SUBSCRIPTED_ASSIGN
  ELEMENT_ASSIGN_PUSHED(K_AS1, 1, 0)
  ELEMENT_ASSIGN_PUSHED(K_AS2, 2, 0)
  ELEMENT_ASSIGN_PUSHED(K_AS4, 4, 0)
  ELEMENT_ASSIGN_PUSHED(K_ASN1, 1, 1)
#undef ELEMENT_ASSIGN_PUSHED
  // push b, store into the element whose offset is on the stack
#define ELEMENT_STORE_PUSHED(kind, W, NEGATE)                                 \
  L_##kind : {                                                                \
    FUSED_ROOM(W);                                                            \
    const DecodedOp* store_ = pc + 1 + (NEGATE);                              \
    uint16_t handle_ = w[store_->operand];                                    \
    uint32_t words_ = 0;                                                      \
    uint16_t* block_ = img.arrays.block(handle_, &words_);                    \
    if (!block_) UNFUSED();                                                   \
    uint16_t offset_ = w[sp];                                                 \
    m.effective = Location{handle_, offset_};                                 \
    uint16_t* e_ = block_ + (offset_ < words_ ? offset_ : 0);                 \
    if (NEGATE) {                                                             \
      *e_ = static_cast<uint16_t>(0u - *OPND(pc));                            \
    } else {                                                                  \
      std::memcpy(e_, OPND(pc), 2 * (W));                                     \
    }                                                                         \
    ++sp;                                                                     \
    pc = store_;                                                              \
    STEP();                                                                   \
  }
  ELEMENT_STORE_PUSHED(K_P1_ESTORE1, 1, 0)
  ELEMENT_STORE_PUSHED(K_P1_ESTORE2, 2, 0)
  ELEMENT_STORE_PUSHED(K_P1_ESTORE4, 4, 0)
  ELEMENT_STORE_PUSHED(K_P1N_ESTORE1, 1, 1)
#undef ELEMENT_STORE_PUSHED
#define ELEMENT_ASSIGN(kind, T, W, COMPUTE)                                   \
  L_##kind : {                                                                \
    FUSED_ROOM(W);                                                            \
    T a_ = ld<T>(w + sp), b_ = ld<T>(OPND(pc)), r_;                           \
    if (!(COMPUTE)) UNFUSED();                                                \
    uint16_t offset_ = *at(w, sp + (W));                                      \
    uint16_t handle_ = w[(pc + 2)->operand];                                  \
    uint32_t words_ = 0;                                                      \
    uint16_t* block_ = img.arrays.block(handle_, &words_);                    \
    if (!block_) UNFUSED();                                                   \
    m.effective = Location{handle_, offset_};                                 \
    st(block_ + (offset_ < words_ ? offset_ : 0), r_);                        \
    sp = static_cast<uint16_t>(sp + (W) + 1);                                 \
    pc += 2;                                                                  \
    STEP();                                                                   \
  }
  ELEMENT_ASSIGN(K_P1SA_ADD_I, uint16_t, 1u, (r_ = intArith(OP_ADD, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_SUB_I, uint16_t, 1u, (r_ = intArith(OP_SUB, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_MUL_I, uint16_t, 1u, (r_ = intArith(OP_MUL, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_DIV_I, uint16_t, 1u, (r_ = intArith(OP_DIV, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_AND_I, uint16_t, 1u, (r_ = static_cast<uint16_t>(a_ & b_), true))
  ELEMENT_ASSIGN(K_P1SA_OR_I, uint16_t, 1u, (r_ = static_cast<uint16_t>(a_ | b_), true))
  ELEMENT_ASSIGN(K_P1SA_ADD_L, uint32_t, 2u, (r_ = longArith(OP_ADD, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_SUB_L, uint32_t, 2u, (r_ = longArith(OP_SUB, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_MUL_L, uint32_t, 2u, (r_ = longArith(OP_MUL, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_DIV_L, uint32_t, 2u, (r_ = longArith(OP_DIV, a_, b_), true))
  ELEMENT_ASSIGN(K_P1SA_ADD_R, float, 2u, floatArith(OP_ADD, a_, b_, &r_))
  ELEMENT_ASSIGN(K_P1SA_SUB_R, float, 2u, floatArith(OP_SUB, a_, b_, &r_))
  ELEMENT_ASSIGN(K_P1SA_MUL_R, float, 2u, floatArith(OP_MUL, a_, b_, &r_))
  ELEMENT_ASSIGN(K_P1SA_DIV_R, float, 2u, floatArith(OP_DIV, a_, b_, &r_))
  ELEMENT_ASSIGN(K_P1SA_ADD_D, double, 4u, floatArith(OP_ADD, a_, b_, &r_))
  ELEMENT_ASSIGN(K_P1SA_SUB_D, double, 4u, floatArith(OP_SUB, a_, b_, &r_))
  ELEMENT_ASSIGN(K_P1SA_MUL_D, double, 4u, floatArith(OP_MUL, a_, b_, &r_))
  ELEMENT_ASSIGN(K_P1SA_DIV_D, double, 4u, floatArith(OP_DIV, a_, b_, &r_))
#undef ELEMENT_ASSIGN
  // A(s) = A(s) op b: one bounds check, one block look-up. The statement
  // end after the target's ARR, when it has one, as in NEXT.
#define ELEMENT_UPDATE(kind, T, W, COMPUTE)                                   \
  L_##kind : {                                                                \
    FUSED_ROOM(1 + 2 * (W));                                                  \
    unsigned ends_ = ((pc + 1)->code & kChainedBit) ? 0u : 1u;                \
    if (ends_ && ENDS_WOULD_CHECK(1)) UNFUSED();                              \
    uint16_t s_ = *OPND(pc);                                                  \
    uint16_t d_ = (pc + 1)->operand;                                          \
    if (w[d_ + 1u] != 1 || s_ < 1 || s_ > w[d_ + 3u]) UNFUSED();    \
    auto offset_ = static_cast<uint16_t>((s_ - 1u) * w[d_ + 2u]);        \
    uint16_t handle_ = w[(pc + 4)->operand];                                  \
    uint32_t words_ = 0;                                                      \
    uint16_t* block_ = img.arrays.block(handle_, &words_);                    \
    if (!block_) UNFUSED();                                                   \
    uint16_t* e_ = block_ + (offset_ < words_ ? offset_ : 0);                 \
    T a_ = ld<T>(e_), b_ = ld<T>(OPND(pc + 5)), r_;                           \
    if (!(COMPUTE)) UNFUSED();                                                \
    m.effective = Location{handle_, offset_};                                 \
    st(e_, r_);                                                               \
    SKIP_ENDS(ends_);                                                         \
    pc += 7;                                                                  \
    STEP();                                                                   \
  }
  ELEMENT_UPDATE(K_AU_ADD_I, uint16_t, 1, (r_ = intArith(OP_ADD, a_, b_), true))
  ELEMENT_UPDATE(K_AU_SUB_I, uint16_t, 1, (r_ = intArith(OP_SUB, a_, b_), true))
  ELEMENT_UPDATE(K_AU_MUL_I, uint16_t, 1, (r_ = intArith(OP_MUL, a_, b_), true))
  ELEMENT_UPDATE(K_AU_DIV_I, uint16_t, 1, (r_ = intArith(OP_DIV, a_, b_), true))
  ELEMENT_UPDATE(K_AU_AND_I, uint16_t, 1, (r_ = static_cast<uint16_t>(a_ & b_), true))
  ELEMENT_UPDATE(K_AU_OR_I, uint16_t, 1, (r_ = static_cast<uint16_t>(a_ | b_), true))
  ELEMENT_UPDATE(K_AU_ADD_L, uint32_t, 2, (r_ = longArith(OP_ADD, a_, b_), true))
  ELEMENT_UPDATE(K_AU_SUB_L, uint32_t, 2, (r_ = longArith(OP_SUB, a_, b_), true))
  ELEMENT_UPDATE(K_AU_MUL_L, uint32_t, 2, (r_ = longArith(OP_MUL, a_, b_), true))
  ELEMENT_UPDATE(K_AU_DIV_L, uint32_t, 2, (r_ = longArith(OP_DIV, a_, b_), true))
  ELEMENT_UPDATE(K_AU_ADD_R, float, 2, floatArith(OP_ADD, a_, b_, &r_))
  ELEMENT_UPDATE(K_AU_SUB_R, float, 2, floatArith(OP_SUB, a_, b_, &r_))
  ELEMENT_UPDATE(K_AU_MUL_R, float, 2, floatArith(OP_MUL, a_, b_, &r_))
  ELEMENT_UPDATE(K_AU_DIV_R, float, 2, floatArith(OP_DIV, a_, b_, &r_))
  ELEMENT_UPDATE(K_AU_ADD_D, double, 4, floatArith(OP_ADD, a_, b_, &r_))
  ELEMENT_UPDATE(K_AU_SUB_D, double, 4, floatArith(OP_SUB, a_, b_, &r_))
  ELEMENT_UPDATE(K_AU_MUL_D, double, 4, floatArith(OP_MUL, a_, b_, &r_))
  ELEMENT_UPDATE(K_AU_DIV_D, double, 4, floatArith(OP_DIV, a_, b_, &r_))
#undef ELEMENT_UPDATE
  // --- strings -------------------------------------------------------------------------
  // A string stored into a variable (not a scratch word): the text is
  // copied first, as the old text it replaces may be the source.
  // STORE_STRING: the text in copy (n bytes) into the variable at target.
#define STORE_STRING()                                             \
  do {                                                             \
    strings.free(*target);                                         \
    uint16_t ref = strings.alloc(static_cast<uint32_t>(n + 1));   \
    if (ref != 0) {                                                \
      std::memcpy(strings.bytes() + ref, copy, n);                 \
      strings.bytes()[ref + n] = 0;                                \
    } else {                                                       \
      SYNC_OUT();                                                  \
      m.runtimeError(MachineState::kStringOverflow);               \
      if (m.abandoned_) goto abandonedOutside;                     \
      SYNC_IN();                                                   \
    }                                                              \
    *target = ref;                                                 \
  } while (0)
L_K_LOD_STR: {
  // One kind serves plain and local variables, as OPND adds the frame pointer only when the
  // instruction has the local flag.
  uint16_t* target = OPND(pc);
  // A string in a scratch word stays a temporary that has to outlive its statement, and that is
  // the generic form's business: after it HOLD_IF_SCRATCH notes the flag. Here the text would be
  // copied to the heap and the flag would not be set.
  if (target < w + DataArea::kFirstVariable) goto L_K_LOD;  // a local index that wrapped
  std::string_view src = strings.text(w[sp]);
  // Sized for the longest text the string space allows, so the copy relies on n not exceeding
  // kMaxLength. The terminating zero is not part of the copy; STORE_STRING adds it in the string
  // space.
  char copy[StringMemory::kMaxLength];
  size_t n = src.size();
  std::memcpy(copy, src.data(), n);
  // Frees the variable's old text, then asks for n + 1 bytes. For A = A the source is the text
  // just freed, so only the copy may be used from here on. If the space is full a run-time error
  // is raised; when the run goes on after it, the variable is left with reference 0.
  STORE_STRING();
  // The reference is popped only now, so a run abandoned by the string overflow still has it on
  // the stack, as it would with the store not completed.
  ++sp;
  STEP();
}
  // push b, CAT, store: the concatenation goes straight to the variable (its
  // temporary would be given back at the statement end anyway).
L_K_P1_CAT_STR: {
  FUSED_ROOM(1);
  uint16_t* target = OPND(pc + 2);
  // This path takes no temporary, yet with none left it hands over, because the single CAT would
  // need one and has to raise its error. A target among the scratch words is left to the single
  // instructions for the reason given at the plain string store.
  if (strings.tempsExhausted() || target < w + DataArea::kFirstVariable) UNFUSED();
  // Both are views into the string space and not copies. They must be read out before STORE_STRING
  // frees the target's text, since in A = A + B the left view is that very text.
  std::string_view a = strings.text(w[sp]), b = strings.text(*OPND(pc));
  char copy[StringMemory::kMaxLength];
  // What does not fit is dropped without an error. If the left text is one byte short of
  // kMaxLength, one byte of the right text is taken; if it is full, none is. The result is
  // therefore at most kMaxLength bytes and fits copy.
  size_t nb = std::min(b.size(), StringMemory::kMaxLength - a.size());
  size_t n = a.size() + nb;
  std::memcpy(copy, a.data(), a.size());
  std::memcpy(copy + a.size(), b.data(), nb);
  STORE_STRING();
  // Only the left text's reference was on the stack. The right one was read from its variable, so
  // a single word is popped.
  ++sp;
  // The store is the third instruction of the sequence; its chained bit decides whether the
  // statement ends.
  pc += 2;
  STEP();
}
#undef STORE_STRING
  // Concatenation into a temporary of its own; with none left, the generic
  // form (run-time error 8000).
#define CONCATENATE(LEFT_REF, RIGHT_REF, RESULT)                                     \
  do {                                                                               \
    std::string_view a_ = strings.text(LEFT_REF), b_ = strings.text(RIGHT_REF);       \
    StringMemory::Temp t_ = strings.acquireTemp();                                   \
    size_t nb_ = std::min(b_.size(), StringMemory::kMaxLength - a_.size());          \
    std::memmove(t_.data, a_.data(), a_.size());                                     \
    std::memmove(t_.data + a_.size(), b_.data(), nb_);                               \
    t_.data[a_.size() + nb_] = 0;                                                    \
    RESULT = t_.ref;                                                                 \
  } while (0)
L_K_CAT:
  // CAT has no shape that varies with its type or flags, so this is its ordinary handler with or
  // without specialisation. It jumps to the generic form only for the error, and must do so before
  // acquireTemp, which is called on the understanding that a temporary is free.
  if (strings.tempsExhausted()) goto genericForm;
  // The result's reference overwrites the left operand's. Both operands can be temporaries
  // themselves; they are not given back here but at the statement end, with the rest above the
  // mark.
  CONCATENATE(*at(w, sp + 1u), w[sp], *at(w, sp + 1u));
  ++sp;
  STEP();
L_K_P1_CAT:
  FUSED_ROOM(1);
  // Without a free temporary the push and the CAT run by themselves, so the error comes with both
  // references on the stack.
  if (strings.tempsExhausted()) UNFUSED();
  // The right text is read from its variable, so its reference does not reach the stack and the
  // new one replaces the left reference in place. sp stays as it is, although the single
  // instructions would have pushed and popped a word.
  CONCATENATE(w[sp], *OPND(pc), w[sp]);
  // Moves to the CAT, so that STEP tests its chained bit and goes on with the instruction after
  // it.
  ++pc;
  STEP();
#undef CONCATENATE

  // FOR's NEXT: its eight statements as one op, when none of their
  // statement ends would run the message check or keep scratch temporaries
  // and the stack has room; a floating-point error found on the way hands
  // the rest to the instructions one by one, from a point where nothing of
  // the op has happened yet or from the LOD's statement end.
#define NEXT_FUSED_AT(kind, T, W, STEP, FLOAT, EXIT, ADDRESS)                 \
  L_##kind : {                                                                \
    if (ENDS_WOULD_CHECK(7) || sp < kStackLimit + 2 * (W))                    \
      goto L_K_STO;                                                           \
    uint16_t* v_ = ADDRESS(pc);                                               \
    T a_ = ld<T>(v_), s_ = ld<T>(ADDRESS(pc + 1)), n_;                        \
    if (!(STEP)) goto L_K_STO;                                                \
    st(v_, n_);                                                               \
    SKIP_ENDS(4);                                                             \
    pc += 4; /* the second push of v */                                       \
    T lim_ = ld<T>(ADDRESS(pc + 1)); /* read after the store, as the code does */ \
    if (FLOAT && lim_ != lim_) goto L_K_STO; /* a NaN */                      \
    SKIP_ENDS(3);                                                             \
    pc += 3; /* the JZ */                                                     \
    if (EXIT) {                                                               \
      nx = pc + 1;                                                            \
    } else {                                                                  \
      JUMP_TO(pc->operand);                                                   \
    }                                                                         \
    NEXT_UNCHAINED();                                                         \
  }
  // A loop variable, step and limit that are all globals: their words
  // without the frame pointer.
#define GLOBAL_AT(p) (w + (p)->operand)
// The pushes may be local here, so the loop variable, step and limit get the frame pointer added
// where their instructions have the local flag. The sequence is push v, push step, the operator,
// the store, push v, push limit, the comparison and the JZ, at pc to pc + 7.
#define NEXT_FUSED(kind, T, W, STEP, FLOAT, EXIT) NEXT_FUSED_AT(kind, T, W, STEP, FLOAT, EXIT, OPND)
// Only the address calculation differs from the form above. It may be used only where the three
// operands are globals, since a local flag on one of them would be ignored.
#define NEXT_FUSED_G(kind, T, W, STEP, FLOAT, EXIT) NEXT_FUSED_AT(kind, T, W, STEP, FLOAT, EXIT, GLOBAL_AT)
  // The loop ends when the new value has passed the limit. With v at 9, step 1 and limit 10 the
  // new value 10 is not greater, so the JZ goes back to the top; the next round stores 11 and
  // falls through with v left at 11. Four inner statement ends are taken off after the store and
  // three more before the JZ, so a NaN limit can hand over at the second push of v with the count
  // exact.
  NEXT_FUSED(K_NEXT_I_UP, uint16_t, 1u, (n_ = intArith(OP_ADD, a_, s_), true), false,
             static_cast<int16_t>(n_) > static_cast<int16_t>(lim_))
  NEXT_FUSED(K_NEXT_I_DOWN, uint16_t, 1u, (n_ = intArith(OP_SUB, a_, s_), true), false,
             static_cast<int16_t>(n_) < static_cast<int16_t>(lim_))
  NEXT_FUSED(K_NEXT_L_UP, uint32_t, 2u, (n_ = longArith(OP_ADD, a_, s_), true), false,
             static_cast<int32_t>(n_) > static_cast<int32_t>(lim_))
  NEXT_FUSED(K_NEXT_L_DOWN, uint32_t, 2u, (n_ = longArith(OP_SUB, a_, s_), true), false,
             static_cast<int32_t>(n_) < static_cast<int32_t>(lim_))
  NEXT_FUSED(K_NEXT_R_UP, float, 2u, floatArith(OP_ADD, a_, s_, &n_), true, n_ > lim_)
  NEXT_FUSED(K_NEXT_R_DOWN, float, 2u, floatArith(OP_SUB, a_, s_, &n_), true, n_ < lim_)
  NEXT_FUSED(K_NEXT_D_UP, double, 4u, floatArith(OP_ADD, a_, s_, &n_), true, n_ > lim_)
  NEXT_FUSED(K_NEXT_D_DOWN, double, 4u, floatArith(OP_SUB, a_, s_, &n_), true, n_ < lim_)
  NEXT_FUSED_G(K_NEXT_I_UP_G, uint16_t, 1u, (n_ = intArith(OP_ADD, a_, s_), true), false,
             static_cast<int16_t>(n_) > static_cast<int16_t>(lim_))
  NEXT_FUSED_G(K_NEXT_I_DOWN_G, uint16_t, 1u, (n_ = intArith(OP_SUB, a_, s_), true), false,
             static_cast<int16_t>(n_) < static_cast<int16_t>(lim_))
  NEXT_FUSED_G(K_NEXT_L_UP_G, uint32_t, 2u, (n_ = longArith(OP_ADD, a_, s_), true), false,
             static_cast<int32_t>(n_) > static_cast<int32_t>(lim_))
  NEXT_FUSED_G(K_NEXT_L_DOWN_G, uint32_t, 2u, (n_ = longArith(OP_SUB, a_, s_), true), false,
             static_cast<int32_t>(n_) < static_cast<int32_t>(lim_))
#undef NEXT_FUSED_G
#undef NEXT_FUSED_AT
#undef GLOBAL_AT
#undef NEXT_FUSED
L_K_P1_ARR1: {
  // A subscript pushed for a 1-dimensional array, in range: the offset.
  FUSED_ROOM(1);
  // The subscript is read once and used for both the push and the test. Writing to the stack
  // cannot change the descriptor's words as long as the stack stays within its own limit.
  uint16_t s = *OPND(pc);
  uint16_t desc = (pc + 1)->operand;
  // The push is really carried out, unlike in the ops that hand over from their first instruction.
  // From here on the state is exactly that of the push having run, so the ARR can take over by
  // itself without the push being repeated.
  --sp;
  w[sp] = s;
  ++pc;
  // pc is already on the ARR, so the generic form sees its own instruction and the subscript on
  // the stack, and an error is reported as coming from the ARR.
  if (w[desc + 1u] != 1 || s < 1 || s > w[desc + 3u]) goto L_K_ARR;
  // The same rule as in the single ARR: subscript 1 gives offset 0, and subscript 4 with two-word
  // elements gives 6.
  w[sp] = static_cast<uint16_t>((s - 1u) * w[desc + 2u]);
  STEP();
}
#undef UNFUSED
#undef FUSED_ROOM
#undef P2J_FUSED
#undef P2J_ALL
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
  // The op has no effect of its own, yet it goes through STEP, because an unchained one ends a
  // statement like any other op: temporaries go back and the countdown ticks.
  STEP();
L_K_JMP:
  // The operand is an instruction number, not a byte offset. One past the end of the code reaches
  // a K_END op, so a wild jump ends the run and does not read outside the array.
  JUMP_TO(pc->operand);
  NEXT();
  // JMP and the comparison it lands on: the JMP's statement end at once
  // (only when it would not run the message check, nothing waits and the
  // comparison's pushes have room), then the comparison decides its JZ.
#define JUMP_COMPARE_AT(kind, T, REL, ADDRESS)                                \
  L_##kind : {                                                                \
    const DecodedOp* t_ = TARGET(pc->operand);                                \
    if (queuedNow || ENDS_WOULD_CHECK(1) || sp < kStackLimit + 2 * sizeof(T) / 2) \
      goto L_K_JMP;                                                           \
    T a_ = ld<T>(ADDRESS(t_)), b_ = ld<T>(ADDRESS(t_ + 1));                   \
    SKIP_ENDS(1);                                                             \
    pc = t_ + 3; /* the JZ */                                                 \
    if (a_ REL b_) {                                                          \
      nx = pc + 1;                                                            \
    } else {                                                                  \
      JUMP_TO(pc->operand);                                                   \
    }                                                                         \
    NEXT();                                                                   \
  }
// Addresses a word directly, without the frame pointer, for the kinds whose two pushes at the
// jump's target are both globals.
#define JUMP_GLOBAL_AT(p) (w + (p)->operand)
#define JUMP_COMPARE(kind, T, REL) JUMP_COMPARE_AT(kind, T, REL, OPND)
  // The op at the JMP's target is a push, with the second push, the comparison and the JZ after
  // it, so the JZ is at t_ + 3. If a message waits, the count is about to fire or room is short,
  // the plain JMP runs and the comparison is then dispatched as an op of its own. The room needed
  // is two Integers or two Longs, so two or four words, though nothing is pushed here.
  JUMP_COMPARE(K_JMPJ_EQL_I, int16_t, ==)
  JUMP_COMPARE(K_JMPJ_NEQ_I, int16_t, !=)
  JUMP_COMPARE(K_JMPJ_LSS_I, int16_t, <)
  JUMP_COMPARE(K_JMPJ_LEQ_I, int16_t, <=)
  JUMP_COMPARE(K_JMPJ_GTR_I, int16_t, >)
  JUMP_COMPARE(K_JMPJ_GEQ_I, int16_t, >=)
  JUMP_COMPARE(K_JMPJ_EQL_L, int32_t, ==)
  JUMP_COMPARE(K_JMPJ_NEQ_L, int32_t, !=)
  JUMP_COMPARE(K_JMPJ_LSS_L, int32_t, <)
  JUMP_COMPARE(K_JMPJ_LEQ_L, int32_t, <=)
  JUMP_COMPARE(K_JMPJ_GTR_L, int32_t, >)
  JUMP_COMPARE(K_JMPJ_GEQ_L, int32_t, >=)
  JUMP_COMPARE_AT(K_JMPJG_EQL_I, int16_t, ==, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_NEQ_I, int16_t, !=, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_LSS_I, int16_t, <, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_LEQ_I, int16_t, <=, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_GTR_I, int16_t, >, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_GEQ_I, int16_t, >=, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_EQL_L, int32_t, ==, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_NEQ_L, int32_t, !=, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_LSS_L, int32_t, <, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_LEQ_L, int32_t, <=, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_GTR_L, int32_t, >, JUMP_GLOBAL_AT)
  JUMP_COMPARE_AT(K_JMPJG_GEQ_L, int32_t, >=, JUMP_GLOBAL_AT)
#undef JUMP_COMPARE_AT
#undef JUMP_GLOBAL_AT
#undef JUMP_COMPARE
  // an Integer comparison and its JZ: the comparison decides the jump
#define COMPARE_JUMP(kind, REL)                                               \
  L_##kind : {                                                                \
    auto a_ = static_cast<int16_t>(*at(w, sp + 1u)), b_ = static_cast<int16_t>(w[sp]); \
    sp = static_cast<uint16_t>(sp + 2);                                       \
    ++pc;                                                                     \
    if (a_ REL b_) {                                                          \
      nx = pc + 1;                                                            \
    } else {                                                                  \
      JUMP_TO(pc->operand);                                                   \
    }                                                                         \
    NEXT();                                                                   \
  }
  COMPARE_JUMP(K_CJ_EQL_I, ==)
  COMPARE_JUMP(K_CJ_NEQ_I, !=)
  COMPARE_JUMP(K_CJ_LSS_I, <)
  COMPARE_JUMP(K_CJ_LEQ_I, <=)
  COMPARE_JUMP(K_CJ_GTR_I, >)
  COMPARE_JUMP(K_CJ_GEQ_I, >=)
#undef COMPARE_JUMP
L_K_JZ: {
  // The condition is popped on both paths. If it were left on the stack when the jump is taken, a
  // loop would lose a word of stack on each pass.
  uint16_t v = w[sp];
  ++sp;
  // Only zero jumps. A condition need not be one of the two truth values, so a plain number such
  // as 5 counts as true.
  if (v == 0) {
    JUMP_TO(pc->operand);
  } else {
    nx = pc + 1;
  }
  NEXT();
}
  // push the return number, CALL
L_K_P1_CALL:
  // Two words are needed, the return number and the saved frame pointer. With room for just one,
  // the push runs by itself and the CALL after it reports the overflow, which leaves the return
  // number on the stack as the single instructions do.
  if (sp < kStackLimit + 2) goto L_K_STO;
  --sp;
  // The return number is an ordinary word of the data area that the push copies. RET later uses it
  // as the number of the instruction to go on with.
  w[sp] = w[pc->operand];
  ++pc;
  // Jumps past CALL's own room check, as both words were tested together above.
  goto call;
L_K_CALL:
  PUSH_CHECK(1);
call:
  // Builds the frame link: the old fp goes on top of the return number and fp then points at it.
  // So the word at fp is the caller's frame pointer, the one at fp + 1 the return number, and what
  // the caller pushed before starts at fp + 2. The old fp has to be saved before it is
  // overwritten.
  --sp;
  w[sp] = fp;
  fp = sp;
  // The two arrays have kCallMarks entries, so deeper calls store nothing and are only counted.
  // RET makes the same test, which keeps stores and restores in step.
  if (m.callDepth_ < MachineState::kCallMarks) {
    m.callMarks_[m.callDepth_] = mark;
    m.callResults_[m.callDepth_] = m.resultRegister;
  }
  // Counted for deeper calls as well. Otherwise the RET of a call beyond the arrays would take the
  // entry of a call further out.
  ++m.callDepth_;
  // Temporaries in use now belong to the caller's unfinished statement, such as a string passed as
  // an argument. Raising the mark to this level keeps them through the subroutine's statement
  // ends. It has to follow the saving of the old mark and precede NEXT, whose statement end
  // already uses the new one.
  mark = strings.tempMark();
  JUMP_TO(pc->operand);
  NEXT();
L_K_RET: {
  // Expects sp to stand at the saved frame pointer, as CALL left it, so the subroutine must have
  // dropped its locals before. The instruction does not set sp from fp.
  fp = w[sp];
  uint16_t back = *at(w, sp + 1u);
  // The two fixed words are the saved fp and the return number; the operand adds the words of the
  // arguments the caller pushed. For a Long and an Integer the operand is 3 and sp rises by 5.
  sp = static_cast<uint16_t>(sp + 2 + pc->operand);
  JUMP_TO(back);
  // The statement that RET ends belongs to the subroutine: reclaim to the
  // subroutine's mark, then go back to the caller's.
  reclaimTo = mark;
  // A RET that has no CALL in this run still jumps, but leaves the depth, the mark and the result
  // register alone, so a handler run cannot use up the entries of the run it interrupted.
  if (m.callDepth_ > baseCallDepth) {
    --m.callDepth_;
    if (m.callDepth_ < MachineState::kCallMarks) {
      mark = m.callMarks_[m.callDepth_];
      // Gives the caller back the location it had chosen with REG before the call. A REG inside
      // the subroutine would otherwise redirect the result of the procedure the caller was
      // preparing.
      m.resultRegister = m.callResults_[m.callDepth_];
    }
  }
  // Written out in place of NEXT because mark is already the caller's. The reset has to go to the
  // subroutine's level, so that temporaries of the caller's statement, which continues after the
  // call, are kept and those of the subroutine are not.
  if (!(pc->code & kChainedBit)) {
    strings.resetTemps(reclaimTo);
    if (STATEMENT_END_SLOW()) goto statementEnd;
  }
  pc = nx;
  DISPATCH();
}
L_K_SP: {
  // The operand is signed: a positive one drops words and a negative one reserves them. An operand
  // of 65533 is -3 and makes room for three words.
  auto k = static_cast<int16_t>(pc->operand);
  if (k >= 0) {
    sp = static_cast<uint16_t>(sp + k);
  } else {
    auto n = static_cast<uint16_t>(-k);
    // Only reserving can run into the limit. It is tested before sp moves and before memset
    // writes, so words beyond the stack are not cleared by mistake.
    PUSH_CHECK(n);
    sp = static_cast<uint16_t>(sp - n);
    // The reserved words start at zero, so locals do not begin with what earlier pushes left below
    // the stack pointer. For a string variable, whose word is a reference that a store frees
    // first, leftovers would be taken for a real reference.
    std::memset(w + sp, 0, 2u * n);
  }
  STEP();
}
// AND and OR work on the bits of the two words and evaluate both sides. Used on numbers they mask:
// 6 AND 3 gives 2. Two nonzero words can give 0, as 4 AND 3 does, and JZ then takes the result as
// false.
L_K_AND:
  *at(w, sp + 1u) &= w[sp];
  ++sp;
  STEP();
L_K_OR:
  *at(w, sp + 1u) |= w[sp];
  ++sp;
  STEP();
L_K_NOT:
  // Inverts the bits: 0 becomes 65535 and 65535 becomes 0. Any other word stays nonzero, as 1
  // becomes 65534, so it turns true into false only for a word with all bits set.
  w[sp] = static_cast<uint16_t>(~w[sp]);
  STEP();
L_K_REG: {
  Location loc;
  // The whole byte is compared, so this is true only with the chained bit clear. A chained REG
  // carries the index in its operand and looks at nothing before it.
  if (pc->code == OP_REG) {  // unchained: the index of the op before
    // The op before in the code is the wrong one when a jump led here, so landing is tested first.
    // If the run started at this REG, jumpFrom is null; at the first instruction of the code there
    // is no op before. Both cases fall back to the recorded effective index.
    const DecodedOp* prev = pc == landing ? jumpFrom : (pc > ops ? pc - 1 : nullptr);
    if (!prev) {
      loc = m.effective;
    } else if (prev->regSource == REG_OPERAND) {
      // A first member of 0 means a place in the data area; array elements carry their block's
      // handle there. The operand can be taken from the op because it is fixed, so the plain ops
      // need not record a location at run time.
      loc = Location{0, prev->operand};
    } else if (prev->regSource == REG_OPERAND_FRAME) {
      // The frame pointer is added now and not when the op before ran. This gives the same index
      // because such an op leaves fp alone and comes directly before this one.
      loc = Location{0, static_cast<uint16_t>(prev->operand + fp)};
    } else {
      loc = m.effective;
    }
  } else {
    loc = Location{0, pc->operand};
  }
  m.effective = loc;
  // From here until another REG, a CALL's return or the end of a handler run changes it, this is
  // where a result is to go. The effective index is set too, so that a REG relying on the recorded
  // location finds this one.
  m.resultRegister = loc;
  // Forgets the jump. If the same REG were reached later by running into it from above, an old
  // landing would make it use the jump and not the op before it.
  landing = nullptr;
  nx = pc + 1;
  // A chained REG ends no statement, so it dispatches directly. NEXT is not used in this handler
  // because its statement end would reset the temporaries to the mark.
  if (pc->code & kChainedBit) {
    pc = nx;
    DISPATCH();
  }
  // The statement that ends at an unchained REG goes on in the PRO after it,
  // which still takes the texts pushed before the REG: the temporaries stay.
  if (STATEMENT_END_SLOW()) [[unlikely]] {
    // Takes the current level as the one to go back to, so the reset at runStart gives nothing
    // back. With the usual mark the texts already pushed for the procedure would be handed out
    // again and overwritten.
    reclaimTo = strings.tempMark();
    goto statementEnd;
  }
  pc = nx;
  DISPATCH();
}
L_K_LINE:
  m.currentLine = pc->operand;
  // Set before the editor is called, since SYNC_IN moves both pc and nx to the new array if a
  // nested run decoded again; a pointer into the old ops must not be used after that.
  nx = pc + 1;
  if (m.traceState == kTraceOn) {
    SYNC_OUT();
    // Any answer but 1 switches the trace off for the rest of the run. The editor can run code of
    // its own, so the registers are written back before and the abandoned flag is tested after.
    if (m.editor_->traceLine(pc->operand) != 1) m.traceState = kTraceOff;
    if (m.abandoned_) goto abandonedOutside;
    SYNC_IN();
  }
  NEXT();
  // A plain Real function of one Real, its result pushed (and widened to a
  // Double): computed here when the result is an ordinary Real, else by the
  // library as any function.
L_K_FUN_REAL_PUSH2:
// Both kinds share the calculation and differ in how many instructions they cover: FUN and the
// push, or these two and the RTO_D. The argument is the Real on top of the stack, and as the
// result is a Real as well, it can take the argument's two words.
L_K_FUN_REAL_PUSH2_RTO_D: {
  // (a result by value: a pointer to a local here would cost every op a
  // register)
  float r = m.decoded_.realFunction(pc->operand)(ld<float>(w + sp));
  // A NaN, the only value unequal to itself, hands the case to the library. Nothing has been
  // stored yet, so the library finds the argument on the stack and starts over. Its handler also
  // knows these two kinds and does the push for them.
  if (r != r) goto L_K_FUN;
  m.scratchTemps_ = 0;  // as after any function
  // The result is written to the scratch words too, although its push has been done at once,
  // because that is where a function leaves it and the words hold the same as after the single
  // instructions.
  st(w, r);             // the result's words 0 and 1
  st(w + sp, r);        // the argument popped, the result pushed
  ++pc;
  // The kind is read one op back, as pc has moved to the push. If two more words do not fit, the
  // op stops after the push and the RTO_D runs next by itself and reports the overflow.
  if (pc[-1].kind == K_FUN_REAL_PUSH2_RTO_D && sp >= kStackLimit + 2) {
    sp = static_cast<uint16_t>(sp - 2);
    st(w + sp, static_cast<double>(r));
    ++pc;
  }
  nx = pc + 1;
  NEXT();
}
L_K_PRO:
L_K_FUN:
L_K_FUN_PUSH1:
L_K_FUN_PUSH2:
L_K_FUN_PUSH4:
L_K_FUN_PUSH2_RTO_D: {
  // Must be set before the call for the same reason as in LINE: SYNC_IN relocates it along with
  // pc.
  nx = pc + 1;
  SYNC_OUT();
  // Cleared before the call, not after it, so that a string result the library leaves in a scratch
  // word can set its flag and have it survive.
  m.scratchTemps_ = 0;  // the library writes scratch words as it likes
  uint32_t before = m.ip;
  if (pc->kind == K_PRO) {
    // Only a procedure can give a result other than 0, and that ends the run. A function's value
    // goes to the scratch words, so result keeps its 0 from the start of the run.
    result = m.runtime_->callProcedure(m, pc->instruction());
  } else {
    m.runtime_->callFunction(m, pc->instruction());
  }
  // Tested before SYNC_IN, since a run that is being abandoned has no further use for the ops.
  // abandonedOutside picks up the stack pointer the library left.
  if (m.abandoned_) goto abandonedOutside;
  SYNC_IN();
  // The library moves m.ip when it has read instructions after the call itself, so the run goes on
  // behind the last one it took. Going through JUMP_TO_OP gives a REG there the same treatment as
  // at any jump target, and the cut to size keeps the pointer inside the array.
  if (m.ip != before) {  // the procedure consumed instructions after it
    JUMP_TO_OP(ops + std::min(m.ip + 1, size));
  } else if (pc->kind >= K_FUN_PUSH1 && pc->kind <= K_FUN_REAL_PUSH2_RTO_D) {
    // the push of the function's result, from word 0, at once
    uint16_t kind = pc->kind == K_FUN_REAL_PUSH2        ? uint16_t{K_FUN_PUSH2}
                    : pc->kind == K_FUN_REAL_PUSH2_RTO_D ? uint16_t{K_FUN_PUSH2_RTO_D}
                                                         : pc->kind;
    // From here pc is on the push, so an overflow below happens at that instruction. nx follows at
    // once, because the NEXT at the end relies on it.
    ++pc;
    nx = pc + 1;
    if (kind == K_FUN_PUSH1) {
      // The function has already run and popped its argument, so its effects stay even when the
      // result finds no room. The check is placed here and not before the call, as the single push
      // would come after it too.
      PUSH_CHECK(1);
      --sp;
      w[sp] = w[0];
    } else if (kind == K_FUN_PUSH2) {
      PUSH_CHECK(2);
      sp = static_cast<uint16_t>(sp - 2);
      // The result lies in words 0 and 1 whether it is a Long or a Real. The words are copied
      // without looking at the type, so the kinds need to tell only the sizes apart.
      std::memcpy(w + sp, w, 4);
    } else if (kind == K_FUN_PUSH4) {
      PUSH_CHECK(4);
      sp = static_cast<uint16_t>(sp - 4);
      std::memcpy(w + sp, w, 8);
    } else {
      PUSH_CHECK(2);
      sp = static_cast<uint16_t>(sp - 2);
      std::memcpy(w + sp, w, 4);
      // RTO_D at once when it cannot fail; else it runs as itself
      float f = ld<float>(w + sp);
      // Widening a finite Real is exact and cannot fail. For an infinity or a NaN, or with fewer
      // than two words free, pc stays on the push and the RTO_D is dispatched next, where its own
      // checks decide.
      if (std::isfinite(f) && sp >= kStackLimit + 2) {
        sp = static_cast<uint16_t>(sp - 2);
        st(w + sp, static_cast<double>(f));
        ++pc;
        nx = pc + 1;
      }
    }
  }
  // The result becomes the return value of the run. The stack and the program position are not
  // prepared for going on: a later call of the run starts at the entry again.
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
// Entered from the generic kinds and from specialised and fused ops that meet something unusual.
// pc must be on the instruction that is to run, with the stack as that instruction expects it,
// since the routines called here work on the machine's registers alone.
genericForm: {
  SYNC_OUT();
  int status = kGoOn;
  // The choice goes by opcode and not by kind, so it is right for an op with a specialised or
  // fused kind as well: a fused op starting with a push arrives here as the plain STO that its
  // bytes still describe.
  switch (pc->opcode()) {
    case OP_LOD: status = lod(m, *pc); break;
    case OP_STO: status = sto(m, *pc); break;
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: status = arith(m, *pc); break;
    case OP_ITO: case OP_LTO: case OP_RTO: case OP_DTO: status = convert(m, *pc); break;
    case OP_ARR: status = arr(m, *pc); break;
    case OP_MOV: status = mov(m, *pc); break;
    case OP_NLL: status = nll(m, *pc); break;
    // neg and cat give no status, so kGoOn stays in force for them. An abandon inside them is
    // found through the machine's flag below.
    case OP_NEG: neg(m, *pc); break;
    case OP_CAT: cat(m); break;
    // Takes in the six comparisons, which are the remaining opcodes sent here. A new opcode routed
    // to this place needs a case of its own or it would be run as a comparison.
    default: status = compare(m, *pc); break;
  }
  if (status == kStop || m.abandoned_) goto abandonedOutside;  // a box may have run a nested run
  SYNC_IN();
  // A LOD may just have put a string temporary into a scratch word. The hot count has to be
  // brought to 1 before NEXT, or this very statement end would give the temporary back without
  // keeping its text.
  HOLD_IF_SCRATCH();
  // pc is read after SYNC_IN and so points into the current ops. kSkipPar means that the PAR after
  // the instruction was used by it, and the run goes on one op further.
  nx = status == kSkipPar ? pc + 2 : pc + 1;
  NEXT();
}

L_K_END:
  // result is still 0 and end still says Instruction, so a normal end returns 0. This is also
  // where a run goes that falls off the end of the code.
  goto finish;

  // Between statements: reclaim the statement's temporaries, keep what
  // scratch words still need, then the cheap message check; only when it
  // fires, the window layer's process(). Then the op in nx.
statementEnd:
  // A countdown held at 1 for scratch-word temporaries that are no longer
  // there makes this an ordinary statement end, with the real tick.
  if constexpr (kMode != Mode::NoMessageChecks) {
    // While the count is held, the hot counter was 1 only to get here, so the real tick is made
    // now on the waiting count. If no scratch temporary is left and the real count has not run
    // out, the fast path takes over again. In the mode without message checks there is no count
    // and the way leads straight on.
    if (holding) {
      countdown = heldCountdown - 1;
      if (m.scratchTemps_ == 0 && countdown != 0) {
        holding = false;
        pc = nx;
        DISPATCH();
      }
    }
  }
runStart:
  // The reset comes first and may take in temporaries that scratch words still refer to.
  // keepScratchTemps then deals with those above the same level, so the two calls belong together
  // in this order.
  strings.resetTemps(reclaimTo);
  if (m.scratchTemps_) keepScratchTemps(m, reclaimTo);
  if constexpr (kMode != Mode::NoMessageChecks) {
    // The byte itself is read here and not the copy used by the jumps. A message that came in
    // while a library call ran is therefore served at this point even with the count far from 0.
    if (countdown == 0 || *queued) {
      // An interval of 0 is taken as 1, which checks at every statement end. A count of 0 would
      // wrap at the next decrement and put the check off for about four billion statements.
      countdown = m.pump.interval ? m.pump.interval : 1;
      if (m.pump.process) {
        // The current op is finished, so the position handed to the window layer is that of the op
        // to come. SYNC_IN moves pc and nx together if the code was decoded again meanwhile.
        pc = nx;
        SYNC_OUT();
        // A nested run started by the window layer ticks on the same count, so it is lent out here
        // and taken back after the call. Without that the outer run would go on with a count from
        // before the handler ran.
        m.countdown_ = countdown;
        bool goOn = processMessages(m);
        countdown = m.countdown_;
        // The pointer is fetched again because the window layer may have changed its pump during
        // the call. SYNC_IN below reads the byte through it, so this has to come first.
        queued = m.pump.queued ? m.pump.queued : &kNothing;
        if (!goOn) goto abandonedOutside;
        SYNC_IN();
        nx = pc;
      }
    }
  }
  // HOLD_IF_SCRATCH acts only when holding is false. Clearing it first lets the macro store the
  // real count again and set the hot one to 1, if scratch temporaries are still there; otherwise
  // the loop returns to the fast count.
  holding = false;
  HOLD_IF_SCRATCH();
  pc = nx;
  DISPATCH();

overflow:
  // The stack pointer is written back before the report, so whatever stackOverflow looks at is the
  // state before the push that failed.
  m.sp = sp;
  m.stackOverflow();
  goto abandoned;
fpError:
  // The handlers come here before they pop, so the operands are still on the stack and finish
  // stores that sp.
  m.floatingPointError();
  goto abandoned;
// Only the Counted loop jumps to this label, so it is marked as unused for the other two modes.
limitReached: __attribute__((unused));
  // Sets the flag itself, as no error routine is called. An outer run on the same machine then
  // stops too when control comes back to it.
  m.abandoned_ = true;
  goto abandoned;
  // An abandon inside something that ran on the registers in MachineState
  // (a generic form, the run-time library, the editor, the window layer):
  // what it popped or pushed stays.
abandonedOutside:
  // The local sp is older than the call that was abandoned. Taking the machine's value keeps
  // finish from writing the old one over it.
  sp = m.sp;
abandoned:
  // A deliberate stop also arrives here as an abandon; stopping_ tells the two apart for whoever
  // reads the end of the run. The result is set to 0 since a procedure's result may already have
  // been stored when the abandon was found.
  end = m.stopping_ ? RunEnd::Stopped : RunEnd::Abandoned;
  result = 0;
finish:
  m.sp = sp;
  if constexpr (kMode == Mode::Counted) {
    // executed may be null. The count includes the dispatch that broke the limit, so a value above
    // the limit shows that the run was cut off.
    if (executed) *executed = count;
  }
  // The next run continues with the real count. Storing the held 1 would bring its message check
  // forward.
  m.countdown_ = holding ? heldCountdown : countdown;
  // Lowered before the flags are looked at, so that 0 means no run is left on this machine. A
  // nested run sees 1 or more there and leaves the abandoned flag for the run outside.
  --m.runDepth_;
  strings.resetTemps(levelMark);
  // A run can end inside a subroutine, by an end op, a procedure or an abandon, with calls still
  // open. Their entries are dropped here in one step.
  m.callDepth_ = baseCallDepth;
  // Undoes what the handler did to the registers on every kind of end, so the interrupted run
  // finds its own values in SYNC_IN. A fresh run leaves its last registers in place, where they
  // can still be looked at.
  if (handlerRun) {
    m.sp = savedSp;
    m.fp = savedFp;
    m.resultRegister = savedResult;
    m.effective = savedEffective;
    m.currentLine = savedLine;
    // Words, flags and references go back together. The temporaries the references may name lie
    // below levelMark and so were not given back by the reset above.
    std::memcpy(m.dataWords(), savedScratch.data(), sizeof savedScratch);
    m.scratchTemps_ = savedScratchTemps;
    m.scratchRefs_ = savedScratchRefs;
  }
  m.lastRunEnd_ = end;
  if (end == RunEnd::Abandoned || end == RunEnd::Stopped) {
    // The flags stay set while runs are left, so each outer run finds them after its call out and
    // leaves as well. Only the outermost clears them, and the machine can then be run again.
    if (m.runDepth_ == 0) m.abandoned_ = m.stopping_ = false;  // unwound to the outermost run
  } else {
    // Called after the registers are restored and only on a normal end, for handler runs as well.
    // runStarting is called for fresh runs only, so the library cannot count on the two coming in
    // pairs.
    m.runtime_->runEnded(m);
  }
  return result;
#undef TARGET
#undef JUMP_TO
#undef JUMP_TO_OP
#undef SYNC_OUT
#undef SYNC_IN
#undef DISPATCH
#undef NEXT
#undef NEXT_UNCHAINED
#undef END_STATEMENT
#undef STEP
#undef PUSH_CHECK
#undef HOLD_IF_SCRATCH
#undef ENDS_WOULD_CHECK
#undef SKIP_ENDS
#undef OPND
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

// --- entry points ---------------------------------------------------------------------------

uint16_t runMachine(MachineState& m, bool handlerRun) {
  // The limit of 0 has no effect in this mode, as the test against it is compiled only into the
  // Counted loop, and nothing is written through the null pointer.
  return Interpreter::run<Interpreter::Mode::Normal>(m, handlerRun, 0, nullptr);
}

// Runs without calling the window layer at all, so no message is served and a loop in the program
// is not interrupted from there. Statement ends take the slow path only while scratch words hold
// string temporaries, which still have to be kept.
uint16_t runMachineWithoutMessageChecks(MachineState& m, bool handlerRun) {
  return Interpreter::run<Interpreter::Mode::NoMessageChecks>(m, handlerRun, 0, nullptr);
}

// Stops a run after limit dispatched ops and treats it as abandoned, so the return value is 0 in
// that case. The message checks are the same as in the normal run. As a fused op counts once, the
// same program reaches a given limit later with specialisation than without it.
uint16_t runMachineCounted(MachineState& m, bool handlerRun, uint64_t limit, uint64_t* executed) {
  // If the machine is already abandoned when this is called, the run returns at once and executed
  // keeps the value the caller gave it.
  return Interpreter::run<Interpreter::Mode::Counted>(m, handlerRun, limit, executed);
}

}  // namespace corvane
