// Differential fuzz target: the interpreter against a plain reference loop.
// The input chooses a BASIC program (program_generator.h), the real
// compiler compiles it twice into two images, and the program runs once
// under runMachine (the decoded, specialised and fused form) and once under
// ReferenceMachine, each with a recording run-time library, message pump,
// message boxes and editor link. After the run both must agree on the
// result and how the run ended, the registers and error value, the data
// area (variables, constants and the live stack; the free words below the
// stack pointer hold no value), the array blocks, the string space, and
// everything recorded: procedures and functions called with their
// arguments, message checks (with the instruction they resumed at),
// boxes, trace lines and subscript reports.
//
// The first input byte sets the run: the message check interval, whether
// procedures queue a message, line numbers for the trace. An input that
// starts with 0xFF and the setup byte is a program's text instead (for
// programs written by hand and for reproducing a report). A run the
// reference does not finish within its instruction budget is not
// compared (the interpreter still runs it, counted, for the sanitizers).
//
// CORVANE_FUZZ_PRINT=1 prints each program on stderr.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "runtime/procedures.h"
#include "tests/compiler/procedure_recorder.h"
#include "tests/vm/program_generator.h"
#include "tests/vm/reference_machine.h"
#include "vm/machine.h"

namespace corvane::testing {
namespace {

constexpr uint64_t kBudget = 300000;    // instructions the reference may run
constexpr int16_t kTimerEvent = -250;

// What one side records.
struct Log {
  static constexpr size_t kMaxLines = 20000;  // then only counted
  std::vector<std::string> lines;
  size_t dropped = 0;
  void add(std::string s) {
    if (lines.size() < kMaxLines) lines.push_back(std::move(s));
    else ++dropped;
  }
};

// The procedures of runtime/procedures.h as the compiler tests record them,
// TRACE ON and OFF setting the trace state, the built-in functions the
// generator uses, and a queued message after every procedure when asked.
struct FuzzRuntime : compiler::testing::ProcedureRecorder {
  Log* log = nullptr;
  volatile uint8_t* queued = nullptr;
  bool queueAfterProcedures = false;

  uint16_t callProcedure(MachineState& m, PcodeInstruction ins) override {
    uint16_t code = ProcedureRecorder::callProcedure(m, ins);
    if (procedureNumber(ins) == PROC_TRACE) {
      if (procedureVariant(ins) == PV_TRACE_ON) m.traceState = kTraceOn;
      if (procedureVariant(ins) == PV_TRACE_OFF) m.traceState = kTraceOff;
    }
    if (queueAfterProcedures) *queued = 1;
    return code;
  }

  // SIN and SQR as plain Real functions, false for a result that is not an
  // ordinary Real (a NaN or an infinity, a negative square root).
  static bool sinOrSqr(uint16_t f, float x, float* r) {
    if (f == 23 && x < 0) return false;
    *r = f == 21 ? std::sin(x) : std::sqrt(x);
    return std::isfinite(*r);
  }
  template <uint16_t kNumber>
  static float plainReal(float x) {
    float r = 0;
    return sinOrSqr(kNumber, x, &r) ? r : std::numeric_limits<float>::quiet_NaN();
  }
  RealFunction realFunction(uint16_t number) override {
    if (number == 21) return plainReal<21>;
    if (number == 23) return plainReal<23>;
    return nullptr;
  }

