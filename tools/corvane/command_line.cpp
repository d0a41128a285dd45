#include "tools/corvane/command_line.h"

#include <filesystem>
#include <memory>
#include <string_view>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "compiler/message_table.h"
#include "shell/editor.h"
#include "vm/image.h"

namespace corvane::tools {
namespace {

constexpr int kSucceeded = 0;
constexpr int kProgramErrors = 1;
constexpr int kUsageError = 2;

constexpr std::string_view kHelp =
    "usage: corvane [--headless] [FILE.bas]\n"
    "       corvane run [--headless] [--lines] FILE.bas\n"
    "       corvane compile [--headless] [--dump] [--lines] FILE.bas\n"
    "       corvane --help | --version\n"
    "\n"
    "  (no command)  open the development window with the file (not available yet)\n"
    "  run           compile the program and run it (not available yet)\n"
    "  compile       compile the program and list its errors and warnings on stderr as\n"
    "                FILE:LINE:COLUMN: warning|error|fatal error NUMBER: description\n"
    "\n"
    "options:\n"
    "  --headless    use no display (implied when there is none)\n"
    "  --dump        write the code dump FILE.cod beside the source\n"
    "  --lines       compile with line numbers (for the trace)\n"
    "A program writes its listing FILE.lst beside the source when it asks for one\n"
    "with a directive line such as $l3.\n"
    "\n"
    "exit status: 0 compiled (at most warnings), 1 the program has errors,\n"
    "2 a usage error or a file that cannot be read\n";

struct Options {
  bool headless = false;
  bool dump = false;
  bool lines = false;
  bool help = false;
  std::vector<std::string> files;
};

int usageError(std::ostream& err, const std::string& message) {
  err << "corvane: " << message << " (see 'corvane --help')\n";
  return kUsageError;
}

// Options and file names after the command; `allowed` lists the options
// the command takes. An empty result means success, else the message.
std::string parseOptions(const std::vector<std::string>& args, size_t first,
                         std::initializer_list<std::string_view> allowed, Options& o) {
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      o.files.push_back(a);
      continue;
    }
    bool known = false;
    for (std::string_view name : allowed) known = known || a == name;
    if (!known) return "unknown option '" + a + "'";
    if (a == "--headless") o.headless = true;
    else if (a == "--dump") o.dump = true;
    else if (a == "--lines") o.lines = true;
    else if (a == "--help") o.help = true;
  }
  return {};
}

// The program name: the folder of the source and its base name up to the
// first '.' ("TEST" for a name that begins with one).
std::string programNameFor(const std::string& path) {
  std::filesystem::path p(path);
  std::string base = p.filename().string();
  base = base.substr(0, base.find('.'));
  if (base.empty()) base = "TEST";
  return (p.parent_path() / base).string();
}

int compileFile(const Options& o, std::ostream& err) {
  const std::string& file = o.files.front();
  // The text as the editor hands it to the compiler; the editor says what
  // went wrong when it cannot.
  FileEditor editor(&err);
  if (!editor.open(file)) return kUsageError;
  SourceText source = editor.sourceText();
  if (!source.ok) return editor.encodingProblem() ? kProgramErrors : kUsageError;

  auto image = std::make_unique<ProgramImage>();
  auto block = std::make_unique<compiler::ErrorBlock>();
  auto c = std::make_unique<compiler::Compiler>(*image, *block);
  c->options.programName = programNameFor(file);
  c->options.codeDumpRequested = o.dump;
  c->options.lineNumbers = o.lines;
  compiler::compileProgram(*c, reinterpret_cast<const uint8_t*>(source.text.data()), source.text.size());

  for (int k = 0; k < block->count(); ++k) {
    compiler::ErrorBlock::Entry e = block->entry(k);
    err << file << ":" << e.line << ":" << e.column + 1 << ": " << compiler::severityName(e.severity) << " "
        << e.number << ": " << compiler::errorDescription(e.number, block->text(k)) << "\n";
  }
  if (int more = c->err.unlisted; more > 0) {
    err << file << ": " << more << (more == 1 ? " further error was" : " further errors were")
        << " not listed (the error list holds " << compiler::ErrorBlock::kMaxEntries << ")\n";
  }
  return block->highestSeverity() <= compiler::kWarning ? kSucceeded : kProgramErrors;
}

int compileCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  std::string problem = parseOptions(args, 1, {"--headless", "--dump", "--lines", "--help"}, o);
  if (!problem.empty()) return usageError(err, problem);
  if (o.help) {
    out << kHelp;
    return kSucceeded;
  }
  if (o.files.empty()) return usageError(err, "compile needs the name of a source file");
  if (o.files.size() > 1) return usageError(err, "compile takes one source file");
  return compileFile(o, err);
}

int notYet(const std::vector<std::string>& args, size_t first, std::initializer_list<std::string_view> allowed,
           std::string_view what, std::ostream& out, std::ostream& err) {
  Options o;
  std::string problem = parseOptions(args, first, allowed, o);
  if (!problem.empty()) return usageError(err, problem);
  if (o.help) {
    out << kHelp;
    return kSucceeded;
  }
  err << "corvane: " << what << " is not available yet; 'corvane compile FILE.bas' checks a program\n";
  return kUsageError;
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
    if (command == "compile") return compileCommand(args, out, err);
    if (command == "run") return notYet(args, 1, {"--headless", "--lines", "--help"}, "running programs", out, err);
  }
  return notYet(args, 0, {"--headless", "--help"}, "the development window", out, err);
}

}  // namespace corvane::tools
