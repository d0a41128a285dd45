// `corvane [FILE.bas]`: the development window beside the program's output
// window, in one process and one flow of messages.
//
// The output window is the shell's main window (shell/shell.h); the
// development window (qedit/development_window.h) is a Qt window beside it
// that is served whenever the platform lets Qt's events in: by the message
// loop, between the statements of a run, in modal loops. It reaches the
// shell only through the main window's queue: its commands (compile, run,
// quit, file name, code dump, line numbers) are posted as messages
// 1125-1130 and taken in their turn, so a command that arrives while a run
// executes takes the path the shell refuses it on. The shell tells the
// window when runs start and end (the run indicator, Stop); Stop ends every
// run through the machine's stop state; a trace waits for Step or Continue
// in the platform's own wait, so the program's timers, windows and events
// go on meanwhile.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "qedit/window_editor.h"
#include "runtime/qwin_exports.h"
#include "shell/boxes.h"
#include "shell/console.h"
#include "shell/shell.h"

namespace corvane::shell {

// The running program's dialogs when the development window is there:
// INPUT asks in its dialog over the output window, message boxes are shown.
class DevelopmentInterface final : public UserInterface {
 public:
  bool input(MachineState&, std::string_view, std::string*, int) override { return false; }
  bool showsInputDialog() const override { return true; }
  void mirror(std::string_view text) override {
    if (onPrint) onPrint(text);
  }
  PlatformBoxes& boxes() override { return boxes_; }

  // Text PRINT writes into the output window (for those who want it).
  std::function<void(std::string_view)> onPrint;

 private:
  PlatformBoxes boxes_;
};

class DevelopmentSession {
 public:
  // The window system runs (win::startup); qwin's exports outlive the
  // session.
  explicit DevelopmentSession(const runtime::QwinExports& qwin);
  ~DevelopmentSession();
  DevelopmentSession(const DevelopmentSession&) = delete;
  DevelopmentSession& operator=(const DevelopmentSession&) = delete;

  // The program entry: the main window (minimised until a run shows it),
  // then the development window with `file` (may be empty or not exist
  // yet), placed beside the output window unless it remembers its place.
  Shell::Started start(const std::string& file);
  // Until the quit (the development window's Quit or its close box).
  int messageLoop() { return shell_.messageLoop(); }

  Shell& shell() { return shell_; }
  qedit::WindowEditor& editor() { return editor_; }
  qedit::DevelopmentWindow& window() { return editor_.window(); }
  DevelopmentInterface& ui() { return ui_; }

 private:
  void post(uint16_t command);
  void stop();
  void wait(const std::function<bool()>& done);
  void placeBesideOutput();

  qedit::WindowEditor editor_;
  DevelopmentInterface ui_;
  Shell shell_;
};

// The whole of `corvane [FILE.bas]`; the exit status (0 after the quit, 2
// when there is no display, the window system or qwin cannot start, or
// there is no memory for the program).
int runDevelopmentWindow(const std::string& file, std::ostream& err);

}  // namespace corvane::shell
