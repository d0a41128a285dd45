// The script of `corvane run --script FILE`: user actions, one a line,
// taken one after the other as the program comes to need them.
//
// Every action has a kind: the modal loop or state that takes it. An action
// is taken when the one before it has been processed and
//   (a) a modal loop of its kind is open and asks for it (the input dialog
//       takes `type`, a message box `answer`); when the next action is of
//       another kind, the open box takes its default answer and
//       "script: ACTION does not fit the open BOX" goes to stderr; or
//   (b) for window actions, when the program is idle or the time of a
//       preceding `wait` has passed (shell/script_driver.h gives them to
//       the main window as real input).
// The table of actions is kActions in script.cpp: a new action is one row
// there (its word, its kind and the check of its argument).
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>

namespace corvane::shell {

enum class ActionKind : uint8_t {
  InputDialog,  // type
  MessageBox,   // answer
  Dialog,       // dialog, edit, check, select (with the dialogs)
  Window,       // click, key, menu, close, screenshot, wait (shell/script_driver.h)
};

struct ScriptAction {
  std::string word;      // as written
  std::string argument;  // the rest of the line after the word and one blank (UTF-8)
  ActionKind kind = ActionKind::Window;
  int line = 0;          // from 1
  int number = 0;        // the numeric argument: answer N, wait MS, menu ID
  // click X Y [left|right|middle]: client pixels and button 1, 2 or 3.
  int x = 0, y = 0, button = 1;
  // key: a virtual key (with Shift or not), or else a typed character
  // (Windows-1252).
  uint16_t virtualKey = 0;
  bool shift = false;
  uint8_t character = 0;

  std::string written() const { return argument.empty() ? word : word + " " + argument; }
};

class Script {
 public:
  // Reads the actions of `text`; false with a message naming `name` and the
  // line of the first unknown action or bad argument.
  bool parse(std::string_view text, std::string_view name, std::string* error);
  // The same for a file; false also when it cannot be read.
  bool load(const std::string& path, std::string* error);

  bool exhausted() const { return actions_.empty(); }
  const ScriptAction* next() const { return actions_.empty() ? nullptr : &actions_.front(); }
  // Uses up the next action and returns it (the script must not be
  // exhausted).
  ScriptAction take();

  enum class Delivery : uint8_t {
    Taken,     // *out holds the action, which is used up
    Mismatch,  // the next action is of another kind: the loop takes its default
    Exhausted, // no action is left
  };
  // The delivery rule (a) for a modal loop of `kind`, called `boxName` in
  // the message, that has just opened.
  Delivery deliver(ActionKind kind, std::string_view boxName, std::ostream& err, ScriptAction* out);

 private:
  std::deque<ScriptAction> actions_;
};

// The answer of button value N to a box of MB_* style `style`: N when the
// box has that button.
bool boxHasButton(uint16_t style, int answer);

}  // namespace corvane::shell
