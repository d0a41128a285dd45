// What the interpreter calls outside itself: the run-time library (PRO and
// FUN), the texts of run-time error numbers, and the calls it makes into the
// editor component (trace, bad-subscript report, hand-over). Each has a
// default that does nothing, so an image runs with nothing attached. Message
// boxes go through the program's one interface, vm/message_box.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vm/pcode.h"

namespace corvane {

class MachineState;

// The trace state (MachineState::traceState): 0 at the start of a run, then
// on or off. TRACE ON and TRACE OFF are PRO 132 with these as variants.
constexpr uint16_t kTraceOn = 113;
constexpr uint16_t kTraceOff = 114;

// The standard procedures and built-in functions. They reach the machine only
// through the run-time view of MachineState (vm/machine.h).
class RuntimeLibrary {
 public:
  virtual ~RuntimeLibrary() = default;
  // PRO: procedure number in the operand's low byte, variant in the high
  // byte. Pops its arguments. Returns 0 to go on; a nonzero code ends the run
  // at once and becomes runMachine's result. The default pops nothing.
  virtual uint16_t callProcedure(MachineState& m, PcodeInstruction ins);
  // FUN: function number in the operand. Pops its arguments and leaves its
  // result in data words 0 and up (the instruction after it pushes them).
  virtual void callFunction(MachineState& m, PcodeInstruction ins);
  // A function that computes a Real from one Real argument and does nothing
  // else, the same for the library's lifetime: the interpreter may compute
  // it without callFunction. It returns a NaN when the result is not an
  // ordinary Real; callFunction then runs and deals with it (an error).
  using RealFunction = float (*)(float argument);
  virtual RealFunction realFunction(uint16_t /*number*/) { return nullptr; }
  // A run started by the user is about to start (the file table goes back to
  // its initial state here).
  virtual void runStarting(MachineState& m);
  // A run ended by an instruction or by a procedure's code (an open serial
  // port arms its data event here). Not called for an abandoned run.
  virtual void runEnded(MachineState& m);
};

// The text of a run-time error number for the "Runtime-Error" box, in the
// window system's character set. The default names the number; the shell
// supplies the message table's text.
class ErrorTexts {
 public:
  virtual ~ErrorTexts() = default;
  virtual std::string text(uint16_t number);
};

// The editor component's calls made while a program runs.
class EditorLink {
 public:
  virtual ~EditorLink() = default;
  // The trace reached a LINE: 1 goes on tracing, anything else turns the
  // trace off.
  virtual int traceLine(uint16_t line);
  // A subscript out of range, while the line-number option is on.
  virtual void badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript);
  // A text the running program hands to the editor (standard procedure 129).
  virtual void handOver(std::string_view text);
};

}  // namespace corvane
