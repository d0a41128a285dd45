// Subroutines: their headers, ends and returns, and their calls.
//
// A subroutine's frame (relative to the interpreter's frame pointer): +0
// the saved frame pointer, +1 the return instruction, +2 up the parameters
// (the last one lowest), -1 down its LOCAL variables. Its code is
//   SP -locals ... [STOP] [SP +locals] RET parameter-words
// and a call pushes the arguments in source order, then the return
// instruction number, then CALL. Parameters passed by value are copies;
// VAR, array and RECORD parameters are one word that holds the location of
// the argument (an array element passed by reference is an element
// reference, see vm/pcode.h).
//
// All subroutines precede the main program. A subroutine called before its
// definition must be DECLAREd first; its CALLs are resolved after the last
// line.
#pragma once

#include "compiler/compiler.h"

namespace corvane::compiler {

// SUBROUTINE name[(parameters)]
//   parameter -> [VAR] name[([,...])] | RECORD typename name
void compileSubroutine(Compiler& c);
// DECLARE name[(parameters)]: the same header without a body.
void compileDeclare(Compiler& c);
// ENDSUB
void compileEndsub(Compiler& c);
// RETURN [expression]
void compileReturn(Compiler& c);
// GOSUB name(arguments)
void compileGosub(Compiler& c);

// The argument list "(" ... ")" and the CALL of the subroutine whose entry
// is `index` (its name already skipped). Every instruction is chained, so
// that the temporary values of the arguments survive until the CALL.
void callSubroutine(Compiler& c, int index);

}  // namespace corvane::compiler
