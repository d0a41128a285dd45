// The drawing style, fonts, the primitives, the modes and bitmap files.
// Every primitive draws at once (not on the printer page, not while the
// window is minimised) and records itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/le_words.h"
#include "qwin/library.h"
#include "qwin/style.h"

namespace qwin {

using namespace corvane::win;

namespace {

// The context's state for drawing a primitive of w.
void prepare(const OutputWindow& w, Hdc hdc) {
  // The map mode comes first because the coordinates handed over afterwards are logical units of
  // it. The background colour fills the gaps of dashed pens and hatched brushes when the
  // background mode is opaque.
  setMapMode(hdc, w.mapMode);
  setBkColor(hdc, colourOf(w.background));
}

// XOR drawing for lines and arcs while the drawing mode says so.
class RasterMode {
 public:
  explicit RasterMode(Hdc hdc) : hdc_(hdc) {
    // With this raster operation a line drawn twice over the same place restores the pixels
    // beneath it.
    if (lib().xorMode()) setROP2(hdc_, R2_NOTXORPEN);
  }
  // The copy pen is set unconditionally, so the context leaves with GDI's default operation, not
  // with whatever it had before.
  ~RasterMode() { setROP2(hdc_, R2_COPYPEN); }
  RasterMode(const RasterMode&) = delete;
  RasterMode& operator=(const RasterMode&) = delete;

 private:
  Hdc hdc_;
};

}  // namespace

// Selects the window's pen and, when asked, a brush. Hatch 0 means a solid brush in the background
// colour; other values are one above GDI's hatch index and use the foreground, so hatch 1 becomes
// index 0, horizontal lines. Callers declare this after their WindowDC, so it is destroyed while
// the context still exists.
StyleObjects::StyleObjects(const OutputWindow& w, Hdc hdc, bool withBrush)
    : hdc_(hdc), pen_(createPen(w.penStyle, w.penWidth, colourOf(w.foreground))), brush_(0) {
  oldPen_ = selectObject(hdc_, pen_);
  if (withBrush) {
    brush_ = w.hatch == 0 ? createSolidBrush(colourOf(w.background))
                          : createHatchBrush(w.hatch - 1, colourOf(w.foreground));
    oldBrush_ = selectObject(hdc_, brush_);
  }
}

// The old objects go back first, because GDI does not properly delete a pen or brush that is still
// selected.
StyleObjects::~StyleObjects() {
  if (oldPen_) selectObject(hdc_, oldPen_);
  if (oldBrush_) selectObject(hdc_, oldBrush_);
  deleteObject(pen_);
  if (brush_) deleteObject(brush_);
}

int16_t style(uint16_t hwnd, int16_t foreground, int16_t background, int16_t penStyle,
              int16_t hatch, int16_t penWidth) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return 0;
  const StyleValues current{w->foreground, w->background, w->penStyle, w->hatch, w->penWidth};
  const StyleValues v = resolveStyle(current, foreground, background, penStyle, hatch, penWidth);
  // The record takes the background with its sign, before the field below loses it. A resolved
  // background of -4 is recorded as -4, switches the library-wide mode to transparent and is
  // stored as 4.
  appendRecord(*w, kStyleRecord, {v.foreground, v.background, v.penStyle, v.hatch, v.penWidth});
  // A negative background asks for transparent text; 0 is always opaque.
  lib().bkMode = v.background < 0 ? TRANSPARENT : OPAQUE;
  w->foreground = v.foreground;
  w->background = w16(std::abs(v.background));
  w->penStyle = v.penStyle;
  w->hatch = v.hatch;
  w->penWidth = v.penWidth;
  return 1;
}

