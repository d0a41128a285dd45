// Classes and windows: the window list, each window's record, its geometry,
// words and procedure, the focus, the default window procedure, cursors and
// modules. The Qt widgets that show windows (qt_view.cpp) only mirror these
// records and report what the user does.
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/charset.h"
#include "platform/gdi.h"
#include "platform/internal.h"
#include "platform/le_words.h"
#include "platform/menu.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

// One entry of the module table. A module's handle is its position in State::modules plus 0x0010,
// so the third entry is 0x0012. Entries are therefore only appended, or all dropped together by
// clearModules.
struct Module {
  std::string path;  // UTF-8
};

// Cursor handles count up from here in the order of kCursorIds: 0x0020 is the arrow, 0x0021 the
// I-beam. cursorHandle and cursorId convert between the two.
constexpr Hcursor kCursorBase = 0x0020;
// The position in this array decides the handle. The arrow has to stay first, because
// State::cursor starts out as the bare base value.
const uint16_t kCursorIds[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,   IDC_CROSS,
                               IDC_UPARROW,  IDC_SIZE,     IDC_ICON,   IDC_SIZENWSE,
                               IDC_SIZENESW, IDC_SIZEWE,   IDC_SIZENS};

// Everything the functions below share. Lists and the focus hold handles rather than record
// pointers, so a window destroyed while a message is being handled shows up as a failed lookup.
struct State {
  HandleTable<WindowRec> windows{0x0010, 0x7FFF};
  std::vector<std::unique_ptr<WindowClassRec>> classes;
  std::vector<Hwnd> topLevels;  // the window list, top first
  // Handed out once per created window and only ever increased.
  uint64_t nextOrder = 1;
  Hwnd active = 0;
  Hwnd focus = 0;
  // Set by setMouseWindow. setCursor uses it to find the top-level window whose view has to show a
  // new cursor.
  Hwnd mouseWindow = 0;
  Hcursor cursor = kCursorBase;  // the arrow
  std::vector<Module> modules;
  // Zero until programInstance first registers the running executable.
  Hinstance program = 0;
  // Goes back to false in destroyAllWindows together with the classes, so the next registration or
  // creation brings the built-in classes back.
  bool builtInsRegistered = false;
  bool altAlone = false;  // Alt is down and no other key came since
};

// The static inside the function is made on first use, so it doesn't depend on the order in which
// other static objects are set up.
State& st() {
  static State s;
  return s;
}

// Keys typed in a child window act on the menu bar of its top-level window. F10 and a lone Alt
// pass 0 as the mnemonic, since no letter was typed.
void menuBarKey(WindowRec* w, uint8_t mnemonic) {
  WindowRec* root = rootOf(w);
  if (root && root->menu && root->view) root->view->activateMenuBar(mnemonic);
}

// Whether a top-level item of the window's menu has `ch` as its mnemonic.
bool menuHasMnemonic(const WindowRec* w, uint8_t ch) {
  // The cast is needed only because rootOf takes a non-const pointer; nothing is written through
  // it.
  const WindowRec* root = rootOf(const_cast<WindowRec*>(w));
  const MenuRec* menu = root ? menuRec(root->menu) : nullptr;
  if (!menu) return false;
  for (const MenuItemRec& item : menu->items) {
    // Only the first ampersand counts, and case is ignored: "E&xit" answers to x and X. An
    // ampersand at the very end marks nothing.
    const size_t amp = item.text.find('&');
    if (amp != std::string::npos && amp + 1 < item.text.size() &&
        charset::ansiUpper(static_cast<uint8_t>(item.text[amp + 1])) == charset::ansiUpper(ch)) {
      return true;
    }
  }
  return false;
}

void ensureBuiltIns() {
  if (st().builtInsRegistered) return;
  // Set before the call, so a call that comes back here during registration returns at once
  // instead of recursing.
  st().builtInsRegistered = true;
  registerBuiltInClasses();
}

// Compares upper-cased names, so "BUTTON" and "Button" are one class. The pointer stays good while
// the class is registered, even when the vector grows, because the vector holds owning pointers;
// window records keep it in cls.
WindowClassRec* findClass(const char* name) {
  if (!name) return nullptr;
  const std::string wanted = charset::ansiUpper(name);
  for (auto& c : st().classes) {
    if (charset::ansiUpper(c->name) == wanted) return c.get();
  }
  return nullptr;
}

void prepend(std::vector<Hwnd>& list, Hwnd hwnd) {
  list.push_back(hwnd);
  // Moves the appended handle to the front and keeps the order of the rest: {a, b, c} becomes {c,
  // a, b}.
  std::rotate(list.begin(), list.end() - 1, list.end());
}

// The list that holds this window: its parent's children, or the window list for a top-level
// window. A child whose parent can't be found also falls through to the window list.
std::vector<Hwnd>& siblingsOf(WindowRec& w) {
  if (w.style & WS_CHILD) {
    if (WindowRec* p = windowRec(w.parent)) return p->children;
  }
  return st().topLevels;
}

void unlink(WindowRec& w) {
  auto& list = siblingsOf(w);
  list.erase(std::remove(list.begin(), list.end(), w.hwnd), list.end());
}

// Brings a top-level window to the front of the window list and makes it active; null and child
// windows are ignored. The list is reordered even if the window is already active, but messages go
// out only on a real change.
void activate(WindowRec* w) {
  if (!w || (w->style & WS_CHILD)) return;
  const Hwnd hwnd = w->hwnd;
  auto& list = st().topLevels;
  auto it = std::find(list.begin(), list.end(), hwnd);
  // Moves just this one entry to the front. With {a, b, c} and c activated the list becomes {c, a,
  // b}.
  if (it != list.end()) std::rotate(list.begin(), it, it + 1);
  const Hwnd old = st().active;
  if (old == w->hwnd) return;
  // Stored before any message is sent, so a window procedure that asks for the active window
  // already sees the new one.
  st().active = w->hwnd;
  // The window losing activation hears first, with 0, then the new one with 1. Each is given the
  // other's handle in lParam.
  if (old && isWindow(old)) sendMessage(old, WM_ACTIVATE, 0, makeLong(w->hwnd, 0));
  sendMessage(w->hwnd, WM_ACTIVATE, 1, makeLong(old, 0));
  if (w->view) w->view->raise();
}

