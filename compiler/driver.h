// The compiler's single entry point and its statement loop.
//
// compileProgram reads the text line by line and hands every statement to
// its compiler by the statement's first symbol (the dispatch table in
// driver.cpp). Errors never stop the compile: they are collected in the
// error block, but after the first statement with an error of severity 2
// or 3 no more code is generated. After the last line come a STOP and the
// end mark (opcode 0), then the end checks, in this order, of which at most
// the first error is listed:
//   1. no executable statement in the main program          3200
//   2. a block still open, in the main program or left open by a
//      subroutine: IF 2410, FOR 2422, WHILE 2432, REPEAT 2442 (only the
//      first found; then 3 and 4 are skipped)
//   3. labels used but never defined (2310, at the line of their first
//      use, with the label's name as text), then subroutines declared but
//      never defined (2100)
//   4. if all is well: jumps and calls resolved, the code dump and the
//      final listing written.
// The main program starts at its first executable statement: every
// statement outside a subroutine except DIM, DECLARE, RECTYPE, RECVAR,
// ENDREC, RECORD and REM (a label definition is executable).
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/compiler.h"

namespace corvane::compiler {

// Compiles `length` bytes of source text (Windows-1252, kept alive by the
// caller during the call) with the options set in c.options. Produces the
// program image with its entry point, the error block, and the listing and
// code-dump files. The image of a compile that failed is a single end mark,
// so that it can never run. Returns the highest severity of the last
// statement.
int compileProgram(Compiler& c, const uint8_t* text, size_t length);

// Whether the last compile produced an image that may run: no error of
// severity 2 or 3 was reported (listed or not).
bool compileSucceeded(const Compiler& c);

// Compiles the statements of the rest of the current line, separated by
// ':' (used per line and by the single-line IF).
void compileStatements(Compiler& c);

// The check after the last statement of a line: text that was not compiled
// draws warning 2060, unless the statement failed.
void endStatement(Compiler& c);

// The entry point rule for the statement being compiled: outside a
// subroutine, the first executable statement starts the main program.
void noteExecutableStatement(Compiler& c);

}  // namespace corvane::compiler
