// The message queue, input from the views, sent and posted messages, the
// key state and timers. WM_PAINT and WM_TIMER are never stored: they are
// made from the windows' update regions and the timers when nothing else
// waits.
#include <algorithm>
#include <deque>
#include <set>
#include <vector>

#include "platform/internal.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

// Collects posted messages, input, paint requests and timers, and hands them to the program one at
// a time. getMessage and peekMessage first run deliverPending, which sends what was put off, and
// then findMessage, which looks at posted messages, input, update regions and timers in that
// order. All of this shares one State object. Taking a message also makes its time, point and key
// flags current, and getKeyState and getMessageTime answer from there. Window procedures can
// re-enter this code, so what is needed after a call is copied before it.
struct QueueEntry {
  Msg msg;
  uint16_t keyFlags = 0;  // MK_ flags and alt (0x8000) when the message was made
  // A mouse move whose hit test (WM_NCHITTEST, WM_SETCURSOR) is still to be
  // sent; it leaves the queue when the hit is not in the client area.
  bool hitTest = false;
  uint64_t serial = 0;
};

// A message that deliverPending will send straight to the procedure; it does not pass through
// getMessage.
struct Delivery {
  Hwnd hwnd;
  uint16_t message;
  WParam wParam;
  LParam lParam;
};

// Window and id together identify a timer. A window of 0 marks a timer that belongs to no window
// and has a procedure instead.
struct Timer {
  Hwnd hwnd = 0;
  uint16_t id = 0;
  uint32_t interval = 0;
  uint32_t due = 0;
  TimerProc proc = nullptr;
};

constexpr uint16_t kAltFlag = 0x8000;

struct State {
  std::deque<QueueEntry> posted;
  std::deque<QueueEntry> input;
  std::vector<Timer> timers;
  uint16_t nextThreadTimer = 1;
  // One entry for each window procedure now running, innermost last: true when it was sent a
  // message, false when dispatched.
  std::vector<bool> sendStack;
  // The message last found by a get or a peek. Its point doubles as the cursor position, which
  // mouseMovedOver moves ahead of the queue.
  Msg current;
  uint16_t keyFlags = 0;
  std::set<uint16_t> keysDown;
  std::deque<Delivery> later;  // deliverLater
  uint64_t nextSerial = 1;
};

State& st() {
  static State s;
  return s;
}

bool matches(const Msg& m, Hwnd filter, uint16_t first, uint16_t last) {
  // Whatever a loop waits for, the quit message reaches it.
  if (m.message == WM_QUIT) return true;
  // A filter window also lets through messages for its descendants.
  if (filter && m.hwnd != filter && !isDescendant(filter, m.hwnd)) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

Point cursorScreenPos() { return st().current.pt; }

// A window takes input when it and every window it is a child of are
// enabled.
bool takesInput(const WindowRec* w) {
  // The walk must end at a window that is not a child; a chain that breaks off before that takes
  // no input.
  for (; w; w = windowRec(w->parent)) {
    if (!w->enabled || w->destroying) return false;
    if (!(w->style & WS_CHILD)) return true;
  }
  return false;
}

void pushInput(QueueEntry e) {
  e.msg.time = tickNow();
  e.serial = st().nextSerial++;
  // Keys, commands and scrolling come without a point and get the last known cursor position.
  if (e.msg.pt == Point{}) e.msg.pt = cursorScreenPos();
  st().input.push_back(e);
  noteQueued();
}

// Key state follows the messages the program has taken, not the keyboard as it is now, so a
// program that lags behind still sees the keys as they were at the message it handles.
void takeEntry(const QueueEntry& e) {
  State& s = st();
  s.current = e.msg;
  s.keyFlags = e.keyFlags;
  if (e.msg.message == WM_KEYDOWN || e.msg.message == WM_SYSKEYDOWN) s.keysDown.insert(e.msg.wParam);
  if (e.msg.message == WM_KEYUP || e.msg.message == WM_SYSKEYUP) s.keysDown.erase(e.msg.wParam);
}

bool findInQueue(std::deque<QueueEntry>& q, Msg* out, Hwnd filter, uint16_t first, uint16_t last,
                 bool remove) {
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!matches(it->msg, filter, first, last)) continue;
    *out = it->msg;
    // Copied first, because erasing ends the life of the entry. The key state is updated on a peek
    // without removal as well.
    QueueEntry e = *it;
    if (remove) q.erase(it);
    takeEntry(e);
    return true;
  }
  return false;
}

