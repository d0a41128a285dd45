// Windows, classes, the message queue, timers, painting and scroll bars: the
// state of the window system, kept as plain records. The Qt widgets that show
// top-level windows (qt_view.cpp) only mirror this state and report input.
#include "platform/user.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "platform/charset.h"
#include "platform/gdi.h"
#include "platform/internal.h"
#include "platform/system.h"

namespace corvane::win {
namespace detail {
namespace {

// The flags travel with the message so that getKeyState answers for the moment the message was
// made. takeEntry makes them current when a loop finds the entry, which may be long after the key
// or button changed.
struct QueueEntry {
  Msg msg;
  uint16_t keyFlags = 0;  // MK_ flags and alt (0x8000) when the message was made
};

// The pair of hwnd and id identifies a timer; hwnd is 0 for one that belongs to no window. The due
// field is an absolute tick value that may wrap, so it is compared through a signed difference and
// not with a plain less-than.
struct Timer {
  Hwnd hwnd = 0;
  uint16_t id = 0;
  uint32_t interval = 0;
  uint32_t due = 0;
  TimerProc proc = nullptr;
};

struct Module {
  std::string path;  // UTF-8
};

constexpr uint16_t kAltFlag = 0x8000;
// A cursor handle is this base plus an index into kCursorIds, so IDC_WAIT at index 2 has handle
// 0x0022. Reordering the table changes the handles, and the arrow must stay first because
// State::cursor starts at the base.
constexpr Hcursor kCursorBase = 0x0020;
const uint16_t kCursorIds[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,   IDC_CROSS,
                               IDC_UPARROW,  IDC_SIZE,     IDC_ICON,   IDC_SIZENWSE,
                               IDC_SIZENESW, IDC_SIZEWE,   IDC_SIZENS};

struct State {
  HandleTable<WindowRec> windows{0x0010, 0x7FFF};
  // Held through unique_ptr so that the class pointer in each window record stays valid when the
  // vector grows.
  std::vector<std::unique_ptr<WindowClassRec>> classes;
  std::vector<Hwnd> topLevels;  // the window list, top first
  std::deque<QueueEntry> posted;
  std::deque<QueueEntry> input;
  std::vector<Timer> timers;
  uint16_t nextThreadTimer = 1;
  // Numbers windows in order of creation; findPaint serves the lowest number first.
  uint64_t nextOrder = 1;
  // One entry for each window procedure call in progress, true when it came from sendMessage and
  // false when it came from dispatchMessage. inSendMessage reads the last one.
  std::vector<bool> sendStack;
  // The last message found in a queue. Its time answers getMessageTime and its point serves as the
  // cursor position for messages that bring none.
  Msg current;
  uint16_t keyFlags = 0;
  // Keys held as the program has seen them: the set changes when a key message is found by a loop,
  // not when the key event is queued.
  std::set<uint16_t> keysDown;
  Hwnd active = 0;
  Hwnd focus = 0;
  Hwnd mouseWindow = 0;
  Hcursor cursor = kCursorBase;  // the arrow
  std::vector<Module> modules;
  Hinstance program = 0;
};

State& st() {
  static State s;
  return s;
}

WindowClassRec* findClass(const char* name) {
  if (!name) return nullptr;
  const std::string wanted = charset::ansiUpper(name);
  for (auto& c : st().classes) {
    if (charset::ansiUpper(c->name) == wanted) return c.get();
  }
  return nullptr;
}

// A window counts as its own descendant. The climb stops at the first window without WS_CHILD, so
// ownership between top-level windows does not count.
bool isDescendant(Hwnd ancestor, Hwnd hwnd) {
  for (WindowRec* w = windowRec(hwnd); w; w = windowRec(w->parent)) {
    if (w->hwnd == ancestor) return true;
    if (!(w->style & WS_CHILD)) break;
  }
  return false;
}

bool matches(const Msg& m, Hwnd filter, uint16_t first, uint16_t last) {
  // Whatever a loop waits for, the quit message reaches it.
  if (m.message == WM_QUIT) return true;
  // A filter accepts the window itself and its descendants. A message without a window fails here,
  // since handle 0 has no record to climb from.
  if (filter && m.hwnd != filter && !isDescendant(filter, m.hwnd)) return false;
  // The pair 0 and 0 means no range limit; otherwise both ends are included.
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// Appends and then rotates the last element to the front: [B, C] becomes [B, C, A] and then [A, B,
// C]. Both window lists are kept topmost first.
void prepend(std::vector<Hwnd>& list, Hwnd hwnd) {
  list.push_back(hwnd);
  std::rotate(list.begin(), list.end() - 1, list.end());
}

Point cursorScreenPos() { return st().current.pt; }

QRgb classColor(const WindowRec& w) {
  uint32_t c = 0xFFFFFFFFu;
  if (w.cls && brushColorForErase(w.cls->background, &c)) return c | 0xFF000000u;
  return 0xFFFFFFFFu;
}

// Makes the root image fit the client area, keeping what it shows.
void fitImage(WindowRec& w) {
  // Child windows draw into the image of their root and have none of their own.
  if (w.style & WS_CHILD) return;
  const int cw = clientWidth(w), ch = clientHeight(w);
  if (w.image && w.image->width() == cw && w.image->height() == ch) return;
  auto image = std::make_unique<QImage>();
  // An empty client area leaves a null image in place, which is why scrollWindow and
  // saveWindowImage test isNull before using it.
  if (cw > 0 && ch > 0) {
    *image = QImage(cw, ch, QImage::Format_RGB32);
    image->fill(classColor(w));
    if (w.image && !w.image->isNull()) {
      const int cx = std::min(cw, w.image->width()), cy = std::min(ch, w.image->height());
      for (int y = 0; y < cy; ++y) {
        // Four bytes per pixel, as Format_RGB32 has. Only the overlap is copied: going from 100x50
        // to 80x60 keeps 80 pixels in each of 50 rows, and the new rows keep the class colour.
        std::memcpy(image->scanLine(y), w.image->constScanLine(y), static_cast<size_t>(cx) * 4);
      }
    }
  }
  w.image = std::move(image);
}

// Minimized wins over maximized, and a minimized window reports 0 by 0 although its record keeps
// the real size for later.
void sendSize(WindowRec& w) {
  const uint16_t type = w.minimized ? SIZE_MINIMIZED : w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  const int cw = w.minimized ? 0 : clientWidth(w), ch = w.minimized ? 0 : clientHeight(w);
  sendMessage(w.hwnd, WM_SIZE, type, makeLong(cw, ch));
}

// After a change of the window's size or of its scroll bars: fit the
// picture, invalidate what became visible and tell the window.
void clientChanged(Hwnd hwnd, int oldW, int oldH) {
  // The caller measures the old client size before it changes the record; measured afterwards, the
  // sizes would be equal and nothing would be repainted or reported.
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  const int cw = clientWidth(*w), ch = clientHeight(*w);
  if (cw == oldW && ch == oldH) return;
  fitImage(*w);
  // Either style bit redraws the whole client area, whichever dimension changed.
  const bool redrawAll = w->cls && (w->cls->style & (CS_HREDRAW | CS_VREDRAW)) != 0;
  if (redrawAll) {
    invalidateRect(hwnd, nullptr, true);
  } else {
    // Only the newly exposed strips become dirty. From 100x50 to 120x70 these are (100,0)-(120,70)
    // and (0,50)-(120,70); their common corner does no harm because the update region is a union.
    if (cw > oldW) {
      Rect r{oldW, 0, cw, ch};
      invalidateRect(hwnd, &r, true);
    }
    if (ch > oldH) {
      Rect r{0, oldH, cw, ch};
      invalidateRect(hwnd, &r, true);
    }
  }
  // After shrinking, dirty areas beyond the new edge must go, or the window would be asked to
  // paint parts it no longer has.
  w->update &= QRegion(0, 0, std::max(cw, 0), std::max(ch, 0));
  if (w->view) w->view->syncGeometry();
  // Sent last, when image, update region and view already agree with the new size, because the
  // window's handler may draw or even destroy the window.
  if (!w->minimized) sendSize(*w);
}

// Stamps the entry with the current tick and appends it. A default point counts as not set and is
// replaced by the last known cursor position, which is how key and scroll messages get theirs.
void pushInput(QueueEntry e) {
  e.msg.time = tickNow();
  if (e.msg.pt == Point{}) e.msg.pt = cursorScreenPos();
  st().input.push_back(e);
  noteQueued();
}

// Brings the program's idea of time, cursor and keys up to the message just found. It also runs
// for a peek that leaves the entry queued; finding the same key message twice is harmless, since
// keysDown is a set.
void takeEntry(const QueueEntry& e) {
  State& s = st();
  s.current = e.msg;
  s.keyFlags = e.keyFlags;
  if (e.msg.message == WM_KEYDOWN || e.msg.message == WM_SYSKEYDOWN) s.keysDown.insert(e.msg.wParam);
  if (e.msg.message == WM_KEYUP || e.msg.message == WM_SYSKEYUP) s.keysDown.erase(e.msg.wParam);
}

bool findInQueue(std::deque<QueueEntry>& q, Msg* out, Hwnd filter, uint16_t first, uint16_t last,
                 bool remove) {
  // The oldest match wins, and entries that do not match stay in place for a later call with
  // another filter.
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!matches(it->msg, filter, first, last)) continue;
    *out = it->msg;
    // Copied before the erase, which invalidates the iterator and destroys the entry.
    QueueEntry e = *it;
    if (remove) q.erase(it);
    takeEntry(e);
    return true;
  }
  return false;
}

// Paint messages are not stored but made on demand from the update regions. The same message
// therefore comes back until beginPaint or validateRect empties the region, whether or not the
// caller asked for removal.
bool findPaint(Msg* out, Hwnd filter, uint16_t first, uint16_t last) {
  if (first || last) {
    if (WM_PAINT < first || WM_PAINT > last) return false;
  }
  WindowRec* best = nullptr;
  st().windows.forEach([&](Hwnd h, WindowRec* w) {
    if (!w->visible || w->update.isEmpty() || w->destroying) return;
    if (filter && h != filter && !isDescendant(filter, h)) return;
    // The window created first is served first, so a parent paints before its children.
    if (!best || w->order < best->order) best = w;
  });
  if (!best) return false;
  *out = Msg{};
  out->hwnd = best->hwnd;
  out->message = WM_PAINT;
  out->time = tickNow();
  out->pt = cursorScreenPos();
  return true;
}

bool findTimer(Msg* out, Hwnd filter, uint16_t first, uint16_t last, bool remove) {
  const uint32_t now = tickNow();
  for (Timer& t : st().timers) {
    // The signed difference survives the wrap of the tick counter: with now at 0xFFFFFFFB and due
    // at 5 it is -10, so the timer is still pending.
    if (static_cast<int32_t>(now - t.due) < 0) continue;
    Msg m;
    m.hwnd = t.hwnd;
    m.message = WM_TIMER;
    m.wParam = t.id;
    // The callback travels in lParam; dispatchMessage calls it from there in place of the window
    // procedure.
    m.lParam = reinterpret_cast<LParam>(t.proc);
    m.time = now;
    m.pt = cursorScreenPos();
    if (!matches(m, filter, first, last)) continue;
    // The next period counts from now, so missed periods merge into one message: a 100 ms timer
    // due at 1000 and taken at 1350 is next due at 1450. A peek without removal leaves it due.
    if (remove) t.due = now + t.interval;
    *out = m;
    return true;
  }
  return false;
}

// The order of the four sources is their priority: paint and timer messages wait until neither
// queue has a match. Characters made by translateMessage are posted, so they arrive before the
// next key waiting in the input queue.
bool findMessage(Msg* out, Hwnd filter, uint16_t first, uint16_t last, bool remove) {
  if (findInQueue(st().posted, out, filter, first, last, remove)) return true;
  if (findInQueue(st().input, out, filter, first, last, remove)) return true;
  if (findPaint(out, filter, first, last)) return true;
  return findTimer(out, filter, first, last, remove);
}

// Returns the live list, not a copy, so unlink can edit it. A child whose parent has no record
// falls back to the top-level list.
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

// Called when a window dies. Without it a timer of the dead window would keep falling due, and
// messages for it would still come out of the queues.
void dropQueued(Hwnd hwnd) {
  auto drop = [hwnd](std::deque<QueueEntry>& q) {
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const QueueEntry& e) { return e.msg.hwnd == hwnd; }),
            q.end());
  };
  drop(st().posted);
  drop(st().input);
  auto& t = st().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

