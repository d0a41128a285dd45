// Compile speed. A large valid program (statement groups repeated until the
// data area would not hold one more) is compiled again and again; the same
// text is also only read and scanned, symbol by symbol, as the reference.
// Prints source lines per second for both and the ratio of the compile to
// the scan (target: at most 3).
//
//   build/release/bin/compiler_bench [seconds per measurement, default 1]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "compiler/scanner.h"
#include "vm/image.h"

namespace {

using namespace corvane;
using namespace corvane::compiler;
using Clock = std::chrono::steady_clock;

// The declarations and subroutines, then `groups` copies of a group of
// main-program statements of every kind.
std::string program(int groups) {
  std::string text =
      "' compile-speed program\n"
      "RECTYPE T\nRECVAR NAME$ 20, K%, V 8:2\nENDREC\nRECORD T R, S\n"
      "DIM M%(10, 10), B(50), N$(20)\n"
      "SUBROUTINE F%(N%)\n  IF N% < 2 THEN RETURN 1\n  RETURN N% * F%(N% - 1)\nENDSUB\n"
      "SUBROUTINE G(X, Y)\n  LOCAL T\n  T = X * Y + 1\n  RETURN T / 2\nENDSUB\n"
      "SUBROUTINE P(VAR C%, D$, RECORD T Q)\n  C% = C% + LEN%(D$)\n  Q.K% = C%\nENDSUB\n";
  const char* group =
      "A% = A% + 1 : X = X * 2 + Y / 3\n"
      "IF A% > 10 AND X < Y THEN B% = B% + 1 : C% = 0\n"
      "FOR I% = 1 TO 10\n"
      "  S# = S# + I% * M%(I%, 2) - B(I%)\n"
      "NEXT\n"
      "WHILE K% < 5\n  K% = K% + 1\nWEND\n"
      "Z% = F%(A%) + G(X, Y)\n"
      "GOSUB P(A%, N$(3), R)\n"
      "IF R.K% = 1 THEN\n  S = R\nELSEIF R.K% = 2 THEN\n  R.NAME$ = NIL\nELSE\n  T$ = LEFT$(R.NAME$, 2) + N$(1)\nENDIF\n"
      "REPEAT\n  J% = J% - 1\nUNTIL J% < 0 OR NOT K%\n";
  for (int i = 0; i < groups; ++i) text += group;
  text += "END\n";
  return text;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct Compile {
  std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
  std::unique_ptr<ErrorBlock> block = std::make_unique<ErrorBlock>();
  std::unique_ptr<Compiler> c = std::make_unique<Compiler>(*image, *block);
  Compile() { c->options.programName = "/nonexistent-corvane-bench/BENCH"; }

  bool compile(const std::string& text) {
    compileProgram(*c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return compileSucceeded(*c);
  }
  // Reads and scans the text as the compiler does, compiling nothing.
  int scan(const std::string& text) {
    beginCompile(*c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    int symbols = 0;
    while (prepareLine(*c) >= 0) {
      while (nextSymbol(*c) == 0) ++symbols;
    }
    return symbols;
  }
};

// Seconds per run of `work`, the best of as many runs as fit in `budget`.
template <class F>
double secondsPerRun(double budget, F work) {
  double best = 1e9;
  auto start = Clock::now();
  int runs = 0;
  do {
    auto t0 = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    ++runs;
  } while (runs < 5 || std::chrono::duration<double>(Clock::now() - start).count() < budget);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  double budget = argc > 1 ? std::atof(argv[1]) : 1.0;
  Compile k;
  // As many groups as the data area holds.
  int low = 1, high = 1;
  while (k.compile(program(high * 2))) high *= 2;
  high *= 2;
  while (high - low > 1) {
    int mid = (low + high) / 2;
    (k.compile(program(mid)) ? low : high) = mid;
  }
  std::string text = program(low);
  if (!k.compile(text)) {
    std::fprintf(stderr, "compiler_bench: the program does not compile\n");
    return 1;
  }
  int n = lines(text);
  std::printf("program: %d lines, %zu bytes, %u instructions, %d data words free\n", n, text.size(),
              k.image->code.size(), k.image->lowestConstantWord - k.image->lastVariableWord - 1);

  volatile int sink = 0;
  double scan = secondsPerRun(budget, [&] { sink = sink + k.scan(text); });
  double compile = secondsPerRun(budget, [&] { sink = sink + (k.compile(text) ? 1 : 0); });
  std::printf("read and scan: %10.0f lines/s (%.3f ms)\n", n / scan, scan * 1e3);
  std::printf("compile:       %10.0f lines/s (%.3f ms)\n", n / compile, compile * 1e3);
  std::printf("compile / scan: %.2f x (target: at most 3 x)\n", compile / scan);
  return 0;
}
