// The interpreter against Lua 5.4 and LuaJIT's interpreter on the loop
// shapes programs have. Each loop is a BASIC program compiled by the real
// compiler and timed in CPU time; the same loop in Lua (vm_bench.lua) is
// timed in the same run, under lua5.4 and under luajit -joff. Prints
// instructions per second, time per pass, the ratios, and the cost of the
// per-statement message check.
//
//   vm_bench [--quick] [--only LOOP]   (--quick: fewer samples)
//   vm_bench --profile LOOP            (the loop alone, for a profiler)
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "vm/machine.h"

#ifndef CORVANE_BENCH_LUA_SCRIPT
#define CORVANE_BENCH_LUA_SCRIPT "vm_bench.lua"
#endif

namespace corvane {
namespace {

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The built-in functions the string loop needs: LEFT$ (3) and LEN% (24).
struct BenchRuntime : RuntimeLibrary {
  void callFunction(MachineState& m, PcodeInstruction ins) override {
    if (ins.operand() == 3) {
      int16_t count = m.popInteger();
      std::string_view s = m.text(m.popWord());
      size_t n = count < 0 ? 0 : std::min<size_t>(static_cast<size_t>(count), s.size());
      m.image.data[0] = m.newTemp(s.substr(0, n));
    } else if (ins.operand() == 24) {
      m.image.data[0] = static_cast<uint16_t>(m.text(m.popWord()).size());
    }
  }
};

// The loops, as a user writes them; compiled by the real compiler, so that
// the interpreter runs the code shapes programs have (FOR's increment and
// test at the bottom, one statement per instruction there, expressions
// chained).
constexpr int kPasses = 10000;

const char kIntegerLoop[] =
    "FOR I% = 1 TO 10000\n"
    "  X% = I% * 3 + 7\n"
    "  IF X% > 100 THEN L& = L& + X%\n"
    "NEXT\n";
const char kRealLoop[] =
    "FOR X = 1 TO 10000\n"
    "  Y = Y * 0.5 + X\n"
    "NEXT\n";
const char kStringLoop[] =
    "S$ = \"abcdefghijklmnopqrstuvwxyz\"\n"
    "FOR I% = 1 TO 10000\n"
    "  T$ = LEFT$(S$, I% AND 15) + \"xyz\"\n"
    "NEXT\n";
const char kArrayLoop[] =
    "DIM A%(10000)\n"
    "FOR I% = 1 TO 10000\n"
    "  A%(I%) = A%(I%) + I%\n"
    "NEXT\n";
// A pass is one call of FIB%.
const char kRecursion[] =
    "SUBROUTINE FIB%(N%)\n"
    "  IF N% < 2 THEN RETURN N%\n"
    "  RETURN FIB%(N% - 1) + FIB%(N% - 2)\n"
    "ENDSUB\n"
    "R% = FIB%(20)\n";

struct Shape {
  const char* name;  // also the Lua loop's name
  const char* source;
  uint32_t passesPerRun;
  uint32_t runs;  // runs per sample (some 30 ms of each side)
};

const Shape kShapes[] = {
    {"integer", kIntegerLoop, kPasses, 400},
    {"real", kRealLoop, kPasses, 400},
    {"string", kStringLoop, kPasses, 100},
    {"array", kArrayLoop, kPasses, 400},
    {"recursion", kRecursion, 21891, 200},
};

struct Machine {
  std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
  std::unique_ptr<MachineState> m;
  BenchRuntime runtime;
  explicit Machine(const Shape& shape) {
    compiler::ErrorBlock block;
    compiler::Compiler c(*image, block);
    std::string text = shape.source;
    compiler::compileProgram(c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!compiler::compileSucceeded(c)) {
      std::fprintf(stderr, "vm_bench: the %s loop does not compile\n", shape.name);
      std::exit(1);
    }
    m = std::make_unique<MachineState>(*image);
    m->attachRuntime(&runtime);
  }
};

// Seconds per pass: the median over `samples` samples of `runs` runs.
double timeShape(const Shape& shape, int samples, bool messageChecks) {
  Machine vm(shape);
  std::vector<double> t;
  for (int s = 0; s < samples; ++s) {
    double t0 = cpuSeconds();
    for (uint32_t r = 0; r < shape.runs; ++r) {
      if (!vm.image->prepareRun()) std::abort();
      if (messageChecks) {
        runMachine(*vm.m, false);
      } else {
        runMachineWithoutMessageChecks(*vm.m, false);
      }
    }
    t.push_back((cpuSeconds() - t0) / (shape.runs * shape.passesPerRun));
  }
  return median(t);
}

// Instructions of the image executed in one run (generic decoding counts
// every instruction, a fused op counts as one).
uint64_t instructionsPerRun(const Shape& shape) {
  Machine vm(shape);
  vm.m->specialise = false;
  vm.image->prepareRun();
  uint64_t executed = 0;
  runMachineCounted(*vm.m, false, ~uint64_t{0} >> 1, &executed);
  return executed;
}

// The same loop in Lua, timed by the script itself: `command` is "lua5.4"
// or "luajit -joff" (LuaJIT's interpreter). 0 when it cannot be run.
double luaSecondsPerPass(const char* command, const Shape& shape, int samples) {
  std::string cmd = std::string(command) + " '" + CORVANE_BENCH_LUA_SCRIPT + "' " + shape.name +
                    " " + std::to_string(shape.passesPerRun) + " " + std::to_string(shape.runs) +
                    " " + std::to_string(samples) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  double ns = 0;
  if (std::fscanf(p, "%lf", &ns) != 1) ns = 0;
  pclose(p);
  return ns * 1e-9;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  bool quick = false;
  std::string only, profile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--quick") quick = true;
    if (arg == "--only" && i + 1 < argc) only = argv[++i];
    if (arg == "--profile" && i + 1 < argc) profile = argv[++i];
  }
  // --profile LOOP: that loop alone, a fixed number of runs, no Lua and no
  // table (for perf or a simulator's instruction count).
  for (const Shape& shape : kShapes) {
    if (profile == shape.name) {
      Machine vm(shape);
      for (uint32_t r = 0; r < shape.runs; ++r) {
        if (!vm.image->prepareRun()) return 1;
        runMachine(*vm.m, false);
      }
      std::printf("%u passes\n", shape.runs * shape.passesPerRun);
      return 0;
    }
  }
  int samples = quick ? 3 : 11;
  // One processor for this process and the Lua runs it starts, so that all
  // sides see the same core.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  if (!std::getenv("CORVANE_BENCH_NOPIN")) sched_setaffinity(0, sizeof one, &one);

