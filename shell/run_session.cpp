#include "shell/run_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/win.h"
#include "runtime/library.h"
#include "runtime/qwin_exports.h"
#include "shell/console.h"
#include "shell/diagnostics.h"
#include "shell/editor.h"
#include "shell/script.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace corvane::shell {
namespace {

// Qt keeps its runtime files in $XDG_RUNTIME_DIR and complains on stderr
// when a session has none (no login manager): such a process gets a private
// folder of its own, removed at the end.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    if (getenv("XDG_RUNTIME_DIR")) return;
    char pattern[] = "/tmp/corvane-runtime-XXXXXX";
    if (!mkdtemp(pattern)) return;
    made_ = pattern;
    setenv("XDG_RUNTIME_DIR", pattern, 1);
  }
  ~RuntimeFolder() { remove(); }
  void remove() {
    if (made_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(made_, ec);
    made_.clear();
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  std::string made_;
};

}  // namespace

int runProgram(const RunOptions& o, std::ostream& out, std::ostream& err) {
  Script script;
  if (!o.script.empty()) {
    std::string problem;
    if (!script.load(o.script, &problem)) {
      err << "corvane: " << problem << "\n";
      return kRunUsageError;
    }
  }
  FileEditor editor(&err);
  editor.setRecording(false);
  if (!editor.open(o.file)) return kRunUsageError;

  if (o.headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  RuntimeFolder runtimeFolder;
  static char name[] = "corvane";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  if (!win::startup(argc, argv)) {
    err << "corvane: the window system cannot start\n";
    return kRunUsageError;
  }
  const bool onDisplay = win::platformName() != "offscreen";
  int status = kRunDone;
  {
    runtime::QwinLibrary qwin;
    std::string problem;
    if (!qwin.load(runtime::QwinLibrary::defaultPath(), &problem)) {
      err << "corvane: cannot load the window library: " << problem << "\n";
      win::shutdown();
      return kRunUsageError;
    }
    Console console(o.script.empty() ? nullptr : &script, out, err);
    Shell shell(qwin.exports(), editor, console);
    shell.setLineNumberOption(o.lines);
    if (o.dump) shell.requestCodeDump();
    shell.setCloseEndsProgram(true);

    // Every way out writes what the program wrote: the end of the run, the
    // window closed, a signal.
    StopSignals::install([&] {
      shell.library().closeFiles();
      runtimeFolder.remove();
      out.flush();
      err.flush();
      std::fflush(nullptr);
    });
    StopSignals::watchInEventLoop();
    console.whileWaiting = [] {
      StopSignals::check();
      win::pumpProcess(nullptr);
    };

    if (!shell.start(o.file, win::SW_HIDE)) {
      err << "corvane: cannot make the main window\n";
      status = kRunUsageError;
    } else {
      switch (shell.compile()) {
        case Shell::Compiled::NoSource:
          status = editor.encodingProblem() ? kCompileFailed : kRunUsageError;
          break;
        case Shell::Compiled::Failed:
          writeErrorList(err, o.file, shell.errorBlock(), shell.unlistedErrors());
          status = kCompileFailed;
          break;
        case Shell::Compiled::Succeeded:
          writeErrorList(err, o.file, shell.errorBlock(), shell.unlistedErrors());
          err.flush();
          shell.run();
          if (shell.machine().lastRunEnd() == RunEnd::Abandoned ||
              shell.machine().lastRunEnd() == RunEnd::Refused) {
            status = kRunAbandoned;
          }
          out.flush();
          // An event-driven program runs on until its window closes; on a
          // display the window of a console program stays until the user
          // closes it.
          if ((shell.hasEventHandlers() || onDisplay) && shell.windowExists()) shell.messageLoop();
          break;
      }
    }
    shell.quit();
    StopSignals::install(nullptr);
    out.flush();
  }
  StopSignals::stopWatching();
  win::shutdown();
  StopSignals::check();  // a signal that came during the shutdown
  return status;
}

}  // namespace corvane::shell
