/*
 * Carries one program from its source file to an exit status: it loads the script, checks that the
 * source can be read, starts the window system, compiles, runs, and serves messages for as long as
 * the window is needed. The console, shell, drivers and time limit refer to one another by
 * pointer, reference or lambda, so the order in which they are made matters, and their block
 * closes before the window system is shut down. A script that is done and a time limit that is up
 * end the session the same way, through endWithoutClose.
 */
#include "shell/run_session.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/win.h"
#include "runtime/library.h"
#include "runtime/qwin_exports.h"
#include "shell/console.h"
#include "shell/diagnostics.h"
#include "shell/dialog_driver.h"
#include "shell/editor.h"
#include "shell/runtime_folder.h"
#include "shell/script.h"
#include "shell/script_driver.h"
#include "shell/shell.h"
#include "shell/signals.h"

namespace corvane::shell {
namespace {

// The time limit of --timeout: when it is up the runs stop and the process
// ends as when the script is done.
class TimeLimit {
 public:
  // The timer callback is static and reaches the object through current_, so one limit can be in
  // force at a time. Zero or negative seconds set no timer, and expired() stays false.
  TimeLimit(int seconds, std::function<void()> up) : up_(std::move(up)) {
    if (seconds <= 0) return;
    current_ = this;
    timer_ = win::setTimer(0, 0, static_cast<uint32_t>(seconds) * 1000u, &TimeLimit::fire);
  }
  ~TimeLimit() {
    if (timer_) win::killTimer(0, timer_);
    if (current_ == this) current_ = nullptr;
  }
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;
  bool expired() const { return expired_; }

 private:
  static void fire(win::Hwnd, uint16_t, uint16_t id, uint32_t) {
    // A timer goes on firing every period until it is killed, so this comes first and the limit
    // acts once. Zeroing timer_ then keeps the destructor from killing an id that is no longer its
    // own.
    win::killTimer(0, id);
    if (!current_) return;
    current_->timer_ = 0;
    current_->expired_ = true;
    current_->up_();
  }
  static inline TimeLimit* current_ = nullptr;
  std::function<void()> up_;
  uint16_t timer_ = 0;
  bool expired_ = false;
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
  // Nothing here reads the recorded calls, and a long traced run would pile them up in memory.
  editor.setRecording(false);
  editor.setTraceEcho(o.trace);
  editor.setSubscriptEcho(true);
  if (!editor.open(o.file)) return kRunUsageError;

  // Qt reads its platform name and runtime folder from the environment as it starts, so this and
  // the RuntimeFolder have to come before win::startup.
  if (o.headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  RuntimeFolder runtimeFolder;
  // Qt's application object keeps referring to argc and argv after it is made, so they are static
  // and not locals of this call.
  static char name[] = "corvane";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  if (!win::startup(argc, argv)) {
    err << "corvane: the window system cannot start\n";
    return kRunUsageError;
  }
  const bool onDisplay = win::platformName() != "offscreen";
  const bool scripted = !o.script.empty();
  int status = kRunDone;
  {
    runtime::QwinLibrary qwin;
    std::string problem;
    if (!qwin.load(runtime::QwinLibrary::defaultPath(), &problem)) {
      err << "corvane: cannot load the window library: " << problem << "\n";
      win::shutdown();
      return kRunUsageError;
    }
    Console console(scripted ? &script : nullptr, out, err, 0, onDisplay);
    Shell shell(qwin.exports(), editor, console);
    shell.setLineNumberOption(o.lines);
    if (o.dump) shell.requestCodeDump();
    shell.setCommandLineRun(true);
    ScriptDriver driver(script, shell, err);
    if (scripted) {
      driver.attach();
      driver.onExhausted = [&] { shell.endWithoutClose(); };
    }
    // The script's dialog actions; without a script and without a display
    // nobody else would answer a dialog.
    DialogDriver dialogs(scripted ? &script : nullptr, err);
    if (scripted || !onDisplay) dialogs.start();
    if (!o.screenshot.empty()) {
      shell.hooks.closing = [&] {
        win::updateWindow(shell.mainWindow());  // what is still to be painted
        if (!win::saveWindowImage(shell.mainWindow(), o.screenshot)) {
          err << "corvane: cannot save the screenshot " << o.screenshot << "\n";
        }
      };
    }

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
    TimeLimit limit(o.timeoutSeconds, [&] { shell.endWithoutClose(); });

    switch (shell.start(o.file, win::SW_HIDE)) {
      case Shell::Started::Running:
        break;
      case Shell::Started::NoMemory:
        err << "corvane: there is no memory for the program\n";
        status = kRunUsageError;
        break;
      case Shell::Started::NoEditor:
        status = kRunUsageError;
        break;
      case Shell::Started::NoWindow:
        err << "corvane: cannot make the main window\n";
        status = kRunUsageError;
        break;
    }
    // A failed start skips the compile and the run but still goes through the quit and shutdown
    // below.
    if (status == kRunDone) {
      switch (shell.compile()) {
        case Shell::Compiled::NoSource:
        case Shell::Compiled::Refused:
          // A file that was read but holds a character without a Windows-1252 form counts as a
          // failed compile (1); one that could not be read is a usage error (2).
          status = editor.encodingProblem() ? kCompileFailed : kRunUsageError;
          break;
        case Shell::Compiled::Failed:
          writeErrorList(err, o.file, shell.errorBlock(), shell.unlistedErrors());
          status = kCompileFailed;
          break;
        case Shell::Compiled::Succeeded: {
          writeErrorList(err, o.file, shell.errorBlock(), shell.unlistedErrors());
          // The error list goes out before the program writes its first output, which keeps the
          // two in order on a shared terminal.
          err.flush();
          const bool eventDriven = shell.hasEventHandlers();
          shell.run();
          if (shell.mainRunEnd() == RunEnd::Abandoned || shell.mainRunEnd() == RunEnd::Refused) {
            status = kRunAbandoned;
          }
          // The message loop can last as long as the window does, so the output of the main run is
          // written out before it.
          out.flush();
          // An event-driven program runs on until its window closes, its
          // script is done or the time is up; on a display the window of
          // a program without handlers stays until it is closed.
          if ((eventDriven || onDisplay) && shell.windowExists()) shell.messageLoop();
          break;
        }
      }
    }
    // The limit is reported but sets no status of its own: a program whose main run had ended
    // normally still returns 0.
    if (limit.expired()) {
      err << "corvane: the time limit of " << o.timeoutSeconds << " s is up\n";
    }
    shell.quit();
    // The stop handler holds references to shell and runtimeFolder, so it is taken out before the
    // end of the block destroys the shell.
    StopSignals::install(nullptr);
    out.flush();
  }
  StopSignals::stopWatching();
  win::shutdown();
  StopSignals::check();  // a signal that came during the shutdown
  return status;
}

}  // namespace corvane::shell
