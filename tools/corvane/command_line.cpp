/*
 * Maps a command line to one of three actions: compiling a file, running a program, or opening the
 * development window. corvaneMain looks at the first argument; for compile and run, sourceCommand
 * parses the rest through parseOptions and checks that exactly one file was named before
 * compileFile or shell::runProgram gets the options. Arguments that start with no known command go
 * to developmentWindow. The parsed values travel in a local Options object, and the returned
 * number is meant as the exit status of the process.
 */
#include "tools/corvane/command_line.h"

#include <charconv>
#include <memory>
#include <string_view>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "shell/development_session.h"
#include "shell/diagnostics.h"
#include "shell/editor.h"
#include "shell/run_session.h"
#include "shell/shell.h"
#include "vm/image.h"

namespace corvane::tools {
namespace {

// These values are the exit statuses promised in the help text, so changing one means changing the
// text too. Status 4 has no constant here because it is not produced in this code; it can only
// come back from shell::runProgram.
constexpr int kSucceeded = 0;
constexpr int kProgramErrors = 1;
constexpr int kUsageError = 2;

constexpr std::string_view kHelp =
    "usage: corvane [FILE.bas]\n"
    "       corvane run [--headless] [--dump] [--lines] [--trace] [--script FILE]\n"
    "                   [--screenshot FILE.png] [--timeout SECONDS] FILE.bas\n"
    "       corvane compile [--headless] [--dump] [--lines] FILE.bas\n"
    "       corvane --help | --version\n"
    "\n"
    "  (no command)  open the development window: the program's text in an editor\n"
    "                beside its output window, to compile (Ctrl+B), run (F5),\n"
    "                trace and fix it; FILE.bas need not exist yet. It needs a\n"
    "                display; quitting the editor ends Corvane\n"
    "  run           compile the program and run it in its window; what it prints\n"
    "                there also goes to stdout, its message boxes to stderr as\n"
    "                'message box: CAPTION: TEXT' (answered by the script, else by\n"
    "                their default button), and INPUT reads from the script or a\n"
    "                line of stdin. Headless the program ends when its run ends;\n"
    "                with event labels when its window closes (END, the script's\n"
    "                'close'), when its script is done and no handler runs, or at\n"
    "                the timeout. On a display its window stays until it is closed.\n"
    "  compile       compile the program and list its errors and warnings on stderr as\n"
    "                FILE:LINE:COLUMN: warning|error|fatal error NUMBER: description\n"
    "\n"
    "options:\n"
    "  --headless     use no display (implied when there is none)\n"
    "  --dump         write the code dump FILE.cod beside the source\n"
    "  --lines        compile with line numbers (for the trace and bad-subscript\n"
    "                 reports: 'bad subscript: line L, dimension D, subscript S')\n"
    "  --trace        (run) TRACE ON writes 'trace: LINE' on stderr for every line\n"
    "  --screenshot FILE.png  (run) save the window's client area when it closes\n"
    "  --timeout SECONDS      (run) end the program after that long\n"
    "  --script FILE  (run) user actions, one a line: 'type TEXT' answers an input\n"
    "                 dialog, 'answer N' a message box (1 OK, 2 Cancel, 3 Abort,\n"
    "                 4 Retry, 5 Ignore, 6 Yes, 7 No); window actions: 'click X Y\n"
    "                 [left|right|middle]', 'key C' (a character, F1..F10,\n"
    "                 shift+F1.., pgup, pgdn), 'menu ID', 'close', 'wait MS',\n"
    "                 'screenshot FILE.png'; in the open dialog: 'dialog ID',\n"
    "                 'edit ID TEXT', 'check ID', 'select ID TEXT'; '#' starts a\n"
    "                 comment line\n"
    "A program writes its listing FILE.lst beside the source when it asks for one\n"
    "with a directive line such as $l3.\n"
    "\n"
    "exit status: 0 compiled (at most warnings) or ran, 1 the program has errors,\n"
    "2 a usage error or a file that cannot be read, 4 the run was stopped by a\n"
    "floating-point, math or stack error\n";

// Filled by parseOptions and read only after it has succeeded; after an error it may be partly
// filled.
struct Options {
  bool headless = false;
  bool dump = false;
  bool lines = false;
  bool help = false;
  bool trace = false;
  // Zero means that no timeout was given; parseOptions rejects an explicit 0, so the two cannot be
  // confused.
  int timeout = 0;
  std::string script;
  std::string screenshot;
  std::vector<std::string> files;
};

// Returns the status as well as printing, so that callers can report and leave in one statement.
int usageError(std::ostream& err, const std::string& message) {
  err << "corvane: " << message << " (see 'corvane --help')\n";
  return kUsageError;
}

// Options and file names after the command; `allowed` lists the options
// the command takes. An empty result means success, else the message.
std::string parseOptions(const std::vector<std::string>& args, size_t first,
                         std::initializer_list<std::string_view> allowed, Options& o) {
  // Options and file names may be mixed in any order. A repeated --script, --screenshot or
  // --timeout overwrites the earlier value, while file names accumulate for the caller to count.
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The size test comes first so that an empty argument is never indexed. An empty argument and
    // a lone "-" therefore count as file names.
    if (a.size() < 2 || a[0] != '-') {
      o.files.push_back(a);
      continue;
    }
    // Checking against the command's own list first lets one chain of assignments serve every
    // command: "compile --trace a.bas" stops here as an unknown option although the chain below
    // knows --trace. A new option must be added both to the lists and to the chain.
    bool known = false;
    for (std::string_view name : allowed) known = known || a == name;
    if (!known) return "unknown option '" + a + "'";
    if (a == "--headless") o.headless = true;
    else if (a == "--dump") o.dump = true;
    else if (a == "--lines") o.lines = true;
    else if (a == "--help") o.help = true;
    else if (a == "--trace") o.trace = true;
    else if (a == "--script") {
      // The following argument is taken whatever it looks like, even if it starts with a dash.
      // Advancing i consumes it, so it is not read again as a file name.
      if (i + 1 >= args.size()) return "--script needs the name of a script file";
      o.script = args[++i];
    } else if (a == "--screenshot") {
      if (i + 1 >= args.size()) return "--screenshot needs the name of a PNG file";
      o.screenshot = args[++i];
    } else if (a == "--timeout") {
      // A missing value becomes an empty string, so it gets the same message as a bad one.
      const std::string value = i + 1 < args.size() ? args[++i] : std::string();
      int seconds = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // The whole text must be a number: "90s" converts to 90 but stops before the "s", so it is
      // refused. An overflowing number sets ec, and "-5" converts but fails the lower limit.
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || seconds < 1 ||
          seconds > 86400) {
        return "--timeout needs a number of seconds from 1 to 86400";
      }
      o.timeout = seconds;
    }
  }
  return {};
}

