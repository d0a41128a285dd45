// The statements that call standard procedures (PRINT, INPUT, OPEN, the
// window, dialog, serial, DDE and database statements, ...): their
// arguments are pushed in source order, then one PRO instruction calls the
// procedure whose number is the keyword's symbol code. What every procedure
// takes from the stack is documented in runtime/procedures.h.
//
// The driver routes every keyword of this group here; the statements with
// a fixed list of plain arguments are compiled from a table in
// procedure_statements.cpp, the others by io_statements, dialog_statements
// and device_statements.
#pragma once

#include <cstdint>

#include "compiler/compiler.h"

namespace corvane::compiler {

// Whether the statement keyword `symbol` belongs to this group.
bool isProcedureStatement(int symbol);
// A statement of this group; its keyword is the current symbol.
void compileProcedureStatement(Compiler& c);
// LINE INPUT; called with INPUT current (the dispatcher checked LINE).
void compileLineInput(Compiler& c);

// ENDSUB: the jumps that the subroutine's DIALOG statements left open go
// to `target`.
void closeDialogJumps(Compiler& c, int32_t target);

}  // namespace corvane::compiler
