// Internals shared by the modules of the platform library (not exported).
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_defs.h"

namespace corvane::win::detail {

// ---- Handle tables ------------------------------------------------------------
// Hands out 16-bit handles from [first, last], never 0 or 0xFFFF, going round
// the range so that a freed handle is not reused at once.
template <class T>
class HandleTable {
 public:
  HandleTable(uint16_t first, uint16_t last) : first_(first), last_(last), next_(first) {}

  uint16_t add(std::unique_ptr<T> object) {
    const uint32_t span = static_cast<uint32_t>(last_ - first_) + 1;
    for (uint32_t tries = 0; tries < span; ++tries) {
      uint16_t h = next_;
      next_ = next_ == last_ ? first_ : static_cast<uint16_t>(next_ + 1);
      if (objects_.find(h) == objects_.end()) {
        objects_.emplace(h, std::move(object));
        return h;
      }
    }
    return 0;
  }
  // Puts an object under a fixed handle (stock objects).
  void put(uint16_t h, std::unique_ptr<T> object) { objects_[h] = std::move(object); }
  T* get(uint16_t h) const {
    auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second.get();
  }
  std::unique_ptr<T> take(uint16_t h) {
    auto it = objects_.find(h);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }
  size_t size() const { return objects_.size(); }
  std::vector<uint16_t> handles() const {
    std::vector<uint16_t> out;
    out.reserve(objects_.size());
    for (const auto& [h, object] : objects_) out.push_back(h);
    return out;
  }
  void clear() { objects_.clear(); }
  template <class F>
  void forEach(F f) const {
    for (const auto& [h, object] : objects_) f(h, object.get());
  }

