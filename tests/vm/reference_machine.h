// A plain interpreter of the 5-byte instructions, for the differential fuzz
// target: it reads one instruction at a time from the code area and does
// what vm/pcode.h says, with no decoded form, no specialised or fused
// forms and no registers held across instructions. It shares nothing with
// the interpreter but the value rules (vm/value_rules.h) and the machine's
// run-time view (MachineState's stack, strings, errors and hooks), which the
// run-time library uses on both.
//
// It runs on a MachineState of its own: the registers live in the
// MachineState fields (sp, fp, ip, resultRegister, ...), so that a
// run-time library sees the same machine as under runMachine. Its own
// bookkeeping (element references, temporaries of callers, scratch-word
// strings, the statement countdown) lives here.
#pragma once

#include <array>
#include <cstdint>

#include "vm/machine.h"

namespace corvane::testing {

class ReferenceMachine {
 public:
  explicit ReferenceMachine(MachineState& machine) : m(machine) {}

  // runMachine's contract, with an instruction budget: a run that executes
  // more than `limit` instructions stops as abandoned (no box) and sets
  // budgetExhausted.
  uint16_t run(bool handlerRun, uint64_t limit);
  // dispatchEvent's contract, running the handler here.
  bool dispatch(int16_t code, int32_t parameter, uint64_t limit);

  RunEnd lastRunEnd = RunEnd::None;
  uint64_t executed = 0;        // instructions of the outermost run so far
  bool budgetExhausted = false;

 private:
  struct Frame;  // the state of one run level

  Location resolve(uint16_t operand, uint8_t flags, uint16_t recordWord, uint16_t arrayWord);
  uint16_t* words(Location at, uint32_t* available = nullptr);
  bool push(uint16_t n);  // reserves n words; false (abandoned) past the limit
  uint16_t pop();
  void clearScratch(Location at, uint32_t n);
  void keepScratchTexts(uint16_t mark);

  MachineState& m;
  std::array<Location, kElementRefCount> elementRefs_{};
  std::array<uint16_t, 8> noBlock_{};
  static constexpr uint32_t kCallMarks = 2048;
  std::array<uint16_t, kCallMarks> callMarks_{};
  std::array<Location, kCallMarks> callResults_{};
  uint32_t callDepth_ = 0;
  uint8_t scratchTemps_ = 0;  // bit k: scratch word k holds temporary scratchRefs_[k]
  std::array<uint16_t, 4> scratchRefs_{};
  uint32_t countdown_ = 1;
  int depth_ = 0;
  uint64_t limit_ = 0;
};

}  // namespace corvane::testing
