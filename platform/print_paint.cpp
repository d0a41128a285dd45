#include "platform/print_paint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane::win::detail {
namespace {

constexpr double kTwoPi = 6.283185307179586476925;
constexpr QRgb kWhite = 0xFFFFFFFFu;

QPainter* pageOf(DC& dc) { return dc.printer ? dc.printer->page() : nullptr; }

bool monochrome(const DC& dc) { return dc.printer && !dc.printer->color; }

// The colour a raster operation leaves on white paper; false when it leaves
// the paper alone.
bool onPaper(const DC& dc, int rop2, QRgb color, QRgb* out) {
  if (rop2 == R2_NOP) return false;
  QRgb c = rop2 == R2_COPYPEN ? (0xFF000000u | color) : applyRop2(rop2, kWhite, color);
  if (monochrome(dc)) c = monoOf(c);
  *out = c;
  return true;
}

QColor colorOf(QRgb c) { return QColor::fromRgb(c); }

// The pen of the context as a stroke, with the stroke of its gaps for
// dashed pens in OPAQUE mode.
struct Stroke {
  bool draw = false;
  QPen pen;
  bool gaps = false;
  QPen gapPen;
  int width = 1;
};

Stroke strokeOf(DC& dc) {
  Stroke s;
  const PenSpec spec = penOf(dc);
  const PaintState p = paintStateOf(dc);
  QRgb color;
  if (spec.style == PS_NULL || !onPaper(dc, p.rop2, spec.color, &color)) return s;
  s.draw = true;
  s.width = std::max(1, spec.width);
  s.pen = QPen(colorOf(color), s.width);
  if (s.width > 1) {
    // The raster path stamps a round tip at every point of the line.
    s.pen.setCapStyle(Qt::RoundCap);
    s.pen.setJoinStyle(Qt::RoundJoin);
    return s;
  }
  s.pen.setCapStyle(Qt::FlatCap);
  s.pen.setJoinStyle(Qt::MiterJoin);
  static const QList<qreal> kDash = {18, 6}, kDot = {3, 3}, kDashDot = {9, 6, 3, 6},
                            kDashDotDot = {9, 3, 3, 3, 3, 3};
  const QList<qreal>* dashes = nullptr;
  switch (spec.style) {
    case PS_DASH: dashes = &kDash; break;
    case PS_DOT: dashes = &kDot; break;
    case PS_DASHDOT: dashes = &kDashDot; break;
    case PS_DASHDOTDOT: dashes = &kDashDotDot; break;
    default: break;
  }
  if (!dashes) return s;
  s.pen.setDashPattern(*dashes);
  QRgb bk;
  if (p.opaque && onPaper(dc, p.rop2, p.bk, &bk)) {
    s.gaps = true;
    s.gapPen = QPen(colorOf(bk), 1);
    s.gapPen.setCapStyle(Qt::FlatCap);
    s.gapPen.setJoinStyle(Qt::MiterJoin);
  }
  return s;
}

void strokePath(QPainter& painter, const Stroke& s, const QPainterPath& path) {
  if (!s.draw) return;
  if (s.gaps) painter.strokePath(path, s.gapPen);
  painter.strokePath(path, s.pen);
}

// The hatch lines of style `hatch` over `box`: 1-dot rows and columns, and
// diagonals of pixel steps, every 8 dots from the brush origin.
QPainterPath hatchLines(int hatch, QPoint origin, const QRect& box) {
  QPainterPath lines;
  auto mod8 = [](int v) { return ((v % 8) + 8) % 8; };
  const int x0 = box.left(), y0 = box.top(), x1 = box.right() + 1, y1 = box.bottom() + 1;
  const bool rows = hatch == HS_HORIZONTAL || hatch == HS_CROSS;
  const bool columns = hatch == HS_VERTICAL || hatch == HS_CROSS;
  const bool down = hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS;
  const bool up = hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS;
  if (rows) {
    for (int y = y0 + mod8(origin.y() - y0); y < y1; y += 8) lines.addRect(x0, y, x1 - x0, 1);
  }
  if (columns) {
    for (int x = x0 + mod8(origin.x() - x0); x < x1; x += 8) lines.addRect(x, y0, 1, y1 - y0);
  }
  if (down) {
    // Pixels with x - y = c (mod 8, c = origin x - origin y): a band one
    // dot wide going down to the right.
    const int lo = x0 - y1, hi = x1 - y0;
    for (int c = lo + mod8(origin.x() - origin.y() - lo); c <= hi; c += 8) {
      QPolygonF band;
      band << QPointF(c + y0, y0) << QPointF(c + y0 + 1, y0) << QPointF(c + y1 + 1, y1)
           << QPointF(c + y1, y1);
      lines.addPolygon(band);
      lines.closeSubpath();
    }
  }
  if (up) {
    // Pixels with x + y = c (mod 8, c = 7 + origin x + origin y).
    const int lo = x0 + y0, hi = x1 + y1;
    for (int c = lo + mod8(7 + origin.x() + origin.y() - lo); c <= hi; c += 8) {
      QPolygonF band;
      band << QPointF(c - y0, y0) << QPointF(c - y0 + 1, y0) << QPointF(c - y1 + 1, y1)
           << QPointF(c - y1, y1);
      lines.addPolygon(band);
      lines.closeSubpath();
    }
  }
  lines.setFillRule(Qt::WindingFill);
  return lines;
}

void fillPath(DC& dc, QPainter& painter, const QPainterPath& path, const BrushSpec& brush) {
  const PaintState p = paintStateOf(dc);
  QRgb color;
  switch (brush.type) {
    case BrushSpec::None:
      return;
    case BrushSpec::Solid:
      if (onPaper(dc, p.rop2, brush.color, &color)) painter.fillPath(path, colorOf(color));
      return;
    case BrushSpec::Hatch: {
      if (p.opaque && onPaper(dc, p.rop2, p.bk, &color)) painter.fillPath(path, colorOf(color));
      if (!onPaper(dc, p.rop2, brush.color, &color)) return;
      painter.save();
      painter.setClipPath(path, Qt::IntersectClip);
      painter.fillPath(hatchLines(brush.hatch, p.brushOrg, path.boundingRect().toAlignedRect()),
                       colorOf(color));
      painter.restore();
      return;
    }
    case BrushSpec::Pattern: {
      if (!brush.pattern || brush.pattern->isNull() || p.rop2 == R2_NOP) return;
      QImage tile(brush.pattern->size(), QImage::Format_RGB32);
      for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
          QRgb c = brush.pattern->pixel(x, y);
          if (brush.patternMono) c = (c & 0xFFFFFF) == 0 ? p.text : p.bk;
          onPaper(dc, p.rop2, c, &c);
          tile.setPixel(x, y, c);
        }
      }
      painter.save();
      painter.setBrushOrigin(p.brushOrg);
      painter.fillPath(path, QBrush(tile));
      painter.restore();
      return;
    }
  }
}

