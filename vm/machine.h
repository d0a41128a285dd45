// The virtual machine: its state, the interpreter loop, event dispatch and
// the run-time errors. There is one machine per process (the shell owns it);
// tests make their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vm/decode.h"
#include "vm/hooks.h"
#include "vm/image.h"
#include "vm/message_box.h"
#include "vm/message_pump.h"
#include "vm/pcode.h"

namespace corvane {

// Where a value lives: a word of the data area, or a word of an array block.
struct Location {
  uint16_t block = 0;  // 0: the data area; otherwise the array block's handle
  uint16_t index = 0;  // data word index, or word offset inside the block
  bool operator==(const Location&) const = default;
  bool isScratch() const { return block == 0 && index < DataArea::kFirstVariable; }
};

// How the last run of runMachine ended.
enum class RunEnd : uint8_t {
  None,         // no run yet
  Instruction,  // ERR, DATA, STOP or an opcode above 39
  Procedure,    // a procedure returned a nonzero code
  Abandoned,    // "Floating Point Error", "Math Error" or the stack message
  Stopped,      // stopRuns(): the shell ended it (quit, a time limit)
  Refused,      // the array blocks could not be allocated (9030)
};

class MachineState {
 public:
  static constexpr uint16_t kStackTop = DataArea::kStackTop;  // initial stack pointer
  // The lowest word the stack may use; a push below it stops the run.
  static constexpr uint16_t kStackLimit = DataArea::kConstantLimit;
  static constexpr uint16_t kStringOverflow = 8000;
  static constexpr uint16_t kOutOfArrayMemory = 9030;

  explicit MachineState(ProgramImage& image);
  MachineState(const MachineState&) = delete;
  MachineState& operator=(const MachineState&) = delete;

  ProgramImage& image;

  // --- what the machine is attached to ---------------------------------------
  // A null pointer restores the default (nothing happens; boxes go to
  // stderr and take their default answer).
  void attachRuntime(RuntimeLibrary* runtime);
  void attachBoxes(MessageBoxes* boxes);
  void attachErrorTexts(ErrorTexts* texts);
  void attachEditor(EditorLink* editor);
  RuntimeLibrary& runtime() { return *runtime_; }
  MessageBoxes& boxes() { return *boxes_; }
  ErrorTexts& errorTexts() { return *errorTexts_; }
  EditorLink& editor() { return *editor_; }
  MessagePump pump;                 // the message queue (vm/message_pump.h)
  std::string moduleName = "Corvane";  // caption of the abandon boxes
  bool lineNumberOption = false;    // the shell's line-number option (bad-subscript reports)
  bool specialise = true;           // decode into specialised ops (tests turn it off)

  // --- registers ---------------------------------------------------------------
  // Stack and frame pointer are data word indices: sp is the top stack word
  // (the stack grows toward lower indices), fp the current frame (+0 the
  // saved frame pointer, +1 the return instruction number, +2 up the
  // parameters, -1 down the locals).
  uint32_t ip = 0;  // number of the instruction being executed
  uint16_t sp = kStackTop;
  uint16_t fp = kStackTop;
  Location effective;       // the index the last index-computing instruction found
  Location resultRegister;  // where a value-returning procedure stores (REG)
  uint16_t currentLine = 0;
  uint16_t traceState = 0;  // 0, kTraceOn or kTraceOff (vm/hooks.h)
  uint16_t errorValue = 0;  // ERROR%
  int32_t eventParameter = 0;
  int16_t mouseButton = 0;    // -201 left, -202 right, -203 middle
  // The position of the last button press (x low word, y high word, client
  // pixels), kept apart from the event parameter, which every later event
  // overwrites. 0 with mouseButton at the start of every run.
  int32_t mousePosition = 0;
  int16_t lastKey = 0;        // for INKEY$
  int16_t lastEventCode = 0;  // for GETMESSAGE%

  /*
    The run-time library's view of the machine. Procedures and functions pop
    their arguments (the last source argument first), push results where the
    instruction set expects them, and report through the error value.

    Stack: pushWord/popWord and the typed forms move one value; pushValue and
    popValue move a value of type t (its size by the size rule), lowest word
    first. A push past the stack limit abandons the run (the push is
    dropped); check abandoned() after calls that can abandon.

    Locations: locate() applies the effective-index rule to an instruction,
    popping its record and array words as STO does (for a procedure that
    reads "the variable named by the next instruction": locate it, then set
    ip to that instruction so that the run goes on after it). wordsAt() turns
    a location into a pointer; reading or writing up to `available` words
    from it stays inside the machine's memory. resultWords() is wordsAt of
    the result register.

    Strings: text() reads any reference (0 is the empty string). newTemp()
    puts text into a fresh temporary buffer (valid until the end of the
    statement; scratch word 0 holds function results), newString() into the
    string space; both give run-time error 8000 and 0 when there is no room.
    releaseString() gives back string-space text (0, constants and
    temporaries are ignored).

    Errors: runtimeError() is the "Runtime-Error" rule (the box appears when
    the number changes); mathError() and floatingPointError() show their box
    and abandon the run. Boxes go through boxes() (vm/message_box.h).
  */
  void pushWord(uint16_t w);
  uint16_t popWord();
  uint16_t peekWord(uint16_t depth = 0) const;
  void pushInteger(int16_t v) { pushWord(static_cast<uint16_t>(v)); }
  int16_t popInteger() { return static_cast<int16_t>(popWord()); }
  void pushLong(int32_t v);
  int32_t popLong();
  void pushReal(float v);
  float popReal();
  void pushDouble(double v);
  double popDouble();
  void pushValue(uint8_t t, const uint16_t* words);
  void popValue(uint8_t t, uint16_t* words);

