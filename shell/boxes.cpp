/*
 * Shows a message box through the platform, owned by the set window while that exists, otherwise
 * by the window with the focus.
 */
#include "shell/boxes.h"

#include <string>

#include "platform/dialog.h"
#include "platform/user.h"

namespace corvane::shell {

int PlatformBoxes::show(std::string_view caption, std::string_view text, uint16_t style) {
  const std::string c(caption), t(text);
  const win::Hwnd owner = owner_ && win::isWindow(owner_) ? owner_ : win::getFocus();
  return win::messageBox(owner, t.c_str(), c.c_str(), style);
}

}  // namespace corvane::shell
