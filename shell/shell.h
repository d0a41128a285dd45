// The application shell: the main window, which is at once the running
// program's output window, and the commands that compile and run the
// program in it. One shell per process.
//
// The main window's procedure QWNDPROC adopts the window as a qwin output
// window when it starts, paints, sizes and scrolls it through qwin, and
// turns closing into the program's close event. The editor's commands are
// the member functions: compile (1125), run (1126), quit (1127).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/errors.h"
#include "platform/win_defs.h"
#include "runtime/command_routing.h"
#include "runtime/host.h"
#include "runtime/qwin_exports.h"
#include "shell/console.h"
#include "shell/editor.h"
#include "vm/machine.h"

namespace corvane::runtime {
class StandardLibrary;
}

namespace corvane::shell {

// The messages the main window takes from the program entry and the editor.
enum ShellMessage : uint16_t {
  kStartMessage = 1124,
  kCompileCommand = 1125,
  kRunCommand = 1126,
  kQuitCommand = 1127,
  kFileNameChanged = 1128,
  kCodeDumpRequest = 1129,
  kLineNumberOption = 1130,
};

// The program name of a source file: its base name up to the first '.'
// ("TEST" for none), in its folder (the listing and the code dump go
// beside the source under it).
std::string programNameFor(const std::string& path);

class Shell final : public runtime::RuntimeHost {
 public:
  Shell(const runtime::QwinExports& qwin, Editor& editor, UserInterface& ui);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The program entry's window work: registers the main window's class
  // under the module name, creates the window and sends it the start
  // message, which adopts it as an output window, allocates the image
  // areas, takes the program name from `fileName`, shows the window with
  // `showMode` and opens the editor with the file. False when any of it
  // failed (the window is gone again).
  bool start(std::string_view fileName, int showMode);

  // Command 1125: compiles the editor's text. Files of the last run are
  // closed first. The error list is errorBlock() (also handed to the
  // editor).
  enum class Compiled : uint8_t {
    Succeeded,  // the program may run (warnings at most)
    Failed,     // errors
    NoSource,   // the editor had no text to compile (it has said why)
  };
  Compiled compile();
  // Command 1126: resets the main window, zeroes the variables, allocates
  // the arrays and runs the program from its entry point.
  void run();
  // The quit path: closes the files, destroys the main window.
  void quit();
  // The message loop until the quit message; returns its code.
  int messageLoop();

  void setLineNumberOption(bool on) { lineNumbers_ = on; }
  void requestCodeDump() { codeDumpRequest_ = true; }
  // Closing the main window ends the program (corvane run) instead of
  // minimising the window (the development window keeps the editor).
  void setCloseEndsProgram(bool on) { closeEndsProgram_ = on; }

  const compiler::ErrorBlock& errorBlock() const { return *errorBlock_; }
  int unlistedErrors() const { return unlistedErrors_; }
  bool hasEventHandlers() const;
  MachineState& machine() { return *machine_; }
  runtime::StandardLibrary& library() { return *library_; }
  const std::string& moduleName() const { return moduleName_; }
  const std::string& programName() const { return programName_; }
  bool windowExists() const;

  // RuntimeHost.
  uint16_t mainWindow() const override { return mainWindow_; }
  bool input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) override;
  void mirror(std::string_view text) override { ui_.mirror(text); }
  runtime::CommandRouting& commandRouting() override { return routing_; }
  void requestClose() override;

 private:
  static win::LResult QWNDPROC(win::Hwnd hwnd, uint16_t message, win::WParam wParam,
                               win::LParam lParam);
  win::LResult windowProcedure(win::Hwnd hwnd, uint16_t message, win::WParam wParam,
                               win::LParam lParam);
  bool startMessage(win::Hwnd hwnd, int showMode);
  bool createEvent();
  bool closeEvent(win::LParam parameter);
  static void processMessages(void* context);

  const runtime::QwinExports& qwin_;
  Editor& editor_;
  UserInterface& ui_;

  std::string moduleName_;
  win::Hwnd mainWindow_ = 0;
  std::string fileName_;
  std::string programName_ = "TEST";
  uint32_t savedEntry_ = 0;
  bool hasRun_ = false;
  bool quitting_ = false;
  bool lineNumbers_ = false;
  bool codeDumpRequest_ = false;
  bool closeEndsProgram_ = false;
  bool classRegistered_ = false;
  int unlistedErrors_ = 0;
  uint8_t windowsVersion_ = 0;
  runtime::CommandRouting routing_;

  class ErrorTexts;
  std::unique_ptr<ErrorTexts> errorTexts_;
  std::unique_ptr<compiler::ErrorBlock> errorBlock_;
  std::unique_ptr<ProgramImage> image_;
  std::unique_ptr<MachineState> machine_;
  std::unique_ptr<runtime::StandardLibrary> library_;
};

}  // namespace corvane::shell
