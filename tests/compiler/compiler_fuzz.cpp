// Feeds arbitrary bytes to the scanner, the declarations and the emitter
// through the test line feeder, one input after the other with the same
// compiler (as the application compiles again and again), and checks that
// the tables stay within their bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compiler_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static corvane::compiler::testing::Harness h;
  // A folder that does not exist: directives may ask for listings, none is written.
  h.c->options.programName = "/nonexistent-corvane-fuzz/FUZZ";
  h.c->options.codeDumpRequested = true;
  h.compile(std::string(reinterpret_cast<const char*>(data), size));

  const auto& symbols = h.image->symbols;
  const auto& c = *h.c;
  bool sane = symbols.lastGlobal < symbols.firstLocal && symbols.firstLocal <= 300 &&
              h.block.count() <= corvane::compiler::ErrorBlock::kMaxEntries &&
              c.err.textUsed <= corvane::compiler::ErrorBlock::kTextSize && c.scan.lineLength <= 256 &&
              h.image->lastVariableWord < h.image->lowestConstantWord;
  if (!sane) std::abort();
  return 0;
}
