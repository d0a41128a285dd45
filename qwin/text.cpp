// Text output, the cursor, the in-place text-line operations and clearing.
#include <algorithm>
#include <cstring>

#include "qwin/library.h"
#include "qwin/style.h"

namespace qwin {

using namespace corvane::win;

namespace {

int textLength(const char* text) {
  return static_cast<int>(strnlen(text, RepaintList::kMaxText));
}

// The start of the next text line: one line height down, at the left edge.
void newLine(OutputWindow& w) {
  if (w.textMode()) {
    w.curY = w16(w.curY + w.lineHeight);
    w.curX = 0;
    return;
  }
  // The line height taken as pixels; stored y grows upwards in this mode.
  const Point step = convert(w.hwnd, {0, w.lineHeight}, 2);
  w.curY = w16(w.curY - step.y);
  w.curX = w16(step.x);
}

}  // namespace

void appendRecord(OutputWindow& w, uint16_t kind, std::initializer_list<int> fields,
                  const char* text) {
  if (lib().xorMode()) return;  // XOR drawing is transient
  int16_t values[8];
  int n = 0;
  for (int v : fields) values[n++] = w16(v);
  w.list.append(kind, values, n, text);
}

void textOutput(uint16_t hwnd, const char* text, bool record) {
  if (!text || !*text) return;
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  ensureMetrics(*w);
  int n = textLength(text);
  // Only one final line feed asks for a new line; anything else is drawn.
  const bool lineFeed = text[n - 1] == '\n';
  if (lineFeed) --n;
  if (n == 0) {
    // A line feed alone draws nothing and needs no context, only one that
    // could be made (a live window needs no trial).
    if (w->isPrinterPage() ? !printerIC() : !isWindow(w->hwnd) && !WindowDC(w->hwnd)) return;
    newLine(*w);
    return;
  }
  WindowDC dc(w->hwnd);
  if (!dc) return;
  const Hdc hdc = dc.get();
  setMapMode(hdc, w->mapMode);
  if (record) appendRecord(*w, kTextRecord, {w->curX, w->curY, n}, text);
  const Hgdiobj oldFont = selectObject(hdc, w->font);
  setTextColor(hdc, colourOf(w->foreground));
  setBkColor(hdc, colourOf(w->background));
  setBkMode(hdc, lib().bkMode);
  if (lib().xorMode()) setROP2(hdc, R2_NOTXORPEN);
  // Measured by the rule that draws, from the left edge; on the printer's
  // context in printer units, which the page keeps at screen scale.
  // Without tabs the drawing's own extent is that measure.
  const bool tabs = std::memchr(text, '\t', static_cast<size_t>(n)) != nullptr;
  uint32_t extent = 0;
  if (w->drawsAtOnce()) {
    extent = static_cast<uint32_t>(
        tabbedTextOut(hdc, w->drawX(w->curX), w->drawY(w->curY), text, n, 0, nullptr, 0));
  }
  if (tabs || !w->drawsAtOnce()) extent = getTabbedTextExtent(hdc, text, n, 0, nullptr);
  w->curX = w16(w->curX + pageX(*w, loWord(extent)));
  extendContent(*w, w->curX, w->curY + w->lineHeight);
  if (lib().xorMode()) setROP2(hdc, R2_COPYPEN);
  selectObject(hdc, oldFont);
  if (lineFeed) newLine(*w);
}

int16_t locate(uint16_t hwnd, int16_t column, int16_t row) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return 0;
  ensureMetrics(*w);
  const int r = w->textMode() ? row : -row;
  w->curX = w16(column * w->charWidth);
  w->curY = w16(r * w->lineHeight);
  return w->curY;
}

int16_t invertLine(uint16_t hwnd, int32_t line, const char* text) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return 0;
  ensureMetrics(*w);
  w->invertedLine = static_cast<int32_t>(static_cast<int64_t>(line) * w->lineHeight);
  textOutput(w->hwnd, text, false);
  return 0;
}

int16_t updateTextLine(uint16_t hwnd, int16_t line, const char* text) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w || !text) return 0;
  ensureMetrics(*w);
  const int16_t y = w16(line * w->lineHeight);
  const int n = textLength(text);
  int changed = 0;
  w->list.forEach([&](Record& r) {
    if (r.kind == kTextRecord && r.fields[1] == y && r.textLength >= n) {
      // The count stays: a shorter text leaves the old tail after its NUL.
      std::memcpy(r.text, text, static_cast<size_t>(n));
      r.text[n] = 0;
      ++changed;
    }
    return true;
  });
  return w16(changed);
}

void clearWindow(uint16_t hwnd) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  if (!w->isPrinterPage()) {
    scroll(w->hwnd, WM_HSCROLL, SB_TOP, 0);
    scroll(w->hwnd, WM_VSCROLL, SB_TOP, 0);
  }
  w->list.clear();
  w->curX = w->curY = 0;
  w->originX = w->originY = 0;
  w->extentX = w->extentY = 0;
  w->hMax = w->vMax = -1;
  w->lastClientWidth = w->lastClientHeight = 32000;
  w->invertedLine = -1;
  w->mapMode = MM_TEXT;
  w->cursor = loadCursor(0, IDC_ARROW);
  updateScrollRanges(*w, true);
  {
    WindowDC dc(w->hwnd);
    if (dc) corvane::win::moveTo(dc.get(), 0, 0);
  }
  if (!w->isPrinterPage()) {
    // Erased, so that the empty page shows at once.
    invalidateRect(w->hwnd, nullptr, true);
    updateWindow(w->hwnd);
  }
}

void clearBuffer(uint16_t hwnd, int16_t flag) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w || w->list.length() == 0) return;
  w->list.clear();
  w->extentX = w->extentY = 0;
  w->hMax = w->vMax = -1;
  w->lastClientWidth = w->lastClientHeight = 32000;
  if (flag != 0) updateScrollRanges(*w, true);
  if (!w->isPrinterPage()) {
    // Not erased: what the window shows stays until it is covered.
    invalidateRect(w->hwnd, nullptr, false);
    updateWindow(w->hwnd);
  }
}

}  // namespace qwin
