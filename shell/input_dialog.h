// The keyboard INPUT's dialog of the development window: the prompt and
// the old value to edit on one line, with OK, in the window system's modal
// loop (the owner is disabled; timers fire and other windows are served
// meanwhile). Enter, OK or the right mouse button confirm; Escape and the
// close box do nothing, so an answer is always given. A run abandoned while
// the dialog is open (Stop, a quit, an error in a handler run) ends it
// without an answer.
#pragma once

#include <string>
#include <string_view>

#include "platform/win_defs.h"

namespace corvane {
class MachineState;
}

namespace corvane::shell {

// Shows the dialog over `owner` (Windows-1252 texts). True with the answer
// in *text; false when the run was abandoned meanwhile or the dialog could
// not be made (*text unchanged).
bool runInputDialog(win::Hwnd owner, MachineState& m, std::string_view prompt, std::string* text,
                    int maxLength);

}  // namespace corvane::shell
