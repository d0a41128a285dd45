// Where the main window's menu commands with ids up to 99 go. The shell
// keeps one CommandRouting (RuntimeHost::commandRouting) and routes every
// such command by it; the statements that show dialogs, the record form,
// the record browser and the variable watch set it.
//
// The route of a command id k <= 99, first that applies:
//   1. the record form, while `form` is set: form->command(k, dialog) is the
//      answer (dialog: the command's dialog window, the low word of its
//      second parameter);
//   2. the record browser, while `browser` is set: browser->command(k,
//      dialog);
//   3. the variable watch dialog, while `watchDialogOpen`: 0 for ids 1 and
//      3, 1 for the others;
//   4. the program: the event (currentDialog + 200) * 100 + k; when a
//      handler ran the answer is 1 while dialogEnded is clear and 0 once it
//      is set (0 ends a dialog), and 1 when no handler is declared.
// While the browser is set the main window's keys go to it: Page Up and
// Page Down (the virtual keys VK_PRIOR and VK_NEXT) to browser->key, the
// characters and the other keys are dropped. (In the browser's own dialog
// the browser takes the two keys itself.)
//
// Each dialog of the run time sets the routing for its run and puts back
// the one before when it ends (runtime.h, runDialog): a form or browser
// opened while another dialog is open routes the commands until it closes,
// then the outer one has them again.
#pragma once

#include <cstdint>

namespace corvane::runtime {

// A dialog of the run time that takes menu commands in place of the
// program (the record form, the record browser).
class CommandTaker {
 public:
  virtual ~CommandTaker() = default;
  // The answer to the command message `id` of the dialog window `dialog`.
  virtual int16_t command(uint16_t id, uint16_t dialog) = 0;
  // A key pressed: the virtual key.
  virtual void key(uint16_t virtualKey) { (void)virtualKey; }
};

struct CommandRouting {
  // The window or dialog number whose commands the program gets (DIALOG
  // sets it; 0 is the main window).
  int16_t currentDialog = 0;
  // Set when a run starts and when a program dialog ends, cleared when one
  // is shown.
  bool dialogEnded = true;
  // The modes; null or false when off.
  CommandTaker* form = nullptr;
  CommandTaker* browser = nullptr;
  bool watchDialogOpen = false;

  // A run starts: the form and browser modes end, no dialog is shown.
  void runStarting() {
    form = nullptr;
    browser = nullptr;
    dialogEnded = true;
  }
};

}  // namespace corvane::runtime