LResult callProc(WindowRec* w, uint16_t message, WParam wParam, LParam lParam, bool sent) {
  // The procedure and handle are read before the call because the procedure may destroy its own
  // window and free the record; w must not be touched afterwards.
  WndProc proc = w->proc;
  const Hwnd hwnd = w->hwnd;
  st().sendStack.push_back(sent);
  LResult r = proc ? proc(hwnd, message, wParam, lParam) : defWindowProc(hwnd, message, wParam, lParam);
  st().sendStack.pop_back();
  return r;
}

// The pointer leads into the window record and is valid only as long as the window lives. SB_BOTH
// gives null, so callers that accept it must split it first.
ScrollBarState* barOf(WindowRec* w, int bar) {
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->hbar;
  if (bar == SB_VERT) return &w->vbar;
  return nullptr;
}

void setBarShown(Hwnd hwnd, ScrollBarState& b, bool shown) {
  if (b.shown == shown) return;
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  // Measured before the flag flips, since showing a bar takes kScrollBarSize off the client area
  // and clientChanged compares against this size.
  const int oldW = clientWidth(*w), oldH = clientHeight(*w);
  b.shown = shown;
  if (w->view) {
    w->view->syncScrollBars();
    w->view->syncGeometry();
  }
  // Comes last because it may send WM_SIZE, whose handler can destroy the window that b belongs
  // to.
  clientChanged(hwnd, oldW, oldH);
}