 private:
  uint16_t first_;
  uint16_t last_;
  uint16_t next_;
  std::map<uint16_t, std::unique_ptr<T>> objects_;
};

// ---- Windows ------------------------------------------------------------------
struct WindowClassRec {
  std::string name;  // as registered
  uint16_t style = 0;
  WndProc proc = nullptr;
  Hinstance instance = 0;
  uint16_t icon = 0;
  Hcursor cursor = 0;
  Hbrush background = 0;
  int wndExtra = 0;
  std::vector<uint8_t> extra;
};

struct ScrollBarState {
  int min = 0;
  int max = 0;
  int pos = 0;
  bool shown = false;
};

class WindowView;

struct WindowRec {
  Hwnd hwnd = 0;
  WindowClassRec* cls = nullptr;
  WndProc proc = nullptr;
  Hwnd parent = 0;
  Hwnd owner = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  std::string title;  // Windows-1252
  Hinstance instance = 0;
  uint16_t id = 0;
  Hmenu menu = 0;
  int menuHeight = 0;  // pixels above the client area taken by the menu bar
  // Window rectangle: screen coordinates for top-level windows, the
  // parent's client coordinates for children.
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool enabled = true;
  bool destroying = false;
  ScrollBarState hbar, vbar;
  QRegion update;  // client coordinates
  bool erasePending = false;
  std::vector<uint8_t> extra;
  std::vector<Hwnd> children;      // z-order, top first
  std::unique_ptr<QImage> image;   // top-level windows: the client area's picture
  WindowView* view = nullptr;      // top-level windows shown by Qt
  uint64_t order = 0;              // creation order (WM_PAINT goes to the oldest first)
};

WindowRec* windowRec(Hwnd hwnd);
void forEachWindow(const std::function<void(WindowRec*)>& f);
// hwnd is ancestor or a child window below it.
bool isDescendant(Hwnd ancestor, Hwnd hwnd);
// The top-level window that holds the picture of hwnd.
WindowRec* rootOf(WindowRec* w);
// Client size of a window (the window less scroll bars and menu bar).
int clientWidth(const WindowRec& w);
int clientHeight(const WindowRec& w);
// Offset of hwnd's client area inside its root's image.
QPoint clientOffsetInRoot(const WindowRec& w);
// Makes a top-level window's picture fit its client area, keeping what it shows.
void fitImage(WindowRec& w);
// Sends WM_SIZE with the window's state and client size.
void sendSize(WindowRec& w);
// After a change of the window's size or of its scroll bars: fit the
// picture, invalidate what became visible and send WM_SIZE.
void clientChanged(Hwnd hwnd, int oldW, int oldH);
// The window the mouse is over (the cursor is shown there).
void setMouseWindow(Hwnd hwnd);
// Tells the view that part of the root's image changed (image coordinates).
void imageChanged(WindowRec* root, const QRect& area);
// Called by the view when the user acts on the window.
void viewResized(Hwnd hwnd, int width, int height);
void viewMoved(Hwnd hwnd, int x, int y);
void viewStateChanged(Hwnd hwnd, bool minimized, bool maximized);
void viewCloseRequested(Hwnd hwnd);
// Input from the view, in client coordinates of hwnd.
void queueMouse(Hwnd hwnd, uint16_t message, int x, int y, uint16_t keyFlags, Point screen);
void queueKey(Hwnd hwnd, uint16_t message, uint16_t vk, uint16_t scan, bool repeat,
              uint32_t chars, uint16_t keyFlags);
void queueScroll(Hwnd hwnd, uint16_t message, uint16_t code, int pos);
// Mouse moved over hwnd: hit test, cursor, WM_MOUSEMOVE.
void mouseMovedOver(Hwnd hwnd, int x, int y, uint16_t keyFlags, Point screen);
// Drops the queued messages and the timers of a window being destroyed.
void dropQueued(Hwnd hwnd);
// Empties the queue and the timers (shutdown).
void clearQueue();
// Whether anything would come out of the queue at `now` (a tick).
bool messageWaiting(uint32_t now);
// Destroys all windows (shutdown).
void destroyAllWindows();

// ---- Views (the Qt widgets; created in one place, qt_view.cpp) -------------------
class WindowView {
 public:
  virtual ~WindowView() = default;
  virtual void syncGeometry() = 0;     // position, size, scroll bars, menu bar
  virtual void syncVisibility() = 0;   // shown, hidden, minimised, maximised
  virtual void syncTitle() = 0;
  virtual void syncScrollBars() = 0;   // ranges and positions
  virtual void syncEnabled() = 0;
  virtual void imageChanged(const QRect& area) = 0;  // repaint (throttled)
  virtual void syncCursor(uint16_t idcCode) = 0;
  virtual void raise() = 0;
  virtual void menuChanged() = 0;
};
// Creates the view of a top-level window; null when no Qt GUI is running.
WindowView* createView(WindowRec* w);
void destroyView(WindowView* view);
// The frame interval of the display in milliseconds (at least 4).
int frameIntervalMs();

// ---- Message flag and Qt passes ---------------------------------------------------
void noteQueued();
void clearQueued();
bool qtRunning();
// Lets Qt's events in when the gate interval has passed (or always).
void maybeLetQtIn(bool force);
// Waits in Qt's event loop for at most `ms` (or until an event came).
void waitForEvents(int ms);
uint32_t tickNow();

// ---- Device contexts ----------------------------------------------------------------
// A context for the client area of hwnd clipped to `clip` (client
// coordinates) when given.
Hdc createWindowDC(Hwnd hwnd, const QRegion* clip);
// Forgets contexts of a destroyed window.
void dropWindowDCs(Hwnd hwnd);
// Fills a region of the client area with a brush (erasing the background).
void fillClientRegion(Hwnd hwnd, Hdc hdc, const QRegion& region, Hbrush brush);
// The RGB of a brush handle or of a system colour index + 1 (for the class
// background); false for a null brush.
bool brushColorForErase(Hbrush brush, uint32_t* qrgb);
void destroyAllGdi();

// ---- Modules -----------------------------------------------------------------------------
void clearModules();

}  // namespace corvane::win::detail
