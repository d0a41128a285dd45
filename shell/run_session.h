// `corvane run`: compiles a program and runs it in the shell's main window,
// with the console as its user interface (shell/console.h). The command
// line's contract is in tools/corvane/command_line.h.
#pragma once

#include <ostream>
#include <string>

namespace corvane::shell {

struct RunOptions {
  std::string file;
  std::string script;      // empty: none
  std::string screenshot;  // empty: none; saved when the main window goes
  int timeoutSeconds = 0;  // 0: none
  bool headless = false;
  bool dump = false;
  bool lines = false;
  bool trace = false;      // traced lines go to stderr as "trace: LINE"
};

// Exit statuses.
enum RunStatus : int {
  kRunDone = 0,
  kCompileFailed = 1,
  kRunUsageError = 2,  // also a file that cannot be read, a bad script, no window system,
                       // no memory for the program
  kRunAbandoned = 4,   // the main run ended with a floating-point, math or stack error
                       // (or its arrays could not be allocated)
};

int runProgram(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace corvane::shell