void activate(WindowRec* w) {
  if (!w || (w->style & WS_CHILD)) return;
  const Hwnd hwnd = w->hwnd;
  auto& list = st().topLevels;
  auto it = std::find(list.begin(), list.end(), hwnd);
  // Moves one entry to the front and keeps the order of the rest: raising C in [A, B, C] gives [C,
  // A, B]. This also happens when the window is already the active one.
  if (it != list.end()) std::rotate(list.begin(), it, it + 1);
  const Hwnd old = st().active;
  if (old == w->hwnd) return;
  // Stored before the messages go out, so that a handler calling getActiveWindow sees the new
  // window.
  st().active = w->hwnd;
  if (old && isWindow(old)) sendMessage(old, WM_ACTIVATE, 0, makeLong(w->hwnd, 0));
  sendMessage(w->hwnd, WM_ACTIVATE, 1, makeLong(old, 0));
  if (w->view) w->view->raise();
}

Hcursor cursorHandle(uint16_t id) {
  for (size_t i = 0; i < std::size(kCursorIds); ++i) {
    if (kCursorIds[i] == id) return static_cast<Hcursor>(kCursorBase + i);
  }
  return 0;
}

}  // namespace

// Also finds windows that are being destroyed; isWindow is the test that leaves them out. The
// pointer dies with the window, so it must be looked up again after any sendMessage, whose handler
// may destroy the window.
WindowRec* windowRec(Hwnd hwnd) { return hwnd ? st().windows.get(hwnd) : nullptr; }

WindowRec* rootOf(WindowRec* w) {
  while (w && (w->style & WS_CHILD)) w = windowRec(w->parent);
  return w;
}

// The vertical bar takes width and the horizontal bar takes height. The result stops at 0, so a
// window smaller than its bar has an empty client area and not a negative one.
int clientWidth(const WindowRec& w) {
  return std::max(0, w.width - (w.vbar.shown ? kScrollBarSize : 0));
}
int clientHeight(const WindowRec& w) {
  return std::max(0, w.height - w.menuHeight - (w.hbar.shown ? kScrollBarSize : 0));
}

// Adds up positions below the root only, because the root's image starts at the root's client
// origin. A child at (10,20) inside a child at (5,5), both without menus, gives (15,25).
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

void viewResized(Hwnd hwnd, int width, int height) {
  WindowRec* w = windowRec(hwnd);
  // An unchanged size ends here, which also stops an echo: clientChanged calls syncGeometry, and a
  // view that reports the same size back causes no further round.
  if (!w || (w->width == width && w->height == height)) return;
  const int oldW = clientWidth(*w), oldH = clientHeight(*w);
  w->width = width;
  w->height = height;
  clientChanged(hwnd, oldW, oldH);
}

void viewMoved(Hwnd hwnd, int x, int y) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->x == x && w->y == y)) return;
  w->x = x;
  w->y = y;
  sendMessage(hwnd, WM_MOVE, 0, makeLong(x, y + w->menuHeight));
}

// Both flags are stored before anything is sent, so sendSize picks the right type. Coming back
// from minimized invalidates everything.
void viewStateChanged(Hwnd hwnd, bool minimized, bool maximized) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->minimized == minimized && w->maximized == maximized)) return;
  const bool restored = w->minimized && !minimized;
  w->minimized = minimized;
  w->maximized = maximized;
  if (restored) invalidateRect(hwnd, nullptr, true);
  sendSize(*w);
}

// Closing is only a request: the queued SC_CLOSE becomes WM_CLOSE in defWindowProc, and that
// destroys the window by default. A program can intercept either step, for example to ask about
// unsaved work.
void viewCloseRequested(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = WM_SYSCOMMAND;
  e.msg.wParam = SC_CLOSE;
  pushInput(e);
}


void queueMouse(Hwnd hwnd, uint16_t message, int x, int y, uint16_t keyFlags, Point screen) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->enabled) return;
  if ((message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK) &&
      !(w->cls && (w->cls->style & CS_DBLCLKS))) {
    // Each double-click message number lies two above its button-down, so a class without
    // CS_DBLCLKS gets a plain second press.
    message = static_cast<uint16_t>(message - 2);  // a second button-down
  }
  st().mouseWindow = hwnd;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  // The alt bit 0x8000 is not part of the message's wParam; it stays in the entry's keyFlags,
  // where getKeyState finds it for VK_MENU.
  e.msg.wParam = keyFlags & 0x7FFF;
  e.msg.lParam = makeLong(x, y);
  e.msg.pt = screen;
  e.keyFlags = keyFlags;
  auto& q = st().input;
  // Merges only with the last entry and only for the same window. A button message in between
  // blocks the merge, so clicks keep their place among the moves.
  if (message == WM_MOUSEMOVE && !q.empty() && q.back().msg.message == WM_MOUSEMOVE &&
      q.back().msg.hwnd == hwnd) {
    e.msg.time = tickNow();
    q.back() = e;  // only the latest position of a move counts
    noteQueued();
    return;
  }
  pushInput(e);
}

// The hit test and the cursor choice are sent at once, while the move itself is queued, and only
// for hits in the client area. Either handler may destroy the window, hence the check after each
// send.
void mouseMovedOver(Hwnd hwnd, int x, int y, uint16_t keyFlags, Point screen) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->enabled) return;
  st().mouseWindow = hwnd;
  // Updated first so that a handler asking for the cursor position already gets the new one.
  st().current.pt = screen;
  const LResult hit = sendMessage(hwnd, WM_NCHITTEST, 0, makeLong(screen.x, screen.y));
  if (!isWindow(hwnd)) return;
  sendMessage(hwnd, WM_SETCURSOR, hwnd, makeLong(static_cast<int>(hit), WM_MOUSEMOVE));
  if (hit == HTCLIENT && isWindow(hwnd)) queueMouse(hwnd, WM_MOUSEMOVE, x, y, keyFlags, screen);
}

