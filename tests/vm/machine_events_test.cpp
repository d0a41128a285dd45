// Runs inside runs: event dispatch, message processing, abandoning, the
// run-time error box and temporaries across run levels.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/vm/vm_fixture.h"

namespace corvane::testing {
namespace {

class EventTest : public VmTest {
 protected:
  volatile uint8_t queued = 0;
  std::function<void()> onProcess;
  int processCalls = 0;

  void SetUp() override {
    VmTest::SetUp();
    m->pump.queued = &queued;
    m->pump.context = this;
    m->pump.process = [](void* self) {
      auto* t = static_cast<EventTest*>(self);
      ++t->processCalls;
      t->queued = 0;
      if (t->onProcess) t->onProcess();
    };
  }

  // counter = counter + 1, one statement.
  void increment(uint16_t counter) {
    a.sto(T_INTEGER, counter);
    a.sto(T_INTEGER, a.integer(1));
    a.op(OP_ADD, T_INTEGER);
    a.lod(T_INTEGER, counter);
  }
  // A loop that counts until `limit` (or forever for limit 0).
  void countingLoop(uint16_t counter, int16_t limit) {
    uint16_t top = a.here();
    increment(counter);
    if (limit == 0) {
      a.jmp(top);
      return;
    }
    a.sto(T_INTEGER, counter);
    a.sto(T_INTEGER, a.integer(limit));
    a.op(OP_LSS, T_INTEGER);
    a.op(OP_NOT, T_INTEGER);
    a.jz(top);
  }
};
CORVANE_VM_SUITE(EventTest);

TEST_P(EventTest, MessagesAreProcessedOnlyBetweenStatements) {
  std::vector<uint32_t> at;
  onProcess = [&] { at.push_back(m->ip); };
  m->pump.interval = 1;  // every statement boundary fires
  uint16_t x = a.var();
  a.sto(T_INTEGER, a.integer(2));  // 0..3: one statement
  a.sto(T_INTEGER, a.integer(3));
  a.op(OP_MUL, T_INTEGER);
  a.lod(T_INTEGER, x);
  a.emit(OP_NOP, 0, 0, 0, true);  // 4
  a.sto(T_INTEGER, x);            // 5..6
  a.lod(T_INTEGER, x);
  a.stop();  // 7
  run();
  EXPECT_EQ(at, (std::vector<uint32_t>{0, 4, 5, 7}));
}

// Messages processed between an STO, its REG and the PRO (a handler with
// its own REG among them) do not change the interrupted statement's target.
TEST_P(EventTest, MessagesBetweenStoRegAndProKeepTheResultRegister) {
  m->pump.interval = 1;
  uint16_t v = a.var(), w = a.var(), h = a.var();
  runtime.procedure = [](MachineState& mm, PcodeInstruction) -> uint16_t {
    mm.popWord();
    *mm.resultWords() = 100;
    return 0;
  };
  a.sto(T_INTEGER, w);
  a.lod(T_INTEGER, w);  // another index computed and a boundary
  a.emit(OP_STO, T_INTEGER, 0, v, true);
  a.emit(OP_REG, 0, 0, 0, true);
  a.emit(OP_PRO, 0, 0, 85, true);
  a.stop();
  uint16_t handler = a.here();
  a.emit(OP_LINE, 0, 0, 50, true);
  a.emit(OP_STO, T_INTEGER, 0, h, true);
  a.emit(OP_REG, 0, 0, 0, true);
  a.stop();
  a.img.registerEventHandler(-300, handler);
  onProcess = [&] {
    if (m->ip == 4) dispatchEvent(*m, -300, 0);  // between the REG and the PRO
  };
  run();
  EXPECT_GT(processCalls, 3);
  EXPECT_EQ(integer(v), 100);
  EXPECT_EQ(integer(w), 0);
  EXPECT_EQ(integer(h), 0);
  EXPECT_EQ(m->currentLine, 0);
}

// A function result waits in scratch word 0 from the RET to the push that
// takes it; a handler run at that statement end leaves it alone.
TEST_P(EventTest, HandlerRunsLeaveTheScratchWordsAlone) {
  m->pump.interval = 1;
  uint16_t v = a.var(), s = a.var();
  uint16_t over = a.jmp(0);
  uint16_t f = a.sp(0);
  a.sto(T_INTEGER, a.integer(7));
  a.lod(T_INTEGER, 0);  // RETURN 7
  a.ret(0);
  uint16_t g = a.sp(0);
  a.sto(T_STRINGCONST, a.string("ab"));
  a.sto(T_STRINGCONST, a.string("cd"));
  a.op(OP_CAT, T_STRING);
  a.lod(T_STRING, 0);  // RETURN "ab" + "cd"
  a.ret(0);
  a.patch(over, a.here());
  uint16_t entry = a.here();
  a.call(f);
  a.sto(T_INTEGER, 0);
  a.lod(T_INTEGER, v);
  a.call(g);
  a.sto(T_STRING, 0);
  a.lod(T_STRING, s);
  a.stop();
  uint16_t handler = a.here();  // calls both functions itself
  a.call(f);
  a.sto(T_INTEGER, a.integer(99));
  a.lod(T_INTEGER, 0);
  a.call(g);
  a.sto(T_STRINGCONST, a.string("xyz"));
  a.lod(T_STRING, 0);
  a.stop();
  a.img.registerEventHandler(-250, handler);
  onProcess = [&] {
    uint32_t at = m->ip;  // right after a RET, before the push of word 0
    if (image->code[at].opcode() == OP_STO && image->code[at].operand() == 0) {
      dispatchEvent(*m, -250, 0);
    }
  };
  run(entry);
  EXPECT_EQ(integer(v), 7);
  EXPECT_EQ(text(s), "abcd");
}

TEST_P(EventTest, TheQueuedByteFiresWithinALoopPassAndTheCountdownEveryInterval) {
  uint16_t counter = a.var();
  m->pump.interval = 100;
  countingLoop(counter, 1000);  // 2 statements a pass
  a.stop();
  run();
  EXPECT_EQ(processCalls, 1 + 2000 / 100);  // a new machine checks at once
  processCalls = 0;
  m->pump.interval = 1000000;
  onProcess = [&] {
    if (processCalls < 3) queued = 1;  // a message arrives during process
  };
  queued = 1;
  run();
  EXPECT_EQ(processCalls, 3);
}

TEST_P(EventTest, StraightLineCodeSeesTheQueuedByteWithinTheCountdown) {
  uint16_t counter = a.var();
  int16_t atArrival = -1;
  std::vector<int16_t> seen;
  runtime.procedure = [&](MachineState&, PcodeInstruction) -> uint16_t {
    atArrival = integer(counter);
    queued = 1;  // a message arrives while the program runs on
    return 0;
  };
  for (int i = 0; i < 5; ++i) increment(counter);
  a.emit(OP_PRO, 0, 0, 31);
  for (int i = 0; i < 30; ++i) increment(counter);
  a.stop();
  m->pump.interval = 10;
  onProcess = [&] { seen.push_back(integer(counter)); };
  run();
  ASSERT_EQ(atArrival, 5);
  auto later = std::find_if(seen.begin(), seen.end(), [&](int16_t v) { return v >= atArrival; });
  ASSERT_NE(later, seen.end());
  EXPECT_LE(*later - atArrival, 10);  // no jump: the countdown brings it
}

TEST_P(EventTest, DispatchRunsTheHandlerWithItsParameterAndCode) {
  uint16_t seen = a.var(), hits = a.var();
  runtime.procedure = [&](MachineState& mm, PcodeInstruction) -> uint16_t {
    mm.image.data[seen] = static_cast<uint16_t>(mm.lastEventCode);  // GETMESSAGE%
    return 0;
  };
  a.stop();
  uint16_t handler = a.here();
  increment(hits);
  a.emit(OP_PRO, 0, 0, 31, true);
  a.stop();
  a.img.registerEventHandler(-200, handler);
  a.img.registerEventHandler(20205, handler);  // command 5 of window 2
  run();
  EXPECT_TRUE(dispatchEvent(*m, -200, 0x00070003));
  EXPECT_EQ(m->eventParameter, 0x00070003);
  EXPECT_EQ(integer(seen), -200);
  EXPECT_TRUE(dispatchEvent(*m, 20205, 9));
  EXPECT_EQ(integer(seen), 5);
  EXPECT_EQ(integer(hits), 2);
  EXPECT_FALSE(dispatchEvent(*m, -300, 0));  // no handler: dropped
  EXPECT_EQ(m->lastEventCode, -300);
  EXPECT_EQ(image->entryOffset, 0u);
}

// A procedure that waits (for another program, for the user) may run a
// handler before it returns; the run then goes on after the procedure.
TEST_P(EventTest, AHandlerRunFromInsideAProcedureLeavesItsRunInPlace) {
  uint16_t after = a.var(), hits = a.var();
  runtime.procedure = [&](MachineState& mm, PcodeInstruction ins) -> uint16_t {
    if (ins.operand() == 1) dispatchEvent(mm, -350, 0);
    return 0;
  };
  a.emit(OP_PRO, 0, 0, 1);
  increment(after);
  a.stop();
  uint16_t handler = a.here();
  increment(hits);
  increment(hits);
  a.stop();
  a.img.registerEventHandler(-350, handler);
  run();
  EXPECT_EQ(integer(hits), 2);
  EXPECT_EQ(integer(after), 1);
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
}

// A handler that interrupts a statement and sets the error value gives the
// interrupted run its own value back; between runs its value stays.
TEST_P(EventTest, AnInterruptedRunGetsItsErrorValueBack) {
  m->pump.interval = 1;
  uint16_t seen = a.var();
  runtime.procedure = [&](MachineState& mm, PcodeInstruction ins) -> uint16_t {
    if (ins.operand() == 1) mm.errorValue = 2;  // the interrupted statement fails
    if (ins.operand() == 2) mm.errorValue = 0;  // the handler's statement succeeds
    if (ins.operand() == 3) mm.image.data[seen] = mm.errorValue;  // IF ERROR%()
    return 0;
  };
  a.emit(OP_PRO, 0, 0, 1);
  a.emit(OP_PRO, 0, 0, 3);
  a.stop();
  uint16_t handler = a.here();
  a.emit(OP_PRO, 0, 0, 2);
  a.stop();
  a.img.registerEventHandler(-300, handler);
  onProcess = [&] {
    if (m->ip == 1) dispatchEvent(*m, -300, 0);  // between the two statements
  };
  run();
  EXPECT_EQ(integer(seen), 2);
  EXPECT_EQ(m->errorValue, 2);
  dispatchEvent(*m, -300, 0);  // no run to interrupt
  EXPECT_EQ(m->errorValue, 0);
}

TEST_P(EventTest, RepeatedHandlerRunsDoNotExhaustTheStack) {
  uint16_t hits = a.var();
  a.stop();
  // A handler inside a subroutine with 20 local words: its STOP comes
  // before the SP that would give them back.
  uint16_t handler = a.sp(-20);
  increment(hits);
  a.stop();
  a.sp(20);
  a.ret(0);
  a.img.registerEventHandler(-250, handler);
  run();
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(dispatchEvent(*m, -250, 1));
  EXPECT_EQ(integer(hits), 5000);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
  EXPECT_TRUE(boxes.shown.empty());
}

// A Real division by zero in a handler nested two deep abandons every run;
// afterwards an event still starts its handler.
TEST_P(EventTest, FloatingPointErrorAbandonsEveryNestedRun) {
  uint16_t mainCount = a.var(), outerCount = a.var(), after = a.var(), later = a.var();
  countingLoop(mainCount, 0);  // the main program loops forever
  uint16_t outer = a.here();
  countingLoop(outerCount, 0);  // so does the first handler
  uint16_t inner = a.here();
  a.sto(T_REAL, a.real(1));
  a.sto(T_REAL, a.real(0));
  a.op(OP_DIV, T_REAL);
  a.lod(T_REAL, a.var(2));
  increment(after);  // never reached
  a.stop();
  uint16_t other = a.here();
  increment(later);
  a.stop();
  a.img.registerEventHandler(-200, outer);
  a.img.registerEventHandler(-300, inner);
  a.img.registerEventHandler(-101, other);
  m->pump.interval = 50;
  std::vector<int> depths;
  onProcess = [&] {
    depths.push_back(m->runDepth());
    if (m->runDepth() == 1) {
      EXPECT_TRUE(dispatchEvent(*m, -200, 0));
    }
    if (m->runDepth() == 2) {
      EXPECT_TRUE(dispatchEvent(*m, -300, 0));
      EXPECT_TRUE(m->abandoned());
      EXPECT_FALSE(dispatchEvent(*m, -101, 0));  // dropped while unwinding
    }
  };
  run();
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Abandoned);
  EXPECT_FALSE(m->abandoned());
  EXPECT_EQ(m->runDepth(), 0);
  EXPECT_EQ(depths, (std::vector<int>{1, 2}));
  EXPECT_EQ(integer(after), 0);
  EXPECT_GT(integer(outerCount), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "Corvane: Floating Point Error");
  onProcess = nullptr;
  EXPECT_TRUE(dispatchEvent(*m, -101, 0));
  EXPECT_EQ(integer(later), 1);
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
}

// The "Runtime-Error" box runs a loop of its own; an event handled there
// that abandons stops the interrupted run too.
TEST_P(EventTest, AnAbandonWhileABoxIsShownStopsTheRun) {
  uint16_t after = a.var();
  uint16_t desc = a.array({100}, 1);
  uint16_t text = a.string(std::string(255, 'z'));
  for (int16_t i = 1; i <= 80; ++i) {  // the 73rd string overflows
    a.sto(T_INTEGER, a.integer(i));
    a.emit(OP_ARR, 1, 0, desc);
    a.sto(T_STRINGCONST, text);
    a.lod(T_STRING, desc, R_ARRAY);
  }
  increment(after);
  a.stop();
  uint16_t handler = a.here();
  a.sto(T_DOUBLE, a.doubleValue(1));
  a.sto(T_DOUBLE, a.doubleValue(0));
  a.op(OP_DIV, T_DOUBLE);
  a.lod(T_DOUBLE, a.var(4));
  a.stop();
  a.img.registerEventHandler(-300, handler);
  boxes.whileShown = [&] {
    if (boxes.shown.size() == 1) dispatchEvent(*m, -300, 0);
  };
  run();
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Abandoned);
  EXPECT_EQ(integer(after), 0);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Runtime-Error:  string space overflow",
                                                    "Corvane: Floating Point Error"}));
}

