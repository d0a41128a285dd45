/*
 * Sets up a compiler that tests can drive layer by layer, and gives them a scratch folder for
 * output. begin() starts a compile on text the harness holds; errors(), errorNumbers() and find()
 * then read back the error block and symbol table. The folder appears only when outputFolder() is
 * first called.
 */
#include "compiler_harness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/symbols.h"

namespace corvane::compiler::testing {
namespace {

// The process id keeps test processes running side by side out of each other's files.
std::filesystem::path folderPath() {
  return std::filesystem::temp_directory_path() / ("corvane_compiler_test_" + std::to_string(getpid()));
}

}  // namespace

// The compiler refers to the image and the block, so both must be declared before it in the
// struct.
Harness::Harness() : image(std::make_unique<ProgramImage>()), c(std::make_unique<Compiler>(*image, block)) {
  // Files a directive asks for go nowhere unless a test names a folder.
  c->options.programName = (folderPath() / "unwritten" / "TEST").string();
}

void Harness::begin(std::string text) {
  source = std::move(text);
  beginCompile(*c, reinterpret_cast<const uint8_t*>(source.data()), source.size());
}

std::vector<ErrorBlock::Entry> Harness::errors() const {
  std::vector<ErrorBlock::Entry> out;
  for (int k = 0; k < block.count(); ++k) out.push_back(block.entry(k));
  return out;
}

std::vector<int> Harness::errorNumbers() const {
  std::vector<int> out;
  for (const auto& e : errors()) out.push_back(e.number);
  return out;
}

int Harness::find(std::string_view name) const {
  for (int i = 0; i < SymbolTable::kEntries; ++i) {
    if (entryNameIs(entry(i), name)) return i;
  }
  return -1;
}

std::string outputFolder() {
  // Created on first use and removed when the process ends.
  static const struct Folder {
    Folder() { std::filesystem::create_directories(folderPath()); }
    ~Folder() {
      // The error_code overload reports failure without throwing, as an exception leaving a
      // destructor would end the process.
      std::error_code ignored;
      std::filesystem::remove_all(folderPath(), ignored);
    }
  } folder;
  return folderPath().string();
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace corvane::compiler::testing
