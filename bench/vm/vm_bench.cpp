// The interpreter against Lua 5.4 on the loop shapes a compiled program has.
// Each loop is assembled as the compiler lays out its statements (FOR ...
// NEXT with the increment and the test at the bottom, expressions chained,
// one unchained instruction per statement) and timed in CPU time; the same
// loop in Lua (vm_bench.lua) is timed in the same run. Prints instructions
// per second, time per pass, the ratio to Lua, and the cost of the
// per-statement message check.
//
//   vm_bench [--quick] [--only LOOP]   (--quick: fewer samples)
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/vm/assembler.h"
#include "vm/machine.h"

#ifndef CORVANE_BENCH_LUA_SCRIPT
#define CORVANE_BENCH_LUA_SCRIPT "vm_bench.lua"
#endif

namespace corvane {
namespace {

using testing::Assembler;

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

// FOR v = 1 TO limit [body] NEXT, in the compiler's shape: the loop
// variable, limit and step of type t; the body between.
struct ForLoop {
  Assembler& a;
  uint8_t t;
  uint16_t var, limit, step, top;
  ForLoop(Assembler& as, uint8_t type, uint16_t loopVar, uint16_t one, uint16_t last)
      : a(as), t(type), var(loopVar) {
    int words = typeWords(type);
    limit = a.var(words);
    step = a.var(words);
    a.sto(t, one);
    a.lod(t, var);
    a.sto(t, last);
    a.lod(t, limit);
    a.sto(t, one);
    a.lod(t, step);
    top = a.here();
  }
  void next() {
    a.sto(t, var);
    a.sto(t, step);
    a.op(OP_ADD, t);
    a.lod(t, var);
    a.sto(t, var);
    a.sto(t, limit);
    a.op(OP_GTR, t);
    a.jz(top);
  }
};

constexpr int16_t kPasses = 10000;

// FOR I% = 1 TO 10000: X% = I% * 3 + 7: IF X% > 100 THEN L& = L& + X%: NEXT
void integerLoop(Assembler& a) {
  uint16_t i = a.var(), x = a.var(), l = a.var(2);
  ForLoop loop(a, T_INTEGER, i, a.integer(1), a.integer(kPasses));
  a.sto(T_INTEGER, i);
  a.sto(T_INTEGER, a.integer(3));
  a.op(OP_MUL, T_INTEGER);
  a.sto(T_INTEGER, a.integer(7));
  a.op(OP_ADD, T_INTEGER);
  a.lod(T_INTEGER, x);
  a.sto(T_INTEGER, x);
  a.sto(T_INTEGER, a.integer(100));
  a.op(OP_GTR, T_INTEGER);
  uint16_t skip = a.jz(0);
  a.sto(T_LONG, l);
  a.sto(T_INTEGER, x);
  a.op(OP_ITO, T_LONG);
  a.op(OP_ADD, T_LONG);
  a.lod(T_LONG, l);
  a.patch(skip, a.here());
  loop.next();
  a.stop();
}

// FOR X = 1 TO 10000: Y = Y * 0.5 + X: NEXT (Real)
void realLoop(Assembler& a) {
  uint16_t x = a.var(2), y = a.var(2);
  ForLoop loop(a, T_REAL, x, a.real(1), a.real(kPasses));
  a.sto(T_REAL, y);
  a.sto(T_REAL, a.real(0.5f));
  a.op(OP_MUL, T_REAL);
  a.sto(T_REAL, x);
  a.op(OP_ADD, T_REAL);
  a.lod(T_REAL, y);
  loop.next();
  a.stop();
}

// S$ = "abc...z": FOR I% = 1 TO 10000: T$ = LEFT$(S$, I% AND 15) + "xyz": NEXT
void stringLoop(Assembler& a) {
  uint16_t s = a.var(), t = a.var(), i = a.var();
  a.sto(T_STRINGCONST, a.string("abcdefghijklmnopqrstuvwxyz"));
  a.lod(T_STRING, s);
  ForLoop loop(a, T_INTEGER, i, a.integer(1), a.integer(kPasses));
  a.sto(T_STRING, s);
  a.sto(T_INTEGER, i);
  a.sto(T_INTEGER, a.integer(15));
  a.op(OP_AND, T_INTEGER);
  a.emit(OP_FUN, 0, 0, 3);
  a.sto(T_STRING, 0);
  a.sto(T_STRINGCONST, a.string("xyz"));
  a.op(OP_CAT, T_STRING);
  a.lod(T_STRING, t);
  loop.next();
  a.stop();
}

// DIM A%(10000): FOR I% = 1 TO 10000: A%(I%) = A%(I%) + I%: NEXT
void arrayLoop(Assembler& a) {
  uint16_t desc = a.array({static_cast<uint16_t>(kPasses)}, 1);
  uint16_t i = a.var();
  ForLoop loop(a, T_INTEGER, i, a.integer(1), a.integer(kPasses));
  a.sto(T_INTEGER, i);
  a.emit(OP_ARR, 1, 0, desc);
  a.sto(T_INTEGER, i);
  a.emit(OP_ARR, 1, 0, desc);
  a.sto(T_INTEGER, desc, R_ARRAY);
  a.sto(T_INTEGER, i);
  a.op(OP_ADD, T_INTEGER);
  a.lod(T_INTEGER, desc, R_ARRAY);
  loop.next();
  a.stop();
}

// SUBROUTINE FIB%(N%): IF N% < 2 THEN RETURN N%: RETURN FIB%(N%-1) + FIB%(N%-2)
// Main: R% = FIB%(20). A pass is one call.
void recursion(Assembler& a) {
  uint16_t r = a.var();
  uint16_t fib = a.fibonacci();
  a.sto(T_INTEGER, a.integer(20));
  a.call(fib);
  a.sto(T_INTEGER, 0);
  a.lod(T_INTEGER, r);
  a.stop();
}

struct Shape {
  const char* name;  // also the Lua loop's name
  void (*build)(Assembler&);
  uint32_t passesPerRun;
  uint32_t runs;  // runs per sample
};

const Shape kShapes[] = {
    {"integer", integerLoop, kPasses, 40},
    {"real", realLoop, kPasses, 40},
    {"string", stringLoop, kPasses, 10},
    {"array", arrayLoop, kPasses, 40},
    {"recursion", recursion, 21891, 20},
};

struct Machine {
  std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
  std::unique_ptr<MachineState> m;
  BenchRuntime runtime;
  explicit Machine(const Shape& shape) {
    Assembler a(*image);
    shape.build(a);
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

double luaSecondsPerPass(const Shape& shape, int samples) {
  std::string cmd = std::string("lua5.4 '") + CORVANE_BENCH_LUA_SCRIPT + "' " + shape.name + " " +
                    std::to_string(shape.passesPerRun) + " " + std::to_string(shape.runs) + " " +
                    std::to_string(samples);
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
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--quick") quick = true;
    if (arg == "--only" && i + 1 < argc) only = argv[++i];
  }
  int samples = quick ? 3 : 9;
  // One processor for this process and the Lua runs it starts, so that both
  // sides see the same core.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  if (!std::getenv("CORVANE_BENCH_NOPIN")) sched_setaffinity(0, sizeof one, &one);

  std::printf("medians of %d samples, each side timed in turn on one processor\n", samples);
  std::printf("%-10s %11s %8s %10s %10s %7s\n", "loop", "instr/pass", "Minstr/s", "ns/pass",
              "Lua ns", "x Lua");
  bool allWithin = true;
  for (const Shape& shape : kShapes) {
    if (!only.empty() && only != shape.name) continue;
    timeShape(shape, 1, true);  // warm up
    std::vector<double> ours, lua, ratio;
    for (int i = 0; i < samples; ++i) {
      ours.push_back(timeShape(shape, 1, true));
      lua.push_back(luaSecondsPerPass(shape, 1));
      ratio.push_back(lua.back() > 0 ? ours.back() / lua.back() : 1e9);
    }
    double perPass = static_cast<double>(instructionsPerRun(shape)) / shape.passesPerRun;
    double r = median(ratio);
    if (r > 2.0) allWithin = false;
    std::printf("%-10s %11.1f %8.0f %10.2f %10.2f %7.2f\n", shape.name, perPass,
                perPass / median(ours) * 1e-6, median(ours) * 1e9, median(lua) * 1e9, r);
  }
  if (!only.empty()) return 0;
  // The per-statement message check, on the integer loop (5 statements a
  // pass): the loop with and without it, in turn so that drift hits both.
  std::vector<double> with, without, share;
  for (int i = 0; i < 3 * samples; ++i) {
    with.push_back(timeShape(kShapes[0], 1, true));
    without.push_back(timeShape(kShapes[0], 1, false));
    share.push_back((with.back() - without.back()) / with.back());
  }
  double cost = median(share);
  std::printf("message check: %.2f ns/pass with, %.2f without: %.1f %% of the integer loop\n",
              median(with) * 1e9, median(without) * 1e9, cost * 100);
  std::printf("targets (each loop <= 2 x Lua, check < 5 %%): %s\n",
              allWithin && cost < 0.05 ? "met" : "NOT met");
  return 0;
}