TEST_P(EventTest, MathErrorsFromTheLibraryAbandonTheSameWay) {
  uint16_t after = a.var();
  runtime.function = [](MachineState& mm, PcodeInstruction) { mm.mathError(); };
  m->moduleName = "PROG";
  a.emit(OP_FUN, 0, 0, 23);
  a.sto(T_REAL, 0);
  a.lod(T_REAL, a.var(2));
  increment(after);
  a.stop();
  run();
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Abandoned);
  EXPECT_EQ(integer(after), 0);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"PROG: Math Error"}));
}

// A handler run started while a procedure runs a loop of its own (a modal
// dialog) reclaims only its own temporaries: the procedure's argument, a
// concatenation, keeps its text.
TEST_P(EventTest, NestedRunsKeepTheTemporariesOfTheInterruptedLevel) {
  uint16_t handled = a.var();
  std::string argument;
  runtime.procedure = [&](MachineState& mm, PcodeInstruction) -> uint16_t {
    dispatchEvent(mm, -300, 0);  // the modal loop dispatches a key
    argument = std::string(mm.text(mm.popWord()));
    return 0;
  };
  a.sto(T_STRINGCONST, a.string("ab"));
  a.sto(T_STRINGCONST, a.string("cd"));
  a.op(OP_CAT, T_STRING);
  a.emit(OP_PRO, 0, 0, 129, true);
  a.stop();
  uint16_t handler = a.here();
  for (int i = 0; i < 3; ++i) {  // several statements with temporaries
    a.sto(T_STRINGCONST, a.string("xy"));
    a.sto(T_STRINGCONST, a.string("zw"));
    a.op(OP_CAT, T_STRING);
    a.lod(T_STRING, handled);
  }
  a.stop();
  a.img.registerEventHandler(-300, handler);
  run();
  EXPECT_EQ(argument, "abcd");
  EXPECT_EQ(text(handled), "xyzw");
}

