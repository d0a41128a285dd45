// The repaint: one forward walk over a window's repaint list, drawing every
// record on the window being painted or on a printer's context.
#include <cstdlib>

#include "qwin/library.h"
#include "qwin/style.h"

namespace qwin {

using namespace corvane::win;

namespace {

// Draws records one after another. What one record leaves for the next lies in w (style, font), in
// lib().bkMode and in the context, so records must be replayed in list order.
struct Replay {
  OutputWindow& w;
  Hdc hdc;
  bool colour;    // colour flag: colours as recorded, else black and white
  int ox, oy;     // where content (0, 0) lands
  int shiftX = 0;  // printing in MM_TEXT: page units to printer units
  int shiftY = 0;
  Hgdiobj savedFont = 0;

  // The shifts multiply by powers of two: with shiftX 2 and ox 10, x = 5 lands at 10 + (5 << 2) =
  // 30. For that, ox and oy must already be in the target's units.
  int16_t sx(int v) const { return w16(v << shiftX); }
  int16_t sy(int v) const { return w16(v << shiftY); }
  int16_t atX(int x) const { return w16(ox + sx(x)); }
  int16_t atY(int y) const { return w16(oy + sy(y)); }

  void text(const Record& r) {
    setBkMode(hdc, lib().bkMode);
    const int16_t y = sy(r.fields[1]);
    if (w.font) {
      const Hgdiobj previous = selectObject(hdc, w.font);
      if (previous) savedFont = previous;
    }
    const bool inverted = int32_t{y} == w.invertedLine;
    if (inverted) {
      setTextColor(hdc, colourOf(7));
      setBkColor(hdc, colourOf(1));
    }
    // y has been through sy() already; atY() would scale it a second time.
    tabbedTextOut(hdc, atX(r.fields[0]), w16(oy + y), r.text, r.textLength, 0, nullptr, 0);
    setBkMode(hdc, OPAQUE);
    if (inverted) {
      setTextColor(hdc, colourOf(0));
      setBkColor(hdc, colourOf(7));
    }
    if (savedFont) selectObject(hdc, savedFont);
  }

  void style(const Record& r) {
    int16_t fg = r.fields[0];
    int16_t bg = r.fields[1];
    // The sign of the background carries the mode: -3 means colour 3 with transparent text. Colour
    // 0 has no negative form and is therefore always opaque.
    lib().bkMode = bg < 0 ? TRANSPARENT : OPAQUE;
    bg = w16(std::abs(bg));
    if (colour) {
      setTextColor(hdc, colourOf(fg));
      setBkColor(hdc, colourOf(bg));
    } else if (bg == 0) {
      // Without colours: white on black for a black background, else black
      // on white.
      fg = 7;
      setTextColor(hdc, colourOf(7));
      setBkColor(hdc, colourOf(0));
    } else {
      fg = 0;
      bg = 7;
      setTextColor(hdc, colourOf(0));
      setBkColor(hdc, colourOf(7));
    }
    // Kept in the window's record, because the StyleObjects of later shapes are made from it.
    w.foreground = fg;
    w.background = bg;
    w.penStyle = r.fields[2];
    w.hatch = r.fields[3];
    w.penWidth = r.fields[4];
  }

  // The two kinds lay out their fields differently: an arc has two radii before its angles, a pie
  // only one. The pie's radius is scaled for each axis, so 10 with shifts of 1 and 2 becomes 20 by
  // 40.
  void arcShape(const Record& r, bool pie) {
    const int cx = atX(r.fields[0]), cy = atY(r.fields[1]);
    const int rx = sx(r.fields[2]);
    const int ry = pie ? sy(r.fields[2]) : sy(r.fields[3]);
    const int start = r.fields[pie ? 3 : 4], end = r.fields[pie ? 4 : 5];
    const Point s = arcOffset(rx, ry, start), e = arcOffset(rx, ry, end);
    StyleObjects objects(w, hdc, pie);
    if (pie) {
      corvane::win::pie(hdc, cx - rx, cy - ry, cx + rx, cy + ry, cx + s.x, cy + s.y, cx + e.x, cy + e.y);
    } else {
      corvane::win::arc(hdc, cx - rx, cy - ry, cx + rx, cy + ry, cx + s.x, cy + s.y, cx + e.x, cy + e.y);
    }
  }

