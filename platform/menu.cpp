// Menus as records, and the menu bar of a window built from them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/internal.h"
#include "platform/menu.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

// Keeps menus as records in one table shared by the whole process, where an item refers to its
// popup by handle and not by pointer. An edit that names an existing item locates it through
// findItem, builds a replacement through makeItem where one is needed, and then raises the
// generation counter. Nothing on screen changes at that moment: showMenuBar, reached from setMenu
// and drawMenuBar, compares the menu and the counter with those last shown and rebuilds the bar if
// either differs. A choice in a menu comes back through menuChosen as a queued WM_COMMAND.
struct Menus {
  HandleTable<MenuRec> table{0x0010, 0x7FFF};
  uint64_t generation = 1;
};

Menus& menus() {
  static Menus m;
  return m;
}

MenuRec* menuOf(Hmenu h) { return menus().table.get(h); }

// There is one counter for all menus, so an edit to one menu makes the next showMenuBar of any
// top-level window rebuild its bar. Code that changes items without calling this leaves bars
// stale.
void changed() { ++menus().generation; }

// These bits say which operation to do or how to look an item up. makeItem strips them, otherwise
// they would stay in the item's state and come back from getMenuState.
constexpr uint16_t kCommandBits = MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE | MF_BYPOSITION;

// Finds an item by position or by command (inside popups too): the menu
// that holds it and its index there.
bool findItem(Hmenu menu, uint16_t item, uint16_t flags, MenuRec** holder, size_t* index) {
  MenuRec* m = menuOf(menu);
  if (!m) return false;
  // A position counts in this menu alone; popups are not entered.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *holder = m;
    *index = item;
    return true;
  }
  // The menu's own commands are tried before any popup, so a direct item wins over one with the
  // same id deeper down. Popups and separators are passed over because makeItem sets no id for
  // them.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItemRec& it = m->items[i];
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      *holder = m;
      *index = i;
      return true;
    }
  }
  for (const MenuItemRec& it : m->items) {
    // The holder can thus be a nested popup, and callers must edit that record and not the menu
    // they were given.
    if ((it.flags & MF_POPUP) && findItem(it.popup, item, flags, holder, index)) return true;
  }
  return false;
}

bool makeItem(uint16_t flags, uint16_t idOrPopup, const char* text, MenuItemRec* out) {
  MenuItemRec item;
  item.flags = flags & ~kCommandBits;
  if (flags & MF_SEPARATOR) {
    item.flags = MF_SEPARATOR;
  } else if (flags & MF_POPUP) {
    // A popup must already exist as a menu. On failure `out` is untouched and the callers leave
    // their menu as it was.
    if (!menuOf(idOrPopup)) return false;
    item.popup = idOrPopup;
    item.text = text ? text : "";
  } else {
    item.id = idOrPopup;
    item.text = text ? text : "";
  }
  *out = std::move(item);
  return true;
}

void destroyTree(Hmenu menu) {
  // The record leaves the table before its items are walked, so a menu that contains itself, or a
  // popup reached twice, finds nothing the second time and the recursion ends.
  std::unique_ptr<MenuRec> m = menus().table.take(menu);
  if (!m) return;
  for (const MenuItemRec& it : m->items) {
    if (it.flags & MF_POPUP) destroyTree(it.popup);
  }
}

bool remove(Hmenu menu, uint16_t position, uint16_t flags, bool destroyPopup) {
  MenuRec* holder;
  size_t index;
  if (!findItem(menu, position, flags, &holder, &index)) return false;
  // A copy, since the popup handle is still needed after the item is erased.
  const MenuItemRec item = holder->items[index];
  holder->items.erase(holder->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (destroyPopup && (item.flags & MF_POPUP)) destroyTree(item.popup);
  changed();
  return true;
}

}  // namespace

const MenuRec* menuRec(Hmenu menu) { return menuOf(menu); }

uint64_t menuGeneration() { return menus().generation; }

