// Where the main window's menu commands with ids up to 99 go. The shell
// keeps one CommandRouting (RuntimeHost::commandRouting) and routes every
// such command by it; the statements that show dialogs, the record form,
// the record browser and the variable watch set it.
//
// The route of a command id k <= 99, first that applies:
//   1. the record form, while `form` is set: form->command(k) is the answer;
//   2. the record browser, while `browser` is set: browser->command(k);
//   3. the variable watch dialog, while `watchDialogOpen`: 0 for ids 1 and
//      3, 1 for the others;
//   4. the program: the event (currentDialog + 200) * 100 + k; when a
//      handler ran the answer is 1 while dialogEnded is clear and 0 once it
//      is set (0 ends a dialog), and 1 when no handler is declared.
// Keys (event -300) go to the browser while it is set: the paging keys 33
// and 34 to browser->key, the others are dropped.
#pragma once

#include <cstdint>

namespace corvane::runtime {

// A dialog of the run time that takes menu commands in place of the
// program (the record form, the record browser).
class CommandTaker {
 public:
  virtual ~CommandTaker() = default;
  // The answer to the command message.
  virtual int16_t command(uint16_t id) = 0;
  virtual void key(int16_t code) { (void)code; }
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