// The inverse of cursorId. An id that isn't in the table gives 0, which is no cursor handle.
Hcursor cursorHandle(uint16_t id) {
  for (size_t i = 0; i < std::size(kCursorIds); ++i) {
    if (kCursorIds[i] == id) return static_cast<Hcursor>(kCursorBase + i);
  }
  return 0;
}

// The colour new image area starts with: the class's background brush, or white if it yields no
// colour. The top byte is forced to 0xFF so the pixel is opaque.
QRgb classColor(const WindowRec& w) {
  uint32_t c = 0xFFFFFFFFu;
  if (w.cls && brushColorForErase(w.cls->background, &c)) return c | 0xFF000000u;
  return 0xFFFFFFFFu;
}

}  // namespace

// A window counts as its own descendant. The walk follows parents only, never owners, so a dialog
// isn't a descendant of the window that owns it.
bool isDescendant(Hwnd ancestor, Hwnd hwnd) {
  for (WindowRec* w = windowRec(hwnd); w; w = windowRec(w->parent)) {
    if (w->hwnd == ancestor) return true;
    if (!(w->style & WS_CHILD)) break;
  }
  return false;
}

// Makes the root image fit the client area, keeping what it shows.
void fitImage(WindowRec& w) {
  // Only top-level windows have an image; child windows draw on the one of their root.
  if (w.style & WS_CHILD) return;
  const int cw = clientWidth(w), ch = clientHeight(w);
  if (w.image && w.image->width() == cw && w.image->height() == ch) return;
  // With an empty client area this stays a null QImage, not a null pointer, so users of the image
  // must test isNull as well.
  auto image = std::make_unique<QImage>();
  if (cw > 0 && ch > 0) {
    *image = QImage(cw, ch, QImage::Format_RGB32);
    image->fill(classColor(w));
    if (w.image && !w.image->isNull()) {
      const int cx = std::min(cw, w.image->width()), cy = std::min(ch, w.image->height());
      for (int y = 0; y < cy; ++y) {
        // Format_RGB32 takes four bytes per pixel. Rows are copied one at a time because images of
        // different widths have different row lengths. Going from 640x480 to 800x400 keeps the top
        // left 640x400.
        std::memcpy(image->scanLine(y), w.image->constScanLine(y), static_cast<size_t>(cx) * 4);
      }
    }
  }
  w.image = std::move(image);
}

// Tells the window its client size. Minimized wins over maximized and reports 0 by 0. A change
// that came from the view goes through deliverLater; one made by the program is sent at once and
// may run code that destroys the window.
void sendSize(WindowRec& w, bool fromView) {
  const uint16_t type = w.minimized ? SIZE_MINIMIZED : w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  const int cw = w.minimized ? 0 : clientWidth(w), ch = w.minimized ? 0 : clientHeight(w);
  if (fromView) {
    deliverLater(w.hwnd, WM_SIZE, type, makeLong(cw, ch));
  } else {
    sendMessage(w.hwnd, WM_SIZE, type, makeLong(cw, ch));
  }
}

// Follows up a size change that is already stored in the record. The caller measures the old
// client size before overwriting the fields and passes it in; the difference decides what is
// redrawn.
void clientChanged(Hwnd hwnd, int oldW, int oldH, bool fromView) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  const int cw = clientWidth(*w), ch = clientHeight(*w);
  if (cw == oldW && ch == oldH) return;
  fitImage(*w);
  // Either style flag makes a change in either direction redraw the whole client area.
  const bool redrawAll = w->cls && (w->cls->style & (CS_HREDRAW | CS_VREDRAW)) != 0;
  if (redrawAll) {
    invalidateRect(hwnd, nullptr, true);
  } else {
    // Only newly uncovered strips are redrawn. Growing from 100x80 to 120x90 invalidates
    // (100,0)-(120,90) and (0,80)-(120,90); shrinking adds nothing.
    if (cw > oldW) {
      Rect r{oldW, 0, cw, ch};
      invalidateRect(hwnd, &r, true);
    }
    if (ch > oldH) {
      Rect r{0, oldH, cw, ch};
      invalidateRect(hwnd, &r, true);
    }
  }
  // After shrinking, parts of the pending update region that now lie outside the client area are
  // dropped.
  w->update &= QRegion(0, 0, std::max(cw, 0), std::max(ch, 0));
  if (w->view) w->view->syncGeometry();
  // A minimized window gets its 0 by 0 WM_SIZE from showWindow or viewStateChanged instead.
  if (!w->minimized) sendSize(*w, fromView);
}

// Null for 0 and for unknown handles, but a window that is being destroyed is still found;
// isWindow is the test that excludes it. Look a record up again after sending a message, since the
// handler may have destroyed it.
WindowRec* windowRec(Hwnd hwnd) { return hwnd ? st().windows.get(hwnd) : nullptr; }

// Climbs to the top-level window, which is its own root even if it has an owner. The result is
// null for null input or when a parent on the way is gone.
WindowRec* rootOf(WindowRec* w) {
  while (w && (w->style & WS_CHILD)) w = windowRec(w->parent);
  return w;
}

// The record's width includes a shown vertical scroll bar, which is taken off here. Very narrow
// windows give 0, not a negative width.
int clientWidth(const WindowRec& w) {
  return std::max(0, w.width - (w.vbar.shown ? kScrollBarSize : 0));
}
// The record's height also covers the menu bar and a shown horizontal scroll bar.
int clientHeight(const WindowRec& w) {
  return std::max(0, w.height - w.menuHeight - (w.hbar.shown ? kScrollBarSize : 0));
}

// Adds up positions until the root, whose own position isn't counted because its image starts at
// its client area. A child at (10,20) inside a child at (5,5) gives (15,25) when neither has a
// menu height.
QPoint clientOffsetInRoot(const WindowRec& w) {
  QPoint off(0, 0);
  const WindowRec* c = &w;
  while (c && (c->style & WS_CHILD)) {
    off += QPoint(c->x, c->y + c->menuHeight);
    c = windowRec(c->parent);
  }
  return off;
}

void imageChanged(WindowRec* root, const QRect& area) {
  if (root && root->view && !area.isEmpty()) root->view->imageChanged(area);
}

namespace {

// A child window that draws on its parent's picture (not a control).
bool drawsOnPicture(const WindowRec& w) { return (w.style & WS_CHILD) && !w.control; }

QRect rectInParentClient(const WindowRec& w) { return QRect(w.x, w.y, w.width, w.height); }

}  // namespace

