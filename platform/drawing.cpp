// Drawing on a context: lines, shapes, pixels and blits (the raster
// operations of raster.cpp applied through the context's state).
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"
#include "platform/print_paint.h"

namespace corvane::win {

using namespace detail;

// ---- Lines and shapes ------------------------------------------------------------------------------
Point moveTo(Hdc hdc, int x, int y) {
  // The position is kept in logical units and is mapped only when a line is drawn, so a mapping
  // change between moveTo and lineTo also moves the line's start. An invalid context returns (0,
  // 0), which a caller can't tell from a real old position.
  DC* dc = dcOf(hdc);
  if (!dc) return {};
  Point old = dc->st.cur;
  dc->st.cur = {x, y};
  return old;
}

Point getCurrentPosition(Hdc hdc) {
  DC* dc = dcOf(hdc);
  return dc ? dc->st.cur : Point{};
}

bool lineTo(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc) return false;
  const Point a = toDevice(*dc, dc->st.cur.x, dc->st.cur.y), b = toDevice(*dc, x, y);
  // The position advances before the surface is looked up, so a run of lineTo calls stays
  // connected even while the context has no image to draw on.
  dc->st.cur = {x, y};
  if (dc->type == DC::Type::Printer) {
    printLine(*dc, QPoint(a.x, a.y), QPoint(b.x, b.y));
    return true;
  }
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image) return true;
  drawLine(s, paintStateOf(*dc), penOf(*dc), QPoint(a.x, a.y), QPoint(b.x, b.y));
  surfaceChanged(root, s);
  return true;
}

namespace {
// Shared body of rectangle, ellipse, arc and pie. Both corners and both radial points are mapped
// to device units first, then go to the printer or the surface routines. A valid context without
// an image counts as success with nothing drawn.
bool shape(Hdc hdc, ArcKind kind, bool rect, int left, int top, int right, int bottom, int xs,
           int ys, int xe, int ye) {
  DC* dc = dcOf(hdc);
  if (!dc) return false;
  const Point a = toDevice(*dc, left, top), b = toDevice(*dc, right, bottom);
  const Point ps = toDevice(*dc, xs, ys), pe = toDevice(*dc, xe, ye);
  if (dc->type == DC::Type::Printer) {
    if (rect) printRectangle(*dc, a.x, a.y, b.x, b.y);
    else printArcShape(*dc, kind, a.x, a.y, b.x, b.y, QPoint(ps.x, ps.y), QPoint(pe.x, pe.y));
    return true;
  }
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image) return true;
  const PaintState p = paintStateOf(*dc);
  const PenSpec pen = penOf(*dc);
  // An arc doesn't take the context's brush; it passes a default BrushSpec instead. The other
  // shapes use the selected brush.
  const BrushSpec brush = kind == ArcKind::Arc ? BrushSpec{} : brushSpecOf(dc->st.brush);
  if (rect) {
    drawRectangle(s, p, pen, brush, a.x, a.y, b.x, b.y);
  } else {
    drawArcShape(s, p, pen, brush, kind, a.x, a.y, b.x, b.y, QPoint(ps.x, ps.y), QPoint(pe.x, pe.y));
  }
  surfaceChanged(root, s);
  return true;
}
}  // namespace

