// The window services: searches over the top-level windows and closing
// applications, showing, moving and titling windows, the background brush,
// the cursor, the window timer, the system font message and the display's
// capabilities. Most are one platform call; the searches and the cursor
// carry their own rules.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "qwin/library.h"

namespace qwin {

using namespace corvane::win;

namespace {

constexpr int kTimerId = 1;
constexpr int kSessionClassSize = 12;
constexpr int kSessionTextSize = 60;
constexpr int kModuleNameSize = 64;

// Handle 0 names the current output window of the previous call; the
// printer page is no window to show, move or title.
Hwnd realWindow(uint16_t hwnd) {
  if (hwnd == 0) {
    const OutputWindow* w = lib().windows.current();
    hwnd = w ? w->hwnd : 0;
  }
  return hwnd == kPrinterPage ? Hwnd{0} : hwnd;
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (corvane::charset::ansiUpper(static_cast<uint8_t>(a[i])) !=
        corvane::charset::ansiUpper(static_cast<uint8_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The file part of the module file name of the window's instance.
std::string moduleFileOf(Hwnd hwnd) {
  char path[kModuleNameSize + 1] = {};
  getModuleFileName(getWindowWord(hwnd, GWW_HINSTANCE), path, kModuleNameSize);
  std::string_view name(path);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return std::string(name);
}

bool moduleMatches(Hwnd hwnd, const char* name) { return sameText(moduleFileOf(hwnd), name); }

// Restarts the enumeration at the first window of hwnd's list.
Hwnd firstWindow(Hwnd hwnd) {
  Hwnd first = hwnd;
  for (Hwnd w = hwnd; w; w = getNextWindow(w, GW_HWNDPREV)) first = w;
  lib().enumeration = first;
  return first;
}

Hwnd nextWindow() {
  Library& l = lib();
  l.enumeration = l.enumeration ? getNextWindow(l.enumeration, GW_HWNDNEXT) : Hwnd{0};
  return l.enumeration;
}

void showCursorOf(const OutputWindow& w) {
  lib().cursorOwner = w.hwnd;
  setCursor(w.cursor);
}

}  // namespace

uint16_t getWindowInList(uint16_t hwnd, char* className, int16_t classSize, char* text,
                         int16_t textSize) {
  const Hwnd found = className && className[0] == ' ' ? firstWindow(hwnd) : nextWindow();
  if (className && classSize > 0) {
    className[0] = 0;
    if (found) getClassName(found, className, classSize);
  }
  if (text && textSize > 0) {
    text[0] = 0;
    if (found) getWindowText(found, text, textSize);
  }
  return found;
}

uint16_t getSessionWindow(uint16_t hwnd, const char* prefix) {
  const std::string_view wanted = prefix ? prefix : "";
  for (Hwnd w = firstWindow(hwnd); w; w = nextWindow()) {
    char cls[kSessionClassSize] = {}, text[kSessionTextSize] = {};
    getClassName(w, cls, sizeof cls);
    getWindowText(w, text, sizeof text);
    const std::string_view name(cls);
    if (name.size() >= wanted.size() && sameText(name.substr(0, wanted.size()), wanted)) return w;
  }
  return 0;
}

uint16_t getProgramWindow(uint16_t hwnd, const char* name) {
  if (!name) return 0;
  for (Hwnd w = firstWindow(hwnd); w; w = nextWindow()) {
    if (getParent(w) == 0 && moduleMatches(w, name)) return w;
  }
  return 0;
}

int16_t stopApplication(uint16_t hwnd, const char* name) {
  if (!name || !name[0]) return postMessage(realWindow(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0) ? 1 : 0;
  int16_t asked = 0;
  for (Hwnd w = firstWindow(hwnd); w; w = nextWindow()) {
    if (moduleMatches(w, name) && postMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0)) ++asked;
  }
  return asked;
}

int16_t showProgramWindow(uint16_t hwnd, int16_t command) {
  const Hwnd w = realWindow(hwnd);
  return w && showWindow(w, command) ? 1 : 0;
}

int16_t sizeWindow(uint16_t hwnd, int16_t x, int16_t y, int16_t width, int16_t height) {
  const Hwnd w = realWindow(hwnd);
  return w && moveWindow(w, x, y, width, height, true) ? 1 : 0;
}

void windowTitle(uint16_t hwnd, const char* text) {
  if (const Hwnd w = realWindow(hwnd)) setWindowText(w, text ? text : "");
}

void background(uint16_t hwnd, int16_t index) {
  OutputWindow* w = lookupWindow(hwnd);
  // Only the six stock brushes can be a background.
  if (!w || index < WHITE_BRUSH || index > NULL_BRUSH) return;
  w->backgroundBrush = index;
  if (w->isPrinterPage()) return;
  setClassWord(w->hwnd, GCW_HBRBACKGROUND, getStockObject(index));
  invalidateRect(w->hwnd, nullptr, true);
  drawMenuBar(w->hwnd);
}

uint32_t setSystemFont(uint16_t hwnd) {
  const Hwnd w = realWindow(hwnd);
  return w ? static_cast<uint32_t>(sendMessage(w, WM_SETFONT, getStockObject(SYSTEM_FIXED_FONT), 0)) : 0u;
}

int16_t deviceInfo(int16_t index) {
  const Hdc ic = createIC("DISPLAY", nullptr, nullptr, nullptr);
  if (!ic) return 0;
  const int value = getDeviceCaps(ic, index);
  deleteDC(ic);
  return w16(value);
}

void cursor(int16_t type, uint16_t hwnd) {
  Library& l = lib();
  if (type == -2) {
    if (hwnd != 0 && hwnd == l.cursorOwner) return;
    if (OutputWindow* w = lookupWindow(hwnd)) showCursorOf(*w);
    return;
  }
  if (type == -1) {
    // The window's own record: the current one may be another window, or
    // the printer page after LPRINT.
    l.cursorOwner = hwnd;
    if (const OutputWindow* w = l.windows.find(hwnd); w && !w->isPrinterPage()) setCursor(w->cursor);
    return;
  }
  uint16_t id = IDC_ARROW;
  switch (type) {
    case 1: id = IDC_IBEAM; break;
    case 2: id = IDC_WAIT; break;
    case 3: id = IDC_CROSS; break;
    default: break;
  }
  const Hcursor shape = loadCursor(0, id);
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  w->cursor = shape;
  showCursorOf(*w);
}

void setWindowTimer(uint16_t hwnd, int16_t interval) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  // A running timer must be stopped before it takes a new interval.
  if (w->timerInterval != 0 && interval == 0) {
    killTimer(w->hwnd, kTimerId);
    w->timerInterval = 0;
  } else if (w->timerInterval == 0 && interval != 0) {
    if (setTimer(w->hwnd, kTimerId, static_cast<uint16_t>(interval))) w->timerInterval = interval;
  }
}

}  // namespace qwin
