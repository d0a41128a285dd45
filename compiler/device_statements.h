// The serial port, DDE, the operating system's interrupt and the database:
// the statement compilers for READCOMM, INTERRUPT, DDE and the database
// statements that take more than plain arguments (DBCREATE, DBWRITE,
// DBFIND, DBMODE, DBBROWSE). Each starts with its keyword current and
// leaves the first symbol after the statement current; the code shapes are
// those of runtime/procedures.h.
#pragma once

#include "compiler/compiler.h"

namespace corvane::compiler {

// READCOMM svar
void compileReadcomm(Compiler& c);
// INTERRUPT int, record
void compileInterrupt(Compiler& c);
// DDE "command", ...   (INIT str, ivar | INFO ivar, ivar, svar | ACK int |
// TERM ivar | REQ ivar, str, svar | DATA ivar, str, str |
// ADVISE|UNADVISE ivar, str, int)
void compileDde(Compiler& c);
// DBCREATE str, rectype
void compileDbCreate(Compiler& c);
// DBWRITE channel, record   |   DBFIND channel, str, record
void compileDbWriteFind(Compiler& c);
// DBMODE channel, * | + | - | 0 | str
void compileDbMode(Compiler& c);
// DBBROWSE channel, ivar [, str [, str [, int [, int [, int]]]]]
void compileDbBrowse(Compiler& c);

}  // namespace corvane::compiler
