// What the run-time library needs from the program around it (the shell):
// the main output window, the keyboard input dialog, the console mirror and
// the routing of menu commands. Message boxes go through the
// machine's MessageBoxes, the editor's hand-over through its EditorLink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/command_routing.h"

namespace corvane {
class MachineState;
}

namespace corvane::runtime {

class RuntimeHost {
 public:
  virtual ~RuntimeHost() = default;

  // The main output window's handle (qwin's window table knows it).
  virtual uint16_t mainWindow() const = 0;

  // The keyboard INPUT dialog: shows `prompt` with `*text` (the target's
  // old value) to edit, at most maxLength characters (1..254). Returns true
  // with the answer in *text (Windows-1252, possibly longer: the caller
  // cuts it), or false when the dialog was left without one because the run
  // was abandoned meanwhile. The dialog is modal: while it waits, messages
  // are processed and events may start handler runs.
  virtual bool input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) = 0;

  // Text PRINT has just written into the main output window, as written
  // ("\n" for each line end), for the console mirror. Windows-1252.
  virtual void mirror(std::string_view text) { (void)text; }

  // Where menu commands with ids up to 99 go (runtime/command_routing.h).
  virtual CommandRouting& commandRouting() = 0;

  // Hands the program an event that comes from elsewhere than the main
  // window's messages (a DDE conversation's news, -350): its handler runs
  // as a nested run, as for the window's events. True when a handler ran.
  virtual bool programEvent(int16_t code, int32_t parameter) {
    (void)code;
    (void)parameter;
    return false;
  }
};

}  // namespace corvane::runtime
