// The program's message boxes as the window system shows them: every box
// of the compiler, the interpreter, the run-time library and the shell goes
// through the platform's messageBox, owned by the main window. Whoever
// installs the platform's answer hook (corvane run's console, the tests)
// sees and may answer each one before it is shown.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win_defs.h"
#include "vm/message_box.h"

namespace corvane::shell {

class PlatformBoxes final : public MessageBoxes {
 public:
  // The owner of the boxes from now on; 0 means the window that has the
  // focus.
  void setOwner(win::Hwnd owner) { owner_ = owner; }
  int show(std::string_view caption, std::string_view text, uint16_t style) override;

 private:
  win::Hwnd owner_ = 0;
};

}  // namespace corvane::shell
