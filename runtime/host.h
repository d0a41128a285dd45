// What the run-time library needs from the program around it (the shell):
// the main output window, the keyboard input dialog, the console mirror,
// the routing of menu commands and the request to close the main window. Message boxes go through the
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

  // END or STOP without a program name: the main window is asked to close
  // (what closing means is the shell's).
  virtual void requestClose() {}
};

}  // namespace corvane::runtime
