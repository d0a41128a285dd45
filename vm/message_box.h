// The program's one way of showing a message box. The compiler ("Out of
// Memory"), the interpreter and the run-time library ("Runtime-Error",
// "Floating Point Error", the program's MESSAGEBOX, ...) and the shell all
// show their boxes through this interface; the shell installs the
// implementation that draws real boxes (and, under `corvane run`, logs them
// and takes the answers of a script). Style bits and answers are the window
// system's (MB_* and ID* in platform/win_defs.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win_defs.h"

namespace corvane {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows a box with a caption, a text and MB_* style bits and returns the
  // id of the button pressed (IDOK 1 ... IDNO 7).
  virtual int show(std::string_view caption, std::string_view text, uint16_t style) = 0;
};

// The answer of a box nobody presses: its default button (the window
// system's rule, platform/win_defs.h).
inline int defaultAnswer(uint16_t style) { return win::messageBoxDefaultAnswer(style); }

// Writes "CAPTION: TEXT" as one line to stderr and answers the default
// button. Used when nothing else is installed.
MessageBoxes& stderrMessageBoxes();

}  // namespace corvane
