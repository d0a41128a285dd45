// A test-only run-time library: every PRO pops exactly what the procedure
// of that number and variant takes from the stack (runtime/procedures.h),
// pushes a fixed answer where the procedure pushes one, stores a fixed
// answer through the result register where it uses one, and records the
// call with the values it popped, in source order:
//
//   "101/0 \"text\" \"caption\" 213 old=0"
//
// Strings are quoted, other values decimal; a record argument shows as
// rec=<word index>:<entry name>, a location as @<word index>. A run that
// popped past the stack's start records "underflow".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vm/machine.h"

namespace corvane::compiler::testing {

struct ProcedureRecorder : RuntimeLibrary {
  std::vector<std::string> calls;
  bool underflow = false;

  // Answers.
  int16_t integerAnswer = 42;       // INPUT/INPUT # into a number, DDE INIT
  std::string textAnswer = "typed"; // INPUT, INPUT #, READCOMM, DLGITEM, DDE REQ
  int16_t registerAnswer = 6;       // MESSAGEBOX, FORM, DBBROWSE
  std::string directory = "C:\\";   // GETDIR; FILES stores directory + "F.TXT"
  int16_t mouse[3] = {1, 10, 20};   // button, x, y
  // (GET, FORM and DBFIND add 1 to the first word of their record.)
  int dialogRuns = 0;  // the 21st 111/27 ends the run (a jump gone wrong would loop)

  uint16_t callProcedure(MachineState& m, PcodeInstruction ins) override;

  // Whether the run left the stack as it found it.
  static bool balanced(const MachineState& m) { return m.sp == MachineState::kStackTop; }
};

}  // namespace corvane::compiler::testing
