// Compile speed. A large valid program (statement groups repeated until the
// data area would not hold one more) is compiled again and again; the same
// text is also only read and scanned, symbol by symbol, as the reference.
// Scans and compiles alternate in rounds for the time given; prints source
// lines per second for both (medians), the quartiles and range of the
// rounds' ratios, and the ratio of the medians (target: at most 2).
//
//   build/release/bin/compiler_bench [seconds, default 2]
//   build/release/bin/compiler_bench --only scan|compile [runs, default 100]
//       one side alone, for a profiler (perf, callgrind)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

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

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The value at fraction q (0..1) of the sorted values.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 2.0;
  const char* only = nullptr;
  int onlyRuns = 100;
  if (argc > 2 && std::strcmp(argv[1], "--only") == 0) {
    only = argv[2];
    if (std::strcmp(only, "scan") != 0 && std::strcmp(only, "compile") != 0) {
      std::fprintf(stderr, "usage: compiler_bench [seconds] | --only scan|compile [runs]\n");
      return 2;
    }
    if (argc > 3) onlyRuns = std::atoi(argv[3]);
  } else if (argc > 1) {
    budget = std::atof(argv[1]);
  }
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
  if (only != nullptr) {
    // One side alone, for a profiler.
    bool scanOnly = std::strcmp(only, "scan") == 0;
    for (int i = 0; i < onlyRuns; ++i) sink = sink + (scanOnly ? k.scan(text) : (k.compile(text) ? 1 : 0));
    return 0;
  }

  // Rounds of one scan and one compile, in alternating order, so that both
  // sides see the same state of a shared, noisy machine; each round gives
  // one ratio.
  std::vector<double> scans, compiles, ratios;
  auto start = Clock::now();
  for (int round = 0; round < 20 || seconds(start, Clock::now()) < budget; ++round) {
    double s = 0, c = 0;
    for (int side = 0; side < 2; ++side) {
      bool scanNow = (side == 0) == (round % 2 == 0);
      auto t0 = Clock::now();
      if (scanNow) sink = sink + k.scan(text);
      else sink = sink + (k.compile(text) ? 1 : 0);
      (scanNow ? s : c) = seconds(t0, Clock::now());
    }
    scans.push_back(s);
    compiles.push_back(c);
    ratios.push_back(c / s);
  }
  double scan = quantile(scans, 0.5);
  double compile = quantile(compiles, 0.5);
  std::printf("rounds: %zu\n", ratios.size());
  std::printf("read and scan: %10.0f lines/s (median %.3f ms)\n", n / scan, scan * 1e3);
  std::printf("compile:       %10.0f lines/s (median %.3f ms)\n", n / compile, compile * 1e3);
  std::printf("compile / scan per round: quartiles %.2f %.2f %.2f, range %.2f .. %.2f\n", quantile(ratios, 0.25),
              quantile(ratios, 0.5), quantile(ratios, 0.75), quantile(ratios, 0), quantile(ratios, 1));
  std::printf("compile / scan: %.2f x (medians; target: at most 2 x)\n", compile / scan);
  return 0;
}