void queueKey(Hwnd hwnd, uint16_t message, uint16_t vk, uint16_t scan, bool repeat, uint32_t chars,
              uint16_t keyFlags) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->enabled) return;
  // The view reports keys for its top-level window; they go to the focus window when it lies
  // inside that window, otherwise to the top-level window itself.
  if (st().focus && isDescendant(hwnd, st().focus)) hwnd = st().focus;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = vk;
  // Packs the key data: repeat count 1 in the low word, the scan code in bits 16 to 23, then the
  // state bits. For scan code 0x1E a first press gives 0x001E0001, a repeat 0x401E0001 and a
  // release 0xC01E0001.
  uint32_t lp = 1u | (static_cast<uint32_t>(scan & 0xFF) << 16);
  if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) lp |= 1u << 29;  // alt held
  if (repeat) lp |= 1u << 30;
  if (message == WM_KEYUP || message == WM_SYSKEYUP) lp |= 3u << 30;
  e.msg.lParam = static_cast<LParam>(lp);
  e.msg.chars = chars;
  e.keyFlags = keyFlags;
  pushInput(e);
}

void queueScroll(Hwnd hwnd, uint16_t message, uint16_t code, int pos) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->enabled) return;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = code;
  e.msg.lParam = makeLong(pos, 0);
  pushInput(e);
}

// Asks whether findMessage without a filter would find something, but builds and removes nothing.
// The timer and paint conditions repeat those of findTimer and findPaint, so a change there must
// be made here too.
bool messageWaiting(uint32_t now) {
  const State& s = st();
  if (!s.posted.empty() || !s.input.empty()) return true;
  for (const Timer& t : s.timers) {
    if (static_cast<int32_t>(now - t.due) >= 0) return true;
  }
  bool paint = false;
  s.windows.forEach([&](Hwnd, WindowRec* w) {
    if (w->visible && !w->destroying && !w->update.isEmpty()) paint = true;
  });
  return paint;
}

void destroyAllWindows() {
  while (!st().topLevels.empty()) {
    Hwnd h = st().topLevels.front();
    // destroyWindow refuses a window already being destroyed; its handle is then removed by hand,
    // as the loop would otherwise never end.
    if (!destroyWindow(h)) st().topLevels.erase(st().topLevels.begin());
  }
  for (Hwnd h : st().windows.handles()) destroyWindow(h);
  State& s = st();
  s.posted.clear();
  s.input.clear();
  s.timers.clear();
  // Classes go after the windows, whose records point at them.
  s.classes.clear();
  s.keysDown.clear();
  s.active = s.focus = s.mouseWindow = 0;
}

// The remembered program handle must go with the list; otherwise programInstance would return a
// handle that has no entry.
void clearModules() {
  st().modules.clear();
  st().program = 0;
}

}  // namespace detail

using namespace detail;

// ---- Classes ---------------------------------------------------------------------------
Atom registerClass(const WndClass& cls) {
  // Names are compared without regard to case, so a class that differs only in case from a
  // registered one is refused.
  if (!cls.className || !*cls.className || !cls.wndProc || findClass(cls.className)) return 0;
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
  c->extra.assign(static_cast<size_t>(cls.clsExtra), 0);
  st().classes.push_back(std::move(c));
  // The count includes the new class, so the first atom is 0xC001 and 0 stays free to mean
  // failure.
  return static_cast<Atom>(0xC000 + st().classes.size());
}

bool unregisterClass(const char* className, Hinstance) {
  WindowClassRec* c = findClass(className);
  if (!c) return false;
  for (Hwnd h : st().windows.handles()) {
    WindowRec* w = st().windows.get(h);
    // A class in use must stay, because window records hold a plain pointer to it.
    if (w && w->cls == c) return false;
  }
  auto& v = st().classes;
  v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
  return true;
}

int getClassName(Hwnd hwnd, char* buffer, int size) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  // Leaves room for the NUL: the name "BUTTON" in a buffer of 5 gives "BUTT" and returns 4.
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
  // Other indices are byte offsets into the class's extra bytes, and both bytes of the word must
  // fit: with 4 extra bytes the offsets 0 to 2 are valid. The low byte comes first, so 0x34, 0x12
  // reads as 0x1234.
  if (index < 0 || index + 2 > static_cast<int>(c.extra.size())) return 0;
  return static_cast<uint16_t>(c.extra[static_cast<size_t>(index)] |
                               (c.extra[static_cast<size_t>(index) + 1] << 8));
}

// The class record is shared, so a change shows in every window of the class. Returns the previous
// word, or 0 for the words that cannot be set here.
uint16_t setClassWord(Hwnd hwnd, int index, uint16_t value) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  WindowClassRec& c = *w->cls;
  uint16_t old = getClassWord(hwnd, index);
  switch (index) {
    case GCW_HBRBACKGROUND: c.background = value; return old;
    case GCW_HCURSOR: c.cursor = value; return old;
    case GCW_HICON: c.icon = value; return old;
    case GCW_STYLE: c.style = value; return old;
    case GCW_HMODULE: case GCW_CBWNDEXTRA: case GCW_CBCLSEXTRA: return 0;
    default: break;
  }
  if (index < 0 || index + 2 > static_cast<int>(c.extra.size())) return 0;
  c.extra[static_cast<size_t>(index)] = static_cast<uint8_t>(value & 0xFF);
  c.extra[static_cast<size_t>(index) + 1] = static_cast<uint8_t>(value >> 8);
  return old;
}

