// The application shell: the main window, which is at once the running
// program's output window, its window procedure QWNDPROC, which turns window
// messages into program events, and the commands that compile and run the
// program in it. One shell per process; it owns the image areas and is the
// only place that starts runs.
//
// The window procedure, message by message:
//   1124 start        adopt the window as a qwin output window, event -100
//                     (the areas), the system font, show, event -102 (editor)
//   WM_DESTROY        the printer's context goes; the quit message
//   WM_SIZE           qwin takes the size; minimised, the icon file is drawn
//   WM_PAINT          the icon while minimised, else qwin's repaint
//   WM_QUERYENDSESSION  event -101; answer 1
//   WM_NCHITTEST      default; in the client area the window's cursor
//   WM_KEYDOWN        Page Up/Down scroll (page the record browser while
//                     it is open); F1-F10 are key events (virtual key +
//                     75, + 25 with Shift)
//   WM_CHAR           key event with the character (none while the record
//                     browser is open)
//   WM_COMMAND        ids up to 99: the menu command routing
//                     (runtime/command_routing.h); from 100: event id
//   WM_SYSCOMMAND     close: event -101, then the window goes or stays
//   WM_TIMER          event -250 (the timer is stopped first)
//   WM_H/VSCROLL      qwin scrolls
//   WM_MOUSEMOVE      the window's cursor
//   WM_L/R/MBUTTONDOWN  button -201/-202/-203 recorded; event -200
//   1154              event -400 (serial data)
//   above 1024        the editor's commands 1125-1130
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/errors.h"
#include "platform/system.h"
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

// The messages the main window takes from the program entry, the editor and
// the serial port.
enum ShellMessage : uint16_t {
  kStartMessage = 1124,
  kCompileCommand = 1125,
  kRunCommand = 1126,
  kQuitCommand = 1127,
  kFileNameChanged = 1128,
  kCodeDumpRequest = 1129,
  kLineNumberOption = 1130,
  kSerialDataMessage = 1154,
};

// The events of the window procedure; those from -200 down are also the
// program's event codes (the event table).
enum ShellEvent : int16_t {
  kCreateEvent = -100,
  kCloseEvent = -101,
  kOpenEditorEvent = -102,
  kMouseEvent = -200,
  kLeftButton = -201,
  kRightButton = -202,
  kMiddleButton = -203,
  kTimerEvent = -250,
  kKeyEvent = -300,
  kDdeEvent = -350,
  kSerialEvent = -400,
};

// The key event's code of function key F1..F10 (virtual key + 75, + 25
// with Shift).
constexpr int16_t functionKeyCode(uint16_t virtualKey, bool shift) {
  return static_cast<int16_t>(virtualKey + 75 + (shift ? 25 : 0));
}

// The program name of a source file: its base name up to the first '.'
// ("TEST" for none).
std::string programTitleFor(const std::string& path);
// The same in the source's folder: where the listing, the code dump and
// the icon file go (NAME.lst, NAME.cod, NAME.ico).
std::string programNameFor(const std::string& path);

class Shell final : public runtime::RuntimeHost {
 public:
  // Makes the program image (the code and data areas); null when there is
  // no memory for it. Tests replace it.
  using ImageAllocator = std::unique_ptr<ProgramImage> (*)();

  Shell(const runtime::QwinExports& qwin, Editor& editor, UserInterface& ui,
        ImageAllocator allocate = nullptr);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The program entry's window work: registers the main window's class
  // under the module name with QWNDPROC, creates the window and sends it
  // the start message with the command line (the source file's name, may
  // be empty) and the show mode. Unless it says Running, the window is gone
  // again and the process should end with a failure.
  enum class Started : uint8_t {
    Running,
    NoWindow,  // the class or the window could not be made, or qwin refused it
    NoMemory,  // the image areas ("Out of Memory" was shown)
    NoEditor,  // the editor could not open the file (it has said why)
  };
  Started start(std::string_view commandLine, int showMode);

  // Command 1125: compiles the editor's text; the error list is
  // errorBlock() (also handed to the editor). Refused while a run executes
  // (the editor is told; nothing changes).
  enum class Compiled : uint8_t {
    Succeeded,  // the program may run (warnings at most)
    Failed,     // errors
    NoSource,   // the editor had no text to compile (it has said why)
    Refused,    // a run executes
  };
  Compiled compile();
  // Command 1126: resets the main window, zeroes the variables, allocates
  // the arrays and runs the program from its entry point. False when
  // refused while a run executes (the editor is told).
  bool run();
  // Command 1127, the quit path: the close event, the files, arrays and
  // areas go, the main window is destroyed. A quit that arrives while a run
  // executes ends every run first and is taken when they have unwound.
  void quit();
  // The quit path without the close event, for `corvane run` ending on its
  // own (the script done, the time limit).
  void endWithoutClose();
  // Ends every run at once, with the dialogs they wait in (the editor's
  // Stop; a quit does the same first). Nothing when no run executes.
  void stopRuns();
  // The message loop until the quit message; returns its code.
  int messageLoop();