bool findPaint(Msg* out, Hwnd filter, uint16_t first, uint16_t last) {
  if (first || last) {
    if (WM_PAINT < first || WM_PAINT > last) return false;
  }
  WindowRec* best = nullptr;
  forEachWindow([&](WindowRec* w) {
    // Nothing is taken off the window here: WM_PAINT is found again on later calls for as long as
    // the update region is not empty.
    if (w->update.isEmpty() || w->destroying || !isWindowVisible(w->hwnd)) return;
    if (filter && w->hwnd != filter && !isDescendant(filter, w->hwnd)) return;
    // Of several windows to paint, the one with the lowest order comes first.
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
    // The signed difference keeps working when the tick count wraps: now 5 and due 0xFFFFFFFE give
    // 7, so the timer is due.
    if (static_cast<int32_t>(now - t.due) < 0) continue;
    Msg m;
    m.hwnd = t.hwnd;
    m.message = WM_TIMER;
    m.wParam = t.id;
    m.lParam = reinterpret_cast<LParam>(t.proc);
    m.time = now;
    m.pt = cursorScreenPos();
    if (!matches(m, filter, first, last)) continue;
    // Counted from now, not from the old due time, so missed ticks melt into one: an interval of
    // 100 due at 1000 and taken at 1350 is next due at 1450. A peek without removal leaves the
    // timer due.
    if (remove) t.due = now + t.interval;
    *out = m;
    return true;
  }
  return false;
}

bool findMessage(Msg* out, Hwnd filter, uint16_t first, uint16_t last, bool remove) {
  if (findInQueue(st().posted, out, filter, first, last, remove)) return true;
  if (findInQueue(st().input, out, filter, first, last, remove)) return true;
  if (findPaint(out, filter, first, last)) return true;
  return findTimer(out, filter, first, last, remove);
}

LResult callProc(WindowRec* w, uint16_t message, WParam wParam, LParam lParam, bool sent) {
  // The procedure may destroy its window, so `w` must not be touched after the call.
  WndProc proc = w->proc;
  const Hwnd hwnd = w->hwnd;
  st().sendStack.push_back(sent);
  LResult r = proc ? proc(hwnd, message, wParam, lParam) : defWindowProc(hwnd, message, wParam, lParam);
  st().sendStack.pop_back();
  return r;
}

}  // namespace

// Clears everything that names the window, timers included, so a later window given the same
// handle does not receive its leftovers.
void dropQueued(Hwnd hwnd) {
  auto drop = [hwnd](std::deque<QueueEntry>& q) {
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const QueueEntry& e) { return e.msg.hwnd == hwnd; }),
            q.end());
  };
  drop(st().posted);
  drop(st().input);
  auto& later = st().later;
  later.erase(std::remove_if(later.begin(), later.end(), [hwnd](const Delivery& d) { return d.hwnd == hwnd; }),
              later.end());
  auto& t = st().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

void viewCloseRequested(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  // A disabled window (the owner of a modal dialog) cannot be closed, nor
  // one whose system menu greys Close.
  if (!w || !takesInput(w) || closeBoxDisabled(*w)) return;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = WM_SYSCOMMAND;
  e.msg.wParam = SC_CLOSE;
  pushInput(e);
}

namespace {

void queueMouseEntry(Hwnd hwnd, uint16_t message, int x, int y, uint16_t keyFlags, Point screen,
                     bool hitTest) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !takesInput(w)) return;
  if ((message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK) &&
      !(w->cls && (w->cls->style & CS_DBLCLKS))) {
    // The double-click codes lie 2 above their button-down codes: 0x0203 becomes 0x0201 for the
    // left button.
    message = static_cast<uint16_t>(message - 2);  // a second button-down
  }
  setMouseWindow(hwnd);
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  // Removes the alt bit, which is no MK_ flag; the entry's own keyFlags keeps it for getKeyState.
  e.msg.wParam = keyFlags & 0x7FFF;
  e.msg.lParam = makeLong(x, y);
  e.msg.pt = screen;
  e.keyFlags = keyFlags;
  e.hitTest = hitTest;
  auto& q = st().input;
  // Merging is limited to the last entry, so a move is not carried across a click or key that came
  // in between.
  if (message == WM_MOUSEMOVE && !q.empty() && q.back().msg.message == WM_MOUSEMOVE &&
      q.back().msg.hwnd == hwnd) {
    e.msg.time = tickNow();
    // A fresh serial keeps a hit test still running for the replaced move from removing this newer
    // one.
    e.serial = st().nextSerial++;
    q.back() = e;  // only the latest position of a move counts
    noteQueued();
    return;
  }
  pushInput(e);
}

