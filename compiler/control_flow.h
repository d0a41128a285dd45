// Control flow: IF blocks and single-line IF, FOR, WHILE and REPEAT loops,
// BREAK, GOTO and labels (event labels among them), END and STOP.
//
// Jumps inside blocks are patched through two block stacks: the block
// values (instruction indices of jumps to patch and loop tops, and
// loop-variable entries) and the open blocks (the keyword that opened each:
// IF, FOR, WHILE, REPEAT). Jumps to labels and out of blocks are JMPs to a label entry that
// resolveJumps patches once the label has an address. The hidden labels
// if%<depth> (the end of an IF block with ELSEIF) and brk%<depth> (the end
// of a loop with BREAK), and the hidden variables tfor%<depth> and
// sfor%<depth> (a FOR loop's limit and step), cannot be written in a
// program. While code generation is off, pushes do nothing and pops give 0;
// depth counters never go below 0.
//
// Code shapes:
//   IF c1 .. ELSEIF c2 .. ELSE .. ENDIF
//       c1 JZ L1 body1 JMP End  L1: c2 JZ L2 body2 JMP End  L2: body3  End:
//   FOR v = a TO b STEP s .. NEXT
//       a LOD v  b LOD tfor  s LOD sfor  Top: body
//       STO v STO sfor ADD LOD v  STO v STO tfor GTR JZ Top
//     (DOWNTO: SUB and LSS); the body runs at least once.
//   WHILE c .. WEND           Top: c JZ End body JMP Top  End:
//   REPEAT .. UNTIL c         Top: body c JZ Top
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/compiler.h"

namespace corvane::compiler {

// IF condition [THEN] (block IF), or IF condition THEN statements.
void compileIf(Compiler& c);
// ELSEIF condition [THEN]
void compileElseif(Compiler& c);
// ELSE
void compileElse(Compiler& c);
// ENDIF
void compileEndif(Compiler& c);
// FOR variable = start TO|DOWNTO limit [STEP step]
void compileFor(Compiler& c);
// NEXT | ENDFOR
void compileNext(Compiler& c);
// WHILE condition
void compileWhile(Compiler& c);
// WEND
void compileWend(Compiler& c);
// REPEAT
void compileRepeat(Compiler& c);
// UNTIL condition
void compileUntil(Compiler& c);
// BREAK: leaves the innermost loop.
void compileBreak(Compiler& c);
// GOTO label
void compileGoto(Compiler& c);
// label: (the label's name is the current symbol, the ':' follows). A name
// beginning with '_' is an event label: its handler starts here and a STOP
// ends the code above it.
void compileLabel(Compiler& c);
// END [string] | STOP [string]
void compileEnd(Compiler& c);

// The event code an event label registers, in the main program
// (subroutine 0) or in subroutine s: _MOUSE -200, _CLOSE -101, _TIMER -250,
// _KEY -300, _COMM -400, _DDE -350, _n n; in subroutine s _INIT
// 20000 + 100 s and _n 20000 + 100 s + n; any other name -1 (main program)
// or 20000 + 100 s - 1.
int16_t eventCode(std::string_view labelName, int subroutine);

// The error of the first block still open, or left open by a subroutine
// (IF, FOR, WHILE, REPEAT, tested in this order), 0 when none is.
ErrorCode openBlockError(const Compiler& c);
// At ENDSUB: the blocks still open stay open for openBlockError but are
// forgotten otherwise, so that no block end outside the subroutine closes
// them (its jumps would leave the subroutine's frame behind).
void leaveBlocksOpen(Compiler& c);
// Reports error 2310 for every label that is used but not defined, in table
// order: those of the local part (a subroutine's) or of the global part
// (the main program's), at the line of its first use with its name as text.
void reportUndefinedLabels(Compiler& c, bool localPart);

}  // namespace corvane::compiler
