// The command line of `corvane`:
//
//   corvane [FILE.bas]                       the development window
//   corvane run [--headless] [--dump] [--lines] [--trace] [--script FILE]
//               [--screenshot FILE.png] [--timeout SECONDS] FILE.bas
//   corvane compile [--headless] [--dump] [--lines] FILE.bas
//   corvane --help | --version
//
// `compile` reads the file as the file-backed editor does (UTF-8 or
// Windows-1252) and compiles it as the application does: the program name is
// the file's base name up to its first '.', the listing (when the program
// asks for one with a $l directive) and, with --dump, the code dump are
// written beside the source; --lines compiles with line numbers. Every
// entry of the error list goes to stderr as
//   FILE:LINE:COL: warning|error|fatal error NNNN: description
// (COL counts from 1), followed by a line with the number of further errors
// when the list was full. --headless means that no display is used; it is
// implied when there is none (compiling never uses one).
// Exit status: 0 the compile succeeded (warnings at most), 1 the program has
// errors, 2 a usage error or a file that cannot be read.
//
// Without a command, the development window opens with the file (which
// need not exist yet; none: an untitled text) beside the program's output
// window (shell/development_session.h); the process ends when the editor
// is quit. It needs a display: without one it says so. Exit status: 0
// after the quit, 2 a usage error, no display or no window system.
//
// `run` compiles the same way and runs the program in its main window
// (shell/run_session.h): stdout mirrors the window's text, message boxes go
// to stderr as "message box: CAPTION: TEXT", INPUT and the boxes are
// answered by the script (--script) or stdin and the default buttons; the
// script's window actions reach the window as real input. --trace writes
// "trace: LINE" for every traced line, --screenshot saves the client area
// when the window goes, --timeout ends the program after that long. An
// event-driven program runs until its window closes, its script is done
// and no handler runs, or the time is up.
// Exit status: 0 after a run, 1 the program has errors, 2 a usage error or
// a file or script that cannot be read, 4 the run was stopped by a
// floating-point, math or stack error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace corvane::tools {

// Runs the command line `args` (without the program's own name).
int corvaneMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace corvane::tools
