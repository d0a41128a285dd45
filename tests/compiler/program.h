// A whole compile through the driver, as the application runs it, with the
// views the tests check: the error list, the instructions, the variables,
// and a run of the image in the interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "vm/image.h"
#include "vm/machine.h"

namespace corvane::compiler::testing {

struct Program {
  // A compiler with nothing compiled yet: set c->options, then compileAgain.
  Program();
  // Compiles `text`; output files go to this process's test folder.
  explicit Program(std::string text, bool lineNumbers = false);
  // Compiles (another) text with the same compiler, image and error block.
  void compileAgain(std::string text);

  bool succeeded() const;
  // The error list, one entry a string: "line:column number/severity"
  // (the column 0-based, as the block holds it).
  std::vector<std::string> errors() const;
  // The error numbers alone.
  std::vector<int> errorNumbers() const;
  // Instructions [from, to) (to = -1: up to the end mark), each as
  // "xMNEMONIC t:T r:R OPERAND" ('x' only on chained instructions, the
  // operand signed).
  std::vector<std::string> code(int from = 1, int to = -1) const;
  // Index of the end mark (opcode 0) after the code.
  int codeEnd() const;

  // The global entry of a name (kind from its suffix; a record variable by
  // its plain name); fails the test when there is none.
  const SymbolEntry& entry(std::string_view name) const;
  uint16_t address(std::string_view name) const { return static_cast<uint16_t>(entry(name).address); }

  // Runs the image from its entry point (as the run command does), with
  // the run-time library given (none: the default, which does nothing);
  // returns runMachine's result. The variables below read the data area
  // after it.
  uint16_t run(RuntimeLibrary* runtime = nullptr);
  int16_t integer(std::string_view name) const;
  int32_t longValue(std::string_view name) const;
  float real(std::string_view name) const;
  double doubleValue(std::string_view name) const;
  std::string string(std::string_view name) const;
  // Element k (0-based) of a global array.
  int16_t integerElement(std::string_view name, int k);

  std::unique_ptr<ProgramImage> image;
  ErrorBlock block;
  std::unique_ptr<Compiler> c;
  std::unique_ptr<MachineState> machine;
  std::string source;
};

}  // namespace corvane::compiler::testing
