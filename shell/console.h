// The program's user interface under `corvane run`: the console mirror of
// the main output window on stdout, message boxes logged on stderr and
// answered by the script or their default button (through the platform's
// answer hook), the input dialog answered by the script or a line of stdin.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "shell/boxes.h"
#include "shell/script.h"

namespace corvane {
class MachineState;
}

namespace corvane::shell {

// What the shell needs from the program's dialogs and console, wherever
// they are shown.
class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // The keyboard INPUT dialog (runtime/host.h, RuntimeHost::input).
  virtual bool input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) = 0;
  // Whether the input dialog is shown for the user to answer (QINPUT) in
  // place of input().
  virtual bool showsInputDialog() const { return false; }
  // Text written into the main output window (Windows-1252).
  virtual void mirror(std::string_view text) = 0;
  // The program's one way of showing a message box: the window system's
  // box, owned by the main window (shell/boxes.h).
  virtual PlatformBoxes& boxes() = 0;
};

class Console final : public UserInterface {
 public:
  // `script` may be null (no script). `inputFd` is where input lines come
  // from (stdin). While it lives, the console is the platform's message-box
  // answer hook. With `showUnanswered` (a real display) a box the script
  // does not answer is shown for the user to answer.
  Console(Script* script, std::ostream& out, std::ostream& err, int inputFd = 0,
          bool showUnanswered = false);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The hook's answer to a box: "message box: CAPTION: TEXT" on stderr; the
  // script's next `answer` when it is one of the box's buttons, else the
  // default button (or 0, to show it, with showUnanswered and no answer
  // left in the script).
  int answer(std::string_view caption, std::string_view text, uint16_t style);
  // The input dialog: the script's next `type`, else a line of input
  // (UTF-8 taken to Windows-1252); at the end of input the old value.
  // While it waits for a line, `whileWaiting` runs (messages, signals);
  // an abandoned run leaves the wait at once.
  bool input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) override;
  // On a display without a script the user answers the input dialog.
  bool showsInputDialog() const override { return showUnanswered_ && !script_; }
  void mirror(std::string_view text) override;
  PlatformBoxes& boxes() override { return boxes_; }

  std::function<void()> whileWaiting;

 private:
  // One line of input without its line end; false at the end of input or
  // when the run is abandoned while waiting.
  bool readLine(MachineState& m, std::string* line);

  static int answerHook(void* console, const win::MessageBoxRequest& box);

  PlatformBoxes boxes_;
  Script* script_;
  std::ostream& out_;
  std::ostream& err_;
  int inputFd_;
  std::string pending_;     // input read but not yet taken
  bool inputEnded_ = false;
  bool showUnanswered_;
};

}  // namespace corvane::shell
