// Functions found by name (QGETPROCADRESS) and called with a program's
// arguments (QFARPROC, QCALLPROC).
//
// A name "MODULE.FUNCTION" is looked up in that module only; a bare name
// in the modules "USER", "GDI", "KERNEL" and "KEYBOARD" in this order.
// Modules and names compare without regard to case.
//   - USER, GDI, KERNEL, KEYBOARD: the system functions of
//     system_functions.cpp (docs/system-functions.md);
//   - QWIN, QDBSERV: the exports of the two libraries, through their
//     export tables, as far as their parameters can be given (qwin's
//     dialog and hook procedures and QCALLPROC itself cannot);
//   - any other module LIB: the C function of the shared library
//     libLIB.so (lower case) that the loader finds on the system's library
//     path (or, when there is no such file, the highest libLIB.so.N beside
//     the C library or on LD_LIBRARY_PATH), loaded once for the process.
//     The function is the library's symbol as written, else lower-cased,
//     else any exported function whose name matches without regard to
//     case. It is called through libffi: each argument word as a C int
//     (sign-extended), each far pointer as a pointer to a zero-filled copy
//     of at least 64 KiB of the variable's bytes, copied back into the
//     variable after the call; the result is read as a 32-bit int.
//
// Every function found gets a procedure address, a number that names it
// for the rest of the process (the same name gives the same address).
#pragma once

#include <cstdint>
#include <span>

#include "qwin/qwin.h"

namespace qwin {

// A system function: calls the function with the arguments and sets the
// result; false when the arguments do not fit its parameters.
using SystemCall = bool (*)(std::span<const QwinArgument> args, int32_t* result);

struct SystemFunction {
  const char* module;  // upper case
  const char* name;    // upper case
  SystemCall call;
};

std::span<const SystemFunction> systemFunctions();

uint32_t procedureAddress(const char* name);
// QCALLPROC's status values.
enum CallStatus : int16_t {
  kCalled = QWIN_CALL_DONE,
  kNoProcedure = QWIN_CALL_NO_PROCEDURE,
  kArgumentsDoNotFit = QWIN_CALL_BAD_ARGUMENTS,
};
int32_t callProcedure(uint32_t address, std::span<const QwinArgument> args, int16_t* status);
void resetProcedures();

}  // namespace qwin