// The part of the root image this window may draw on: its client area without its visible child
// windows, cut to the client area of each parent. Controls aren't subtracted, as they don't draw
// on the picture.
QRegion drawableInRoot(const WindowRec& w) {
  QRegion region(QRect(0, 0, clientWidth(w), clientHeight(w)));
  for (Hwnd c : w.children) {
    const WindowRec* child = windowRec(c);
    if (child && child->visible && drawsOnPicture(*child)) region -= rectInParentClient(*child);
  }
  // Shifted only after the children are cut out: their rectangles are in this window's client
  // coordinates, while the clipping below works in those of the root.
  region.translate(clientOffsetInRoot(w));
  // Within every parent's client area.
  for (const WindowRec* p = &w; p && (p->style & WS_CHILD);) {
    p = windowRec(p->parent);
    if (!p) break;
    region &= QRect(clientOffsetInRoot(*p), QSize(clientWidth(*p), clientHeight(*p)));
  }
  return region;
}

// Descends from the root one level at a time to the deepest visible child under the point.
// Controls are passed over, because they are shown by views of their own.
Hwnd windowAtPoint(Hwnd root, QPoint p, QPoint* local) {
  WindowRec* w = windowRec(root);
  if (!w) return 0;
  QPoint at = p;  // in w's client coordinates
  bool enabled = w->enabled;
  while (true) {
    WindowRec* hit = nullptr;
    // Children are kept top first, so the first match is the one the user sees where siblings
    // overlap.
    for (Hwnd c : w->children) {
      WindowRec* child = windowRec(c);
      if (child && child->visible && drawsOnPicture(*child) && rectInParentClient(*child).contains(at)) {
        hit = child;
        break;
      }
    }
    if (!hit) break;
    w = hit;
    at -= QPoint(hit->x, hit->y);
    // One disabled window on the way down makes the result 0, even if the window hit is itself
    // enabled.
    enabled = enabled && hit->enabled;
  }
  // Filled in even when a disabled window turns the result into 0, but left untouched when the
  // root handle is unknown.
  if (local) *local = at;
  return enabled ? w->hwnd : 0;
}

// Controls must be told when a window above them moves, hides or is disabled, since their own
// records don't change then. The recursion passes through plain child windows too, as a control
// can sit at any depth.
void syncDescendantControls(WindowRec* w) {
  if (!w) return;
  for (Hwnd c : w->children) {
    WindowRec* child = windowRec(c);
    if (!child) continue;
    if (child->controlView) {
      child->controlView->syncGeometry();
      child->controlView->syncShown();
      child->controlView->syncEnabled();
    }
    syncDescendantControls(child);
  }
}

// Gives Qt's focus to the widget that receives keys for this window: a control's own view, or the
// root's view for any other window. The focus in State isn't touched here.
void syncQtFocus(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  if (w->controlView) {
    w->controlView->takeFocus();
  } else if (WindowRec* root = rootOf(w); root && root->view) {
    root->view->takeFocus();
  }
}

// The counterpart of activate for a change Qt has already made: the state and the window list
// follow at once, the messages go through deliverLater, and the view isn't raised again.
void viewActivated(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w || w->destroying || (w->style & WS_CHILD) || st().active == hwnd) return;
  const Hwnd old = st().active;
  st().active = hwnd;
  auto& list = st().topLevels;
  if (auto it = std::find(list.begin(), list.end(), hwnd); it != list.end()) std::rotate(list.begin(), it, it + 1);
  if (old) deliverLater(old, WM_ACTIVATE, 0, makeLong(hwnd, 0));
  deliverLater(hwnd, WM_ACTIVATE, 1, makeLong(old, 0));
}

// Takes over a focus change made by Qt. The loser's message is queued before the winner's, as in
// setFocus.
void viewFocused(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w || w->destroying) return;
  State& s = st();
  // The client area of a window got Qt's focus while the layer's focus is
  // already on it or on one of its child windows: nothing moved.
  if (!w->control && s.focus && (s.focus == hwnd || isDescendant(hwnd, s.focus))) return;
  if (s.focus == hwnd) return;
  const Hwnd old = s.focus;
  s.focus = hwnd;
  if (old) deliverLater(old, WM_KILLFOCUS, hwnd, 0);
  deliverLater(hwnd, WM_SETFOCUS, old, 0);
}

void viewResized(Hwnd hwnd, int width, int height) {
  WindowRec* w = windowRec(hwnd);
  // This also stops the echo of a resize the program asked for, since moveWindow stores the new
  // size before it tells the view.
  if (!w || (w->width == width && w->height == height)) return;
  // Must be measured before the new size is stored, or clientChanged would see no difference.
  const int oldW = clientWidth(*w), oldH = clientHeight(*w);
  w->width = width;
  w->height = height;
  clientChanged(hwnd, oldW, oldH, true);
  syncDescendantControls(w);
}

void viewMoved(Hwnd hwnd, int x, int y) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->x == x && w->y == y)) return;
  w->x = x;
  w->y = y;
  // Reports where the client area starts, below the menu bar: a window at y 100 with a 20 high
  // menu bar reports 120.
  deliverLater(hwnd, WM_MOVE, 0, makeLong(x, y + w->menuHeight));
}

void viewStateChanged(Hwnd hwnd, bool minimized, bool maximized) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->minimized == minimized && w->maximized == maximized)) return;
  // Only coming back from minimized needs a full redraw here; a mere change of maximized relies on
  // the resize that goes with it.
  const bool restored = w->minimized && !minimized;
  w->minimized = minimized;
  w->maximized = maximized;
  if (restored) invalidateRect(hwnd, nullptr, true);
  sendSize(*w, true);
}

void forEachWindow(const std::function<void(WindowRec*)>& f) {
  st().windows.forEach([&](Hwnd, WindowRec* w) { f(w); });
}

void setMouseWindow(Hwnd hwnd) { st().mouseWindow = hwnd; }

void destroyAllWindows() {
  while (!st().topLevels.empty()) {
    Hwnd h = st().topLevels.front();
    // A destroyed window takes itself off the list. When destroyWindow refuses, the entry is
    // removed by hand, otherwise this loop would never end.
    if (!destroyWindow(h)) st().topLevels.erase(st().topLevels.begin());
  }
  // Catches windows that weren't reachable through the window list.
  for (Hwnd h : st().windows.handles()) destroyWindow(h);
  clearQueue();
  State& s = st();
  // Classes may go only after the windows, because each window record points at its class.
  s.classes.clear();
  s.builtInsRegistered = false;
  s.active = s.focus = s.mouseWindow = 0;
}

