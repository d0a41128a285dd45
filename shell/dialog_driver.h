// The dialog actions of a `corvane run` script (dialog, edit, check,
// select), taken inside the modal loop of the innermost dialog that is
// open (a program's dialog, the variable watch, the file-open dialog), and
// done to it as a user does them, through the platform's controls.
//
// Whenever the dialog's loop has nothing else to do (every message the last
// action caused has been processed) the next action is taken:
//   dialog ID       presses button ID (BM_CLICK); without such a button the
//                   dialog gets command ID (1 and 2 as the Enter and Escape
//                   keys give them)
//   edit ID TEXT    focuses edit field ID, selects its text and types TEXT
//                   over it (an empty TEXT deletes it)
//   check ID        toggles check box ID (three states: 0, 1, 2 in turn)
//                   and sends its click notification
//   select ID TEXT  chooses the entry TEXT (exactly) in list or combo box
//                   ID and sends the choice notification
//   key C ...       presses a key or types a character in the dialog (its
//                   focused control), as `key` does in the main window
//   screenshot F    saves the dialog's client area as PNG
//   wait MS         lets MS milliseconds pass first (timers fire)
// An action of another kind, or none left, makes the dialog take its
// default: the Escape key (IDCANCEL), and when the dialog is still open at
// the next turn it is ended (so that a run never waits for a dialog nobody
// answers). A mismatch is reported as "script: ACTION does not fit the open
// dialog". An action that names no item, or no entry, is reported and
// changes nothing.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>

#include "platform/win_defs.h"
#include "shell/script.h"

namespace corvane::shell {

class DialogDriver {
 public:
  // `script` may be null: every dialog then takes its default.
  DialogDriver(Script* script, std::ostream& err);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Starts looking for dialogs (a timer of the thread).
  void start();

  // The innermost dialog open: the enabled, visible dialog window (0: none).
  static win::Hwnd innermostDialog();

 private:
  static void tick(win::Hwnd hwnd, uint16_t message, uint16_t id, uint32_t time);
  void serve(win::Hwnd dialog);
  void perform(win::Hwnd dialog, const ScriptAction& a);
  void takeDefault(win::Hwnd dialog);
  void problem(const ScriptAction& a, const char* what);

  Script* script_;
  std::ostream& err_;
  uint16_t timer_ = 0;
  uint32_t waitUntil_ = 0;
  bool waiting_ = false;
  std::set<win::Hwnd> defaulted_;  // dialogs that were given their default
};

}  // namespace corvane::shell
