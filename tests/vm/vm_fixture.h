// Shared fixture of the machine tests: an image, its assembler, a machine
// with recording hooks. Every test runs twice, with specialised and with
// generic decoding, so both forms of every instruction are held to the same
// results.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/vm/assembler.h"
#include "vm/machine.h"

namespace corvane::testing {

struct RecordedBoxes : MessageBoxes, ErrorTexts {
  std::vector<std::string> shown;  // "caption: text"
  std::vector<uint16_t> styles;
  std::function<void()> whileShown;  // a real box runs a loop of its own
  int show(std::string_view caption, std::string_view text, uint16_t style) override {
    shown.push_back(std::string(caption) + ": " + std::string(text));
    styles.push_back(style);
    if (whileShown) whileShown();
    return defaultAnswer(style);
  }
  std::string text(uint16_t number) override {
    return number == 8000 ? " string space overflow" : " message " + std::to_string(number);
  }
};

struct ScriptedRuntime : RuntimeLibrary {
  std::function<uint16_t(MachineState&, PcodeInstruction)> procedure;
  std::function<void(MachineState&, PcodeInstruction)> function;
  int ended = 0;
  uint16_t callProcedure(MachineState& m, PcodeInstruction ins) override {
    return procedure ? procedure(m, ins) : 0;
  }
  void callFunction(MachineState& m, PcodeInstruction ins) override {
    if (function) function(m, ins);
  }
  void runEnded(MachineState&) override { ++ended; }
};

struct RecordingEditor : EditorLink {
  struct Report {
    uint16_t line, dimension, subscript;
    bool operator==(const Report&) const = default;
  };
  std::vector<uint16_t> traced;
  std::vector<Report> badSubscripts;
  int answer = 1;
  int traceLine(uint16_t line) override {
    traced.push_back(line);
    return answer;
  }
  void badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) override {
    badSubscripts.push_back({line, dimension, subscript});
  }
};

class VmTest : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
  Assembler a{*image};
  std::unique_ptr<MachineState> m = std::make_unique<MachineState>(*image);
  RecordedBoxes boxes;
  ScriptedRuntime runtime;
  RecordingEditor editor;

  void SetUp() override {
    m->specialise = GetParam();
    m->attachBoxes(&boxes);
    m->attachErrorTexts(&boxes);
    m->attachRuntime(&runtime);
    m->attachEditor(&editor);
  }

  uint16_t run(uint16_t entry = 0) {
    image->entryOffset = 5u * entry;
    return startProgram(*m);
  }

  int16_t integer(uint16_t i) const { return image->data.integer(i); }
  int32_t longAt(uint16_t i) const { return image->data.longValue(i); }
  float realAt(uint16_t i) const { return image->data.real(i); }
  double doubleAt(uint16_t i) const { return image->data.doubleValue(i); }
  // The words of the array block a descriptor names (empty when none).
  std::vector<uint16_t> elements(uint16_t descriptor) {
    uint32_t size = 0;
    uint16_t* block = image->arrays.block(image->data[descriptor], &size);
    return block ? std::vector<uint16_t>(block, block + size) : std::vector<uint16_t>{};
  }
  std::string text(uint16_t var) const { return std::string(image->strings.text(image->data[var])); }
};

inline std::string modeName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Specialised" : "Generic";
}

// Instantiates a test suite derived from VmTest in both decoding modes.
#define CORVANE_VM_SUITE(Suite) \
  INSTANTIATE_TEST_SUITE_P(Decoding, Suite, ::testing::Bool(), ::corvane::testing::modeName)

}  // namespace corvane::testing