// The ellipse inscribed in [left, right) x [top, bottom): its centre and
// semi-axes in dot edges, and the path through the centres of its boundary
// dots, where a pen runs.
struct Ellipse {
  double cx, cy, a, b;
  QRectF ring;  // the pen's path
  QRectF full;  // the whole ellipse (a shape without a pen)
};

Ellipse ellipseOf(int left, int top, int right, int bottom) {
  Ellipse e;
  e.a = (right - left) / 2.0;
  e.b = (bottom - top) / 2.0;
  e.cx = left + e.a;
  e.cy = top + e.b;
  e.ring = QRectF(left + 0.5, top + 0.5, right - left - 1.0, bottom - top - 1.0);
  e.full = QRectF(left, top, right - left, bottom - top);
  return e;
}

// The polar angle (counter-clockwise on the page, radians) of a point seen
// from (cx, cy).
double polarAngle(double cx, double cy, QPoint p) {
  double a = std::atan2(-(p.y() - cy), p.x() - cx);
  return a < 0 ? a + kTwoPi : a;
}

// Qt's arcs take the ellipse's parametric angle: the one of the point on
// the ellipse of semi-axes (a, b) that lies on the radial at polar angle
// `polar`, in degrees.
double parametricDegrees(double polar, double a, double b) {
  double t = std::atan2(a * std::sin(polar), b * std::cos(polar));
  if (t < 0) t += kTwoPi;
  return t * 360.0 / kTwoPi;
}