  void setLineNumberOption(bool on) { lineNumbers_ = on; }
  bool lineNumberOption() const { return lineNumbers_; }
  void requestCodeDump() { codeDumpRequest_ = true; }
  // The program runs from the command line, without the development
  // window: its window is not minimised for the editor, and closing it ends
  // the program (after its _CLOSE handler; a run still executing is ended).
  void setCommandLineRun(bool on) { commandLineRun_ = on; }

  // What `corvane run` adds to the shell's loops. Each may be empty.
  struct Hooks {
    // At every message processing of a run (a statement boundary), before
    // the messages are taken.
    std::function<void()> boundary;
    // The message loop has nothing to do.
    std::function<void()> idle;
    // The main window is about to be destroyed (its close event is done).
    std::function<void()> closing;
    // A run starts executing (true) or has ended (false), the outermost one
    // only: the main run of the run command, or a handler run started from
    // the message loop (mainRun false). Runs nested in it are not told.
    std::function<void(bool executing, bool mainRun)> runState;
  };
  Hooks hooks;

  const compiler::ErrorBlock& errorBlock() const { return *errorBlock_; }
  int unlistedErrors() const { return unlistedErrors_; }
  bool hasEventHandlers() const;
  // Whether a run (the main run or a handler run) is executing.
  bool running() const;
  // How the last run started by run() ended (handler runs not counted).
  RunEnd mainRunEnd() const { return mainRunEnd_; }
  MachineState& machine() { return *machine_; }
  runtime::StandardLibrary& library() { return *library_; }
  const std::string& moduleName() const { return moduleName_; }
  const std::string& programName() const { return programName_; }
  // The icon file's name (UTF-8, as the file system spells it).
  const std::string& iconFileName() const { return iconFile_; }
  bool iconic() const { return iconic_; }
  bool windowExists() const;

  // RuntimeHost.
  uint16_t mainWindow() const override { return mainWindow_; }
  bool input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) override;
  void mirror(std::string_view text) override { ui_.mirror(text); }
  runtime::CommandRouting& commandRouting() override { return routing_; }
  bool programEvent(int16_t code, int32_t parameter) override { return dispatch(code, parameter); }

 private:
  static win::LResult QWNDPROC(win::Hwnd hwnd, uint16_t message, win::WParam wParam,
                               win::LParam lParam);
  win::LResult windowProcedure(win::Hwnd hwnd, uint16_t message, win::WParam wParam,
                               win::LParam lParam);
  win::LResult startMessage(win::Hwnd hwnd, int showMode, std::string_view commandLine);
  win::LResult command(uint16_t number);
  win::LResult menuCommand(uint16_t id, win::LParam parameter);
  void keyDown(win::Hwnd hwnd, win::WParam key);
  void sizeMessage(win::Hwnd hwnd, win::WParam type, win::LParam size);
  void systemCommand(win::Hwnd hwnd, win::WParam command, win::LParam parameter);

  // The internal events; true when the event went well (create, close) or
  // a handler ran.
  bool event(int16_t code, int32_t parameter);
  bool createEvent(std::string_view commandLine);
  bool closeEvent(win::LParam parameter);
  void openEditorEvent();
  // Hands an event to the program (dispatchEvent); takes a quit that
  // waited for the runs to end.
  bool dispatch(int16_t code, int32_t parameter);
  void afterOutermostRun();

  void fileNameChanged();
  void takeProgramName(const std::string& fileName);
  void drawIcon(win::Hwnd hwnd);
  void setDesktopIcon();
  // The places where the statements of other groups join the run commands.
  void removeProgramMenu();
  void closeChannels();
  void freeAreas();

  static void processMessages(void* shell);
  static void afterDispatch(void* shell);

  const runtime::QwinExports& qwin_;
  Editor& editor_;
  UserInterface& ui_;
  ImageAllocator allocate_;

  std::string moduleName_;
  win::Hwnd mainWindow_ = 0;
  std::string fileName_;  // the source file's name (the name buffer)
  std::string programName_ = "TEST";
  std::string iconFile_ = "TEST.ico";
  uint32_t savedEntry_ = 0;
  bool hasRun_ = false;
  bool quitting_ = false;
  bool quitPending_ = false;   // a quit waits for the runs to unwind
  bool closeEventOff_ = false; // the quit path without the close event
  bool iconic_ = false;
  bool lineNumbers_ = false;
  bool codeDumpRequest_ = false;
  bool commandLineRun_ = false;
  bool classRegistered_ = false;
  Started started_ = Started::NoWindow;
  RunEnd mainRunEnd_ = RunEnd::None;
  int unlistedErrors_ = 0;
  uint8_t windowsVersion_ = 0;
  runtime::CommandRouting routing_;
  win::PumpContext pumpContext_;

  class ErrorTexts;
  std::unique_ptr<ErrorTexts> errorTexts_;
  std::unique_ptr<compiler::ErrorBlock> errorBlock_;
  std::unique_ptr<ProgramImage> image_;
  std::unique_ptr<MachineState> machine_;
  std::unique_ptr<runtime::StandardLibrary> library_;
};

}  // namespace corvane::shell
