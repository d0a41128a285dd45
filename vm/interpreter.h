// Inside the interpreter: the dispatch loop (execute.cpp) and the generic
// forms of the larger instructions (generic_forms.cpp), which the loop calls
// for every case its specialised and fused ops do not cover. Not for use
// outside vm/.
#pragma once

#include <cstdint>

#include "vm/decode.h"
#include "vm/machine.h"

namespace corvane {

struct Interpreter {
  // Status of a generic form.
  enum : int { kGoOn = 0, kSkipPar = 1, kStop = -1 };

  enum class Mode { Normal, NoMessageChecks, Counted };

  template <Mode kMode>
  static uint16_t run(MachineState& m, bool handlerRun, uint64_t limit, uint64_t* executed);

  // The generic forms: the full rules of each opcode, on the registers held
  // in MachineState (sp, fp). Each returns a status; kStop after an abandon.
  static int lod(MachineState& m, const DecodedOp& op);
  static int sto(MachineState& m, const DecodedOp& op);
  static int arith(MachineState& m, const DecodedOp& op);
  static int convert(MachineState& m, const DecodedOp& op);
  static void neg(MachineState& m, const DecodedOp& op);
  static int compare(MachineState& m, const DecodedOp& op);
  static void cat(MachineState& m);
  static int arr(MachineState& m, const DecodedOp& op);
  static int mov(MachineState& m, const DecodedOp& op);
  static int nll(MachineState& m, const DecodedOp& op);

  // Pushes a location as one word: a data word index, or an element
  // reference for an array element (vm/pcode.h).
  static bool pushLocation(MachineState& m, Location loc);
  // Scratch words whose string LOD put into a temporary at or above the
  // mark keep their text across the reclaim at a statement end.
  static void keepScratchTemps(MachineState& m, uint16_t mark);
  // A store of `words` words at loc: scratch words it overwrites no longer
  // hold a temporary of their own.
  static void noteScratchStore(MachineState& m, Location loc, uint32_t words);
};

}  // namespace corvane
