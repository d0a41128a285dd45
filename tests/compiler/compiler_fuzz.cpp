// Feeds arbitrary bytes to the compiler, one input after the other with the
// same compiler (as the application compiles again and again), through the
// whole driver with every statement compiler. Checks that the tables, the
// stacks and the error block stay within their bounds and that a failed
// compile leaves no image that could run.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "compiler/driver.h"

namespace {

using corvane::compiler::Compiler;
using corvane::compiler::ErrorBlock;

bool sane(const corvane::ProgramImage& image, const Compiler& c, const ErrorBlock& block) {
  const auto& symbols = image.symbols;
  const auto& f = c.flow;
  return symbols.lastGlobal < symbols.firstLocal && symbols.firstLocal <= 300 &&
         block.count() <= ErrorBlock::kMaxEntries && c.err.textUsed <= ErrorBlock::kTextSize &&
         c.scan.lineLength <= 256 && image.lastVariableWord < image.lowestConstantWord &&
         f.blockValueCount >= 0 && f.blockValueCount <= corvane::compiler::kMaxBlockValues && f.openBlockCount >= 0 &&
         f.openBlockCount <= corvane::compiler::kMaxOpenBlocks && f.ifDepth >= 0 && f.forDepth >= 0 &&
         f.whileDepth >= 0 && f.repeatDepth >= 0 && f.loopDepth >= 0 && image.events.count() <= 100;
}

struct Driver {
  std::unique_ptr<corvane::ProgramImage> image = std::make_unique<corvane::ProgramImage>();
  ErrorBlock block;
  Compiler c{*image, block};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Driver d;
  // A folder that does not exist: directives may ask for listings, none is written.
  d.c.options.programName = "/nonexistent-corvane-fuzz/FUZZ";
  d.c.options.codeDumpRequested = true;
  d.c.options.lineNumbers = size % 2 == 1;
  std::string text(reinterpret_cast<const char*>(data), size);
  corvane::compiler::compileProgram(d.c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!sane(*d.image, d.c, d.block)) std::abort();
  bool succeeded = corvane::compiler::compileSucceeded(d.c);
  // A failed compile leaves only its end mark; a successful one ends with
  // STOP and the end mark, and starts inside its code.
  uint32_t n = d.image->code.size();
  if (!succeeded && (n != 1 || d.image->code[0].code != 0 || d.image->entryOffset != 0)) std::abort();
  if (succeeded && (n < 3 || d.image->code[n - 1].code != 0 || d.image->code[n - 2].opcode() != corvane::OP_STOP ||
                    d.image->entryOffset / 5 >= n)) {
    std::abort();
  }
  return 0;
}