// ---- Windows ---------------------------------------------------------------------------
Hwnd createWindow(const char* className, const char* title, uint32_t style, int x, int y, int width,
                  int height, Hwnd parent, Hmenu menu, Hinstance instance, const void* createParams) {
  WindowClassRec* cls = findClass(className);
  if (!cls) return 0;
  const bool child = (style & WS_CHILD) != 0;
  if (child && !windowRec(parent)) return 0;
  if (parent && !windowRec(parent)) return 0;
  auto rec = std::make_unique<WindowRec>();
  WindowRec& w = *rec;
  w.cls = cls;
  w.proc = cls->proc;
  // Visibility is kept in its own field and is switched on by showWindow at the end, after the
  // window has handled its creation messages.
  w.style = style & ~WS_VISIBLE;
  w.title = title ? title : "";
  w.instance = instance;
  // The parent and menu arguments mean different things: for a child they are its parent and its
  // control id, for a top-level window its owner and its menu.
  if (child) {
    w.parent = parent;
    w.id = menu;
  } else {
    w.owner = parent;
    w.menu = menu;
  }
  static int cascade = 0;
  // A default x replaces y as well. Positions step by 24 from 32 to 200 and then start again, so
  // eight windows in a row do not cover each other.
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
  // Set before fitImage runs, so that the first image already leaves room for the bars.
  if (style & WS_HSCROLL) w.hbar = {0, 100, 0, true};
  if (style & WS_VSCROLL) w.vbar = {0, 100, 0, true};
  w.order = st().nextOrder++;
  const Hwnd hwnd = st().windows.add(std::move(rec));
  if (!hwnd) return 0;
  WindowRec* wp = windowRec(hwnd);
  WindowRec* pp = windowRec(parent);
  if (!wp || (child && !pp)) return 0;
  // The record must know its handle before it is linked and before WM_CREATE, since the helpers
  // read w.hwnd.
  wp->hwnd = hwnd;
  if (child) {
    prepend(pp->children, hwnd);
  } else {
    prepend(st().topLevels, hwnd);
    fitImage(*wp);
    wp->view = createView(wp);
  }
  // Lives on the stack, so the window may use the pointer only while it handles WM_CREATE.
  // Position and size are the values after the defaults were filled in.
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
  // An answer of -1 vetoes the creation. After this and each later message the handle is checked
  // again, because a handler may have destroyed the window.
  if (sendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LParam>(&cs)) == -1) {
    destroyWindow(hwnd);
    return 0;
  }
  if (!isWindow(hwnd)) return 0;
  sendSize(*windowRec(hwnd));
  if (!isWindow(hwnd)) return 0;
  sendMessage(hwnd, WM_MOVE, 0, makeLong(x, y));
  if (!isWindow(hwnd)) return 0;
  // Minimize wins over maximize, and either one shows the window even without WS_VISIBLE.
  if (style & WS_MINIMIZE) showWindow(hwnd, SW_SHOWMINIMIZED);
  else if (style & WS_MAXIMIZE) showWindow(hwnd, SW_SHOWMAXIMIZED);
  else if (style & WS_VISIBLE) showWindow(hwnd, SW_SHOW);
  return isWindow(hwnd) ? hwnd : 0;
}

bool destroyWindow(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w || w->destroying) return false;
  // Set before any message goes out: a second destroyWindow from a handler then returns false, and
  // sendMessage lets nothing but WM_DESTROY through to this window.
  w->destroying = true;
  // Owned windows go first, then the window, then its children.
  for (Hwnd h : st().windows.handles()) {
    WindowRec* o = windowRec(h);
    if (o && o->owner == hwnd && !(o->style & WS_CHILD)) destroyWindow(h);
  }
  if (w->visible && w->view) {
    w->visible = false;
    w->view->syncVisibility();
  }
  // The window hears of its end before its children do, so its handler can still read their
  // contents.
  sendMessage(hwnd, WM_DESTROY, 0, 0);
  w = windowRec(hwnd);
  // A copy, because each child removes itself from the parent's list while the loop runs.
  std::vector<Hwnd> children = w->children;
  for (Hwnd c : children) destroyWindow(c);
  w = windowRec(hwnd);
  dropQueued(hwnd);
  dropWindowDCs(hwnd);
  // The parent's record still exists here, as it is taken out of the table only after its children
  // are gone; unlink needs it to find the right list.
  unlink(*w);
  State& s = st();
  if (s.active == hwnd) s.active = 0;
  if (s.focus == hwnd) s.focus = 0;
  if (s.mouseWindow == hwnd) s.mouseWindow = 0;
  if (w->view) destroyView(w->view);
  s.windows.take(hwnd);
  return true;
}

bool isWindow(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w && !w->destroying;
}
// Every window up to the top-level one must be visible. A child whose chain of parents breaks off
// counts as hidden.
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
// The result tells whether the window was disabled before, not whether the call worked. WM_ENABLE
// is sent only when the state really changes.
bool enableWindow(Hwnd hwnd, bool enable) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return false;
  const bool wasDisabled = !w->enabled;
  if (w->enabled != enable) {
    w->enabled = enable;
    if (w->view) w->view->syncEnabled();
    sendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  }
  return wasDisabled;
}

bool showWindow(Hwnd hwnd, int command) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return false;
  const bool wasVisible = w->visible;
  // Kept for the comparisons below, so that WM_SIZE goes out only when the state differs from
  // before.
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
    default:  // SW_SHOW and anything else
      break;
  }
  w->visible = visible;
  if (w->view) w->view->syncVisibility();
  if (visible != wasVisible) sendMessage(hwnd, WM_SHOWWINDOW, visible ? 1 : 0, 0);
  // WM_SHOWWINDOW may have destroyed the window, so the record is looked up again before its state
  // is read.
  w = windowRec(hwnd);
  if (!w) return wasVisible;
  // Everything is repainted when the window appears or leaves the minimized state; showing a
  // window that is already visible does not dirty it.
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
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  if (w->view) w->view->syncGeometry();
  if (sized) {
    // Dirties at least the newly exposed strips even when repaint is false; the flag only extends
    // this to the whole client area.
    clientChanged(hwnd, oldW, oldH);
    if (repaint) invalidateRect(hwnd, nullptr, true);
  }
  if (moved && isWindow(hwnd)) sendMessage(hwnd, WM_MOVE, 0, makeLong(x, y));
  return true;
}

// The text goes through WM_SETTEXT so that a window procedure can keep it in its own way; only the
// default handler stores it as the title. The two getters below take the same route.
bool setWindowText(Hwnd hwnd, const char* text) {
  if (!isWindow(hwnd)) return false;
  sendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LParam>(text ? text : ""));
  return true;
}

int getWindowText(Hwnd hwnd, char* buffer, int size) {
  if (!isWindow(hwnd) || !buffer || size <= 0) return 0;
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
  // A child's position is relative to its parent's client area and is converted; a top-level
  // position is already in screen coordinates.
  if (w->style & WS_CHILD) p = clientToScreen(w->parent, p);
  *rect = {p.x, p.y, p.x + w->width, p.y + w->height};
  return true;
}

// Unlike clientOffsetInRoot this includes the root's own position and menu. For a child at (10,20)
// in a window at (100,100) with a 20 pixel menu, (0,0) becomes (110,140).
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

Hwnd getParent(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

Hwnd getWindow(Hwnd hwnd, int relation) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  if (relation == GW_OWNER) return (w->style & WS_CHILD) ? 0 : w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  const auto& list = siblingsOf(*w);
  // The lists run from top to bottom, so GW_HWNDFIRST is the topmost sibling and GW_HWNDNEXT the
  // one below.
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

Hwnd setFocus(Hwnd hwnd) {
  const Hwnd old = st().focus;
  if (hwnd && !isWindow(hwnd)) return 0;
  if (old == hwnd) return old;
  // Stored before the messages, so getFocus already names the new window while the old one handles
  // WM_KILLFOCUS. Handle 0 takes the focus away from all windows.
  st().focus = hwnd;
  if (old && isWindow(old)) sendMessage(old, WM_KILLFOCUS, hwnd, 0);
  if (hwnd) sendMessage(hwnd, WM_SETFOCUS, old, 0);
  return old;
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
  if (index < 0 || index + 2 > static_cast<int>(w->extra.size())) return 0;
  return static_cast<uint16_t>(w->extra[static_cast<size_t>(index)] |
                               (w->extra[static_cast<size_t>(index) + 1] << 8));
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
  w->extra[static_cast<size_t>(index)] = static_cast<uint8_t>(value & 0xFF);
  w->extra[static_cast<size_t>(index) + 1] = static_cast<uint8_t>(value >> 8);
  return old;
}

int32_t getWindowLong(Hwnd hwnd, int index) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE) {
    // The stored style may be out of date for these bits; the live state is in separate fields and
    // is merged in on each read.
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
  // Built from two words, the low one at the index. If only two extra bytes are left there, the
  // upper half reads as 0, whereas setWindowLong insists on all four bytes.
  return static_cast<int32_t>(getWindowWord(hwnd, index) |
                              (static_cast<uint32_t>(getWindowWord(hwnd, index + 2)) << 16));
}

