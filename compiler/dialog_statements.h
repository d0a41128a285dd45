// Windows, dialogs, menus and the trace display: the statement compilers
// for MOUSE, CLIP, MESSAGEBOX, MENU, DLGITEM, DIALOG, FORM and TRACE. Each
// starts with its keyword current and leaves the first symbol after the
// statement current; the code shapes are those of runtime/procedures.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"

namespace corvane::compiler {

// MOUSE ivar, ivar, ivar       (their locations are pushed)
void compileMouse(Compiler& c);
// CLIP GET|PUT str
void compileClip(Compiler& c);
// MESSAGEBOX str, str, integer-expression, ivar
void compileMessagebox(Compiler& c);
// MENU svar                    (a one-dimensional string array)
void compileMenu(Compiler& c);
// DLGITEM int, svar  |  DLGITEM int, int, int, int, str
void compileDlgitem(Compiler& c);
// DIALOG  |  DIALOG @  |  DIALOG int, int, int, int, int, int, str
// Plain DIALOG (only in a subroutine) runs the dialog and jumps to the end
// of the subroutine; ENDSUB closes those jumps (closeDialogJumps).
void compileDialog(Compiler& c);
// FORM record, str, ivar [, int, int]
void compileForm(Compiler& c);
// TRACE ON | TRACE OFF | TRACE expression {,|; expression}   (at most six)
void compileTrace(Compiler& c);

// The TRACE description of values of these types whose source texts are
// these: "type:text;" for each, a ';' of a text written as ','. When that
// is longer than the run time's buffer allows, each text is cut to what
// the display shows (its first characters after its blanks). Exposed for
// the tests.
struct TraceEntry {
  int type;
  std::string text;
};
std::string traceDescription(const std::vector<TraceEntry>& entries);

}  // namespace corvane::compiler