// The sweep from the start radial counter-clockwise to the end radial, in
// Qt's degrees on `rect`; 360 when the radials coincide.
void arcAngles(const Ellipse& e, const QRectF& rect, QPoint start, QPoint end, double* from,
               double* sweep, bool* full) {
  const double a0 = polarAngle(e.cx, e.cy, start), a1 = polarAngle(e.cx, e.cy, end);
  double polarSweep = std::fmod(a1 - a0, kTwoPi);
  if (polarSweep < 0) polarSweep += kTwoPi;
  *full = polarSweep < 1e-12;
  const double ra = rect.width() / 2, rb = rect.height() / 2;
  *from = parametricDegrees(a0, ra, rb);
  if (*full) {
    *sweep = 360;
    return;
  }
  double d = std::fmod(parametricDegrees(a1, ra, rb) - *from, 360.0);
  if (d <= 0) d += 360;
  *sweep = d;
}

QPainterPath arcPath(ArcKind kind, const Ellipse& e, const QRectF& rect, QPoint start, QPoint end) {
  QPainterPath path;
  double from, sweep;
  bool full;
  arcAngles(e, rect, start, end, &from, &sweep, &full);
  if (kind == ArcKind::Pie && !full) {
    // The radii meet in the centre of the dot that holds the centre.
    path.moveTo(std::floor(e.cx) + 0.5, std::floor(e.cy) + 0.5);
    path.arcTo(rect, from, sweep);
    path.closeSubpath();
    return path;
  }
  // An ellipse too runs counter-clockwise from its start radial, so that a
  // styled pen begins its pattern there as on the screen.
  path.arcMoveTo(rect, from);
  path.arcTo(rect, from, kind == ArcKind::Arc ? sweep : 360);
  if (kind != ArcKind::Arc) path.closeSubpath();
  return path;
}

QImage blitImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

bool usesSource(int index) { return ((index >> 2) & 0x33) != (index & 0x33); }
bool usesPattern(int index) { return ((index >> 4) & 0x0F) != (index & 0x0F); }

// The source pixel as the destination sees it (monochrome sources draw in
// the destination's colours); false outside the source.
bool sourcePixel(const Surface& ss, const DC& src, const PaintState& p, bool monoDestination,
                 int x, int y, QRgb* out) {
  QRgb c;
  if (!readPixel(ss, x, y, &c)) return false;
  if (ss.mono && !monoDestination) c = (c & 0xFFFFFF) == 0 ? p.text : p.bk;
  if (!ss.mono && monoDestination) {
    c = (c & 0xFFFFFF) == (toQrgb(src.st.bk) & 0xFFFFFF) ? kWhite : 0xFF000000u;
  }
  *out = c;
  return true;
}

}  // namespace

void printLine(DC& dc, QPoint from, QPoint to) {
  QPainter* painter = pageOf(dc);
  if (!painter || from == to) return;
  const Stroke s = strokeOf(dc);
  if (!s.draw) return;
  const QPointF a(from.x() + 0.5, from.y() + 0.5), b(to.x() + 0.5, to.y() + 0.5);
  QPainterPath path;
  if (s.width == 1) {
    // The dots from `from` up to, without, `to`: a flat stroke from half a
    // step before the first centre to half a step before the last.
    const double steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    const QPointF half((to.x() - from.x()) / steps / 2, (to.y() - from.y()) / steps / 2);
    path.moveTo(a - half);
    path.lineTo(b - half);
  } else {
    path.moveTo(a);
    path.lineTo(b);
  }
  painter->save();
  strokePath(*painter, s, path);
  painter->restore();
}