  void callFunction(MachineState& m, PcodeInstruction ins) override {
    uint16_t* w = m.image.data.words();
    uint16_t f = ins.operand();
    std::string line = "FUN " + std::to_string(f);
    auto popText = [&] {
      std::string s(m.text(m.popWord()));
      line += " \"" + s + "\"";
      return s;
    };
    auto popInt = [&] {
      int16_t v = m.popInteger();
      line += " " + std::to_string(v);
      return v;
    };
    auto result = [&](const std::string& s) {
      w[0] = m.newTemp(s);
      line += " -> \"" + s + "\"";
    };
    switch (f) {
      case 3: case 4: {  // LEFT$, RIGHT$
        int16_t n = popInt();
        std::string s = popText();
        size_t k = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), s.size());
        result(f == 3 ? s.substr(0, k) : s.substr(s.size() - k));
        break;
      }
      case 5: {  // MID$
        int16_t n = popInt(), start = popInt();
        std::string s = popText();
        size_t from = start < 1 ? 0 : std::min<size_t>(static_cast<size_t>(start - 1), s.size());
        result(s.substr(from, n < 0 ? 0 : static_cast<size_t>(n)));
        break;
      }
      case 9: {  // UCASE$
        std::string s = popText();
        for (char& c : s) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        result(s);
        break;
      }
      case 8: {  // INSTR%
        std::string find = popText(), s = popText();
        size_t at = s.find(find);
        w[0] = static_cast<uint16_t>(at == std::string::npos ? 0 : at + 1);
        break;
      }
      case 12: case 14: case 24: {  // VAL%, ASC%, LEN%
        std::string s = popText();
        int v = f == 24 ? static_cast<int>(s.size()) : f == 14 ? (s.empty() ? 0 : static_cast<uint8_t>(s[0]))
                                                               : std::atoi(s.c_str());
        w[0] = static_cast<uint16_t>(v);
        line += " -> " + std::to_string(v);
        break;
      }
      case 13: {  // STR$ of the type named in t
        uint16_t v[4] = {};
        m.popValue(ins.type(), v);
        char buf[64];
        switch (ins.type()) {
          case T_LONG: { int32_t x; std::memcpy(&x, v, 4); std::snprintf(buf, sizeof buf, "%d", x); break; }
          case T_REAL: { float x; std::memcpy(&x, v, 4); std::snprintf(buf, sizeof buf, "%g", x); break; }
          case T_DOUBLE: { double x; std::memcpy(&x, v, 8); std::snprintf(buf, sizeof buf, "%g", x); break; }
          default: std::snprintf(buf, sizeof buf, "%d", static_cast<int16_t>(v[0])); break;
        }
        result(buf);
        break;
      }
      case 15: {  // CHR$
        int16_t c = popInt();
        result(std::string(1, static_cast<char>(c & 0x7F ? c & 0x7F : '?')));
        break;
      }
      case 21: case 23: {  // SIN, SQR; the square root of a negative number is a math error
        float x = m.popReal(), r = 0;
        if (!sinOrSqr(f, x, &r)) {
          if (f == 23 && x < 0) {
            m.mathError();
            break;
          }
          r = f == 21 ? std::sin(x) : std::sqrt(x);
        }
        std::memcpy(w, &r, sizeof r);
        return;  // plain Real functions: the interpreter may compute them itself, unlogged
      }
      default: line += " unknown"; break;
    }
    log->add(line);
  }
};

struct FuzzBoxes : MessageBoxes {
  Log* log = nullptr;
  int show(std::string_view caption, std::string_view text, uint16_t style) override {
    log->add("box " + std::string(caption) + ": " + std::string(text) + " " + std::to_string(style));
    return defaultAnswer(style);
  }
};

struct FuzzEditor : EditorLink {
  Log* log = nullptr;
  int traced = 0;
  int traceLine(uint16_t line) override {
    log->add("trace " + std::to_string(line));
    return ++traced % 7 == 0 ? 0 : 1;  // now and then the user stops the trace
  }
  void badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) override {
    log->add("subscript " + std::to_string(line) + " " + std::to_string(dimension) + " " +
             std::to_string(subscript));
  }
};

// One side: an image compiled from the text, a machine and its hooks.
struct Side {
  std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
  std::unique_ptr<MachineState> m;
  std::unique_ptr<ReferenceMachine> reference;  // null: the interpreter's side
  FuzzRuntime runtime;
  FuzzBoxes boxes;
  FuzzEditor editor;
  Log log;
  volatile uint8_t queued = 0;
  bool hasTimer = false;
  bool inHandler = false;
  int processed = 0;
  uint16_t result = 0;
  RunEnd end = RunEnd::None;

  bool compile(const std::string& text, bool lines) {
    compiler::ErrorBlock block;
    compiler::Compiler c(*image, block);
    c.options.programName = "/nonexistent-corvane-fuzz/FUZZ";
    c.options.lineNumbers = lines;
    compiler::compileProgram(c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return compiler::compileSucceeded(c);
  }

  void attach(uint32_t interval, bool queueAfterProcedures, bool lineOption) {
    m = std::make_unique<MachineState>(*image);
    runtime.log = boxes.log = editor.log = &log;
    runtime.queued = &queued;
    runtime.queueAfterProcedures = queueAfterProcedures;
    m->attachRuntime(&runtime);
    m->attachBoxes(&boxes);
    m->attachEditor(&editor);
    m->lineNumberOption = lineOption;
    m->pump.queued = &queued;
    m->pump.interval = interval;
    m->pump.context = this;
    m->pump.process = [](void* context) { static_cast<Side*>(context)->process(); };
  }

  // The window layer's message check: recorded; every third one delivers
  // a timer tick when the program has a handler for it.
  void process() {
    log.add("process at " + std::to_string(m->ip) + " sp " + std::to_string(m->sp));
    queued = 0;
    if (hasTimer && !inHandler && ++processed % 3 == 0) {
      inHandler = true;
      if (reference) {
        reference->dispatch(kTimerEvent, processed, kBudget);
      } else {
        dispatchEvent(*m, kTimerEvent, processed);
      }
      inHandler = false;
    }
  }
};

[[noreturn]] void mismatch(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "fuzz_differential: %s differs\n--- program ---\n%s", what.c_str(), text.c_str());
  std::abort();
}

void compareLogs(const Log& a, const Log& b, const std::string& text) {
  size_t n = std::min(a.lines.size(), b.lines.size());
  for (size_t i = 0; i < n; ++i) {
    if (a.lines[i] != b.lines[i]) {
      mismatch("record " + std::to_string(i) + " (interpreter \"" + a.lines[i] + "\", reference \"" +
                   b.lines[i] + "\")",
               text);
    }
  }
  if (a.lines.size() != b.lines.size() || a.dropped != b.dropped) {
    mismatch("the number of records (" + std::to_string(a.lines.size() + a.dropped) + " against " +
                 std::to_string(b.lines.size() + b.dropped) + ")",
             text);
  }
}