// Sends the hit tests of queued mouse moves, oldest first. The queue may
// change while a procedure runs, so each move is looked up again by its
// serial number afterwards.
void sendHitTests() {
  while (true) {
    auto& q = st().input;
    auto it = std::find_if(q.begin(), q.end(), [](const QueueEntry& e) { return e.hitTest; });
    if (it == q.end()) return;
    // Cleared before sending, since a procedure that runs its own message loop would otherwise
    // send the same test again.
    it->hitTest = false;
    const uint64_t serial = it->serial;
    const Hwnd hwnd = it->msg.hwnd;
    const Point screen = it->msg.pt;
    const LResult hit = sendMessage(hwnd, WM_NCHITTEST, 0, makeLong(screen.x, screen.y));
    if (isWindow(hwnd)) {
      sendMessage(hwnd, WM_SETCURSOR, hwnd, makeLong(static_cast<int>(hit), WM_MOUSEMOVE));
    }
    // A hit in the client area leaves the move queued as an ordinary message. If the window is
    // gone or the hit lies elsewhere, the move is removed, unless it has already left the queue.
    if (hit == HTCLIENT && isWindow(hwnd)) continue;
    auto& q2 = st().input;
    q2.erase(std::remove_if(q2.begin(), q2.end(), [&](const QueueEntry& e) { return e.serial == serial; }),
             q2.end());
  }
}

}  // namespace

void queueMouse(Hwnd hwnd, uint16_t message, int x, int y, uint16_t keyFlags, Point screen) {
  queueMouseEntry(hwnd, message, x, y, keyFlags, screen, false);
}

void mouseMovedOver(Hwnd hwnd, int x, int y, uint16_t keyFlags, Point screen) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !takesInput(w)) return;
  // The cursor position is current at once, even while the move still waits in the queue.
  st().current.pt = screen;
  queueMouseEntry(hwnd, WM_MOUSEMOVE, x, y, keyFlags, screen, true);
}

void queueInputMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (!isWindow(hwnd)) return;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = wParam;
  e.msg.lParam = lParam;
  e.keyFlags = st().keyFlags;
  pushInput(e);
}

void deliverLater(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  st().later.push_back({hwnd, message, wParam, lParam});
  noteQueued();
}

void deliverPending() {
  // No window procedure is run from here during a Qt pass; what waits stays for a later call.
  if (inQtPass()) return;
  while (!st().later.empty()) {
    // Copied and taken off before sending, because the procedure may call deliverLater or come
    // back into this loop.
    const Delivery d = st().later.front();
    st().later.pop_front();
    sendMessage(d.hwnd, d.message, d.wParam, d.lParam);
  }
  sendHitTests();
  serveDdeCalls();
}

void queueKey(Hwnd hwnd, uint16_t message, uint16_t vk, uint16_t scan, bool repeat, uint32_t chars,
              uint16_t keyFlags) {
  // A key meant for a window goes to its descendant with the focus, if there is one.
  if (const Hwnd focus = getFocus(); focus && isDescendant(hwnd, focus)) hwnd = focus;
  WindowRec* w = windowRec(hwnd);
  if (!w || !takesInput(w)) return;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = vk;
  // The low word is a repeat count of 1 and bits 16 to 23 hold the scan code. Bit 30 says the key
  // was down before and bit 31 that it is released: WM_KEYUP with scan 0x1E gives 0xC01E0001.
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
  if (!w || !takesInput(w)) return;
  QueueEntry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = code;
  e.msg.lParam = makeLong(pos, 0);
  pushInput(e);
}

bool messageWaiting(uint32_t now) {
  const State& s = st();
  // No filter applies here: any message for any window counts as waiting.
  if (!s.posted.empty() || !s.input.empty() || !s.later.empty() || ddeCallsWaiting()) return true;
  for (const Timer& t : s.timers) {
    if (static_cast<int32_t>(now - t.due) >= 0) return true;
  }
  bool paint = false;
  forEachWindow([&](WindowRec* w) {
    if (!w->update.isEmpty() && !w->destroying && isWindowVisible(w->hwnd)) paint = true;
  });
  return paint;
}