// A name that is already taken is left as it is. The builtIn mark keeps the class from being
// unregistered and lets createWindow look for a control kind.
void addBuiltInClass(const WndClass& cls) {
  if (findClass(cls.className)) return;
  auto c = std::make_unique<WindowClassRec>();
  c->name = cls.className;
  c->style = cls.style;
  c->proc = cls.wndProc;
  c->cursor = cls.cursor;
  c->background = cls.background;
  c->wndExtra = cls.wndExtra;
  c->builtIn = true;
  st().classes.push_back(std::move(c));
}

// Module handles given out before this no longer mean anything. With program back at 0,
// programInstance registers the executable afresh.
void clearModules() {
  st().modules.clear();
  st().program = 0;
}

}  // namespace detail

using namespace detail;

// ---- Classes ---------------------------------------------------------------------------
Atom registerClass(const WndClass& cls) {
  // Comes first so that a program class named like a built-in one is refused as a duplicate.
  ensureBuiltIns();
  if (!cls.className || !*cls.className || !cls.wndProc || findClass(cls.className)) return 0;
  // The sizes are later cast to size_t, so a negative one would become a huge allocation.
  if (cls.clsExtra < 0 || cls.wndExtra < 0 || cls.clsExtra > 4096 || cls.wndExtra > 4096) return 0;
  auto c = std::make_unique<WindowClassRec>();
  c->name = cls.className;
  c->style = cls.style;
  c->proc = cls.wndProc;
  c->instance = cls.instance;
  c->icon = cls.icon;
  c->cursor = cls.cursor;
  c->background = cls.background;
  c->wndExtra = cls.wndExtra;
  // These bytes start at zero and are shared by the windows of the class, unlike wndExtra, which
  // is allocated per window.
  c->extra.assign(static_cast<size_t>(cls.clsExtra), 0);
  st().classes.push_back(std::move(c));
  return static_cast<Atom>(0xC000 + st().classes.size());
}

bool unregisterClass(const char* className, Hinstance) {
  WindowClassRec* c = findClass(className);
  if (!c || c->builtIn) return false;
  // Windows point straight at their class record, so a class in use can't be removed.
  for (Hwnd h : st().windows.handles()) {
    WindowRec* w = st().windows.get(h);
    if (w && w->cls == c) return false;
  }
  auto& v = st().classes;
  v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
  return true;
}

// Copies at most size - 1 characters and ends them with a zero. "Button" into a buffer of 4 gives
// "But" and returns 3.
int getClassName(Hwnd hwnd, char* buffer, int size) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int n = std::min(size - 1, static_cast<int>(w->cls->name.size()));
  std::memcpy(buffer, w->cls->name.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

uint16_t getClassWord(Hwnd hwnd, int index) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  WindowClassRec& c = *w->cls;
  switch (index) {
    case GCW_HBRBACKGROUND: return c.background;
    case GCW_HCURSOR: return c.cursor;
    case GCW_HICON: return c.icon;
    case GCW_HMODULE: return c.instance;
    case GCW_CBWNDEXTRA: return static_cast<uint16_t>(c.wndExtra);
    case GCW_CBCLSEXTRA: return static_cast<uint16_t>(c.extra.size());
    case GCW_STYLE: return c.style;
    default: break;
  }
  // Other indexes are byte offsets into the class's extra bytes, and both bytes must fit: with 4
  // extra bytes, 0 to 2 are valid.
  if (index < 0 || index + 2 > static_cast<int>(c.extra.size())) return 0;
  return readLe16(&c.extra[static_cast<size_t>(index)]);
}

uint16_t setClassWord(Hwnd hwnd, int index, uint16_t value) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  // The record is shared, so a new brush, cursor, icon or style applies to every window of the
  // class.
  WindowClassRec& c = *w->cls;
  uint16_t old = getClassWord(hwnd, index);
  switch (index) {
    case GCW_HBRBACKGROUND: c.background = value; return old;
    case GCW_HCURSOR: c.cursor = value; return old;
    case GCW_HICON: c.icon = value; return old;
    case GCW_STYLE: c.style = value; return old;
    // These describe the module and fixed allocations and can't be changed; the answer is 0 rather
    // than the old value.
    case GCW_HMODULE: case GCW_CBWNDEXTRA: case GCW_CBCLSEXTRA: return 0;
    default: break;
  }
  if (index < 0 || index + 2 > static_cast<int>(c.extra.size())) return 0;
  writeLe16(&c.extra[static_cast<size_t>(index)], value);
  return old;
}