bool rectangle(Hdc hdc, int left, int top, int right, int bottom) {
  // With rect true the kind no longer picks the shape, but it must not be Arc, or the selected
  // brush would be dropped.
  return shape(hdc, ArcKind::Ellipse, true, left, top, right, bottom, 0, 0, 0, 0);
}
bool ellipse(Hdc hdc, int left, int top, int right, int bottom) {
  return shape(hdc, ArcKind::Ellipse, false, left, top, right, bottom, 0, 0, 0, 0);
}
bool arc(Hdc hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
  return shape(hdc, ArcKind::Arc, false, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
bool pie(Hdc hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
  return shape(hdc, ArcKind::Pie, false, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

bool fillRect(Hdc hdc, const Rect& rect, Hbrush brush) {
  DC* dc = dcOf(hdc);
  if (!dc || !objectAs<BrushObj>(brush, Kind::Brush)) return false;
  const Point a = toDevice(*dc, rect.left, rect.top), b = toDevice(*dc, rect.right, rect.bottom);
  if (dc->type == DC::Type::Printer) {
    printFill(*dc, brushSpecOf(brush), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
              std::max(a.y, b.y));
    return true;
  }
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image) return true;
  // The mapping can flip an axis, so the corners are sorted: device y values 100 and 40 become top
  // 40 and bottom 100. The brush is the argument, not the one selected in the context.
  fillBox(s, paintStateOf(*dc), brushSpecOf(brush), std::min(a.x, b.x), std::min(a.y, b.y),
          std::max(a.x, b.x), std::max(a.y, b.y), R2_COPYPEN);
  surfaceChanged(root, s);
  return true;
}

ColorRef setPixel(Hdc hdc, int x, int y, ColorRef color) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0xFFFFFFFFu;
  const Point d = toDevice(*dc, x, y);
  if (dc->type == DC::Type::Printer) {
    // Paper cannot be read back: the colour set is the colour drawn.
    printPixel(*dc, d.x, d.y, toQrgb(color));
    return dc->printer->color ? (color & 0xFFFFFF) : fromQrgb(monoOf(toQrgb(color)));
  }
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  QRgb old;
  // A pixel that can't be read is not drawn either, and 0xFFFFFFFF reports the failure.
  if (!s.image || !readPixel(s, d.x, d.y, &old)) return 0xFFFFFFFFu;
  plot(s, d.x, d.y, toQrgb(color), R2_COPYPEN);
  // Read back after plotting, so the result is the colour the surface really holds, which may
  // differ from the one asked for.
  QRgb now;
  readPixel(s, d.x, d.y, &now);
  // Device coordinates are relative to the surface's origin, while the changed area is given in
  // image coordinates, hence the added origin.
  if (root) imageChanged(root, QRect(d.x + s.origin.x(), d.y + s.origin.y(), 1, 1));
  return fromQrgb(now);
}

ColorRef getPixel(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0xFFFFFFFFu;
  const Point d = toDevice(*dc, x, y);
  Surface s = surfaceOf(*dc, nullptr);
  QRgb c;
  if (!s.image || !readPixel(s, d.x, d.y, &c)) return 0xFFFFFFFFu;
  return fromQrgb(c);
}

namespace {
// Compares the index bits for source 1 with those for source 0; if they match, the source has no
// effect. 0xCC gives 0x33 against 0x00, so it needs a source; 0xF0 gives 0x30 on both sides, so it
// doesn't.
bool usesSource(int index) { return ((index >> 2) & 0x33) != (index & 0x33); }
// The same test for the pattern, high nibble against low: 0xF0 gives 0x0F against 0x00 (used),
// 0xCC gives 0x0C twice (unused).
bool usesPattern(int index) { return ((index >> 4) & 0x0F) != (index & 0x0F); }

bool blit(Hdc hdst, int x, int y, int width, int height, Hdc hsrc, int xs, int ys, int sw, int sh,
          uint32_t rop) {
  DC* dst = dcOf(hdst);
  if (!dst) return false;
  // Bits 16 to 23 of the code are the operation's truth table, so SRCCOPY (0x00CC0020) yields
  // 0xCC.
  const int index = static_cast<int>((rop >> 16) & 0xFF);
  DC* src = usesSource(index) ? dcOf(hsrc) : nullptr;
  if (usesSource(index) && !src) return false;
  // Both corners are mapped rather than the size, so a negative device extent survives and drives
  // the mirroring below.
  const Point d0 = toDevice(*dst, x, y), d1 = toDevice(*dst, x + width, y + height);
  if (dst->type == DC::Type::Printer) {
    Point s0, s1;
    if (src) {
      s0 = logicalToDevice(src->st.t, {xs, ys});
      s1 = logicalToDevice(src->st.t, {xs + sw, ys + sh});
    }
    printBlit(*dst, QPoint(d0.x, d0.y), QPoint(d1.x, d1.y), src, QPoint(s0.x, s0.y),
              QPoint(s1.x, s1.y), index);
    return true;
  }
  WindowRec* root = nullptr;
  Surface ds = surfaceOf(*dst, &root);
  if (!ds.image) return true;
  const int dw = d1.x - d0.x, dh = d1.y - d0.y;
  if (dw == 0 || dh == 0) return true;
  Surface ss;
  Point s0, s1;
  if (src) {
    ss = surfaceOf(*src, nullptr);
    // A missing source image is a failure, unlike a missing destination image, which returns true
    // above.
    if (!ss.image) return false;
    s0 = logicalToDevice(src->st.t, {xs, ys});
    s1 = logicalToDevice(src->st.t, {xs + sw, ys + sh});
  }
  const PaintState p = paintStateOf(*dst);
  const BrushSpec brush = brushSpecOf(dst->st.brush);
  const bool needPattern = usesPattern(index);
  const QRgb srcBk = src ? toQrgb(src->st.bk) : 0;
  // Read the source first so that overlapping copies within one surface work.
  const int adw = std::abs(dw), adh = std::abs(dh);
  std::vector<QRgb> srcPixels;
  std::vector<uint8_t> srcValid;
  if (src) {
    srcPixels.resize(static_cast<size_t>(adw) * adh);
    srcValid.resize(srcPixels.size());
    const int ssw = s1.x - s0.x, ssh = s1.y - s0.y;
    for (int j = 0; j < adh; ++j) {
      for (int i = 0; i < adw; ++i) {
        // Destination pixel (i, j) counted from its top-left; mirror when the
        // signs of the two sizes differ.
        const int di = dw < 0 ? adw - 1 - i : i, dj = dh < 0 ? adh - 1 - j : j;
        // Samples at the pixel centre: shrinking 4 source pixels to 2 reads offsets 1 and 3. floor
        // matters when ssw is negative: with ssw -4 and adw 4, di 0 gives -0.5 and so offset -1,
        // where truncation would give 0.
        const int sx = s0.x + static_cast<int>(std::floor((di + 0.5) * ssw / adw));
        const int sy = s0.y + static_cast<int>(std::floor((dj + 0.5) * ssh / adh));
        QRgb c = 0xFFFFFFFFu;
        bool ok = readPixel(ss, sx, sy, &c);
        // Monochrome to colour: black becomes the destination's text colour and anything else its
        // background colour. The mask leaves alpha out of the comparison.
        if (ok && ss.mono && !ds.mono) c = (c & 0xFFFFFF) == 0 ? p.text : p.bk;
        // Colour to monochrome: pixels matching the source context's background become white, all
        // others black.
        if (ok && !ss.mono && ds.mono) c = (c & 0xFFFFFF) == (srcBk & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
        srcPixels[static_cast<size_t>(j) * adw + i] = c;
        srcValid[static_cast<size_t>(j) * adw + i] = ok;
      }
    }
  }
  const int left = std::min(d0.x, d1.x), top = std::min(d0.y, d1.y);
  for (int j = 0; j < adh; ++j) {
    for (int i = 0; i < adw; ++i) {
      const int px = left + i, py = top + j;
      QRgb dstC;
      // Destination pixels that can't be read are skipped, as are those without a brush colour or
      // a valid source pixel; they keep their old value.
      if (!readPixel(ds, px, py, &dstC)) continue;
      QRgb pat = 0;
      if (needPattern && !brushPixel(brush, p, px, py, &pat)) continue;
      QRgb s = 0;
      if (src) {
        if (!srcValid[static_cast<size_t>(j) * adw + i]) continue;
        s = srcPixels[static_cast<size_t>(j) * adw + i];
      }
      // applyRop3 has already mixed in the destination, so the result is stored with a plain copy.
      plot(ds, px, py, applyRop3(index, pat, s, dstC), R2_COPYPEN);
    }
  }
  surfaceChanged(root, ds);
  return true;
}
}  // namespace

bool bitBlt(Hdc dst, int x, int y, int width, int height, Hdc src, int xSrc, int ySrc,
            uint32_t rop) {
  // The source size repeats the logical size, but each context applies its own mapping, so the
  // copy can still scale.
  return blit(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

bool stretchBlt(Hdc dst, int x, int y, int width, int height, Hdc src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, uint32_t rop) {
  return blit(dst, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

bool patBlt(Hdc hdc, int x, int y, int width, int height, uint32_t rop) {
  // A source context of 0 suits operations that ignore the source, since blit then never looks it
  // up.
  return blit(hdc, x, y, width, height, 0, 0, 0, 0, 0, rop);
}

}  // namespace corvane::win