// Replaces the window's font and measures it. A zero context makes it borrow one from the window;
// if that fails, the old font and its metrics stay untouched.
void createWindowFont(OutputWindow& w, Hdc hdc, int height, int width, int weight, int flags,
                      int familyWord) {
  LogFont lf;
  lf.height = height;
  lf.width = width;
  lf.weight = weight;
  lf.italic = static_cast<uint8_t>(flags & 1);
  lf.underline = static_cast<uint8_t>((flags >> 1) & 1);
  // The word packs two bytes: 0x0212 gives character set 2 and pitch and family 0x12.
  lf.charSet = static_cast<uint8_t>((familyWord >> 8) & 0xFF);
  lf.quality = 2;  // PROOF_QUALITY
  lf.pitchAndFamily = static_cast<uint8_t>(familyWord & 0xFF);
  std::optional<WindowDC> own;
  if (!hdc) {
    own.emplace(w.hwnd);
    if (!*own) return;
    hdc = own->get();
    setMapMode(hdc, w.mapMode);
  }
  if (!w.textMode()) {
    // The sizes arrive in device units. In mapping modes whose y axis points up, a positive height
    // converts to a negative one, so the sign is turned back.
    Point p{width, height};
    dpToLp(hdc, &p, 1);
    lf.width = p.x;
    lf.height = -p.y;
  }
  // The old font may be the stock font from an earlier fallback; deleting a stock object is
  // harmless.
  deleteObject(w.font);
  w.font = height == 0 || (familyWord & 0xFFFF) == 0 ? getStockObject(SYSTEM_FIXED_FONT)
                                                     : createFontIndirect(lf);
  // Text metrics describe the selected font, so it is selected just for measuring and taken out
  // again before a borrowed context is released.
  const Hgdiobj old = selectObject(hdc, w.font);
  TextMetric tm;
  if (getTextMetrics(hdc, &tm)) {
    w.charWidth = pageX(w, tm.aveCharWidth);
    w.lineHeight = pageY(w, tm.height + tm.externalLeading);
    w.metricsDue = false;
  }
  selectObject(hdc, old);
}

int16_t font(uint16_t hwnd, int16_t height, int16_t width, int16_t weight, int16_t flags,
             int16_t family) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return 0;
  uint16_t word = 0;
  // An unknown family still succeeds: height 0 makes createWindowFont fall back to the system
  // fixed font, and the printer shift below keeps 0 at 0.
  if (!familyWord(family, &word)) height = 0;
  if (w->isPrinterPage()) {
    // Printer units: the page's sizes scaled up by the printer's exponents.
    height = w16(height << lib().exponentY);
    width = w16(width << lib().exponentX);
  }
  appendRecord(*w, kFontRecord, {height, width, weight, flags, static_cast<int16_t>(word)});
  createWindowFont(*w, 0, height, width, weight, flags, word);
  return 1;
}

void drawMoveTo(uint16_t hwnd, int16_t x, int16_t y) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  const int16_t sy = w->storedY(y);
  // Nothing is drawn and the content does not grow; the position is kept in stored coordinates,
  // which drawX and drawY convert when a primitive is drawn.
  appendRecord(*w, kMoveRecord, {x, sy});
  w->curX = x;
  w->curY = sy;
}

void drawLineTo(uint16_t hwnd, int16_t x, int16_t y) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  WindowDC dc(w->hwnd);
  if (!dc) return;
  const int16_t sy = w->storedY(y);
  const bool drawn = w->drawsAtOnce();
  if (drawn) {
    const Hdc hdc = dc.get();
    prepare(*w, hdc);
    StyleObjects objects(*w, hdc, false);
    RasterMode rop(hdc);
    corvane::win::moveTo(hdc, w->drawX(w->curX), w->drawY(w->curY));
    corvane::win::lineTo(hdc, w->drawX(x), w->drawY(sy));
  }
  // The record holds just the end point. The start is the position left by earlier moves and
  // lines, so the order of the records matters.
  appendRecord(*w, kLineRecord, {x, sy});
  // A line grows the content only where it was drawn.
  if (drawn) {
    extendContent(*w, w->curX, w->curY);
    extendContent(*w, x, sy);
  }
  w->curX = x;
  w->curY = sy;
}

