// Text output and input, files and string editing: the statement compilers
// for PRINT, LPRINT, WRITE, INPUT, LINE INPUT, OPEN, CLOSE, GET, PUT,
// FILES, GETDIR, SET$, INSERT$ and DELETE$. Each starts with its keyword
// current and leaves the first symbol after the statement current; the
// code shapes are those of runtime/procedures.h.
#pragma once

#include "compiler/compiler.h"

namespace corvane::compiler {

// PRINT|LPRINT|WRITE [#channel[,]] {item | USING str | , | ;}
//   items: p; ',' p/2; ';' p/2 for WRITE only; end of line p/1 unless the
//   statement ends with a separator or a USING; '#' turns PRINT and LPRINT
//   into 81 and selects the file (p/3).
void compilePrint(Compiler& c);
// INPUT #channel, target {, target}  |  INPUT prompt, option, target
// (`line`: LINE INPUT; its PROs carry the whole-line flag)
void compileInput(Compiler& c, bool line);
// OPEN "mode", channel, name [, rectype]   (the record type for a mode
// beginning with an upper-case R)
void compileOpen(Compiler& c);
// CLOSE channel
void compileClose(Compiler& c);
// GET|PUT channel, recordnumber, record
void compileGetPut(Compiler& c);
// FILES directory, filter, svar
void compileFiles(Compiler& c);
// GETDIR svar
void compileGetdir(Compiler& c);
// SET$|INSERT$ svar, position, str   |   DELETE$ svar, position, count
void compileStringEdit(Compiler& c);

}  // namespace corvane::compiler
