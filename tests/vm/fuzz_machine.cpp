// Fuzz target: any image must run without leaving the machine's memory.
// Input: 2 bytes start index and 2 bytes count of data words, the words,
// then instructions of 5 bytes. The image has two arrays, a string constant
// and an event handler at instruction 0; the run is bounded by an
// instruction count.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "vm/machine.h"

namespace {

struct Silent : corvane::MessageBoxes {
  int show(std::string_view, std::string_view, uint16_t) override { return 1; }
};

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  static auto image = std::make_unique<ProgramImage>();
  static Silent silent;
  image->resetForCompile();
  uint16_t desc1 = image->allocConstantWords(4);
  image->data[static_cast<uint16_t>(desc1 + 1)] = 1;
  image->data[static_cast<uint16_t>(desc1 + 2)] = 1;
  image->data[static_cast<uint16_t>(desc1 + 3)] = 10;
  image->registerArray(10, desc1);
  uint16_t desc2 = image->allocConstantWords(5);
  image->data[static_cast<uint16_t>(desc2 + 1)] = 2;
  image->data[static_cast<uint16_t>(desc2 + 2)] = 4;
  image->data[static_cast<uint16_t>(desc2 + 3)] = 3;
  image->data[static_cast<uint16_t>(desc2 + 4)] = 2;
  image->registerArray(24, desc2);
  uint16_t text = image->allocStringConstant(6);
  std::memcpy(image->strings.bytes() + text, "hello", 6);
  image->data[image->allocConstantWords(1)] = text;
  image->allocVariableWords(40);
  image->registerEventHandler(-200, 0);

  size_t pos = 0;
  if (size >= 4) {
    uint16_t at = word(data);
    uint16_t count = word(data + 2) % 512;
    pos = 4;
    for (uint16_t i = 0; i < count && pos + 2 <= size; ++i, pos += 2) {
      image->data[static_cast<uint16_t>(at + i)] = word(data + pos);
    }
  }
  for (; pos + 5 <= size; pos += 5) {
    PcodeInstruction ins;
    std::memcpy(&ins, data + pos, 5);
    if (image->code.append(ins) < 0) break;
  }

  MachineState m(*image);
  m.attachBoxes(&silent);
  m.lineNumberOption = true;
  if (!image->prepareRun()) return 0;
  runMachineCounted(m, false, 20000, nullptr);
  runMachineCounted(m, true, 20000, nullptr);  // as a handler run after it
  return 0;
}