void drawRect(uint16_t hwnd, int16_t width, int16_t height) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  WindowDC dc(w->hwnd);
  if (!dc) return;
  // Outside text mode y grows upwards, so a height of 50 becomes -50 and the rectangle still
  // extends down the screen. The record keeps this signed value.
  const int16_t h = w->textMode() ? height : w16(-height);
  if (w->drawsAtOnce()) {
    const Hdc hdc = dc.get();
    prepare(*w, hdc);
    StyleObjects objects(*w, hdc, true);
    const int cx = w->drawX(w->curX), cy = w->drawY(w->curY);
    rectangle(hdc, cx, cy, cx + width, cy + h);
  }
  appendRecord(*w, kRectRecord, {w->curX, w->curY, width, h});
  extendContent(*w, w->curX, w->curY);
  extendContent(*w, w->curX + width, w->curY + h);
}

void drawArc(uint16_t hwnd, int16_t rx, int16_t ry, int16_t start, int16_t end) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  WindowDC dc(w->hwnd);
  if (!dc) return;
  if (w->drawsAtOnce()) {
    const Hdc hdc = dc.get();
    prepare(*w, hdc);
    StyleObjects objects(*w, hdc, false);
    RasterMode rop(hdc);
    const int cx = w->drawX(w->curX), cy = w->drawY(w->curY);
    // Start and end are offsets from the centre. With centre (100, 80) and radii 30 and 20, the
    // bounding box runs from (70, 60) to (130, 100).
    const Point s = arcOffset(rx, ry, start), e = arcOffset(rx, ry, end);
    corvane::win::arc(hdc, cx - rx, cy - ry, cx + rx, cy + ry, cx + s.x, cy + s.y, cx + e.x, cy + e.y);
  }
  appendRecord(*w, kArcRecord, {w->curX, w->curY, rx, ry, start, end});
  extendContent(*w, w->curX, w->curY);
  // Two opposite corners cover the whole ellipse, even if the arc is just a part of it. The
  // current position does not move.
  extendContent(*w, w->curX + rx, w->curY + ry);
  extendContent(*w, w->curX - rx, w->curY - ry);
}

void drawPie(uint16_t hwnd, int16_t radius, int16_t start, int16_t end) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  // A pie records itself even where it cannot be drawn.
  WindowDC dc(w->hwnd);
  if (dc && w->drawsAtOnce()) {
    const Hdc hdc = dc.get();
    prepare(*w, hdc);
    // A pie is filled, so it needs the brush; like the rectangle it ignores the XOR mode.
    StyleObjects objects(*w, hdc, true);
    const int cx = w->drawX(w->curX), cy = w->drawY(w->curY);
    const Point s = arcOffset(radius, radius, start), e = arcOffset(radius, radius, end);
    corvane::win::pie(hdc, cx - radius, cy - radius, cx + radius, cy + radius, cx + s.x, cy + s.y,
                      cx + e.x, cy + e.y);
  }
  appendRecord(*w, kPieRecord, {w->curX, w->curY, radius, start, end});
  extendContent(*w, w->curX, w->curY);
  extendContent(*w, w->curX + radius, w->curY + radius);
  extendContent(*w, w->curX - radius, w->curY - radius);
}

void drawMode(int16_t mode) {
  // Values other than 0 and 1 leave the mode as it is. The setting is shared by all windows.
  if (mode == 0) lib().drawMode = R2_COPYPEN;
  if (mode == 1) lib().drawMode = R2_NOTXORPEN;
}

int16_t mapMode(uint16_t hwnd, int16_t mode) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return 0;
  // Only the field: what is drawn and the position stay as they are.
  w->mapMode = mode;
  return mode;
}

int16_t drawBitmap(uint16_t hwnd, const char* fileName) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w || !fileName) return 0;
  {
    WindowDC dc(w->hwnd);
    if (dc) {
      setMapMode(dc.get(), w->mapMode);
      // A monochrome bitmap takes the text and background colours, as the
      // repaint has them from the style.
      setTextColor(dc.get(), colourOf(w->foreground));
      setBkColor(dc.get(), colourOf(w->background));
      // The context passed here is nonzero, so the call does not start painting by itself. Its
      // result is ignored.
      drawBitmapFile(w->hwnd, dc.get(), w->drawX(w->curX), w->drawY(w->curY), fileName);
    }
  }
  // Recorded even when the file cannot be drawn: every repaint tries again.
  const int n = static_cast<int>(strnlen(fileName, RepaintList::kMaxText));
  appendRecord(*w, kBitmapRecord, {w->curX, w->curY, n}, fileName);
  return 1;
}