  std::printf("medians of %d samples, each side timed in turn on one processor\n", samples);
  std::printf("%-10s %10s %8s %9s %9s %6s %10s %8s\n", "loop", "instr/pass", "Minstr/s",
              "ns/pass", "Lua ns", "x Lua", "LuaJIT ns", "x LuaJIT");
  bool allWithin = true;
  for (const Shape& shape : kShapes) {
    if (!only.empty() && only != shape.name) continue;
    timeShape(shape, 1, true);  // warm up
    std::vector<double> ours, lua, jit, ratio, jitRatio;
    for (int i = 0; i < samples; ++i) {
      ours.push_back(timeShape(shape, 1, true));
      lua.push_back(luaSecondsPerPass("lua5.4", shape, 1));
      jit.push_back(luaSecondsPerPass("luajit -joff", shape, 1));
      ratio.push_back(lua.back() > 0 ? ours.back() / lua.back() : 1e9);
      jitRatio.push_back(jit.back() > 0 ? ours.back() / jit.back() : 1e9);
    }
    double perPass = static_cast<double>(instructionsPerRun(shape)) / shape.passesPerRun;
    double r = median(ratio);
    if (r > 1.0) allWithin = false;
    std::printf("%-10s %10.1f %8.0f %9.2f %9.2f %6.2f %10.2f %8.2f\n", shape.name, perPass,
                perPass / median(ours) * 1e-6, median(ours) * 1e9, median(lua) * 1e9, r,
                median(jit) * 1e9, median(jitRatio));
  }
  if (!only.empty()) return 0;
  // The per-statement message check, on the integer loop: the loop with and
  // without it, in turn so that drift hits both.
  std::vector<double> with, without, share;
  for (int i = 0; i < 5 * samples; ++i) {
    with.push_back(timeShape(kShapes[0], 1, true));
    without.push_back(timeShape(kShapes[0], 1, false));
    share.push_back((with.back() - without.back()) / with.back());
  }
  double cost = median(share);
  std::printf("message check: %.2f ns/pass with, %.2f without: %.1f %% of the integer loop\n",
              median(with) * 1e9, median(without) * 1e9, cost * 100);
  std::printf("targets (each loop <= 1.0 x Lua 5.4, check < 5 %%): %s\n",
              allWithin && cost < 0.05 ? "met" : "NOT met");
  return 0;
}