// ---- Windows ---------------------------------------------------------------------------
Hwnd createWindow(const char* className, const char* title, uint32_t style, int x, int y, int width,
                  int height, Hwnd parent, Hmenu menu, Hinstance instance, const void* createParams) {
  ensureBuiltIns();
  WindowClassRec* cls = findClass(className);
  if (!cls) return 0;
  const bool child = (style & WS_CHILD) != 0;
  // A child can't exist without a live parent. For other windows the parent is optional, but a
  // non-zero one must exist.
  if (child && !windowRec(parent)) return 0;
  if (parent && !windowRec(parent)) return 0;
  auto rec = std::make_unique<WindowRec>();
  WindowRec& w = *rec;
  w.cls = cls;
  w.proc = cls->proc;
  // Visibility and the enabled state live in fields of their own, so they are kept out of the
  // stored style; getWindowLong puts the bits back.
  w.style = style & ~(WS_VISIBLE | WS_DISABLED);
  w.enabled = !(style & WS_DISABLED);
  w.title = title ? title : "";
  w.instance = instance;
  if (child) {
    w.parent = parent;
    // For a child the menu argument carries its id, as it has no menu bar.
    w.id = menu;
  } else {
    // The owner of a window is always a top-level window.
    WindowRec* owner = rootOf(windowRec(parent));
    w.owner = owner ? owner->hwnd : 0;
    w.menu = menu;
  }
  // Default positions step by 24 pixels and start over after eight windows: 32, 56 and so on up to
  // 200, then 32 again.
  static int cascade = 0;
  // A default x decides y as well, whatever was passed for it; the same holds for width and height
  // below.
  if (x == CW_USEDEFAULT) {
    x = 32 + 24 * (cascade % 8);
    y = 32 + 24 * (cascade % 8);
    ++cascade;
  }
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  w.x = x;
  w.y = y;
  w.width = std::max(0, width);
  w.height = std::max(0, height);
  w.extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  if (cls->builtIn && child) {
    // A control's scroll bars belong to its widget, not to the window.
    if (const auto kind = controlKindOf(cls->proc); kind) w.control = std::make_unique<ControlState>(*kind);
  }
  if (!w.control) {
    // Set before the image is made, since shown scroll bars make the client area smaller.
    if (style & WS_HSCROLL) w.hbar = {0, 100, 0, true};
    if (style & WS_VSCROLL) w.vbar = {0, 100, 0, true};
  }
  w.order = st().nextOrder++;
  // The table owns the record from here on.
  const Hwnd hwnd = st().windows.add(std::move(rec));
  if (!hwnd) return 0;
  WindowRec* wp = windowRec(hwnd);
  WindowRec* pp = windowRec(parent);
  if (!wp || (child && !pp)) return 0;
  // The record has to know its handle before a view is made for it or a message is sent to it.
  wp->hwnd = hwnd;
  if (child) {
    // Children keep the order they were made in: the first is on top and
    // first in the Tab order of a dialog.
    pp->children.push_back(hwnd);
    if (wp->control) wp->controlView = createControlView(wp);
  } else {
    prepend(st().topLevels, hwnd);
    fitImage(*wp);
    wp->view = createView(wp);
    if (wp->menu) showMenuBar(hwnd, false);
  }
  // Carries the resolved position and size in place of CW_USEDEFAULT, but the style as the caller
  // gave it. It lives on this stack frame, so the window procedure may use it only during
  // WM_CREATE.
  CreateStruct cs;
  cs.className = className;
  cs.windowName = title;
  cs.style = style;
  cs.x = x;
  cs.y = y;
  cs.width = width;
  cs.height = height;
  cs.parent = parent;
  cs.menu = menu;
  cs.instance = instance;
  cs.createParams = createParams;
  // A window procedure refuses creation by returning -1. The window is then taken down the normal
  // way, so it still receives WM_DESTROY.
  if (sendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LParam>(&cs)) == -1) {
    destroyWindow(hwnd);
    return 0;
  }
  // Any message can make the program destroy the window, so its existence is checked after each
  // one.
  if (!isWindow(hwnd)) return 0;
  sendSize(*windowRec(hwnd));
  if (!isWindow(hwnd)) return 0;
  sendMessage(hwnd, WM_MOVE, 0, makeLong(x, y));
  if (!isWindow(hwnd)) return 0;
  // Minimized wins over maximized, and either of them shows the window even without WS_VISIBLE.
  if (style & WS_MINIMIZE) showWindow(hwnd, SW_SHOWMINIMIZED);
  else if (style & WS_MAXIMIZE) showWindow(hwnd, SW_SHOWMAXIMIZED);
  else if (style & WS_VISIBLE) showWindow(hwnd, SW_SHOW);
  return isWindow(hwnd) ? hwnd : 0;
}

namespace {

// What a child window that draws on its parent's picture covered must be
// drawn again when it moves, hides or goes.
void exposeInParent(const WindowRec& w) {
  // Reads the current position and visibility, so callers must run it before they change either.
  // The rectangle is in the parent's client coordinates.
  if (!drawsOnPicture(w) || !w.visible) return;
  const Rect r{w.x, w.y, w.x + w.width, w.y + w.height};
  invalidateRect(w.parent, &r, true);
}

}  // namespace

bool destroyWindow(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w || w->destroying) return false;
  // Makes a second call, for example from the WM_DESTROY handler, return false, and makes isWindow
  // false. The record itself stays usable until the end of this function.
  w->destroying = true;
  // Owned windows go first, then the window, then its children.
  for (Hwnd h : st().windows.handles()) {
    // Destroying one owned window can take others of this snapshot with it, so each handle is
    // looked up again.
    WindowRec* o = windowRec(h);
    if (o && o->owner == hwnd && !(o->style & WS_CHILD)) destroyWindow(h);
  }
  if (w->visible && w->view) {
    w->visible = false;
    w->view->syncVisibility();
  }
  exposeInParent(*w);
  sendMessage(hwnd, WM_DESTROY, 0, 0);
  w = windowRec(hwnd);
  // A copy, because each destroyed child removes itself from the window's own list.
  std::vector<Hwnd> children = w->children;
  for (Hwnd c : children) destroyWindow(c);
  w = windowRec(hwnd);
  dropQueued(hwnd);
  dropWindowDCs(hwnd);
  // Finds the sibling list through the parent's record, which is why children have to be gone
  // before their parent leaves the table.
  unlink(*w);
  State& s = st();
  // Cleared without WM_ACTIVATE or WM_KILLFOCUS, so no global state names a handle that is about
  // to disappear.
  if (s.active == hwnd) s.active = 0;
  if (s.focus == hwnd) s.focus = 0;
  if (s.mouseWindow == hwnd) s.mouseWindow = 0;
  if (w->controlView) destroyControlView(w->controlView);
  w->controlView = nullptr;
  if (w->view) destroyView(w->view);
  w->view = nullptr;
  if (w->systemMenu) destroyMenu(w->systemMenu);
  // Takes the record out of the table; w must not be used after this.
  s.windows.take(hwnd);
  return true;
}

// Turns false as soon as destruction begins, while windowRec still finds the record.
bool isWindow(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w && !w->destroying;
}
// True only if the window and all its parents up to the top-level one are visible.
bool isWindowVisible(Hwnd hwnd) {
  for (WindowRec* w = windowRec(hwnd); w; w = windowRec(w->parent)) {
    if (!w->visible) return false;
    if (!(w->style & WS_CHILD)) return true;
  }
  return false;
}
bool isIconic(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w && w->minimized;
}
bool isZoomed(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w && w->maximized;
}
bool isWindowEnabled(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w && w->enabled;
}
// Returns whether the window was disabled before, not whether the call worked. WM_ENABLE is sent
// only on a real change.
bool enableWindow(Hwnd hwnd, bool enable) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return false;
  const bool wasDisabled = !w->enabled;
  if (w->enabled != enable) {
    w->enabled = enable;
    if (w->view) w->view->syncEnabled();
    if (w->controlView) w->controlView->syncEnabled();
    syncDescendantControls(w);
    // A disabled window loses the keyboard focus.
    if (!enable && st().focus && (st().focus == hwnd || isDescendant(hwnd, st().focus))) setFocus(0);
    sendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  }
  return wasDisabled;
}

