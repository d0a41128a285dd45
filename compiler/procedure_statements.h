// The statements that call standard procedures (PRINT, INPUT, OPEN, the
// window, dialog, serial, DDE and database statements, ...): their
// arguments are pushed in source order, then one PRO instruction calls the
// procedure whose number is the keyword's symbol code.
//
// The driver routes every keyword of this group here. Until their compilers
// are written these statements are reported as not available yet (error
// 2098), so that a program that uses them never seems to compile.
#pragma once

#include "compiler/compiler.h"

namespace corvane::compiler {

// Whether the statement keyword `symbol` belongs to this group.
bool isProcedureStatement(int symbol);
// A statement of this group; its keyword is the current symbol.
void compileProcedureStatement(Compiler& c);
// LINE INPUT; called with INPUT current (the dispatcher checked LINE).
void compileLineInput(Compiler& c);

}  // namespace corvane::compiler
