/*
 * Compiles statements that hand their work to a runtime procedure: arguments are checked and
 * pushed from left to right, then the call is emitted. A helper that returns false or a negative
 * index ends the statement before its call. Where a procedure gives results, the target variables
 * are resolved before the call and filled by pops after it. DDE first turns its command string
 * into a number, which selects the argument pattern.
 */
#include "compiler/device_statements.h"

#include <string>

#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/expressions.h"
#include "compiler/scanner.h"
#include "compiler/statement_operands.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "platform/charset.h"
#include "runtime/procedures.h"

namespace corvane::compiler {
namespace {

// The DDE command named by the current string constant (upper-cased): its
// position in the command list, -1 when it is not there.
int ddeCommand(std::string_view text) {
  // The position doubles as the command number that ddeArguments compares with the PV_DDE values,
  // so the list and those constants must keep the same order.
  std::string upper = charset::ansiUpper(text);
  for (size_t k = 0; k < kDdeCommands.size(); ++k) {
    if (kDdeCommands[k] == upper) return static_cast<int>(k);
  }
  return -1;
}

bool integerVariable(Compiler& c, Target& t) {
  return variableTarget(c, S_INT_NAME, E_INTEGER_VARIABLE_EXPECTED, false, t);
}
// A DDE result that is text: another name is error 2800 there.
bool textVariable(Compiler& c, Target& t) { return variableTarget(c, S_STRING_NAME, E_STRING_EXPECTED, false, t); }

// The pushed conversation: "ivar, " at the start of TERM, REQ, DATA,
// ADVISE and UNADVISE.
bool conversation(Compiler& c) {
  Target t;
  if (!integerVariable(c, t)) return false;
  pushTarget(c, t);
  // The push itself can fail, hence this test. The conversation ends up beneath the arguments
  // pushed after it.
  return !failed(c);
}

void ddeArguments(Compiler& c, int command) {
  Target a, b, text;
  // Commands with results emit their own call and return, because the pops must follow it; the
  // others break to the shared call at the end.
  switch (command) {
    case PV_DDE_INIT:
      if (!stringArgument(c) || !comma(c) || !integerVariable(c, a)) return;
      emitProcedure(c, PROC_DDE, command);
      popIntoTarget(c, a, true);
      return;
    case PV_DDE_INFO:
      // The procedure pushes the text, the window, then the kind (on top).
      if (!integerVariable(c, a) || !comma(c) || !integerVariable(c, b) || !comma(c) || !textVariable(c, text))
        return;
      emitProcedure(c, PROC_DDE, command);
      // The first variable takes the top value, so the pops run in the order the names are
      // written. True is passed for the final pop alone.
      popIntoTarget(c, a, false);
      popIntoTarget(c, b, false);
      popIntoTarget(c, text, true);
      return;
    case PV_DDE_ACK:
      if (!integerArgument(c)) return;
      break;
    case PV_DDE_TERM:
      if (!conversation(c)) return;
      break;
    case PV_DDE_REQ:
      if (!conversation(c) || !comma(c) || !stringArgument(c) || !comma(c) || !textVariable(c, text)) return;
      emitProcedure(c, PROC_DDE, command);
      popIntoTarget(c, text, true);
      return;
    case PV_DDE_DATA:
      if (!conversation(c) || !comma(c) || !stringArgument(c) || !comma(c) || !stringArgument(c)) return;
      break;
    default:  // ADVISE, UNADVISE
      if (!conversation(c) || !comma(c) || !stringArgument(c) || !comma(c) || !integerArgument(c)) return;
      break;
  }
  emitProcedure(c, PROC_DDE, command, kNoType, true);
}

}  // namespace

void compileReadcomm(Compiler& c) {
  nextSymbol(c);
  Target t;
  // The subscripts come first, under the text the procedure pushes.
  if (!variableTarget(c, S_STRING_NAME, E_STRING_VARIABLE_EXPECTED, true, t)) return;
  emitProcedure(c, PROC_READCOMM);
  popIntoTarget(c, t, true);
}

void compileInterrupt(Compiler& c) {
  nextSymbol(c);
  if (!integerArgument(c) || !comma(c)) return;
  int record = recordVariable(c, E_RECORD_EXPECTED, E_RECORD_EXPECTED);
  if (record < 0) return;
  pushRecordIndex(c, record);
  emitProcedure(c, PROC_INTERRUPT, PV_NONE, kNoType, true);
}

void compileDde(Compiler& c) {
  nextSymbol(c);
  if (symbol(c) != S_STRING_CONST) {
    reportError(c, E_STRING_CONSTANT_EXPECTED);
    return;
  }
  int command = ddeCommand(tokenText(c));
  if (command < 0) {
    reportError(c, E_NOT_A_DDE_COMMAND);
    return;
  }
  nextSymbol(c);
  if (!comma(c)) return;
  ddeArguments(c, command);
}

void compileDbCreate(Compiler& c) {
  nextSymbol(c);
  if (!stringArgument(c) || !comma(c)) return;
  int type = recordTypeName(c);
  if (type < 0) return;
  // The type is settled at compile time and goes in as a constant word, tagged T_RECTYPEREF
  // instead of T_INTEGER.
  pushConstantWord(c, static_cast<uint16_t>(type), T_RECTYPEREF);
  emitProcedure(c, PROC_DB_CREATE, PV_NONE, kNoType, true);
}

void compileDbWriteFind(Compiler& c) {
  // The keyword's code is also the procedure number passed to emitProcedure, so it is saved before
  // the scanner moves on.
  int p = symbol(c);  // DBWRITE 94, DBFIND 95
  nextSymbol(c);
  if (!channel(c) || !comma(c)) return;
  if (p == S_DBFIND && (!stringArgument(c) || !comma(c))) return;
  int record = recordVariable(c, E_RECORD_EXPECTED, E_RECORD_EXPECTED);
  if (record < 0) return;
  pushRecordArgument(c, record);
  emitProcedure(c, p, PV_NONE, kNoType, true);
}

void compileDbMode(Compiler& c) {
  nextSymbol(c);
  if (!channel(c) || !comma(c)) return;
  // '*' gives 2, '+' 1, '-' -1 (pushed as 65535) and the exact text 0 gives 0. Anything else, even
  // 00 or 5, goes to stringArgument, so the procedure receives either an integer or a string.
  int mode = 0;
  bool sign = true;
  switch (symbol(c)) {
    case S_TIMES: mode = 2; break;
    case S_PLUS: mode = 1; break;
    case S_MINUS: mode = -1; break;
    default: sign = symbol(c) == S_INT_CONST && tokenText(c) == "0"; break;
  }
  if (sign) {
    pushConstantWord(c, static_cast<uint16_t>(mode), T_INTEGER);
    nextSymbol(c);
  } else if (!stringArgument(c)) {
    return;
  }
  emitProcedure(c, PROC_DB_MODE, PV_NONE, kNoType, true);
}

void compileDbBrowse(Compiler& c) {
  nextSymbol(c);
  if (!channel(c) || !comma(c)) return;
  Target t;
  if (!integerVariable(c, t)) return;
  pushForRegister(c, t);
  // Start key, format, x, y, rows: each optional once one is left out.
  const int16_t defaults[] = {kBrowseX, kBrowseY, kBrowseRows};
  // Once a comma is missing, given stays false, so arguments can be left out from the end only and
  // the procedure still gets all five values. With key, format and x written, k = 3 and 4 push
  // kBrowseY and kBrowseRows.
  bool given = true;
  for (int k = 0; k < 5 && !failed(c); ++k) {
    given = given && symbol(c) == S_COMMA;
    if (given) {
      nextSymbol(c);
      // The first two are strings, the other three integers. Two commas in a row do not skip an
      // argument: the second comma reaches the argument reader.
      if (k < 2 ? !stringArgument(c) : !integerArgument(c)) return;
    } else if (k < 2) {
      pushEmptyString(c);
    } else {
      pushInteger(c, defaults[k - 2]);
    }
  }
  emitProcedure(c, PROC_DB_BROWSE, PV_NONE, kNoType, true);
}

}  // namespace corvane::compiler
