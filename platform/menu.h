// Menus: a menu bar per top-level window, popup menus, the system menu.
//
// Menus are records with 16-bit handles; a window's menu bar is a Qt menu
// bar built from them. An item is a string (with '&' before its mnemonic
// and an optional tab before accelerator text shown at the right), a
// separator or a popup; flags MF_CHECKED, MF_GRAYED and MF_DISABLED (both
// shown greyed and not chosen), MF_MENUBARBREAK and MF_MENUBREAK (a
// separator in a popup, the Qt menu has no columns) and MF_HELP (this item
// and the items after it stand at the right end of the bar).
//
// Choosing an item posts WM_COMMAND (wParam the item's id, lParam 0) to the
// window, queued with the input. The bar is rebuilt only by drawMenuBar and
// setMenu, and only when a menu changed since (drawMenuBar is cheap
// otherwise); a popup always shows its menu as it stands when it opens.
// The bar takes its height from the window's client area: WM_SIZE follows
// when it comes, goes or changes height.
//
// Items are found by command (MF_BYCOMMAND, also inside popups) or by
// position (MF_BYPOSITION). Results: -1 (0xFFFFFFFF) where the platform
// answers "no such item".
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

CORVANE_PLATFORM_API Hmenu createMenu();
CORVANE_PLATFORM_API Hmenu createPopupMenu();
// Destroys the menu and its popups; false when it is not a menu.
CORVANE_PLATFORM_API bool destroyMenu(Hmenu menu);
// MF_STRING (text), MF_SEPARATOR or MF_POPUP (idOrPopup the popup's handle).
CORVANE_PLATFORM_API bool appendMenu(Hmenu menu, uint16_t flags, uint16_t idOrPopup,
                                     const char* text);
// Inserts before the item `position` names (MF_BYPOSITION or MF_BYCOMMAND
// in flags); an unknown position appends.
CORVANE_PLATFORM_API bool insertMenu(Hmenu menu, uint16_t position, uint16_t flags,
                                     uint16_t idOrPopup, const char* text);
CORVANE_PLATFORM_API bool modifyMenu(Hmenu menu, uint16_t position, uint16_t flags,
                                     uint16_t idOrPopup, const char* text);
// Removes an item and destroys its popup.
CORVANE_PLATFORM_API bool deleteMenu(Hmenu menu, uint16_t position, uint16_t flags);
// Removes an item and keeps its popup.
CORVANE_PLATFORM_API bool removeMenu(Hmenu menu, uint16_t position, uint16_t flags);
// The one-call form: MF_APPEND, MF_INSERT (before `position`, a command),
// MF_CHANGE, MF_DELETE or MF_REMOVE in flags, the rest as above.
CORVANE_PLATFORM_API bool changeMenu(Hmenu menu, uint16_t position, const char* text,
                                     uint16_t idOrPopup, uint16_t flags);
// MF_ENABLED / MF_GRAYED / MF_DISABLED; returns the previous state (those
// bits) or -1.
CORVANE_PLATFORM_API int enableMenuItem(Hmenu menu, uint16_t item, uint16_t flags);
// MF_CHECKED / MF_UNCHECKED; returns the previous state or -1.
CORVANE_PLATFORM_API int checkMenuItem(Hmenu menu, uint16_t item, uint16_t flags);
// The item's flags (a popup: its item count in the high byte); -1 for none.
CORVANE_PLATFORM_API int getMenuState(Hmenu menu, uint16_t item, uint16_t flags);
CORVANE_PLATFORM_API Hmenu getSubMenu(Hmenu menu, int position);
CORVANE_PLATFORM_API int getMenuItemCount(Hmenu menu);
// The id of the item at `position`; -1 for a popup or no item.
CORVANE_PLATFORM_API int getMenuItemID(Hmenu menu, int position);
// Copies the item's text; returns its length.
CORVANE_PLATFORM_API int getMenuString(Hmenu menu, uint16_t item, char* buffer, int size,
                                       uint16_t flags);

// The menu bar of a top-level window (0 none); the menu stays the
// caller's, setMenu(0) detaches it without destroying it.
CORVANE_PLATFORM_API Hmenu getMenu(Hwnd hwnd);
CORVANE_PLATFORM_API bool setMenu(Hwnd hwnd, Hmenu menu);
// Shows the menu as it now stands; nothing happens when neither the menu
// nor any menu changed since the bar was last built.
CORVANE_PLATFORM_API void drawMenuBar(Hwnd hwnd);
// The window's system menu (Restore, Move, Size, Minimize, Maximize, Close
// with their SC_ ids), made on first use; `revert` makes it afresh. Its
// items are not shown (the desktop draws the title bar), but a greyed or
// disabled SC_CLOSE makes the close box do nothing.
CORVANE_PLATFORM_API Hmenu getSystemMenu(Hwnd hwnd, bool revert);

}  // namespace corvane::win