int32_t setWindowLong(Hwnd hwnd, int index, int32_t value) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  const int32_t old = getWindowLong(hwnd, index);
  if (index == GWL_STYLE) {
    // WS_CHILD cannot be changed, since it decides which list holds the window and whether it has
    // its own image. The state bits are dropped because getWindowLong takes them from their
    // fields.
    const uint32_t keep = WS_CHILD;
    w->style = (w->style & keep) | (static_cast<uint32_t>(value) & ~(keep | WS_VISIBLE | WS_MINIMIZE |
                                                                     WS_MAXIMIZE | WS_DISABLED));
    return old;
  }
  if (index == GWL_EXSTYLE) {
    w->exStyle = static_cast<uint32_t>(value);
    return old;
  }
  if (index < 0 || index + 4 > static_cast<int>(w->extra.size())) return 0;
  setWindowWord(hwnd, index, static_cast<uint16_t>(value & 0xFFFF));
  setWindowWord(hwnd, index + 2, static_cast<uint16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF));
  return old;
}

WndProc getWindowProc(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w ? w->proc : nullptr;
}

// Returns the old procedure so that the new one can pass messages on through callWindowProc. A
// null procedure is refused.
WndProc setWindowProc(Hwnd hwnd, WndProc proc) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !proc) return nullptr;
  WndProc old = w->proc;
  w->proc = proc;
  return old;
}

LResult callWindowProc(WndProc proc, Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  // While a window is being destroyed isWindow is already false, but a replaced procedure must
  // still be able to pass WM_DESTROY on to the one before it.
  if (!isWindow(hwnd) && message != WM_DESTROY) return 0;
  return proc ? proc(hwnd, message, wParam, lParam) : defWindowProc(hwnd, message, wParam, lParam);
}

LResult defWindowProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_ERASEBKGND: {
      // Answering 0 makes beginPaint set ps.erase, which tells the program that the background is
      // still to be drawn.
      if (!w->cls || !w->cls->background) return 0;
      fillClientRegion(hwnd, wParam, QRegion(0, 0, clientWidth(*w), clientHeight(*w)), w->cls->background);
      return 1;
    }
    case WM_PAINT: {
      // Painting nothing still has to empty the update region, or findPaint would produce WM_PAINT
      // for this window again and again.
      PaintStruct ps;
      beginPaint(hwnd, &ps);
      endPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      destroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off, so a command such as 0xF063 is still recognised as
      // 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: sendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: showWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: showWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: showWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_NCHITTEST: {
      const Point p = screenToClient(hwnd, {xOf(lParam), yOf(lParam)});
      const int cw = clientWidth(*w), ch = clientHeight(*w);
      if (p.x >= 0 && p.y >= 0 && p.x < cw && p.y < ch) return HTCLIENT;
      // The menu lies above the client origin: with a height of 20 it covers the client rows -20
      // to -1.
      if (p.y < 0 && p.y >= -w->menuHeight) return HTMENU;
      if (w->vbar.shown && p.x >= cw && p.x < cw + kScrollBarSize && p.y >= 0 && p.y < ch) return HTVSCROLL;
      if (w->hbar.shown && p.y >= ch && p.y < ch + kScrollBarSize && p.x >= 0 && p.x < cw) return HTHSCROLL;
      return HTNOWHERE;
    }
    case WM_SETCURSOR: {
      const int hit = static_cast<int16_t>(loWord(static_cast<uint32_t>(lParam)));
      if (hit == HTCLIENT && w->cls && w->cls->cursor) {
        setCursor(w->cls->cursor);
        return 1;
      }
      // Outside the client area the arrow is restored. Inside it, a class without a cursor leaves
      // the choice to the program.
      if (hit != HTCLIENT) setCursor(cursorHandle(IDC_ARROW));
      return 0;
    }
    case WM_SETTEXT:
      w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (w->view) w->view->syncTitle();
      return 1;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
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
    default:
      return 0;
  }
}

// ---- Messages ---------------------------------------------------------------------------
LResult sendMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->destroying && message != WM_DESTROY)) return 0;
  return callProc(w, message, wParam, lParam, true);
}

// Handle 0 is allowed and makes a message that belongs to no window; a loop must handle it itself,
// because dispatchMessage finds no window for it.
bool postMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (hwnd && !isWindow(hwnd)) return false;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = wParam;
  e.msg.lParam = lParam;
  e.msg.time = tickNow();
  e.msg.pt = cursorScreenPos();
  e.keyFlags = st().keyFlags;
  st().posted.push_back(e);
  noteQueued();
  return true;
}

void postQuitMessage(int exitCode) { postMessage(0, WM_QUIT, static_cast<WParam>(exitCode), 0); }

bool peekMessage(Msg* msg, Hwnd hwnd, uint16_t first, uint16_t last, uint16_t flags) {
  if (!msg) return false;
  if (!(flags & PM_NOYIELD)) maybeLetQtIn(false);
  return findMessage(msg, hwnd, first, last, (flags & PM_REMOVE) != 0);
}