  void record(const Record& r) {
    const int16_t* f = r.fields;
    switch (r.kind) {
      case kTextRecord:
        text(r);
        break;
      case kFontRecord:
        createWindowFont(w, hdc, f[0], f[1], f[2], f[3], static_cast<uint16_t>(f[4]));
        break;
      case kMoveRecord:
        corvane::win::moveTo(hdc, atX(f[0]), atY(f[1]));
        break;
      // The braces are required: without them the later case labels would jump over the
      // initialisation of `objects`.
      case kLineRecord: {
        StyleObjects objects(w, hdc, false);
        corvane::win::lineTo(hdc, atX(f[0]), atY(f[1]));
        break;
      }
      case kRectRecord: {
        StyleObjects objects(w, hdc, true);
        const int x = atX(f[0]), y = atY(f[1]);
        // The last two fields are a size, so they are scaled but do not get the origin added.
        rectangle(hdc, x, y, x + sx(f[2]), y + sy(f[3]));
        break;
      }
      case kArcRecord:
        arcShape(r, false);
        break;
      case kPieRecord:
        arcShape(r, true);
        break;
      case kStyleRecord:
        style(r);
        break;
      case kBitmapRecord:
        // At its place on the screen; on a printed page always at (100, 100).
        drawBitmapFile(w.hwnd, hdc, w16(ox + f[0]), w16(oy + f[1]), r.text);
        break;
      default:
        break;
    }
  }
};

}  // namespace

// With hdc 0 this answers a paint request on the window itself; otherwise it draws on the given
// context and leaves beginPaint and endPaint out. Only records lying wholly within the first
// `words` of the list are drawn.
void paint(uint16_t hwnd, Hdc hdc, int16_t colourFlag, uint32_t words) {
  OutputWindow* w = lookupWindow(hwnd);
  if (!w) return;
  // The style is rebuilt from the style records.
  w->foreground = 0;
  w->background = 7;
  w->penStyle = 0;
  w->hatch = 0;
  w->penWidth = 1;
  // Must come before beginPaint, which erases the background with the class brush.
  setClassWord(w->hwnd, GCW_HBRBACKGROUND, getStockObject(w->backgroundBrush));
  drawMenuBar(w->hwnd);
  PaintStruct ps;
  const bool painting = hdc == 0;
  const Hdc dc = painting ? beginPaint(w->hwnd, &ps) : hdc;
  if (dc) {
    setMapMode(dc, w->mapMode);
    corvane::win::moveTo(dc, 0, 0);
    setTextColor(dc, colourOf(0));
    setBkColor(dc, colourOf(7));
    // The same placement as drawX() and drawY(): with originY 30, a stored y of 100 lands at 70 in
    // MM_TEXT, and a stored -100 at -70 in the other modes.
    Replay replay{*w, dc, colourFlag != 0, -w->originX, w->textMode() ? -w->originY : w->originY};
    if (!painting && w->textMode()) {
      replay.shiftX = lib().exponentX;
      replay.shiftY = lib().exponentY;
      // The shifts are set first because sx() and sy() read them.
      replay.ox = replay.sx(replay.ox);
      replay.oy = replay.sy(replay.oy);
    }
    w->list.forEach([&](const Record& r) {
      // A print job passes the length the list had at its start, so records added between bands
      // stay off the page. With words 40, a record at 36 of size 6 ends at 42 and is not drawn.
      if (r.offset + r.size > words) return false;
      replay.record(r);
      return true;
    });
    if (replay.savedFont) selectObject(dc, replay.savedFont);
  }
  if (painting) endPaint(w->hwnd, &ps);
}

}  // namespace qwin