  Location locate(PcodeInstruction ins);
  // The location a word value names: a data word index, or an element
  // reference (kElementRefBase and up), as the indirect rule reads it.
  Location locateWord(uint16_t word) const;
  uint16_t* wordsAt(Location at, uint32_t* available = nullptr);
  uint16_t* resultWords(uint32_t* available = nullptr) { return wordsAt(resultRegister, available); }

  std::string_view text(uint16_t ref) const { return image.strings.text(ref); }
  uint16_t newTemp(std::string_view text);
  uint16_t newString(std::string_view text);
  void releaseString(uint16_t ref) { image.strings.free(ref); }

  void runtimeError(uint16_t number);
  void floatingPointError();
  void mathError();

  // --- runs ------------------------------------------------------------------
  // True from an abandoning error until the outermost run has unwound. Every
  // level of runMachine and every dispatch returns at once while it is set.
  // A procedure that runs a loop of its own (a modal box or dialog) leaves
  // it as soon as this becomes true while it is open; the abandon box itself
  // is opened after it is set, so it stays until it is answered.
  bool abandoned() const { return abandoned_; }
  RunEnd lastRunEnd() const { return lastRunEnd_; }
  int runDepth() const { return runDepth_; }
  // Stops every run with a box (caption: the module name). Used for the
  // floating-point and math errors and the stack message.
  void abandonRun(std::string_view text);
  // Ends every run at once, without a box: each level unwinds as for an
  // abandon and the outermost ends with RunEnd::Stopped. Used by the shell
  // for a quit that arrives while a run executes. Nothing when no run is
  // executing.
  void stopRuns();
  bool stopping() const { return stopping_; }
  // The stack would grow into the constants: abandons with kStackOverflowText.
  void stackOverflow();
  static constexpr std::string_view kStackOverflowText =
      "Stack overflow: subroutine calls nested too deeply";

 private:
  friend struct Interpreter;
  friend uint16_t startProgram(MachineState& m);

  bool reserve(uint16_t words);  // moves sp down, false (abandoned) past the limit
  Location resolve(uint16_t operand, uint8_t flags, uint16_t recordWord, uint16_t arrayWord);
  Location elementFromRef(uint16_t ref) const;
  uint16_t makeElementRef(Location element, uint16_t stackWord);
  uint16_t* dataWords() { return image.data.words(); }

  RuntimeLibrary* runtime_;
  MessageBoxes* boxes_;
  ErrorTexts* errorTexts_;
  EditorLink* editor_;

  // Temporaries. A statement reclaims the buffers from its mark on; a CALL
  // protects the buffers its caller's expression holds by starting a new
  // mark (the callers' marks wait here), a nested run starts its own.
  static constexpr uint32_t kCallMarks = 2048;
  std::array<uint16_t, kCallMarks> callMarks_{};
  // The result register of each waiting caller: a statement may point the
  // register at its target (REG) before its arguments call a subroutine
  // whose own statements use the register; RET gives the caller its
  // register back.
  std::array<Location, kCallMarks> callResults_{};
  uint32_t callDepth_ = 0;
  // A string LOD stored into a scratch word (a string function's RETURN)
  // must outlive the reclaim at the end of that statement: bit k set means
  // scratch word k still holds the temporary scratchRefs_[k].
  uint8_t scratchTemps_ = 0;
  std::array<uint16_t, 4> scratchRefs_{};

  // Element references (vm/pcode.h): one slot per stack word, so that a
  // reference lives as long as the stack word it was pushed into.
  std::array<Location, kElementRefCount> elementRefs_{};
  // Stand-in block for a handle that names no live block.
  std::array<uint16_t, 8> noBlock_{};
  DecodedCode decoded_;
  uint32_t countdown_ = 1;  // statements until the next unconditional process()
  bool abandoned_ = false;
  bool stopping_ = false;  // the abandon is a stopRuns()
  RunEnd lastRunEnd_ = RunEnd::None;
  int runDepth_ = 0;
};

// Runs from the image's entry offset until the run ends. handlerRun false:
// a run started by the user (resets the error value, trace, stack, string
// space, temporaries, mouse button and event parameter first); true: an
// event handler, which keeps everything and, when it ends, gives the
// interrupted run back its stack and frame pointers, result register,
// effective index, current line and scratch words 0..3 (where a function
// result may be waiting). Returns 0, or the nonzero code a procedure ended the
// run with; lastRunEnd() tells how it ended.
uint16_t runMachine(MachineState& m, bool handlerRun);

// The run command: allocates the array blocks, zeroes the variables and
// empties the string space (ProgramImage::prepareRun), then runs the program.
// When the blocks cannot be allocated it shows run-time error 9030 and does
// not run.
uint16_t startProgram(MachineState& m);

// Starts the handler of an event as a nested run: sets the last event code
// (for a window or dialog command (w + 200) * 100 + k, the id k), looks the
// code up in the event table and, if found, runs the handler with the event
// parameter. Returns whether a handler ran. Dropped while abandoned. A
// handler that interrupts a run gives that run its error value back when it
// ends, so a failure the interrupted statement reported still shows in its
// IF ERROR%(); between runs the handler's error value stays.
bool dispatchEvent(MachineState& m, int16_t code, int32_t parameter);

// For the benchmark: the same loop without the per-statement message check,
// to measure what the check costs.
uint16_t runMachineWithoutMessageChecks(MachineState& m, bool handlerRun);

// For the fuzz target and the benchmark: the loop with an instruction
// counter; stops the run (abandoned, no box) after `limit` instructions.
uint16_t runMachineCounted(MachineState& m, bool handlerRun, uint64_t limit, uint64_t* executed);

}  // namespace corvane