void printRectangle(DC& dc, int left, int top, int right, int bottom) {
  QPainter* painter = pageOf(dc);
  if (!painter) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left <= 0 || bottom - top <= 0) return;
  const BrushSpec brush = brushSpecOf(dc.st.brush);
  const PenSpec spec = penOf(dc);
  const Stroke s = strokeOf(dc);
  painter->save();
  auto box = [](double l, double t, double r, double b) {
    QPainterPath p;
    if (r > l && b > t) p.addRect(QRectF(l, t, r - l, b - t));
    return p;
  };
  if (spec.style == PS_NULL) {
    // Without a pen the fill is one dot smaller.
    fillPath(dc, *painter, box(left, top, right - 1, bottom - 1), brush);
  } else if (spec.style == PS_INSIDEFRAME && spec.width > 1) {
    const int w = spec.width;
    fillPath(dc, *painter, box(left + w, top + w, right - w, bottom - w), brush);
    if (s.draw) {
      QPainterPath frame = box(left, top, right, bottom);
      frame.addPath(box(left + w, top + w, right - w, bottom - w));
      frame.setFillRule(Qt::OddEvenFill);
      painter->fillPath(frame, s.pen.color());
    }
  } else {
    fillPath(dc, *painter, box(left + 1, top + 1, right - 1, bottom - 1), brush);
    if (s.draw && s.width == 1 && s.pen.style() == Qt::SolidLine) {
      // The frame is exactly the outer dots of the box.
      QPainterPath frame = box(left, top, right, bottom);
      frame.addPath(box(left + 1, top + 1, right - 1, bottom - 1));
      frame.setFillRule(Qt::OddEvenFill);
      painter->fillPath(frame, s.pen.color());
    } else {
      // Through the centres of the outer dots, clockwise from the top-left.
      QPainterPath frame;
      frame.addRect(QRectF(left + 0.5, top + 0.5, right - left - 1.0, bottom - top - 1.0));
      strokePath(*painter, s, frame);
    }
  }
  painter->restore();
}

void printArcShape(DC& dc, ArcKind kind, int left, int top, int right, int bottom, QPoint start,
                   QPoint end) {
  QPainter* painter = pageOf(dc);
  if (!painter) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left <= 0 || bottom - top <= 0) return;
  const Ellipse e = ellipseOf(left, top, right, bottom);
  const Stroke s = strokeOf(dc);
  const bool pen = penOf(dc).style != PS_NULL;
  painter->save();
  if (kind != ArcKind::Arc) {
    fillPath(dc, *painter, arcPath(kind, e, pen ? e.ring : e.full, start, end),
             brushSpecOf(dc.st.brush));
  }
  if (s.draw) strokePath(*painter, s, arcPath(kind, e, e.ring, start, end));
  painter->restore();
}

void printFill(DC& dc, const BrushSpec& brush, int left, int top, int right, int bottom) {
  QPainter* painter = pageOf(dc);
  if (!painter || left >= right || top >= bottom) return;
  // fillRect copies whatever the raster operation.
  const int rop = dc.st.rop2;
  dc.st.rop2 = R2_COPYPEN;
  QPainterPath path;
  path.addRect(QRectF(left, top, right - left, bottom - top));
  painter->save();
  fillPath(dc, *painter, path, brush);
  painter->restore();
  dc.st.rop2 = rop;
}

void printPixel(DC& dc, int x, int y, QRgb color) {
  QPainter* painter = pageOf(dc);
  if (!painter) return;
  if (monochrome(dc)) color = monoOf(color);
  painter->fillRect(QRect(x, y, 1, 1), colorOf(color));
}