// Needs at least one entry in o.files, since front() on an empty vector is undefined;
// sourceCommand guarantees exactly one.
int compileFile(const Options& o, std::ostream& err) {
  const std::string& file = o.files.front();
  // The text as the editor hands it to the compiler; the editor says what
  // went wrong when it cannot.
  FileEditor editor(&err);
  if (!editor.open(file)) return kUsageError;
  SourceText source = editor.sourceText();
  // A text that was opened but has an encoding problem counts as an error in the program, status
  // 1; other failures count as an unreadable file, status 2.
  if (!source.ok) return editor.encodingProblem() ? kProgramErrors : kUsageError;

  // The compiler is built on references to the image and the error block, so both are declared
  // before it and are destroyed after it.
  auto image = std::make_unique<ProgramImage>();
  auto block = std::make_unique<compiler::ErrorBlock>();
  auto c = std::make_unique<compiler::Compiler>(*image, *block);
  c->options.programName = shell::programNameFor(file);
  c->options.codeDumpRequested = o.dump;
  c->options.lineNumbers = o.lines;
  compiler::compileProgram(*c, reinterpret_cast<const uint8_t*>(source.text.data()), source.text.size());
  shell::writeErrorList(err, file, *block, c->err.unlisted);
  // Warnings alone still give 0; the list above has been written in either case.
  return block->highestSeverity() <= compiler::kWarning ? kSucceeded : kProgramErrors;
}

// compile and run: options, one source file.
int sourceCommand(const std::vector<std::string>& args, std::initializer_list<std::string_view> allowed,
                  std::ostream& out, std::ostream& err, Options* o) {
  // args must not be empty. Parsing starts at index 1 because index 0 holds the command itself.
  const std::string& command = args.front();
  std::string problem = parseOptions(args, 1, allowed, *o);
  if (!problem.empty()) return usageError(err, problem);
  // Help is tested before the file count, so "corvane run --help" works without a file. An invalid
  // option anywhere on the line still wins, because parsing has already failed.
  if (o->help) {
    out << kHelp;
    return -1;
  }
  if (o->files.empty()) return usageError(err, command + " needs the name of a source file");
  if (o->files.size() > 1) return usageError(err, command + " takes one source file");
  // -2 tells the caller to go on and -1 that help was printed; being negative, neither can be
  // mistaken for an exit status.
  return -2;
}

// corvane [FILE.bas]: the development window.
int developmentWindow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  // There is no command to skip here, so parsing starts at index 0; with no arguments the loop
  // does not run and the window gets an empty file name.
  std::string problem = parseOptions(args, 0, {"--help"}, o);
  if (!problem.empty()) return usageError(err, problem);
  if (o.help) {
    out << kHelp;
    return kSucceeded;
  }
  if (o.files.size() > 1) return usageError(err, "the development window opens one source file");
  out.flush();
  return shell::runDevelopmentWindow(o.files.empty() ? std::string() : o.files.front(), err);
}

}  // namespace

int corvaneMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty()) {
    const std::string& command = args.front();
    if (command == "--help" || command == "-h") {
      out << kHelp;
      return kSucceeded;
    }
    if (command == "--version") {
      out << "corvane " << CORVANE_VERSION << "\n";
      return kSucceeded;
    }
    // The command word takes precedence over a file of the same name; a source file called "run"
    // can be opened as "./run".
    if (command == "compile" || command == "run") {
      Options o;
      const bool run = command == "run";
      int status = run ? sourceCommand(args,
                                       {"--headless", "--dump", "--lines", "--trace", "--script",
                                        "--screenshot", "--timeout", "--help"},
                                       out, err, &o)
                       : sourceCommand(args, {"--headless", "--dump", "--lines", "--help"}, out, err, &o);
      if (status == -1) return kSucceeded;  // --help
      // Usage errors leave here; past this point o.files holds exactly one name.
      if (status != -2) return status;
      if (!run) return compileFile(o, err);
      shell::RunOptions r;
      r.file = o.files.front();
      r.script = o.script;
      r.headless = o.headless;
      r.dump = o.dump;
      r.lines = o.lines;
      r.trace = o.trace;
      r.screenshot = o.screenshot;
      r.timeoutSeconds = o.timeout;
      return shell::runProgram(r, out, err);
    }
  }
  return developmentWindow(args, out, err);
}

}  // namespace corvane::tools