void compare(Side& fast, Side& ref, const std::string& text) {
  MachineState& a = *fast.m;
  MachineState& b = *ref.m;
  compareLogs(fast.log, ref.log, text);
  compareLogs(Log{fast.runtime.calls}, Log{ref.runtime.calls}, text);
  if (fast.result != ref.result) mismatch("the run's result", text);
  if (fast.end != ref.end) {
    mismatch("how the run ended (" + std::to_string(static_cast<int>(fast.end)) + " against " +
                 std::to_string(static_cast<int>(ref.end)) + ")",
             text);
  }
  if (a.sp != b.sp || a.fp != b.fp) {
    mismatch("the stack (sp " + std::to_string(a.sp) + " against " + std::to_string(b.sp) + ", fp " +
                 std::to_string(a.fp) + " against " + std::to_string(b.fp) + ")",
             text);
  }
  if (a.errorValue != b.errorValue || a.currentLine != b.currentLine || a.traceState != b.traceState ||
      !(a.resultRegister == b.resultRegister) || a.lastEventCode != b.lastEventCode) {
    mismatch("the registers", text);
  }
  const DataArea& da = fast.image->data;
  const DataArea& db = ref.image->data;
  for (uint32_t i = 0; i < DataArea::kImageWords; ++i) {
    if (i >= DataArea::kConstantLimit && i < a.sp) continue;  // free stack words
    auto k = static_cast<uint16_t>(i);
    if (da[k] != db[k]) {
      mismatch("data word " + std::to_string(i) + " (" + std::to_string(da[k]) + " against " +
                   std::to_string(db[k]) + ")",
               text);
    }
  }
  for (uint16_t h = 1; h <= ArrayStore::kEntries; ++h) {
    uint32_t na = 0, nb = 0;
    const uint16_t* pa = fast.image->arrays.block(h, &na);
    const uint16_t* pb = ref.image->arrays.block(h, &nb);
    if ((pa == nullptr) != (pb == nullptr) || na != nb ||
        (pa && std::memcmp(pa, pb, 2u * na) != 0)) {
      mismatch("array block " + std::to_string(h), text);
    }
  }
  // The constants and the string space byte for byte; the temporaries are
  // all free after the run (what they held reached the data or the calls).
  if (std::memcmp(fast.image->strings.bytes(), ref.image->strings.bytes(), StringMemory::kTempBase) != 0) {
    mismatch("the string space", text);
  }
}

}  // namespace
}  // namespace corvane::testing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  using namespace corvane::testing;
  if (size < 1) return 0;
  static const bool print = std::getenv("CORVANE_FUZZ_PRINT") != nullptr;
  // 0xFF, a setup byte, then a program's text: a program written by hand.
  const bool written = data[0] == 0xFF && size >= 2;
  const uint8_t setup = written ? data[1] : data[0];
  static constexpr uint32_t kIntervals[] = {4096, 1, 2, 3, 5, 8, 13, 100};
  const uint32_t interval = kIntervals[setup & 7];
  const bool queueAfterProcedures = (setup & 8) != 0;
  const bool lines = (setup & 16) != 0;
  const bool lineOption = (setup & 32) != 0;
  GeneratedProgram program;
  if (written) {
    program.text.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    program.hasTimerHandler = program.text.find("_TIMER:") != std::string::npos;
  } else {
    program = generateProgram(data + 1, size - 1);
  }
  if (print) std::fprintf(stderr, "--- program ---\n%s", program.text.c_str());

  Side fast, ref;
  bool compiled = fast.compile(program.text, lines);
  if (compiled != ref.compile(program.text, lines)) mismatch("whether the program compiles", program.text);
  if (!compiled) {
    if (print) std::fprintf(stderr, "(does not compile)\n");
    return 0;
  }
  for (Side* s : {&fast, &ref}) {
    s->attach(interval, queueAfterProcedures, lineOption);
    s->hasTimer = program.hasTimerHandler;
    if (!s->image->prepareRun()) return 0;
  }
  ref.reference = std::make_unique<ReferenceMachine>(*ref.m);
  ref.result = ref.reference->run(false, kBudget);
  ref.end = ref.reference->lastRunEnd;
  if (ref.reference->budgetExhausted) {
    // Nothing to compare: only the sanitizers look, without the handler
    // runs and frequent checks that made the program long.
    if (print) std::fprintf(stderr, "(over the budget)\n");
    fast.hasTimer = false;
    fast.m->pump.interval = 4096;
    uint64_t executed = 0;
    runMachineCounted(*fast.m, false, kBudget, &executed);
    return 0;
  }
  fast.result = runMachine(*fast.m, false);
  fast.end = fast.m->lastRunEnd();
  compare(fast, ref, program.text);
  return 0;
}
