/*
 * Takes a source text through compile, inspection and run, and turns the results into plain
 * strings and numbers that tests can compare. Compiler, error block and interpreter all work on
 * the one image held here, so the views show the latest compile. The variable readers look up a
 * name in the symbol table and read the data area at its address, so they give a program's results
 * only after run().
 */
#include "program.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compiler/driver.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "compiler_harness.h"

namespace corvane::compiler::testing {

// c is built on *image and block. Members are constructed in the order the struct declares them,
// so both must stay declared ahead of c.
Program::Program() : image(std::make_unique<ProgramImage>()), c(std::make_unique<Compiler>(*image, block)) {
  c->options.programName = outputFolder() + "/PROGRAM";
}

Program::Program(std::string text, bool lineNumbers) : Program() {
  // Has to be set before compileAgain, which compiles at once.
  c->options.lineNumbers = lineNumbers;
  compileAgain(std::move(text));
}

void Program::compileAgain(std::string text) {
  // The compiler gets a pointer into `source`, so the bytes live until the next compileAgain and
  // not just for this call.
  source = std::move(text);
  compileProgram(*c, reinterpret_cast<const uint8_t*>(source.data()), source.size());
}

bool Program::succeeded() const { return compileSucceeded(*c); }

std::vector<std::string> Program::errors() const {
  std::vector<std::string> out;
  for (int k = 0; k < block.count(); ++k) {
    ErrorBlock::Entry e = block.entry(k);
    out.push_back(std::to_string(e.line) + ":" + std::to_string(e.column) + " " + std::to_string(e.number) + "/" +
                  std::to_string(e.severity));
  }
  return out;
}

std::vector<int> Program::errorNumbers() const {
  std::vector<int> out;
  for (int k = 0; k < block.count(); ++k) out.push_back(block.entry(k).number);
  return out;
}

int Program::codeEnd() const {
  // Without an end mark the whole code counts, so the result is always a valid upper bound for
  // code().
  for (uint32_t i = 0; i < image->code.size(); ++i) {
    if (image->code[i].code == 0) return static_cast<int>(i);
  }
  return static_cast<int>(image->code.size());
}

std::vector<std::string> Program::code(int from, int to) const {
  // The default start of 1 leaves out the NOP at index 0. An integer store to the first variable
  // reads "xSTO t:1 r:0 8191", and an operand of fffc hex shows as -4.
  if (to < 0) to = codeEnd();
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) {
    const PcodeInstruction& ins = image->code[static_cast<uint32_t>(i)];
    out.push_back(std::string(ins.chained() ? "x" : "") + std::string(mnemonic(ins.code)) +
                  " t:" + std::to_string(ins.type()) + " r:" + std::to_string(ins.flags()) + " " +
                  std::to_string(static_cast<int16_t>(ins.operand())));
  }
  return out;
}

const SymbolEntry& Program::entry(std::string_view name) const {
  const SymbolTable& t = image->symbols;
  for (int i = 0; i <= t.lastGlobal; ++i) {
    const SymbolEntry& e = t.entries[static_cast<size_t>(i)];
    // A label can have the same name as a variable, so labels are passed over.
    if (entryNameIs(e, name) && e.kind != K_LABEL) return e;
  }
  ADD_FAILURE() << "no entry " << name;
  // ADD_FAILURE does not leave the function, so a reference must still be returned. The zeroed
  // static entry outlives the call, and the caller carries on with address 0.
  static const SymbolEntry none{};
  return none;
}

uint16_t Program::run(RuntimeLibrary* runtime) {
  // Each run gets a new machine, kept afterwards so that a test can look at its stack pointer.
  machine = std::make_unique<MachineState>(*image);
  machine->attachRuntime(runtime);
  return startProgram(*machine);
}

int16_t Program::integer(std::string_view name) const { return image->data.integer(address(name)); }
int32_t Program::longValue(std::string_view name) const { return image->data.longValue(address(name)); }
float Program::real(std::string_view name) const { return image->data.real(address(name)); }
double Program::doubleValue(std::string_view name) const { return image->data.doubleValue(address(name)); }
std::string Program::string(std::string_view name) const {
  // The variable's word is a reference into the string storage; the text is copied out, so it
  // stays valid when the program runs again.
  return std::string(image->strings.text(image->data[address(name)]));
}

int16_t Program::integerElement(std::string_view name, int k) {
  uint16_t handle = image->data[address(name)];
  uint32_t words = 0;
  uint16_t* elements = image->arrays.block(handle, &words);
  // `words` is the block's length in words, which equals the element count only for one-word
  // elements. The test for a negative k comes before the cast that would turn it into a large
  // number.
  if (elements == nullptr || k < 0 || static_cast<uint32_t>(k) >= words) {
    ADD_FAILURE() << "no element " << k << " of " << name;
    return 0;
  }
  return static_cast<int16_t>(elements[k]);
}

}  // namespace corvane::compiler::testing