// Returns whether the window was visible before. The record is changed first, then the views, and
// only then are messages sent, so handlers see the finished state.
bool showWindow(Hwnd hwnd, int command) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return false;
  const bool wasVisible = w->visible;
  const bool wasMin = w->minimized, wasMax = w->maximized;
  bool visible = true, activateIt = true;
  switch (command) {
    case SW_HIDE:
      visible = false;
      activateIt = false;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      w->minimized = true;
      w->maximized = false;
      // Of the three ways to minimize, only SW_SHOWMINIMIZED also activates the window.
      activateIt = command == SW_SHOWMINIMIZED;
      break;
    case SW_SHOWMAXIMIZED:
      w->minimized = false;
      w->maximized = true;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      w->minimized = false;
      w->maximized = false;
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      activateIt = false;
      break;
    // The minimized and maximized state is kept: SW_SHOW on a maximized window leaves it
    // maximized.
    default:  // SW_SHOW and anything else
      break;
  }
  // Has to run while the record still says visible, otherwise nothing in the parent would be
  // redrawn.
  if (!visible && wasVisible) exposeInParent(*w);
  w->visible = visible;
  if (w->view) w->view->syncVisibility();
  if (w->controlView) w->controlView->syncShown();
  if (visible != wasVisible) syncDescendantControls(w);
  if (visible != wasVisible) sendMessage(hwnd, WM_SHOWWINDOW, visible ? 1 : 0, 0);
  // The WM_SHOWWINDOW handler may have destroyed the window.
  w = windowRec(hwnd);
  if (!w) return wasVisible;
  if (visible && (!wasVisible || (wasMin && !w->minimized))) invalidateRect(hwnd, nullptr, true);
  if (w->minimized != wasMin || w->maximized != wasMax) sendSize(*w);
  if (visible && activateIt && isWindow(hwnd)) activate(windowRec(hwnd));
  return wasVisible;
}

bool moveWindow(Hwnd hwnd, int x, int y, int width, int height, bool repaint) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return false;
  width = std::max(0, width);
  height = std::max(0, height);
  const bool moved = w->x != x || w->y != y;
  const bool sized = w->width != width || w->height != height;
  const int oldW = clientWidth(*w), oldH = clientHeight(*w);
  // Exposes the old place, so it has to come before the new position is stored.
  if (moved || sized) exposeInParent(*w);
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  if (w->view) w->view->syncGeometry();
  if (w->controlView) w->controlView->syncGeometry();
  if (moved || sized) syncDescendantControls(w);
  // A plain child window has no image to carry along; what it shows must be drawn again at its new
  // place.
  if (drawsOnPicture(*w) && (moved || sized)) invalidateRect(hwnd, nullptr, true);
  if (sized) {
    clientChanged(hwnd, oldW, oldH);
    if (repaint) invalidateRect(hwnd, nullptr, true);
  }
  if (moved && isWindow(hwnd)) sendMessage(hwnd, WM_MOVE, 0, makeLong(x, y));
  return true;
}

bool setWindowText(Hwnd hwnd, const char* text) {
  if (!isWindow(hwnd)) return false;
  // Sent as a message so that the window's own procedure decides what its text is; the default
  // procedure stores it as the title. Null text becomes an empty string.
  sendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LParam>(text ? text : ""));
  return true;
}

int getWindowText(Hwnd hwnd, char* buffer, int size) {
  if (!isWindow(hwnd) || !buffer || size <= 0) return 0;
  // The buffer size travels in wParam and is capped at 0xFFFF, the largest 16-bit value.
  return static_cast<int>(sendMessage(hwnd, WM_GETTEXT, static_cast<WParam>(std::min(size, 0xFFFF)),
                                      reinterpret_cast<LParam>(buffer)));
}

int getWindowTextLength(Hwnd hwnd) {
  return isWindow(hwnd) ? static_cast<int>(sendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

bool getClientRect(Hwnd hwnd, Rect* rect) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !rect) return false;
  *rect = w->minimized ? Rect{} : Rect{0, 0, clientWidth(*w), clientHeight(*w)};
  return true;
}

bool getWindowRect(Hwnd hwnd, Rect* rect) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !rect) return false;
  Point p{w->x, w->y};
  if (w->style & WS_CHILD) p = clientToScreen(w->parent, p);
  *rect = {p.x, p.y, p.x + w->width, p.y + w->height};
  return true;
}

// Adds each level's position and menu height up to the top-level window, whose position is in
// screen coordinates. With a window at (100,50), a 20 high menu bar and a child at (10,5), the
// child's (0,0) is (110,75).
Point clientToScreen(Hwnd hwnd, Point p) {
  for (WindowRec* w = windowRec(hwnd); w; w = windowRec(w->parent)) {
    p.x += w->x;
    p.y += w->y + w->menuHeight;
    if (!(w->style & WS_CHILD)) break;
  }
  return p;
}

Point screenToClient(Hwnd hwnd, Point p) {
  Point o = clientToScreen(hwnd, {0, 0});
  return {p.x - o.x, p.y - o.y};
}

// For a top-level window this is the owner, which may be 0.
Hwnd getParent(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Sibling relations follow list order, which is top first: GW_HWNDNEXT is the window below,
// GW_HWNDPREV the one above. Both give 0 at the ends of the list.
Hwnd getWindow(Hwnd hwnd, int relation) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  if (relation == GW_OWNER) return (w->style & WS_CHILD) ? 0 : w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  const auto& list = siblingsOf(*w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  if (it == list.end()) return 0;
  switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return std::next(it) == list.end() ? 0 : *std::next(it);
    case GW_HWNDPREV: return it == list.begin() ? 0 : *std::prev(it);
    default: return 0;
  }
}

Hwnd getNextWindow(Hwnd hwnd, int relation) {
  if (relation != GW_HWNDNEXT && relation != GW_HWNDPREV) return 0;
  return getWindow(hwnd, relation);
}

Hwnd getActiveWindow() { return st().active; }

Hwnd setActiveWindow(Hwnd hwnd) {
  const Hwnd old = st().active;
  WindowRec* w = windowRec(hwnd);
  if (w && !(w->style & WS_CHILD)) activate(w);
  return old;
}

Hwnd getFocus() { return st().focus; }

