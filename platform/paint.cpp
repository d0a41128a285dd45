// Painting (update regions, WM_PAINT and WM_ERASEBKGND, scrolling the
// picture) and the windows' own scroll bars.
#include <algorithm>
#include <vector>

#include "platform/gdi.h"
#include "platform/internal.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

// Every scroll bar call resolves its target here. SB_CTL means the window itself is the bar, so it
// gives null for other controls. SB_BOTH also gives null, and callers must split it first.
ScrollBarState* barOf(WindowRec* w, int bar) {
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->hbar;
  if (bar == SB_VERT) return &w->vbar;
  if (bar == SB_CTL && w->control && w->control->kind == ControlKind::ScrollBar) return &w->control->bar;
  return nullptr;
}

// Shows what changed in a bar: the window's own bars or a scroll bar control.
void barChanged(WindowRec* w, int bar) {
  if (bar == SB_CTL) {
    if (w->controlView) w->controlView->syncState();
  } else if (w->view) {
    w->view->syncScrollBars();
  }
}

// Sets the flag before clientChanged, so a nested call asking for the same state returns at once.
// The old client size is taken before the flip, for clientChanged to receive.
void setBarShown(Hwnd hwnd, ScrollBarState& b, bool shown) {
  if (b.shown == shown) return;
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  const int oldW = clientWidth(*w), oldH = clientHeight(*w);
  b.shown = shown;
  if (w->view) {
    w->view->syncScrollBars();
    w->view->syncGeometry();
  }
  clientChanged(hwnd, oldW, oldH);
}

}  // namespace
}  // namespace detail

using namespace detail;

// ---- Painting -----------------------------------------------------------------------------
void invalidateRect(Hwnd hwnd, const Rect* rect, bool erase) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  const QRect client(0, 0, clientWidth(*w), clientHeight(*w));
  // QRect corners are inclusive while Rect's right and bottom are exclusive, hence the - 1: left
  // 10, right 20 becomes columns 10 to 19.
  QRect r = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)) : client;
  r = r.normalized() & client;
  // Tests the caller's own edges, because normalized() can turn a reversed rectangle into a
  // non-empty one.
  if (rect && (rect->right <= rect->left || rect->bottom <= rect->top)) return;
  if (r.isEmpty()) return;
  w->update += r;
  if (erase) w->erasePending = true;
  // A hidden window still collects its update region, but nothing is noted as queued for it.
  if (w->visible) noteQueued();
  // Child windows that draw on the picture are drawn again with it.
  for (Hwnd c : w->children) {
    const WindowRec* child = windowRec(c);
    if (!child || !child->visible || child->control) continue;
    const QRect part = r.intersected(QRect(child->x, child->y, child->width, child->height));
    if (part.isEmpty()) continue;
    // Back to exclusive edges in the child's coordinates: for a child at x 30, a part starting at
    // column 35 gives left 5. The recursive call clips it to the child's client area.
    const Rect local{part.left() - child->x, part.top() - child->y, part.right() + 1 - child->x,
                     part.bottom() + 1 - child->y};
    invalidateRect(c, &local, erase);
  }
}

void validateRect(Hwnd hwnd, const Rect* rect) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return;
  if (!rect) {
    w->update = QRegion();
  } else if (rect->right > rect->left && rect->bottom > rect->top) {
    w->update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  }
  // A pending erase never outlives the region it belongs to.
  if (w->update.isEmpty()) w->erasePending = false;
}