void showMenuBar(Hwnd hwnd, bool notify) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->style & WS_CHILD)) return;
  // Both must match: another menu can be set without any edit, and the same menu can be edited in
  // place.
  if (w->shownMenu == w->menu && w->shownMenuGeneration == menuGeneration()) return;
  w->shownMenu = w->menu;
  w->shownMenuGeneration = menuGeneration();
  const int height = w->view ? w->view->rebuildMenuBar() : (w->menu ? menuBarHeight() : 0);
  if (height == w->menuHeight) return;
  // The old client size has to be read before menuHeight changes, because clientChanged is told
  // what the size was.
  const int oldW = clientWidth(*w), oldH = clientHeight(*w);
  w->menuHeight = height;
  if (notify) {
    clientChanged(hwnd, oldW, oldH);
  } else {
    fitImage(*w);
    if (w->view) w->view->syncGeometry();
  }
}

bool closeBoxDisabled(const WindowRec& w) {
  const MenuRec* sys = menuOf(w.systemMenu);
  // A window whose system menu was never asked for has its close box enabled.
  if (!sys) return false;
  for (const MenuItemRec& it : sys->items) {
    if (it.id == SC_CLOSE && !(it.flags & MF_POPUP)) return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
  }
  return false;
}

void menuChosen(Hwnd hwnd, uint16_t id) {
  // Goes into the input queue, so it is handled after clicks and keys queued before it.
  if (isWindow(hwnd) && isWindowEnabled(hwnd)) queueInputMessage(hwnd, WM_COMMAND, id, 0);
}

void destroyAllMenus() {
  menus().table.clear();
  changed();
}

}  // namespace detail

using namespace detail;

Hmenu createMenu() { return menus().table.add(std::make_unique<MenuRec>()); }

Hmenu createPopupMenu() {
  auto m = std::make_unique<MenuRec>();
  m->popup = true;
  return menus().table.add(std::move(m));
}

bool destroyMenu(Hmenu menu) {
  if (!menuOf(menu)) return false;
  destroyTree(menu);
  changed();
  return true;
}

bool appendMenu(Hmenu menu, uint16_t flags, uint16_t idOrPopup, const char* text) {
  MenuRec* m = menuOf(menu);
  MenuItemRec item;
  if (!m || !makeItem(flags, idOrPopup, text, &item)) return false;
  m->items.push_back(std::move(item));
  changed();
  return true;
}

bool insertMenu(Hmenu menu, uint16_t position, uint16_t flags, uint16_t idOrPopup, const char* text) {
  MenuItemRec item;
  if (!menuOf(menu) || !makeItem(flags, idOrPopup, text, &item)) return false;
  MenuRec* holder;
  size_t index;
  // By command the match may lie in a popup, and the new item then goes into that popup. Without a
  // match it goes to the end of `menu` itself, which is how MF_BYPOSITION with 0xFFFF appends.
  if (!findItem(menu, position, flags & MF_BYPOSITION, &holder, &index)) {
    holder = menuOf(menu);
    index = holder->items.size();
  }
  holder->items.insert(holder->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  changed();
  return true;
}

bool modifyMenu(Hmenu menu, uint16_t position, uint16_t flags, uint16_t idOrPopup, const char* text) {
  MenuRec* holder;
  size_t index;
  MenuItemRec item;
  if (!findItem(menu, position, flags & MF_BYPOSITION, &holder, &index)) return false;
  // Built before anything is replaced, so a bad popup handle leaves the old item and its popup
  // intact.
  if (!makeItem(flags, idOrPopup, text, &item)) return false;
  const MenuItemRec old = holder->items[index];
  holder->items[index] = std::move(item);
  // A popup that an item no longer shows is destroyed with it.
  if ((old.flags & MF_POPUP) && old.popup != holder->items[index].popup) destroyTree(old.popup);
  changed();
  return true;
}

bool deleteMenu(Hmenu menu, uint16_t position, uint16_t flags) { return remove(menu, position, flags, true); }

bool removeMenu(Hmenu menu, uint16_t position, uint16_t flags) { return remove(menu, position, flags, false); }

bool changeMenu(Hmenu menu, uint16_t position, const char* text, uint16_t idOrPopup, uint16_t flags) {
  // The tests run in this order when several bits are set. MF_INSERT is 0 and cannot be tested
  // for, so a call with none of the other bits is an insert.
  if (flags & MF_APPEND) return appendMenu(menu, flags, idOrPopup, text);
  if (flags & MF_DELETE) return deleteMenu(menu, position, flags);
  if (flags & MF_REMOVE) return removeMenu(menu, position, flags);
  if (flags & MF_CHANGE) return modifyMenu(menu, position, flags, idOrPopup, text);
  return insertMenu(menu, position, flags, idOrPopup, text);
}

int enableMenuItem(Hmenu menu, uint16_t item, uint16_t flags) {
  MenuRec* holder;
  size_t index;
  if (!findItem(menu, item, flags & MF_BYPOSITION, &holder, &index)) return -1;
  MenuItemRec& it = holder->items[index];
  const int old = it.flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are cleared and then taken from `flags`, so MF_ENABLED, which is 0, enables. The
  // counter moves only on a real change, which keeps repeated calls from forcing rebuilds.
  it.flags = static_cast<uint16_t>((it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED)));
  if (old != (it.flags & (MF_GRAYED | MF_DISABLED))) changed();
  return old;
}