// Returns the window that had the focus before, and 0 if the new handle isn't a live window.
// Passing 0 takes the focus away from every window.
Hwnd setFocus(Hwnd hwnd) {
  if (hwnd && !isWindow(hwnd)) return 0;
  // The focus lives in the active window: activate its top-level first.
  if (hwnd) {
    WindowRec* root = rootOf(windowRec(hwnd));
    if (root && root->visible && st().active != root->hwnd) activate(root);
    // Activation sends messages, and one of their handlers may have destroyed the target.
    if (!isWindow(hwnd)) return 0;
  }
  const Hwnd old = st().focus;
  if (old == hwnd) {
    // The state already agrees, but Qt's focus may be on another widget, so it is brought in line
    // without messages.
    if (hwnd) syncQtFocus(hwnd);
    return old;
  }
  st().focus = hwnd;
  if (old && isWindow(old)) sendMessage(old, WM_KILLFOCUS, hwnd, 0);
  // The WM_KILLFOCUS handler may have moved the focus on. The window then neither gets WM_SETFOCUS
  // nor takes Qt's focus.
  if (hwnd && st().focus == hwnd) sendMessage(hwnd, WM_SETFOCUS, old, 0);
  if (hwnd && st().focus == hwnd) syncQtFocus(hwnd);
  return old;
}

// Searches top-level windows only, from the top, and returns the first match. A null or empty
// class or title matches anything; case is ignored in both.
Hwnd findWindow(const char* className, const char* title) {
  const std::string cls = charset::ansiUpper(className ? className : "");
  const std::string text = charset::ansiUpper(title ? title : "");
  for (Hwnd h : st().topLevels) {
    const WindowRec* w = windowRec(h);
    if (!w || w->destroying) continue;
    if (!cls.empty() && charset::ansiUpper(w->cls->name) != cls) continue;
    if (!text.empty() && charset::ansiUpper(w->title) != text) continue;
    return h;
  }
  return 0;
}

uint16_t getWindowWord(Hwnd hwnd, int index) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return getParent(hwnd);
    case GWW_ID: return w->id;
    default: break;
  }
  // Other indexes are byte offsets into the extra bytes of this one window, and both bytes must
  // fit.
  if (index < 0 || index + 2 > static_cast<int>(w->extra.size())) return 0;
  return readLe16(&w->extra[static_cast<size_t>(index)]);
}

uint16_t setWindowWord(Hwnd hwnd, int index, uint16_t value) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  const uint16_t old = getWindowWord(hwnd, index);
  switch (index) {
    case GWW_HINSTANCE: w->instance = value; return old;
    case GWW_ID: w->id = value; return old;
    case GWW_HWNDPARENT: return 0;
    default: break;
  }
  if (index < 0 || index + 2 > static_cast<int>(w->extra.size())) return 0;
  writeLe16(&w->extra[static_cast<size_t>(index)], value);
  return old;
}

// The style is put together from the live fields, so it reflects the current state rather than the
// style given at creation.
int32_t getWindowLong(Hwnd hwnd, int index) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE) {
    uint32_t s = w->style;
    if (w->visible) s |= WS_VISIBLE;
    if (w->minimized) s |= WS_MINIMIZE;
    if (w->maximized) s |= WS_MAXIMIZE;
    if (!w->enabled) s |= WS_DISABLED;
    if (w->hbar.shown) s |= WS_HSCROLL;
    else s &= ~WS_HSCROLL;
    if (w->vbar.shown) s |= WS_VSCROLL;
    else s &= ~WS_VSCROLL;
    return static_cast<int32_t>(s);
  }
  if (index == GWL_EXSTYLE) return static_cast<int32_t>(w->exStyle);
  if (index < 0) return 0;
  // Two words, the lower one first: the bytes 78 56 34 12 read as 0x12345678. If only the lower
  // word fits, the upper half is 0.
  return static_cast<int32_t>(getWindowWord(hwnd, index) |
                              (static_cast<uint32_t>(getWindowWord(hwnd, index + 2)) << 16));
}

int32_t setWindowLong(Hwnd hwnd, int index, int32_t value) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  const int32_t old = getWindowLong(hwnd, index);
  if (index == GWL_STYLE) {
    // WS_CHILD can't be changed, because it decides which list holds the window. The visible,
    // minimized, maximized and disabled bits are ignored here; showWindow and enableWindow change
    // those.
    const uint32_t keep = WS_CHILD;
    w->style = (w->style & keep) | (static_cast<uint32_t>(value) & ~(keep | WS_VISIBLE | WS_MINIMIZE |
                                                                     WS_MAXIMIZE | WS_DISABLED));
    return old;
  }
  if (index == GWL_EXSTYLE) {
    w->exStyle = static_cast<uint32_t>(value);
    return old;
  }
  // All four bytes must fit, so a value is never half written.
  if (index < 0 || index + 4 > static_cast<int>(w->extra.size())) return 0;
  setWindowWord(hwnd, index, static_cast<uint16_t>(value & 0xFFFF));
  setWindowWord(hwnd, index + 2, static_cast<uint16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF));
  return old;
}

WndProc getWindowProc(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w ? w->proc : nullptr;
}

// Returns the previous procedure, which the new one can pass to callWindowProc for messages it
// doesn't handle. A null procedure is refused and the current one stays.
WndProc setWindowProc(Hwnd hwnd, WndProc proc) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !proc) return nullptr;
  WndProc old = w->proc;
  w->proc = proc;
  return old;
}

LResult callWindowProc(WndProc proc, Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  // WM_DESTROY is let through because isWindow is already false while it is being sent.
  if (!isWindow(hwnd) && message != WM_DESTROY) return 0;
  return proc ? proc(hwnd, message, wParam, lParam) : defWindowProc(hwnd, message, wParam, lParam);
}

