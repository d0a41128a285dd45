#include "compiler/procedure_statements.h"

#include "compiler/errors.h"
#include "compiler/symbol_codes.h"

namespace corvane::compiler {

bool isProcedureStatement(int symbol) {
  switch (symbol) {
    case S_PRINT: case S_LPRINT: case S_WRITE: case S_INPUT: case S_LINE:
    case S_OPEN: case S_CLOSE: case S_GET: case S_PUT:
    case S_SET: case S_INSERT: case S_DELETE: case S_CLS: case S_LOCATE:
    case S_DBCREATE: case S_DBOPEN: case S_DBCLOSE: case S_DBWRITE: case S_DBFIND:
    case S_DBMODE: case S_DBDELETE: case S_DBBROWSE:
    case S_FORM: case S_COLOUR: case S_MENU: case S_MESSAGEBOX:
    case S_INTERRUPT: case S_FILES: case S_ERASE: case S_RENAME: case S_EXEC:
    case S_DIALOG: case S_MOUSE:
    case S_MOVETO: case S_LINETO: case S_ARC: case S_PIE: case S_RECT: case S_ELLIPSE:
    case S_STYLE: case S_FONT: case S_CURSOR: case S_MENUITEM: case S_DLGITEM:
    case S_SIZE: case S_SHOW: case S_CLIP: case S_EDITOR:
    case S_BITMAP: case S_MAPMODE: case S_TRACE: case S_TIMER:
    case S_OPENCOMM: case S_CLOSECOMM: case S_READCOMM: case S_WRITECOMM:
    case S_DDE: case S_GETDIR: case S_CHDIR:
      return true;
    default:
      return false;
  }
}

void compileProcedureStatement(Compiler& c) { reportError(c, 2098, kError); }

void compileLineInput(Compiler& c) { reportError(c, 2098, kError); }

}  // namespace corvane::compiler