TEST_P(EventTest, TheRuntimeErrorBoxAppearsOncePerChangeOfNumber) {
  uint16_t desc = a.array({80}, 1);
  uint16_t counter = a.var();
  runtime.procedure = [](MachineState& mm, PcodeInstruction ins) -> uint16_t {
    if (ins.operand() == 1) mm.errorValue = 3;  // a statement reports its own error
    return 0;
  };
  auto fill = [&] {
    a.sto(T_INTEGER, a.integer(0));
    a.lod(T_INTEGER, counter);
    uint16_t top = a.here();
    increment(counter);
    a.sto(T_INTEGER, counter);
    a.emit(OP_ARR, 1, 0, desc);
    a.sto(T_STRINGCONST, a.string(std::string(255, 'y')));
    a.lod(T_STRING, desc, R_ARRAY);
    a.sto(T_INTEGER, counter);
    a.sto(T_INTEGER, a.integer(80));
    a.op(OP_LSS, T_INTEGER);
    a.op(OP_NOT, T_INTEGER);
    a.jz(top);
  };
  fill();  // overflows from element 73 on: one box
  fill();  // still 8000: no box
  a.emit(OP_PRO, 0, 0, 1, true);
  fill();  // after another error value: the box again
  a.stop();
  run();
  EXPECT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(m->errorValue, 8000);
}

TEST_P(EventTest, TemporaryExhaustionGives8000AndTheEmptyString) {
  uint16_t s = a.var();
  a.sto(T_STRINGCONST, a.string("a"));
  for (int i = 0; i < 140; ++i) {  // one expression, more results than buffers
    a.sto(T_STRINGCONST, a.string("a"));
    a.op(OP_CAT, T_STRING);
  }
  a.lod(T_STRING, s);
  a.sto(T_STRINGCONST, a.string("b"));  // the next statement has room again
  a.sto(T_STRINGCONST, a.string("c"));
  a.op(OP_CAT, T_STRING);
  a.lod(T_STRING, a.var());
  a.stop();
  run();
  EXPECT_EQ(text(s), "");
  EXPECT_EQ(m->errorValue, 8000);
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(text(s + 1), "bc");
}

TEST_P(EventTest, ArraysThatCannotBeAllocatedRefuseTheRun) {
  uint16_t desc = a.array({2}, 1);
  a.stop();
  image->data[desc] = 0;
  // An entry too large for a block: allocation fails.
  ASSERT_TRUE(image->registerArray(100000, a.img.allocConstantWords(4)));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Refused);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Runtime-Error:  message 9030"}));
}

}  // namespace
}  // namespace corvane::testing