int checkMenuItem(Hmenu menu, uint16_t item, uint16_t flags) {
  MenuRec* holder;
  size_t index;
  if (!findItem(menu, item, flags & MF_BYPOSITION, &holder, &index)) return -1;
  MenuItemRec& it = holder->items[index];
  const int old = it.flags & MF_CHECKED;
  it.flags = static_cast<uint16_t>((it.flags & ~MF_CHECKED) | (flags & MF_CHECKED));
  if (old != (it.flags & MF_CHECKED)) changed();
  return old;
}

int getMenuState(Hmenu menu, uint16_t item, uint16_t flags) {
  MenuRec* holder;
  size_t index;
  if (!findItem(menu, item, flags & MF_BYPOSITION, &holder, &index)) return -1;
  const MenuItemRec& it = holder->items[index];
  if (it.flags & MF_POPUP) {
    const MenuRec* sub = menuOf(it.popup);
    // The count goes above the low flag byte: five items with flags 0x10 give 0x0510. A popup
    // handle that is no longer a menu counts as 0 items.
    return static_cast<int>(((sub ? sub->items.size() : 0) << 8) | (it.flags & 0xFF));
  }
  return it.flags;
}

Hmenu getSubMenu(Hmenu menu, int position) {
  const MenuRec* m = menuOf(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return 0;
  const MenuItemRec& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? it.popup : 0;
}

int getMenuItemCount(Hmenu menu) {
  const MenuRec* m = menuOf(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

int getMenuItemID(Hmenu menu, int position) {
  const MenuRec* m = menuOf(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return -1;
  const MenuItemRec& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? -1 : it.id;
}

int getMenuString(Hmenu menu, uint16_t item, char* buffer, int size, uint16_t flags) {
  MenuRec* holder;
  size_t index;
  if (!findItem(menu, item, flags & MF_BYPOSITION, &holder, &index)) return 0;
  const std::string& text = holder->items[index].text;
  // Without a buffer the full length is returned, so a caller can size one.
  if (!buffer || size <= 0) return static_cast<int>(text.size());
  // One byte is kept for the terminator: "&Close" into a size of 4 copies "&Cl" and returns 3.
  const int n = std::min(size - 1, static_cast<int>(text.size()));
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

Hmenu getMenu(Hwnd hwnd) {
  const WindowRec* w = windowRec(hwnd);
  return w && !(w->style & WS_CHILD) ? w->menu : 0;
}

bool setMenu(Hwnd hwnd, Hmenu menu) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->style & WS_CHILD) || (menu && !menuOf(menu))) return false;
  w->menu = menu;
  showMenuBar(hwnd, true);
  return true;
}

void drawMenuBar(Hwnd hwnd) { showMenuBar(hwnd, true); }

Hmenu getSystemMenu(Hwnd hwnd, bool revert) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->style & WS_CHILD)) return 0;
  // Handles to the old system menu are dead after this. The block below builds a new one at once,
  // though the call returns 0.
  if (revert && w->systemMenu) {
    destroyMenu(w->systemMenu);
    w->systemMenu = 0;
  }
  if (!w->systemMenu) {
    // The appends raise the generation counter too, so making a system menu causes bars to be
    // rebuilt at their next showMenuBar.
    const Hmenu m = createPopupMenu();
    appendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    appendMenu(m, MF_STRING, SC_MOVE, "&Move");
    appendMenu(m, MF_STRING, SC_SIZE, "&Size");
    appendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    appendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    appendMenu(m, MF_SEPARATOR, 0, nullptr);
    appendMenu(m, MF_STRING, SC_CLOSE, "&Close");
    w->systemMenu = m;
  }
  return revert ? 0 : w->systemMenu;
}

}  // namespace corvane::win