bool waitForMessage() {
  // -1 stands for no time limit. The nearest timer sets the wait, and an overdue one makes it 0.
  int wait = -1;
  const uint32_t now = tickNow();
  for (const Timer& t : st().timers) {
    int left = std::max(0, static_cast<int32_t>(t.due - now));
    if (wait < 0 || left < wait) wait = left;
  }
  // Without Qt there is no input, and without a timer nothing would end the sleep, so the caller
  // is told instead.
  if (!qtRunning() && wait < 0) return false;
  waitForEvents(wait);
  return true;
}

// The send stack is left alone, because procedures still running will pop their entries when they
// return.
void clearQueue() {
  State& s = st();
  s.posted.clear();
  s.input.clear();
  s.later.clear();
  s.timers.clear();
  s.keysDown.clear();
}

}  // namespace detail

using namespace detail;

// ---- Messages ---------------------------------------------------------------------------
LResult sendMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  // A window being destroyed still gets WM_DESTROY; any other message is answered with 0 and does
  // not reach its procedure.
  if (!w || (w->destroying && message != WM_DESTROY)) return 0;
  return callProc(w, message, wParam, lParam, true);
}

bool postMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  // Window 0 is accepted and queues a message for no window, as postQuitMessage does.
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
  // Comes before the search, since the procedures run here may themselves post messages or remove
  // queued moves.
  deliverPending();
  return findMessage(msg, hwnd, first, last, (flags & PM_REMOVE) != 0);
}

bool getMessage(Msg* msg, Hwnd hwnd, uint16_t first, uint16_t last) {
  if (!msg) return false;
  while (true) {
    maybeLetQtIn(false);
    deliverPending();
    // WM_QUIT is removed and copied out like any other message; only the result tells the loop to
    // stop.
    if (findMessage(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
    // Nothing waits: sleep in Qt's event loop until input or the next timer.
    if (!waitForMessage()) {
      // Nothing can ever arrive: answer as if the program had quit.
      *msg = Msg{};
      msg->message = WM_QUIT;
      return false;
    }
  }
}

bool waitMessage() {
  maybeLetQtIn(false);
  deliverPending();
  if (messageWaiting(tickNow())) return true;
  return waitForMessage();
}

bool translateMessage(const Msg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  // The top byte is the number of characters and the lower three hold them, first one lowest:
  // 0x01000041 posts a single WM_CHAR for 'A'.
  const int count = static_cast<int>(msg.chars >> 24);
  const uint16_t type = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  for (int i = 0; i < count && i < 3; ++i) {
    QueueEntry e;
    e.msg = msg;
    e.msg.message = type;
    e.msg.wParam = static_cast<WParam>((msg.chars >> (8 * i)) & 0xFF);
    e.msg.chars = 0;
    e.keyFlags = st().keyFlags;
    // Goes to the posted queue, which is searched before input, so the character comes ahead of
    // the next key.
    st().posted.push_back(e);
    noteQueued();
  }
  return count > 0;
}

LResult dispatchMessage(const Msg& msg) {
  // A timer with its own procedure bypasses the window, which need not exist.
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
  // A held key sets the top bit, so the result is negative as a signed 16-bit number.
  return static_cast<int16_t>(down ? 0x8000 : 0);
}

// ---- Timers ------------------------------------------------------------------------------
uint16_t setTimer(Hwnd hwnd, uint16_t id, uint32_t milliseconds, TimerProc proc) {
  if (hwnd && !isWindow(hwnd)) return 0;
  if (!hwnd) {
    if (!proc) return 0;
    id = st().nextThreadTimer++;
    // The 16-bit counter comes round to 0 after 65535, and 0 is skipped because it is the failure
    // result.
    if (id == 0) id = st().nextThreadTimer++;
  }
  // An interval of 0 becomes 1, or the timer would be due again as soon as it was taken.
  const uint32_t interval = std::max<uint32_t>(1, milliseconds);
  // Setting a timer that exists restarts it with the new interval and procedure, so one window and
  // id have no two timers.
  for (Timer& t : st().timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.due = tickNow() + interval;
      t.proc = proc;
      return id ? id : 1;
    }
  }
  st().timers.push_back({hwnd, id, interval, tickNow() + interval, proc});
  // A window timer may have the id 0; 1 is returned for it so that success is not read as failure.
  return id ? id : 1;
}

bool killTimer(Hwnd hwnd, uint16_t id) {
  auto& t = st().timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) return false;
  t.erase(it);
  return true;
}

}  // namespace corvane::win
