// Menu bars built from text descriptions, and their items' state.
//
// A description is one entry of the bar: its title and the items of its
// popup, separated by blanks or commas ("File Open Save ___ Exit"). In
// every word but its first character an underscore stands for a blank; a
// title beginning with ">>>" stands at the right end of the bar; an item
// "___" is a separator. Entry t's k-th item has the id 1000 * t + 1001 + k
// (separators take none); an entry without items is itself the command
// 1000 * (t + 1). "#" attaches the menu built so far, an empty text removes
// the window's menu.
#include <cstring>
#include <string>
#include <vector>

#include "qwin/library.h"
#include "qwin/menus.h"

namespace qwin {

using namespace corvane::win;

namespace {

constexpr size_t kMaxText = 255;

MenuBuilder& builder() {
  static MenuBuilder b;
  return b;
}

// The words of a description, as written.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = text.find_first_not_of(" ,", at)) != std::string::npos) {
    const size_t end = text.find_first_of(" ,", at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end;
  }
  return out;
}

// Underscores after a word's first character stand for blanks.
std::string shown(std::string word) {
  for (size_t i = 1; i < word.size(); ++i) {
    if (word[i] == '_') word[i] = ' ';
  }
  return word;
}

void removeMenu(Hwnd hwnd) {
  MenuBuilder& b = builder();
  const Hmenu attached = getMenu(hwnd);
  if (attached) {
    setMenu(hwnd, 0);
    destroyMenu(attached);
  }
  if (b.menu && b.menu != attached) destroyMenu(b.menu);
  b.menu = 0;
  b.entries = 0;
}

void addEntry(const std::string& text) {
  MenuBuilder& b = builder();
  std::vector<std::string> tokens = words(text.substr(0, kMaxText));
  // An entry more would number its commands into the dialogs' event codes.
  if (tokens.empty() || b.entries >= kMenuEntries) return;
  std::string title = shown(tokens.front());
  uint16_t help = 0;
  if (title.rfind(">>>", 0) == 0) {
    title.erase(0, 3);
    help = MF_HELP;
  }
  const int t = b.entries;
  if (tokens.size() == 1) {
    if (!changeMenu(b.menu, 0, title.c_str(), static_cast<uint16_t>(1000 * (t + 1)), MF_APPEND | help)) return;
  } else {
    const Hmenu popup = createPopupMenu();
    if (!popup) return;
    int k = 0;
    for (size_t i = 1; i < tokens.size(); ++i) {
      if (tokens[i].rfind("___", 0) == 0) {
        changeMenu(popup, 0, nullptr, 0, MF_APPEND | MF_SEPARATOR);
        continue;
      }
      const std::string item = shown(tokens[i]);
      changeMenu(popup, 0, item.c_str(), static_cast<uint16_t>(1000 * t + 1001 + k), MF_APPEND);
      ++k;
    }
    if (!changeMenu(b.menu, 0, title.c_str(), popup, MF_APPEND | MF_POPUP | MF_BYPOSITION | help)) {
      destroyMenu(popup);
      return;
    }
  }
  ++b.entries;
}

}  // namespace

MenuBuilder& menuBuilder() { return builder(); }

void resetMenus() { builder() = MenuBuilder{}; }

void windowMenu(Hwnd hwnd, const char* text) {
  MenuBuilder& b = builder();
  if (!text || !*text) {
    removeMenu(hwnd);
    return;
  }
  if (!b.menu) {
    b.menu = createMenu();
    b.entries = 0;
    if (!b.menu) return;
  }
  if (text[0] == '#') {
    setMenu(hwnd, b.menu);
    drawMenuBar(hwnd);
    return;
  }
  addEntry(std::string(text, strnlen(text, kMaxText)));
}

void menuItem(Hwnd hwnd, int16_t id, int16_t enable, int16_t check) {
  const Hmenu menu = getMenu(hwnd);
  if (!menu) return;
  const auto item = static_cast<uint16_t>(id);
  if (enable != -1) {
    enableMenuItem(menu, item, MF_BYCOMMAND | (enable == 0 ? MF_GRAYED | MF_DISABLED : MF_ENABLED));
  }
  if (check != -1) checkMenuItem(menu, item, MF_BYCOMMAND | (check == 0 ? MF_UNCHECKED : MF_CHECKED));
  // A popup's items show as they stand when it opens; the bar's own
  // entries need the bar drawn again.
  if (id % 1000 == 0) drawMenuBar(hwnd);
}

}  // namespace qwin