int16_t drawBitmapFile(uint16_t hwnd, Hdc hdc, int x, int y, const char* fileName) {
  // With no context of its own the call paints the window: it must count
  // as painted whatever happens.
  PaintStruct ps;
  bool painting = false;
  // Every exit goes through here. Painting already begun is ended; with no context and no painting
  // yet, an empty begin and end validates the window; a caller's context is left alone.
  const auto finish = [&](int16_t result) {
    if (painting) {
      endPaint(hwnd, &ps);
    } else if (hdc == 0) {
      beginPaint(hwnd, &ps);
      endPaint(hwnd, &ps);
    }
    return result;
  };
  if (!fileName) return finish(0);
  std::FILE* file = std::fopen(corvane::charset::utf8FromAnsi(fileName).c_str(), "rb");
  if (!file) return finish(0);
  uint8_t header[14];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) {
    std::fclose(file);
    return finish(0);
  }
  Bitmap bm;
  // The header is a 16-bit BITMAP structure: four little-endian words, then two single bytes. Its
  // last four bytes, the pointer's place, are ignored.
  bm.type = corvane::readLe16Signed(header);
  bm.width = corvane::readLe16Signed(header + 2);
  bm.height = corvane::readLe16Signed(header + 4);
  bm.widthBytes = corvane::readLe16Signed(header + 6);
  bm.planes = header[8];
  bm.bitsPixel = header[9];
  bm.bits = nullptr;
  // Computed in 64 bits because the product can exceed 32. For example, 80 bytes per row, 1 plane
  // and 200 rows give 16000.
  const int64_t bytes = int64_t{bm.widthBytes} * (int64_t{bm.planes} * bm.height);
  std::unique_ptr<uint8_t[]> bits;
  if (bytes > 0 && bytes <= kGlobalBlockLimit) {
    bits.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]());
  }
  // Catches both a size out of range and a failed allocation.
  if (!bits) {
    std::fclose(file);
    return finish(0);
  }
  // All the bits the file has; a short file leaves the rest 0.
  const size_t got = std::fread(bits.get(), 1, static_cast<size_t>(bytes), file);
  std::fclose(file);
  if (hdc == 0) {
    hdc = beginPaint(hwnd, &ps);
    painting = true;
  }
  const Hbitmap bitmap = hdc ? createBitmapIndirect(bm) : 0;
  const Hdc memory = bitmap ? createCompatibleDC(hdc) : 0;
  // Each handle is created only if the one before it exists, so this one test covers a failure of
  // any of the three.
  if (!memory) {
    if (bitmap) deleteObject(bitmap);
    return finish(0);
  }
  setBitmapBits(bitmap, static_cast<uint32_t>(got), bits.get());
  const Hgdiobj old = selectObject(memory, bitmap);
  if (!old) {
    deleteDC(memory);
    deleteObject(bitmap);
    return finish(0);
  }
  // Both contexts need the same mapping mode, so that the logical size computed next means the
  // same number of pixels in each.
  setMapMode(memory, getMapMode(hdc));
  Point wh{bm.width, bm.height};
  dpToLp(hdc, &wh, 1);
  if (hwnd == kPrinterPage) {
    // On a printed page a bitmap always lands at (100, 100).
    stretchBlt(hdc, 100, 100, w16(wh.x << lib().exponentX), w16(wh.y << lib().exponentY), memory, 0, 0,
               wh.x, wh.y, SRCCOPY);
  } else {
    bitBlt(hdc, x, y, wh.x, wh.y, memory, 0, 0, SRCCOPY);
  }
  // The bitmap must leave the memory context before either is deleted.
  selectObject(memory, old);
  deleteDC(memory);
  deleteObject(bitmap);
  // The window that grows is the library's current one, not one looked up from hwnd. Where y
  // points up, wh.y is negative and the extent reaches downwards.
  if (OutputWindow* current = lib().windows.current()) extendContent(*current, x + wh.x, y + wh.y);
  return finish(1);
}

}  // namespace qwin