bool getMessage(Msg* msg, Hwnd hwnd, uint16_t first, uint16_t last) {
  if (!msg) return false;
  while (true) {
    maybeLetQtIn(false);
    if (findMessage(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
    // Nothing waits: sleep in Qt's event loop until input or the next timer.
    int wait = -1;
    const uint32_t now = tickNow();
    for (const Timer& t : st().timers) {
      // The signed difference copes with tick wrap, and an overdue timer counts as 0. The smallest
      // value wins; -1 remains when there is no timer at all.
      int left = std::max(0, static_cast<int32_t>(t.due - now));
      if (wait < 0 || left < wait) wait = left;
    }
    if (!qtRunning() && wait < 0) {
      // Nothing can ever arrive: answer as if the program had quit.
      *msg = Msg{};
      msg->message = WM_QUIT;
      return false;
    }
    waitForEvents(wait);
  }
}

bool translateMessage(const Msg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  // The top byte holds the number of characters and the lower three hold them, first one lowest:
  // 0x02006261 posts 0x61 and then 0x62. The loop stops at 3 because there is no room for more.
  const int count = static_cast<int>(msg.chars >> 24);
  const uint16_t type = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  for (int i = 0; i < count && i < 3; ++i) {
    QueueEntry e;
    e.msg = msg;
    e.msg.message = type;
    e.msg.wParam = static_cast<WParam>((msg.chars >> (8 * i)) & 0xFF);
    e.msg.chars = 0;
    e.keyFlags = st().keyFlags;
    st().posted.push_back(e);
    noteQueued();
  }
  return count > 0;
}

LResult dispatchMessage(const Msg& msg) {
  // A timer with a callback bypasses the window procedure, so it also works for timers without a
  // window.
  if (msg.message == WM_TIMER && msg.lParam) {
    auto proc = reinterpret_cast<TimerProc>(msg.lParam);
    proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
    return 0;
  }
  WindowRec* w = windowRec(msg.hwnd);
  if (!w || w->destroying) return 0;
  return callProc(w, msg.message, msg.wParam, msg.lParam, false);
}

bool inSendMessage() { return !st().sendStack.empty() && st().sendStack.back(); }
uint32_t getTickCount() { return tickNow(); }
uint32_t getMessageTime() { return st().current.time; }

// Modifiers and mouse buttons come from the flags of the last message found, other keys from
// keysDown. A key that is down sets the top bit, so the result is negative.
int16_t getKeyState(int vk) {
  const State& s = st();
  bool down = false;
  switch (vk) {
    case VK_SHIFT: down = (s.keyFlags & MK_SHIFT) != 0; break;
    case VK_CONTROL: down = (s.keyFlags & MK_CONTROL) != 0; break;
    case VK_MENU: down = (s.keyFlags & kAltFlag) != 0; break;
    case VK_LBUTTON: down = (s.keyFlags & MK_LBUTTON) != 0; break;
    case VK_RBUTTON: down = (s.keyFlags & MK_RBUTTON) != 0; break;
    case VK_MBUTTON: down = (s.keyFlags & MK_MBUTTON) != 0; break;
    default: down = s.keysDown.count(static_cast<uint16_t>(vk)) != 0; break;
  }
  return static_cast<int16_t>(down ? 0x8000 : 0);
}

// ---- Timers ------------------------------------------------------------------------------
uint16_t setTimer(Hwnd hwnd, uint16_t id, uint32_t milliseconds, TimerProc proc) {
  if (hwnd && !isWindow(hwnd)) return 0;
  if (!hwnd) {
    // Without a window there is nothing to receive WM_TIMER, so a callback is required. The id is
    // chosen here and the caller's is ignored; 0 is skipped when the counter wraps.
    if (!proc) return 0;
    id = st().nextThreadTimer++;
    if (id == 0) id = st().nextThreadTimer++;
  }
  const uint32_t interval = std::max<uint32_t>(1, milliseconds);
  for (Timer& t : st().timers) {
    // Setting a timer that exists restarts it with the new interval and callback and adds no
    // second one.
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.due = tickNow() + interval;
      t.proc = proc;
      // 0 would mean failure, so a window timer with id 0 is reported as 1 although it is stored
      // under 0.
      return id ? id : 1;
    }
  }
  st().timers.push_back({hwnd, id, interval, tickNow() + interval, proc});
  return id ? id : 1;
}

bool killTimer(Hwnd hwnd, uint16_t id) {
  auto& t = st().timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) return false;
  t.erase(it);
  return true;
}

// ---- Painting -----------------------------------------------------------------------------
void invalidateRect(Hwnd hwnd, const Rect* rect, bool erase) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  const QRect client(0, 0, clientWidth(*w), clientHeight(*w));
  // Rect excludes its right and bottom edges while QRect includes them, hence the -1: left 0 and
  // right 10 cover columns 0 to 9. Going the other way, getUpdateRect and beginPaint add 1.
  QRect r = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)) : client;
  r = r.normalized() & client;
  if (rect && (rect->right <= rect->left || rect->bottom <= rect->top)) return;
  if (r.isEmpty()) return;
  w->update += r;
  // Once set, the wish to erase stays until painting or validation clears it; a later call with
  // erase false does not take it back.
  if (erase) w->erasePending = true;
  if (w->visible) noteQueued();
}

void validateRect(Hwnd hwnd, const Rect* rect) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  if (!rect) {
    w->update = QRegion();
  } else if (rect->right > rect->left && rect->bottom > rect->top) {
    w->update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  }
  if (w->update.isEmpty()) w->erasePending = false;
}

// Only reports the region and leaves it dirty, so WM_PAINT still comes. With erase set, a
// successful WM_ERASEBKGND here keeps beginPaint from sending another.
bool getUpdateRect(Hwnd hwnd, Rect* rect, bool erase) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return false;
  const QRect b = w->update.boundingRect();
  if (rect) *rect = b.isEmpty() ? Rect{} : Rect{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  if (erase && !b.isEmpty() && w->erasePending) {
    Hdc hdc = createWindowDC(hwnd, &w->update);
    if (sendMessage(hwnd, WM_ERASEBKGND, hdc, 0)) {
      if ((w = windowRec(hwnd))) w->erasePending = false;
    }
    releaseDC(hwnd, hdc);
  }
  return !b.isEmpty();
}

// Sends WM_PAINT directly instead of waiting for a loop to find it, then does the same for the
// children. Their list is copied because a paint handler may change it.
void updateWindow(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  if (!w->update.isEmpty()) sendMessage(hwnd, WM_PAINT, 0, 0);
  w = windowRec(hwnd);
  if (!w) return;
  std::vector<Hwnd> children = w->children;
  for (Hwnd c : children) updateWindow(c);
}

Hdc beginPaint(Hwnd hwnd, PaintStruct* ps) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !ps) return 0;
  // The region is copied and then cleared before anything is drawn, so what a handler invalidates
  // while it paints is kept for the next WM_PAINT and not lost at the end.
  const QRegion region = w->update;
  const bool erase = w->erasePending;
  w->update = QRegion();
  w->erasePending = false;
  Hdc hdc = createWindowDC(hwnd, &region);
  bool erased = false;
  if (erase && !region.isEmpty()) erased = sendMessage(hwnd, WM_ERASEBKGND, hdc, 0) != 0;
  const QRect b = region.boundingRect();
  ps->hdc = hdc;
  // Tells the program to draw the background itself, because erasing was due and no handler did
  // it.
  ps->erase = erase && !erased;
  ps->rcPaint = b.isEmpty() ? Rect{} : Rect{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return hdc;
}

