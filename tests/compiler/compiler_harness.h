// A compiler with its image and error block, and a tiny line feeder that
// compiles the statements this layer of the compiler knows (declarations)
// plus a few test-only forms, so storage layout, emission and the output
// files can be checked on real source text.
//
// Test-only statements:
//   name = constant            STO constant (chained), LOD name
//   name(constant) = constant  subscript, ARR, value, LOD with arraycode
//   PRINT "text"               STO string (chained), PRO 60, PRO 60/1
//   SUB name(params) / ENDSUB  a bare subroutine frame: [VAR] name, ...
//   GOTO name / name:          labels and unresolved jumps; a label whose
//                              name begins with '_' registers event -1
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "vm/image.h"

namespace corvane::compiler::testing {

struct Harness {
  // Output files go to a folder of this process under the temporary folder.
  Harness();

  // Starts a compile of text (kept alive here).
  void begin(std::string text);
  // Compiles the whole text through the feeder, with the finishing steps of
  // a compile: STOP, end mark, resolution, dump, final listing, files closed.
  void compile(std::string text);
  // Compiles the statements of the current (prepared) line.
  void compileLine();

  std::vector<ErrorBlock::Entry> errors() const;
  std::vector<int> errorNumbers() const;
  const SymbolEntry& entry(int index) const { return image->symbols.entries[static_cast<size_t>(index)]; }
  // Index of the first entry with this name, -1 when none.
  int find(std::string_view name) const;

  std::unique_ptr<ProgramImage> image;
  ErrorBlock block;
  std::unique_ptr<Compiler> c;
  std::string source;
};

std::string readFile(const std::string& path);
// A fresh folder for this process's output files.
std::string outputFolder();

}  // namespace corvane::compiler::testing