LResult defWindowProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_ERASEBKGND: {
      // Returning 0 tells the sender that the background wasn't erased.
      if (!w->cls || !w->cls->background) return 0;
      fillClientRegion(hwnd, wParam, QRegion(0, 0, clientWidth(*w), clientHeight(*w)), w->cls->background);
      return 1;
    }
    case WM_PAINT: {
      PaintStruct ps;
      beginPaint(hwnd, &ps);
      endPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      destroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits aren't part of the command and are masked off before comparing.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: sendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: showWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: showWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: showWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_NCHITTEST: {
      // lParam holds screen coordinates. In client coordinates the menu bar lies above zero: with
      // a height of 20 it covers y from -20 to -1.
      const Point p = screenToClient(hwnd, {xOf(lParam), yOf(lParam)});
      const int cw = clientWidth(*w), ch = clientHeight(*w);
      if (p.x >= 0 && p.y >= 0 && p.x < cw && p.y < ch) return HTCLIENT;
      if (p.y < 0 && p.y >= -w->menuHeight) return HTMENU;
      if (w->vbar.shown && p.x >= cw && p.x < cw + kScrollBarSize && p.y >= 0 && p.y < ch) return HTVSCROLL;
      if (w->hbar.shown && p.y >= ch && p.y < ch + kScrollBarSize && p.x >= 0 && p.x < cw) return HTHSCROLL;
      return HTNOWHERE;
    }
    case WM_SETCURSOR: {
      // Hit codes can be negative, so the low word is read as a signed value.
      const int hit = static_cast<int16_t>(loWord(static_cast<uint32_t>(lParam)));
      if (hit == HTCLIENT && w->cls && w->cls->cursor) {
        setCursor(w->cls->cursor);
        return 1;
      }
      // Outside the client area the arrow is shown. Inside, a class without a cursor leaves the
      // current one alone, so the program can set its own.
      if (hit != HTCLIENT) setCursor(cursorHandle(IDC_ARROW));
      return 0;
    }
    case WM_SETTEXT:
      w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (w->view) w->view->syncTitle();
      return 1;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      // wParam is the size of the whole buffer, ending zero included; the returned length leaves
      // that zero out.
      if (!buffer || wParam == 0) return 0;
      int n = std::min(static_cast<int>(wParam) - 1, static_cast<int>(w->title.size()));
      std::memcpy(buffer, w->title.data(), static_cast<size_t>(n));
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LResult>(w->title.size());
    case WM_QUERYENDSESSION:
      return 1;
    case WM_SETFONT:
      w->font = wParam;
      return 0;
    case WM_GETFONT:
      return w->font;
    case WM_KEYDOWN:
      // F10 reaches the menu bar of a window that leaves the key alone.
      if (wParam == VK_F10) menuBarKey(w, 0);
      // Another key went down, so letting go of Alt no longer opens the menu bar.
      st().altAlone = false;
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 30 of lParam is set when the key was already down. An auto-repeated Alt therefore
      // clears the flag, as does any other key pressed together with Alt.
      st().altAlone = wParam == VK_MENU && !(static_cast<uint32_t>(lParam) & (1u << 30));
      return 0;
    case WM_SYSKEYUP:
      // Alt pressed and let go on its own opens the menu bar.
      if (wParam == VK_MENU && st().altAlone) menuBarKey(w, 0);
      st().altAlone = false;
      return 0;
    case WM_SYSCHAR:
      // Alt and a letter the menu bar marks opens that menu.
      if (menuHasMnemonic(w, static_cast<uint8_t>(wParam))) menuBarKey(w, static_cast<uint8_t>(wParam));
      return 0;
    default:
      return 0;
  }
}

// ---- Cursors -------------------------------------------------------------------------
Hcursor loadCursor(Hinstance, uint16_t id) { return cursorHandle(id); }

// Gives 0 for a handle outside the table's range, including the 0 that cursorHandle returns for an
// unknown id.
uint16_t cursorId(Hcursor cursor) {
  if (cursor < kCursorBase || cursor >= kCursorBase + std::size(kCursorIds)) return 0;
  return kCursorIds[cursor - kCursorBase];
}

// The new cursor is remembered even if the mouse is over no window; a view is told only when the
// cursor really changes.
Hcursor setCursor(Hcursor cursor) {
  State& s = st();
  const Hcursor old = s.cursor;
  s.cursor = cursor;
  if (old != cursor) {
    // Shown over the window the mouse is in.
    WindowRec* w = rootOf(windowRec(s.mouseWindow));
    if (w && w->view) w->view->syncCursor(cursorId(cursor));
  }
  return old;
}

Hcursor getCursor() { return st().cursor; }

// ---- Modules -------------------------------------------------------------------------------------
Hinstance registerModule(const std::string& utf8Path) {
  auto& m = st().modules;
  // Registering the same path again returns its first handle, so a module never has two.
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i].path == utf8Path) return static_cast<Hinstance>(0x0010 + i);
  }
  if (m.size() >= 0x7F00) return 0;
  m.push_back({utf8Path});
  return static_cast<Hinstance>(0x0010 + m.size() - 1);
}

Hinstance programInstance() {
  State& s = st();
  if (!s.program) {
    // On Linux this is a link to the running executable; resolving it gives the real path.
    QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    s.program = registerModule(exe.toStdString());
  }
  return s.program;
}

int getModuleFileName(Hinstance instance, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const auto& m = st().modules;
  // Handles start at 0x0010, so that value is entry 0. An unknown handle leaves an empty string in
  // the buffer.
  if (instance < 0x0010 || instance - 0x0010 >= static_cast<int>(m.size())) {
    buffer[0] = 0;
    return 0;
  }
  const std::string ansi = charset::ansiFromUtf8Lossy(m[instance - 0x0010].path);
  // The limit counts bytes of the converted text, not of the stored UTF-8 path.
  int n = std::min(size - 1, static_cast<int>(ansi.size()));
  std::memcpy(buffer, ansi.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

// Matches the file name with or without its last suffix, ignoring case: "notes.exe" is found as
// NOTES and as NOTES.EXE.
Hinstance getModuleHandle(const char* name) {
  if (!name || !*name) return 0;
  // Registers the program itself first, so it can be found even if nothing asked for it before.
  programInstance();
  const std::string wanted = charset::ansiUpper(name);
  const auto& m = st().modules;
  for (size_t i = 0; i < m.size(); ++i) {
    const QFileInfo info(QString::fromStdString(m[i].path));
    const std::string file = charset::ansiUpper(charset::ansiFromUtf8Lossy(info.fileName().toStdString()));
    const std::string base = charset::ansiUpper(charset::ansiFromUtf8Lossy(info.completeBaseName().toStdString()));
    if (file == wanted || base == wanted) return static_cast<Hinstance>(0x0010 + i);
  }
  return 0;
}

// ---- Images ---------------------------------------------------------------------------------------
bool saveWindowImage(Hwnd hwnd, const std::string& utf8Path) {
  // A child window has no image, so the picture of its whole top-level window is saved.
  WindowRec* w = rootOf(windowRec(hwnd));
  if (!w || !w->image || w->image->isNull()) return false;
  return w->image->save(QString::fromStdString(utf8Path), "PNG");
}

int topLevelWindowCount() { return static_cast<int>(st().topLevels.size()); }

}  // namespace corvane::win
