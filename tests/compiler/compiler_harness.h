// A compiler with its image and error block, started on a text but with no
// statement compiled: for the unit tests of the layers under the statement
// compilers (scanner, symbol table, emission, the error sink), which call
// those layers directly. Whatever a program can show goes through the
// driver instead (program.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "vm/image.h"

namespace corvane::compiler::testing {

struct Harness {
  // Output files go nowhere unless a test names a folder.
  Harness();

  // Starts a compile of text (kept alive here): beginCompile, nothing more.
  void begin(std::string text);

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
