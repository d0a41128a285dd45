#include "compiler/procedure_statements.h"

#include <string_view>

#include "compiler/device_statements.h"
#include "compiler/dialog_statements.h"
#include "compiler/errors.h"
#include "compiler/io_statements.h"
#include "compiler/scanner.h"
#include "compiler/statement_operands.h"
#include "compiler/symbol_codes.h"
#include "runtime/procedures.h"

namespace corvane::compiler {
namespace {

// A statement keyword's symbol code is its procedure's number (and GET,
// PUT, ON and OFF are the variants of CLIP and TRACE).
constexpr bool keywordsAreProcedureNumbers() {
  constexpr struct {
    int symbol, number;
  } kPairs[] = {
      {S_PRINT, PROC_PRINT}, {S_LPRINT, PROC_LPRINT}, {S_INPUT, PROC_INPUT}, {S_OPEN, PROC_OPEN},
      {S_CLOSE, PROC_CLOSE}, {S_WRITE, PROC_WRITE}, {S_GET, PROC_GET}, {S_PUT, PROC_PUT}, {S_SET, PROC_SET},
      {S_INSERT, PROC_INSERT}, {S_DELETE, PROC_DELETE}, {S_CLS, PROC_CLS}, {S_LOCATE, PROC_LOCATE},
      {S_END, PROC_END}, {S_DBCREATE, PROC_DB_CREATE}, {S_DBOPEN, PROC_DB_OPEN}, {S_DBCLOSE, PROC_DB_CLOSE},
      {S_DBWRITE, PROC_DB_WRITE}, {S_DBFIND, PROC_DB_FIND}, {S_DBMODE, PROC_DB_MODE},
      {S_DBDELETE, PROC_DB_DELETE}, {S_DBBROWSE, PROC_DB_BROWSE}, {S_FORM, PROC_FORM},
      {S_COLOUR, PROC_COLOUR}, {S_MENU, PROC_MENU}, {S_MESSAGEBOX, PROC_MESSAGEBOX},
      {S_INTERRUPT, PROC_INTERRUPT}, {S_FILES, PROC_FILES}, {S_ERASE, PROC_ERASE}, {S_RENAME, PROC_RENAME},
      {S_EXEC, PROC_EXEC}, {S_DIALOG, PROC_DIALOG}, {S_MOUSE, PROC_MOUSE}, {S_MOVETO, PROC_MOVETO},
      {S_LINETO, PROC_LINETO}, {S_ARC, PROC_ARC}, {S_PIE, PROC_PIE}, {S_RECT, PROC_RECT},
      {S_STYLE, PROC_STYLE}, {S_FONT, PROC_FONT}, {S_CURSOR, PROC_CURSOR}, {S_MENUITEM, PROC_MENUITEM},
      {S_DLGITEM, PROC_DLGITEM}, {S_SIZE, PROC_SIZE}, {S_SHOW, PROC_SHOW}, {S_CLIP, PROC_CLIP},
      {S_EDITOR, PROC_EDITOR}, {S_BITMAP, PROC_BITMAP}, {S_MAPMODE, PROC_MAPMODE}, {S_TRACE, PROC_TRACE},
      {S_TIMER, PROC_TIMER}, {S_ELLIPSE, PROC_ELLIPSE}, {S_OPENCOMM, PROC_OPENCOMM},
      {S_CLOSECOMM, PROC_CLOSECOMM}, {S_READCOMM, PROC_READCOMM}, {S_WRITECOMM, PROC_WRITECOMM},
      {S_DDE, PROC_DDE}, {S_GETDIR, PROC_GETDIR}, {S_CHDIR, PROC_CHDIR}, {S_GET, PV_CLIP_GET},
      {S_PUT, PV_CLIP_PUT}, {S_ON, PV_TRACE_ON}, {S_OFF, PV_TRACE_OFF},
  };
  for (const auto& p : kPairs) {
    if (p.symbol != p.number) return false;
  }
  return true;
}
static_assert(keywordsAreProcedureNumbers());

// The last argument of a plain statement, when it may be left out.
enum class Optional : uint8_t {
  None,
  Target,       // [, int]: variant 1 when left out, 0 (the target on top) when written
  Integer,      // [int]: the default integer when left out
  EmptyString,  // [str]: the empty string when left out
};

// A statement whose arguments are plain values: 'i' int, 's' str,
// 'c' channel, separated by ','; then the optional one.
struct PlainStatement {
  int16_t symbol;
  std::string_view arguments;
  Optional optional = Optional::None;
  int16_t missing = 0;  // Optional::Integer: the value pushed when left out
};

constexpr PlainStatement kPlainStatements[] = {
    {S_CLS, "", Optional::Integer, kKeepBackground},      // CLS [brush]
    {S_LOCATE, "ii"},                                      // LOCATE column, row
    {S_COLOUR, "i", Optional::Integer, kKeepColour},      // COLOUR fore [, back]
    {S_MOVETO, "ii", Optional::Target},                   // MOVETO x, y [, target]
    {S_LINETO, "ii", Optional::Target},                   // LINETO x, y [, target]
    {S_RECT, "ii", Optional::Target},                     // RECT w, h [, target]
    {S_ARC, "iii", Optional::Target},                     // ARC r, start, end [, target]
    {S_PIE, "iii", Optional::Target},                     // PIE r, start, end [, target]
    {S_ELLIPSE, "iiii", Optional::Target},                // ELLIPSE rx, ry, start, end [, target]
    {S_STYLE, "iii", Optional::Target},                   // STYLE pen, hatch, width [, target]
    {S_FONT, "iiiii", Optional::Target},                  // FONT h, w, weight, style, family [, target]
    {S_BITMAP, "s", Optional::Target},                    // BITMAP file [, target]
    {S_MAPMODE, "i", Optional::Target},                   // MAPMODE mode [, target]
    {S_CURSOR, "i"},                                       // CURSOR type
    {S_SIZE, "iiii", Optional::EmptyString},              // SIZE x, y, w, h [, program]
    {S_SHOW, "i", Optional::EmptyString},                 // SHOW command [, program]
    {S_TIMER, "i"},                                        // TIMER milliseconds
    {S_MENUITEM, "iii"},                                   // MENUITEM id, enable, check
    {S_ERASE, "s"},                                        // ERASE file
    {S_RENAME, "ss"},                                      // RENAME old, new
    {S_CHDIR, "s"},                                        // CHDIR directory
    {S_EXEC, "ssi"},                                       // EXEC program, parameters, show
    {S_OPENCOMM, "s"},                                     // OPENCOMM settings
    {S_CLOSECOMM, ""},                                     // CLOSECOMM
    {S_WRITECOMM, "s"},                                    // WRITECOMM text
    {S_EDITOR, "", Optional::EmptyString},                // EDITOR [text]
    {S_DBOPEN, "cs", Optional::Integer, kDbOemFlagDefault}, // DBOPEN channel, base [, oem]
    {S_DBCLOSE, "c"},                                      // DBCLOSE channel
    {S_DBDELETE, "c"},                                     // DBDELETE channel
};

const PlainStatement* plainStatement(int symbol) {
  for (const PlainStatement& s : kPlainStatements) {
    if (s.symbol == symbol) return &s;
  }
  return nullptr;
}

bool plainArgument(Compiler& c, char kind) {
  switch (kind) {
    case 'c': return channel(c);
    case 's': return stringArgument(c);
    default: return integerArgument(c);
  }
}

void compilePlain(Compiler& c, const PlainStatement& s) {
  nextSymbol(c);
  for (size_t k = 0; k < s.arguments.size(); ++k) {
    if (k > 0 && !comma(c)) return;
    if (!plainArgument(c, s.arguments[k])) return;
  }
  int variant = PV_NONE;
  if (s.optional != Optional::None) {
    bool written = s.arguments.empty() ? !atEnd(c) : symbol(c) == S_COMMA;
    if (written && !s.arguments.empty()) nextSymbol(c);
    if (written) {
      if (!plainArgument(c, s.optional == Optional::EmptyString ? 's' : 'i')) return;
    } else if (s.optional == Optional::Integer) {
      pushInteger(c, s.missing);
    } else if (s.optional == Optional::EmptyString) {
      pushEmptyString(c);
    }
    if (s.optional == Optional::Target) variant = written ? PV_TARGET_ON_STACK : PV_MAIN_WINDOW;
  }
  emitProcedure(c, s.symbol, variant, kNoType, true);
}

}  // namespace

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

void compileProcedureStatement(Compiler& c) {
  StatementScope scope(c);
  switch (symbol(c)) {
    case S_PRINT: case S_LPRINT: case S_WRITE: compilePrint(c); return;
    case S_INPUT: compileInput(c, false); return;
    case S_OPEN: compileOpen(c); return;
    case S_CLOSE: compileClose(c); return;
    case S_GET: case S_PUT: compileGetPut(c); return;
    case S_FILES: compileFiles(c); return;
    case S_GETDIR: compileGetdir(c); return;
    case S_SET: case S_INSERT: case S_DELETE: compileStringEdit(c); return;
    case S_MOUSE: compileMouse(c); return;
    case S_CLIP: compileClip(c); return;
    case S_MESSAGEBOX: compileMessagebox(c); return;
    case S_MENU: compileMenu(c); return;
    case S_DLGITEM: compileDlgitem(c); return;
    case S_DIALOG: compileDialog(c); return;
    case S_FORM: compileForm(c); return;
    case S_TRACE: compileTrace(c); return;
    case S_READCOMM: compileReadcomm(c); return;
    case S_INTERRUPT: compileInterrupt(c); return;
    case S_DDE: compileDde(c); return;
    case S_DBCREATE: compileDbCreate(c); return;
    case S_DBWRITE: case S_DBFIND: compileDbWriteFind(c); return;
    case S_DBMODE: compileDbMode(c); return;
    case S_DBBROWSE: compileDbBrowse(c); return;
    default: break;
  }
  if (const PlainStatement* s = plainStatement(symbol(c))) compilePlain(c, *s);
  else reportError(c, E_NOT_A_STATEMENT);
}

void compileLineInput(Compiler& c) {
  StatementScope scope(c);
  compileInput(c, true);
}

}  // namespace corvane::compiler