void endPaint(Hwnd hwnd, const PaintStruct* ps) {
  if (ps && ps->hdc) releaseDC(hwnd, ps->hdc);
}

void scrollWindow(Hwnd hwnd, int dx, int dy, const Rect* scroll, const Rect* clip) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (dx == 0 && dy == 0)) return;
  WindowRec* root = rootOf(w);
  const QRect client(0, 0, clientWidth(*w), clientHeight(*w));
  QRect area = scroll ? QRect(QPoint(scroll->left, scroll->top), QPoint(scroll->right - 1, scroll->bottom - 1)) & client
                      : client;
  if (clip) area &= QRect(QPoint(clip->left, clip->top), QPoint(clip->right - 1, clip->bottom - 1));
  if (area.isEmpty()) return;
  if (root && root->image && !root->image->isNull()) {
    const QPoint off = clientOffsetInRoot(*w);
    QImage& img = *root->image;
    const QRect src = area.translated(off);
    // The pixels are read from a copy, since source and target overlap and a write could otherwise
    // hit rows not yet moved.
    const QImage copy = img.copy(src);
    // Pixels move within the area; what leaves it is gone.
    for (int y = 0; y < copy.height(); ++y) {
      const int ty = src.top() + y + dy;
      if (ty < src.top() || ty > src.bottom()) continue;
      const auto* in = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(ty));
      for (int x = 0; x < copy.width(); ++x) {
        const int tx = src.left() + x + dx;
        if (tx >= src.left() && tx <= src.right()) out[tx] = in[x];
      }
    }
    imageChanged(root, src);
  }
  // The update region moves with the picture; the strip uncovered is added.
  QRegion moved = (w->update & QRegion(area)).translated(dx, dy) & QRegion(area);
  // Dirt inside the area moves along with the pixels it belongs to, and dirt outside stays where
  // it was.
  w->update = (w->update - QRegion(area)) + moved;
  // What the shifted area no longer covers has no valid pixels: scrolling 100 rows by dy = -10
  // leaves rows 90 to 99 to be painted.
  QRegion uncovered = QRegion(area) - QRegion(area.translated(dx, dy));
  if (!uncovered.isEmpty()) {
    w->update += uncovered;
    w->erasePending = true;
    if (w->visible) noteQueued();
  }
}

// ---- Scroll bars ---------------------------------------------------------------------------
void setScrollRange(Hwnd hwnd, int bar, int min, int max, bool) {
  WindowRec* w = windowRec(hwnd);
  if (bar == SB_BOTH) {
    setScrollRange(hwnd, SB_HORZ, min, max, false);
    setScrollRange(hwnd, SB_VERT, min, max, false);
    return;
  }
  ScrollBarState* b = barOf(w, bar);
  if (!b) return;
  if (min > max) std::swap(min, max);
  b->min = min;
  b->max = max;
  // The position must stay inside the range, so a narrower range moves it to the nearer end.
  b->pos = std::clamp(b->pos, min, max);
  if (w->view) w->view->syncScrollBars();
  // An empty range hides the bar and any other shows it. This comes last because the change of
  // client size may send WM_SIZE, after which neither w nor b may still exist.
  setBarShown(hwnd, *b, min != max);
}

void getScrollRange(Hwnd hwnd, int bar, int* min, int* max) {
  ScrollBarState* b = barOf(windowRec(hwnd), bar);
  if (min) *min = b ? b->min : 0;
  if (max) *max = b ? b->max : 0;
}

// Returns the old position. The window gets no scroll message, so a handler can call this without
// calling itself again.
int setScrollPos(Hwnd hwnd, int bar, int pos, bool) {
  WindowRec* w = windowRec(hwnd);
  ScrollBarState* b = barOf(w, bar);
  if (!b) return 0;
  const int old = b->pos;
  b->pos = std::clamp(pos, b->min, b->max);
  if (w->view) w->view->syncScrollBars();
  return old;
}

int getScrollPos(Hwnd hwnd, int bar) {
  ScrollBarState* b = barOf(windowRec(hwnd), bar);
  return b ? b->pos : 0;
}

void showScrollBar(Hwnd hwnd, int bar, bool show) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  if (bar == SB_HORZ || bar == SB_BOTH) setBarShown(hwnd, w->hbar, show);
  // Changing the first bar may have sent WM_SIZE, whose handler could have destroyed the window.
  if ((bar == SB_VERT || bar == SB_BOTH) && isWindow(hwnd)) setBarShown(hwnd, w->vbar, show);
}

// ---- Cursors and menus -------------------------------------------------------------------------
Hcursor loadCursor(Hinstance, uint16_t id) { return cursorHandle(id); }

uint16_t cursorId(Hcursor cursor) {
  if (cursor < kCursorBase || cursor >= kCursorBase + std::size(kCursorIds)) return 0;
  return kCursorIds[cursor - kCursorBase];
}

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

Hmenu getMenu(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  // A child has no menu, as the menu argument of createWindow was stored as its id.
  return w && !(w->style & WS_CHILD) ? w->menu : 0;
}

bool setMenu(Hwnd hwnd, Hmenu menu) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->style & WS_CHILD)) return false;
  w->menu = menu;
  drawMenuBar(hwnd);
  return true;
}

void drawMenuBar(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (w && w->view) w->view->menuChanged();
}

// ---- Modules -------------------------------------------------------------------------------------
Hinstance registerModule(const std::string& utf8Path) {
  // The handle is 0x0010 plus the index, so the third path gets 0x0012. A path registered before
  // gets its old handle back.
  auto& m = st().modules;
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
    // The link names the running executable on Linux; resolving it gives the real path. It is done
    // once, on first use.
    QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    s.program = registerModule(exe.toStdString());
  }
  return s.program;
}

int getModuleFileName(Hinstance instance, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const auto& m = st().modules;
  if (instance < 0x0010 || instance - 0x0010 >= static_cast<int>(m.size())) {
    buffer[0] = 0;
    return 0;
  }
  const std::string ansi = charset::ansiFromUtf8Lossy(m[instance - 0x0010].path);
  int n = std::min(size - 1, static_cast<int>(ansi.size()));
  std::memcpy(buffer, ansi.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

// ---- Images ---------------------------------------------------------------------------------------
bool saveWindowImage(Hwnd hwnd, const std::string& utf8Path) {
  // A child shares the picture of its root, so a child's handle saves the whole top-level client
  // area.
  WindowRec* w = rootOf(windowRec(hwnd));
  if (!w || !w->image || w->image->isNull()) return false;
  return w->image->save(QString::fromStdString(utf8Path), "PNG");
}

int topLevelWindowCount() { return static_cast<int>(st().topLevels.size()); }

}  // namespace corvane::win