void printText(DC& dc, const RealFont& font, int x, int y, const TextRun& run,
               const QRect* background) {
  QPainter* painter = pageOf(dc);
  if (!painter) return;
  QRgb text = toQrgb(dc.st.text), bk = toQrgb(dc.st.bk);
  if (monochrome(dc)) {
    text = monoOf(text);
    bk = monoOf(bk);
  }
  painter->save();
  drawTextWith(*painter, font, x, y, run, text, background, bk, true);
  painter->restore();
}

void printBlit(DC& dst, QPoint d0, QPoint d1, DC* src, QPoint s0, QPoint s1, int index) {
  QPainter* painter = pageOf(dst);
  if (!painter) return;
  const int dw = d1.x() - d0.x(), dh = d1.y() - d0.y();
  if (dw == 0 || dh == 0 || index == 0xAA) return;  // 0xAA keeps the destination
  const int adw = std::abs(dw), adh = std::abs(dh);
  const QRect target(std::min(d0.x(), d1.x()), std::min(d0.y(), d1.y()), adw, adh);
  const PaintState p = paintStateOf(dst);
  const BrushSpec brush = brushSpecOf(dst.st.brush);
  const bool mono = monochrome(dst);
  auto finish = [&](QRgb c) { return mono ? monoOf(c) : c; };
  const bool source = usesSource(index) && src;
  const bool pattern = usesPattern(index);
  if (usesSource(index) && !src) return;
  if (!source && (!pattern || brush.type == BrushSpec::Solid)) {
    // A plain fill: BLACKNESS, WHITENESS, PATCOPY with a solid brush ...
    painter->fillRect(target, colorOf(finish(applyRop3(index, brush.color, 0, kWhite))));
    return;
  }
  Surface ss;
  if (source) {
    ss = surfaceOf(*src, nullptr);
    if (!ss.image) return;
  }
  const int ssw = s1.x() - s0.x(), ssh = s1.y() - s0.y();
  if (source && !pattern) {
    // Depends on the source alone: an image at the source's resolution,
    // stretched onto the page.
    if (ssw == 0 || ssh == 0) return;
    const int sx0 = std::min(s0.x(), s1.x()), sy0 = std::min(s0.y(), s1.y());
    QImage image = blitImage(std::abs(ssw), std::abs(ssh));
    for (int j = 0; j < image.height(); ++j) {
      for (int i = 0; i < image.width(); ++i) {
        QRgb s;
        if (!sourcePixel(ss, *src, p, mono, sx0 + i, sy0 + j, &s)) continue;
        image.setPixel(i, j, finish(applyRop3(index, 0, s, kWhite)));
      }
    }
    image = image.mirrored((dw < 0) != (ssw < 0), (dh < 0) != (ssh < 0));
    painter->drawImage(target, image);
    return;
  }
  // Pattern and perhaps source: dot by dot at the page's resolution, as the
  // raster path samples them.
  constexpr int64_t kMaxDots = 16 << 20;
  if (static_cast<int64_t>(adw) * adh > kMaxDots) return;
  QImage image = blitImage(adw, adh);
  for (int j = 0; j < adh; ++j) {
    for (int i = 0; i < adw; ++i) {
      QRgb pat = 0, s = 0;
      if (pattern && !brushPixel(brush, p, target.left() + i, target.top() + j, &pat)) continue;
      if (source) {
        const int di = dw < 0 ? adw - 1 - i : i, dj = dh < 0 ? adh - 1 - j : j;
        const int sx = s0.x() + static_cast<int>(std::floor((di + 0.5) * ssw / adw));
        const int sy = s0.y() + static_cast<int>(std::floor((dj + 0.5) * ssh / adh));
        if (!sourcePixel(ss, *src, p, mono, sx, sy, &s)) continue;
      }
      image.setPixel(i, j, finish(applyRop3(index, pat, s, kWhite)));
    }
  }
  painter->drawImage(target, image);
}

}  // namespace corvane::win::detail