// Reports the bounding box of the update region without validating anything. The box is taken
// before WM_ERASEBKGND is sent, so the handler can't change the result.
bool getUpdateRect(Hwnd hwnd, Rect* rect, bool erase) {
  WindowRec* w = windowRec(hwnd);
  if (!w) return false;
  const QRect b = w->update.boundingRect();
  if (rect) *rect = b.isEmpty() ? Rect{} : Rect{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  if (erase && !b.isEmpty() && w->erasePending) {
    Hdc hdc = createWindowDC(hwnd, &w->update);
    if (sendMessage(hwnd, WM_ERASEBKGND, hdc, 0)) {
      // The handler may have destroyed the window, so the record is looked up again. A zero result
      // leaves the erase pending for beginPaint.
      if ((w = windowRec(hwnd))) w->erasePending = false;
    }
    releaseDC(hwnd, hdc);
  }
  return !b.isEmpty();
}

// Paints the window before its children. WM_PAINT handlers may destroy windows or alter the child
// list, hence the second lookup and the copied list; a child already gone returns at once.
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
  const QRegion region = w->update;
  const bool erase = w->erasePending;
  // The region is emptied before WM_ERASEBKGND goes out, so whatever the handler invalidates is
  // kept for the next paint. The DC uses the saved copy.
  w->update = QRegion();
  w->erasePending = false;
  Hdc hdc = createWindowDC(hwnd, &region);
  bool erased = false;
  if (erase && !region.isEmpty()) erased = sendMessage(hwnd, WM_ERASEBKGND, hdc, 0) != 0;
  const QRect b = region.boundingRect();
  ps->hdc = hdc;
  // Tells the painter to erase the background itself when an erase was due and the handler
  // returned 0.
  ps->erase = erase && !erased;
  ps->rcPaint = b.isEmpty() ? Rect{} : Rect{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  return hdc;
}

// Only releases the DC, as beginPaint has already validated the region.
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
    // Source and destination rows overlap, so the pixels are read from a copy. With dy = -10 and
    // rows 0 to 99, row 10 lands on row 0 and rows 0 to 9 are dropped.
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
  // Without a rectangle the child windows move with the picture.
  if (!scroll) {
    const std::vector<Hwnd> children = w->children;
    for (Hwnd c : children) {
      WindowRec* child = windowRec(c);
      if (!child) continue;
      child->x += dx;
      child->y += dy;
      if (child->controlView) child->controlView->syncGeometry();
      syncDescendantControls(child);
    }
    if ((w = windowRec(hwnd)) == nullptr) return;
  }
  // The update region moves with the picture; the strip uncovered is added.
  QRegion moved = (w->update & QRegion(area)).translated(dx, dy) & QRegion(area);
  w->update = (w->update - QRegion(area)) + moved;
  // For dy = -10 and rows 0 to 99 this leaves rows 90 to 99, which still hold old pixels until
  // they are erased and painted.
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
  // std::clamp below needs min <= max. A position of 80 under a new range of 0 to 50 becomes 50.
  if (min > max) std::swap(min, max);
  b->min = min;
  b->max = max;
  b->pos = std::clamp(b->pos, min, max);
  barChanged(w, bar);
  // An empty range hides a window's own bar and any other shows it; a scroll bar control keeps its
  // visibility.
  if (bar != SB_CTL) setBarShown(hwnd, *b, min != max);
}

void getScrollRange(Hwnd hwnd, int bar, int* min, int* max) {
  ScrollBarState* b = barOf(windowRec(hwnd), bar);
  if (min) *min = b ? b->min : 0;
  if (max) *max = b ? b->max : 0;
}

// Returns the previous position, or 0 without a bar. The new one is clamped to the range, so
// getScrollPos may differ from what was passed.
int setScrollPos(Hwnd hwnd, int bar, int pos, bool) {
  WindowRec* w = windowRec(hwnd);
  ScrollBarState* b = barOf(w, bar);
  if (!b) return 0;
  const int old = b->pos;
  b->pos = std::clamp(pos, b->min, b->max);
  barChanged(w, bar);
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
  // Showing the first bar reaches clientChanged, so the window is checked again before w is used
  // for the second.
  if ((bar == SB_VERT || bar == SB_BOTH) && isWindow(hwnd)) setBarShown(hwnd, w->vbar, show);
}

}  // namespace corvane::win
