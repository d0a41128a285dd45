// The window table's lookup with a new record's initialisation, device
// contexts, the printer information context, and creating and deleting
// output windows (with the "qWindow" class of the windows this library
// creates itself).
#include <cstring>
#include <string>

#include "qwin/dialogs.h"
#include "qwin/file_dialog.h"
#include "qwin/library.h"
#include "qwin/menus.h"
#include "qwin/procedures.h"

namespace qwin {

using namespace corvane::win;

Library& lib() {
  static Library library;
  return library;
}

namespace {

constexpr const char* kClassName = "qWindow";

void initialise(OutputWindow& w) {
  w.font = getStockObject(SYSTEM_FIXED_FONT);
  w.cursor = loadCursor(0, IDC_ARROW);
  {
    // Measured with the context's default font, as a new context comes.
    WindowDC dc(w.hwnd);
    TextMetric tm;
    if (dc && getTextMetrics(dc.get(), &tm)) {
      w.lineHeight = pageY(w, tm.height + tm.externalLeading);
      w.charWidth = pageX(w, tm.aveCharWidth);
    }
  }
  updateScrollRanges(w, false);
}

// The procedure of "qWindow": painting, sizing and scrolling come here, as
// the main program's window procedure forwards them; a destroyed window
// gives its slot back.
LResult handleMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_PAINT:
      paint(hwnd, 0, 1);
      return 0;
    case WM_SIZE:
      takeSize(hwnd, wParam, static_cast<uint32_t>(lParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      scroll(hwnd, message, wParam, static_cast<uint32_t>(lParam));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_PRIOR || wParam == VK_NEXT) {
        scroll(hwnd, WM_VSCROLL, wParam == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (OutputWindow* w = lib().windows.find(hwnd)) {
        w->list.clear();
        lib().windows.release(w);
      }
      return 0;
    default:
      break;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

// Called from the platform's event dispatch, which no exception may reach:
// a message whose handling runs out of memory counts as handled.
LResult qWindowProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  try {
    return handleMessage(hwnd, message, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

bool registerWindowClass(Hinstance instance) {
  Library& l = lib();
  if (l.classRegistered) return true;
  WndClass c;
  c.wndProc = qWindowProc;
  c.instance = instance;
  c.cursor = loadCursor(0, IDC_ARROW);
  c.background = getStockObject(WHITE_BRUSH);
  c.className = kClassName;
  l.classRegistered = registerClass(c) != 0;
  l.instance = instance;
  return l.classRegistered;
}

// "NAME,DRIVER,PORT": the name up to the first comma, then the driver and
// the port as the next two words separated by blanks or commas.
bool splitDevice(const std::string& entry, std::string* device, std::string* driver,
                 std::string* port) {
  const size_t comma = entry.find(',');
  if (comma == std::string::npos || comma == 0) return false;
  *device = entry.substr(0, comma);
  std::string* words[2] = {driver, port};
  size_t at = comma + 1;
  for (std::string* word : words) {
    at = entry.find_first_not_of(" ,", at);
    if (at == std::string::npos) return false;
    const size_t end = entry.find_first_of(" ,", at);
    *word = entry.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? entry.size() : end;
  }
  return true;
}

}  // namespace

void resetLibrary() {
  resetDialogs();
  resetMenus();
  resetFileDialog();
  resetProcedures();
  Library& l = lib();
  for (int i = 0; i < kSlotCount; ++i) l.windows.slot(i).list.clear();
  l.windows.reset();
  deletePrinterIC();
  if (l.classRegistered) unregisterClass(kClassName, l.instance);
  l = Library{};
}

OutputWindow* lookupWindow(uint16_t hwnd) {
  const WindowTable::Lookup r = lib().windows.lookup(hwnd);
  if (r.window && r.taken) initialise(*r.window);
  return r.window;
}

WindowDC::WindowDC(uint16_t hwnd)
    : hwnd_(hwnd), hdc_(hwnd == kPrinterPage ? printerIC() : getDC(hwnd)) {}

WindowDC::~WindowDC() {
  if (hdc_ && hwnd_ != kPrinterPage) releaseDC(hwnd_, hdc_);
}

Hdc printerIC() {
  Library& l = lib();
  if (l.printerIC) return l.printerIC;
  char entry[64] = {};
  getProfileString("windows", "device", "", entry, sizeof entry);
  std::string device, driver, port;
  if (!splitDevice(entry, &device, &driver, &port)) return 0;
  l.printerIC = createIC(driver.c_str(), device.c_str(), port.c_str(), nullptr);
  if (!l.printerIC) return 0;
  Point exponents;
  if (escape(l.printerIC, GETSCALINGFACTOR, 0, nullptr, &exponents) > 0) {
    l.exponentX = exponents.x;
    l.exponentY = exponents.y;
  }
  return l.printerIC;
}

void deletePrinterIC() {
  Library& l = lib();
  if (l.printerIC) deleteDC(l.printerIC);
  l.printerIC = 0;
}

int16_t pageX(const OutputWindow& w, int v) { return w16(w.isPrinterPage() ? v >> lib().exponentX : v); }
int16_t pageY(const OutputWindow& w, int v) { return w16(w.isPrinterPage() ? v >> lib().exponentY : v); }

int16_t createOutputWindow(uint16_t handle, int16_t x, int16_t y, int16_t width, int16_t height) {
  WindowTable& table = lib().windows;
  if (x == -1) {
    // Adopt an existing window; the printer page comes with it, emptied.
    if (!lookupWindow(handle)) return 0;
    OutputWindow* page = lookupWindow(kPrinterPage);
    if (!page) return 0;
    clearWindow(kPrinterPage);
    return w16(table.slotNumber(page) + 1);
  }
  if (!table.hasFreeSlot()) return 0;
  registerWindowClass(handle);
  const Hwnd hwnd = corvane::win::createWindow(kClassName, "Application", WS_OVERLAPPEDWINDOW, x, y,
                                               width, height, 0, 0, handle);
  if (!hwnd) return 0;
  showWindow(hwnd, SW_SHOW);
  updateWindow(hwnd);
  OutputWindow* w = lookupWindow(hwnd);
  return w ? w16(table.slotNumber(w) + 1) : int16_t{0};
}

void deleteOutputWindow(uint16_t hwnd) {
  if (!lib().windows.find(hwnd)) return;
  clearWindow(hwnd);
  // The clear may have repainted the window; its slot is still the same.
  if (OutputWindow* w = lib().windows.find(hwnd)) {
    w->list.clear();
    lib().windows.release(w);
  }
}

}  // namespace qwin
