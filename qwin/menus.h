// Menu bars from text descriptions (QWINMENU) and the state of their items
// (QMENUITEM).
#pragma once

#include <cstdint>

#include "platform/win_defs.h"

namespace qwin {

// The bar takes at most 19 entries: the 20th would number its commands
// 20000 and up, which are the event codes of dialog commands.
inline constexpr int kMenuEntries = 19;

// The menu under construction, shared by every window: descriptions for
// two windows are not interleaved.
struct MenuBuilder {
  corvane::win::Hmenu menu = 0;  // 0: none
  int entries = 0;               // entries of the bar added so far
};

MenuBuilder& menuBuilder();
void resetMenus();

void windowMenu(corvane::win::Hwnd hwnd, const char* text);
void menuItem(corvane::win::Hwnd hwnd, int16_t id, int16_t enable, int16_t check);

}  // namespace qwin
