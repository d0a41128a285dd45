// Scroll ranges that follow the content, scrolling the view, and the
// conversion between logical units and pixels.
#include <algorithm>

#include "qwin/library.h"
#include "qwin/scroll_math.h"

namespace qwin {

using namespace corvane::win;

namespace {

// Converts on hwnd's context with `mode`; both sides positive downwards.
Point convertWith(uint16_t hwnd, int mode, Point p, int direction) {
  // In MM_TEXT a logical unit is a pixel and y already grows downwards, so no context is needed.
  if (mode == MM_TEXT) return p;
  WindowDC dc(hwnd);
  if (!dc) return p;
  setMapMode(dc.get(), mode);
  if (direction == 1) {
    lpToDp(dc.get(), &p, 1);
  } else {
    dpToLp(dc.get(), &p, 1);
  }
  // In the metric modes logical y grows upwards, so a positive y comes back negative and is turned
  // round here. In MM_LOMETRIC at 96 pixels an inch, y = 254 converts to -96 and is returned as
  // 96.
  return {w16(p.x), w16(-p.y)};
}

Point convertFor(const OutputWindow& w, Point p, int direction) {
  return convertWith(w.hwnd, w.mapMode, p, direction);
}

// Sets one bar's maximum when it changed.
void updateRange(OutputWindow& w, int bar, int16_t maximum, bool keep) {
  int16_t& stored = bar == SB_HORZ ? w.hMax : w.vMax;
  if (maximum == stored) return;
  // Stored before the call below, which can show or hide the bar and so resize the client. If that
  // leads back here, the maximum already matches and the nested call returns.
  stored = maximum;
  // Validating the whole client cancels pending painting, which is wrong after the window has
  // grown, as the newly exposed area must still be drawn; takeSize passes keep for that case.
  if (!keep) validateRect(w.hwnd, nullptr);
  setScrollRange(w.hwnd, bar, 0, maximum, false);
}

}  // namespace

// The mapping mode is that of the current window, or MM_TEXT without one; hwnd supplies only the
// context.
Point convert(uint16_t hwnd, Point p, int direction) {
  const OutputWindow* current = lib().windows.current();
  return convertWith(hwnd, current ? current->mapMode : MM_TEXT, p, direction);
}

void extendContent(OutputWindow& w, int x, int y) {
  if (lib().xorMode()) return;
  // Extents are kept positive downwards. Outside text mode y grows upwards, so a drawing at y =
  // -300 reaches 300 down.
  const int16_t down = w.textMode() ? w16(y) : w16(-y);
  w.extentX = std::max(w.extentX, w16(x));
  w.extentY = std::max(w.extentY, down);
  updateScrollRanges(w, false);
}

void updateScrollRanges(OutputWindow& w, bool keep) {
  if (w.minimised() || w.isPrinterPage()) return;
  Rect client;
  if (!getClientRect(w.hwnd, &client)) return;
  const Point content = convertFor(w, {w.extentX, w.extentY}, 1);
  updateRange(w, SB_HORZ, rangeMaximum(content.x, client.width()), keep);
  // Showing or hiding the horizontal bar changes the client height (and the
  // window has been told of it); the vertical range takes the new height.
  if (!getClientRect(w.hwnd, &client)) return;
  updateRange(w, SB_VERT, rangeMaximum(content.y, client.height()), keep);
}

void takeSize(uint16_t hwnd, uint16_t sizeType, uint32_t packedSize) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  const int16_t width = static_cast<int16_t>(loWord(packedSize));
  const int16_t height = static_cast<int16_t>(hiWord(packedSize));
  // Compared before the stored size is overwritten. One larger side is enough: going from 300 x
  // 200 to 320 x 180 counts as grown.
  const bool grew = width > w->lastClientWidth || height > w->lastClientHeight;
  w->sizeState = static_cast<int16_t>(sizeType);
  w->lastClientWidth = width;
  w->lastClientHeight = height;
  updateScrollRanges(*w, grew);
}

void scroll(uint16_t hwnd, uint16_t message, uint16_t code, uint32_t lParam) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  const bool horizontal = message == WM_HSCROLL;
  // A maximum of 0 means the content fits on this axis, so there is nothing to scroll.
  if ((horizontal ? w->hMax : w->vMax) <= 0) return;
  Rect client;
  getClientRect(w->hwnd, &client);
  const Point content = convertFor(*w, {w->extentX, w->extentY}, 1);
  const int extent = horizontal ? content.x : content.y;
  const int page = horizontal ? client.width() : client.height();
  int16_t& pos = horizontal ? w->hPos : w->vPos;
  const std::optional<int16_t> target =
      scrollTarget(code, pos, extent - page, page, static_cast<int16_t>(loWord(lParam)));
  if (!target) return;
  // Taken before pos, a reference to the window's own field, is overwritten. At either end of the
  // range the delta can be 0.
  const int delta = *target - pos;
  pos = *target;
  setScrollPos(w->hwnd, horizontal ? SB_HORZ : SB_VERT, pos, true);
  const Point d = horizontal ? Point{delta, 0} : Point{0, delta};
  // The picture moves against the scroll position: 32 pixels further down shifts the pixels up by
  // 32.
  scrollWindow(w->hwnd, -d.x, -d.y);
  // The position is in pixels but the origin is in logical units, so the step is converted back
  // before it is added.
  const Point logical = convertFor(*w, d, 2);
  w->originX = w16(w->originX + logical.x);
  w->originY = w16(w->originY + logical.y);
  // Comes last because it paints the uncovered strip at once, and position and origin must have
  // moved by then.
  updateWindow(w->hwnd);
}

void getScroll(uint16_t hwnd, int16_t* horizontal, int16_t* vertical) {
  const OutputWindow* w = lookupWindow(hwnd);
  // Either pointer may be null, and an unknown window reports position 0.
  if (horizontal) *horizontal = w ? w->hPos : int16_t{0};
  if (vertical) *vertical = w ? w->vPos : int16_t{0};
}

int16_t screenData(uint16_t hwnd, int16_t dx, int16_t dy, int16_t* rows, int32_t* line,
                   int16_t* columns) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return 0;
  // With no outputs requested the call only tells whether the window exists, and skips the
  // measuring.
  if (!rows && !line && !columns) return 1;
  ensureMetrics(*w);
  const Point at = convert(w->hwnd, {w->hPos + dx, w->vPos + dy}, 2);
  Rect client;
  getClientRect(w->hwnd, &client);
  // A window measured without a context has no line height: no rows, line 0.
  const auto over = [](int v, int d) { return d == 0 ? int16_t{0} : w16(w16(v) / d); };
  if (rows) *rows = over(client.height(), w->lineHeight);
  if (line) *line = over(at.y, w->lineHeight);
  if (columns) *columns = over(client.width(), w->charWidth);
  return 1;
}

}  // namespace qwin
