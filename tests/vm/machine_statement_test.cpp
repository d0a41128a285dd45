// Where statements end for the temporaries: a statement that stores a
// procedure's result (STO of the target, REG, PRO) ends at the REG for the
// message check, but the texts pushed before the REG are the PRO's
// arguments and keep their temporaries until the PRO has run.
#include <string>

#include "tests/vm/vm_fixture.h"

namespace corvane::testing {
namespace {

class StatementTest : public VmTest {
 protected:
  volatile uint8_t queued = 0;
  std::function<void()> onProcess;

  void SetUp() override {
    VmTest::SetUp();
    m->pump.queued = &queued;
    m->pump.interval = 1;  // a message check at every statement end
    m->pump.context = this;
    m->pump.process = [](void* self) {
      auto* t = static_cast<StatementTest*>(self);
      t->queued = 0;
      if (t->onProcess) t->onProcess();
    };
    // FUN 1 and FUN 2 leave a text of their own in a temporary.
    runtime.function = [](MachineState& mm, PcodeInstruction ins) {
      mm.image.data[0] = mm.newTemp(ins.operand() == 1 ? "abc" : "zzz");
    };
  }
};
CORVANE_VM_SUITE(StatementTest);

TEST_P(StatementTest, TextsPushedBeforeAnUnchainedRegLastUntilThePro) {
  uint16_t answer = a.var(), copy = a.var();
  std::string shown;
  runtime.procedure = [&](MachineState& mm, PcodeInstruction) -> uint16_t {
    mm.popWord();  // the target's old value
    shown = std::string(mm.text(mm.popWord()));
    *mm.resultWords() = 7;
    return 0;
  };
  a.emit(OP_FUN, 0, 0, 1);               // 0: the text argument, a temporary
  a.sto(T_STRING, 0);                    // 1
  a.sto(T_INTEGER, answer);              // 2: the target
  a.emit(OP_REG, 0, 0, 0, true);         // 3: a statement end
  uint16_t pro = a.emit(OP_PRO, 0, 0, 101, true);
  a.stop();
  uint16_t handler = a.here();           // makes temporaries of its own
  a.emit(OP_FUN, 0, 0, 2);
  a.sto(T_STRING, 0);
  a.lod(T_STRING, copy);
  a.stop();
  a.img.registerEventHandler(-250, handler);
  onProcess = [&] {
    if (m->ip == pro) dispatchEvent(*m, -250, 0);  // between the REG and the PRO
  };
  run();
  EXPECT_EQ(shown, "abc");
  EXPECT_EQ(integer(answer), 7);
  EXPECT_EQ(text(copy), "zzz");
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

}  // namespace
}  // namespace corvane::testing
