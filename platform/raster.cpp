#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace corvane::win::detail {
namespace {

constexpr double kTwoPi = 6.283185307179586476925;
constexpr QRgb kRgbMask = 0x00FFFFFF;

// QRect::contains, inline: the inner loops ask it for every pixel.
inline bool inRect(const QRect& r, int x, int y) {
  return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

// Writes one pixel at image coordinates (ix, iy), which the clip holds.
inline void write(Surface& s, int ix, int iy, QRgb color, int rop2) {
  QRgb* line = s.line(iy);
  const QRgb c = s.mono ? monoOf(color) : color;
  const QRgb v = rop2 == 13 ? (0xFF000000u | c) : applyRop2(rop2, line[ix], c);
  line[ix] = s.mono ? monoOf(v) : v;
}

// plot() for the inner loops of this file.
inline void put(Surface& s, int x, int y, QRgb color, int rop2) {
  const int ix = x + s.origin.x(), iy = y + s.origin.y();
  for (const QRect& r : s.clip) {
    if (inRect(r, ix, iy)) {
      write(s, ix, iy, color, rop2);
      return;
    }
  }
}

// A brush made ready for one primitive: brushPixel's answers, a hatch's
// from a table of its 8 x 8 cell.
class BrushCells {
 public:
  BrushCells(const BrushSpec& b, const PaintState& p) : b_(b), p_(p) {
    if (b.type != BrushSpec::Hatch) return;
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        Cell& c = cells_[v * 8 + u];
        c.draws = brushPixel(b, p, p.brushOrg.x() + u, p.brushOrg.y() + v, &c.colour);
      }
    }
  }
  bool at(int x, int y, QRgb* out) const {
    switch (b_.type) {
      case BrushSpec::None: return false;
      case BrushSpec::Solid: *out = b_.color; return true;
      case BrushSpec::Hatch: {
        const Cell& c = cells_[((y - p_.brushOrg.y()) & 7) * 8 + ((x - p_.brushOrg.x()) & 7)];
        *out = c.colour;
        return c.draws;
      }
      default: return brushPixel(b_, p_, x, y, out);
    }
  }

 private:
  struct Cell {
    bool draws = false;
    QRgb colour = 0;
  };
  const BrushSpec& b_;
  const PaintState& p_;
  Cell cells_[64];
};

// Calls f(x, ix) for the device pixels x of [from, to] on row y that the clip
// holds (ix: the image column); each once, whatever the order of the rects.
template <class F>
void forClipped(const Surface& s, int y, int from, int to, F f) {
  const int ox = s.origin.x(), iy = y + s.origin.y();
  for (const QRect& r : s.clip) {
    if (iy < r.top() || iy > r.bottom()) continue;
    const int a = std::max(from, r.left() - ox), b = std::min(to, r.right() - ox);
    for (int x = a; x <= b; ++x) f(x, x + ox, iy);
  }
}

// A set of device pixels inside a box; pixels outside the box are dropped.
class Mask {
 public:
  explicit Mask(const QRect& box) : box_(box) {
    if (!box_.isEmpty()) bits_.assign(static_cast<size_t>(box_.width()) * box_.height(), 0);
  }
  void set(int x, int y) {
    if (inRect(box_, x, y)) bits_[index(x, y)] = 1;
  }
  bool test(int x, int y) const { return inRect(box_, x, y) && bits_[index(x, y)] != 0; }
  template <class F>
  void forEach(F f) const {
    if (box_.isEmpty()) return;
    for (int y = box_.top(); y <= box_.bottom(); ++y) {
      for (int x = box_.left(); x <= box_.right(); ++x) {
        if (bits_[index(x, y)]) f(x, y);
      }
    }
  }

 private:
  size_t index(int x, int y) const {
    return static_cast<size_t>(y - box_.top()) * static_cast<size_t>(box_.width()) +
           static_cast<size_t>(x - box_.left());
  }
  QRect box_;
  std::vector<uint8_t> bits_;
};

// The part of device space that can be drawn, grown by `margin`.
QRect visibleDevice(const Surface& s, int margin) {
  QRect b = s.bounds();
  if (b.isEmpty()) return {};
  return b.translated(-s.origin).adjusted(-margin, -margin, margin, margin);
}

// The part of `visibleDevice(s, margin)` that a shape within [left, right] x
// [top, bottom] (inclusive) can touch with a pen of `margin` pixels: masks
// of that size only, however large the surface.
QRect shapeBox(const Surface& s, int left, int top, int right, int bottom, int margin) {
  return visibleDevice(s, margin) &
         QRect(QPoint(std::min(left, right), std::min(top, bottom)), QPoint(std::max(left, right), std::max(top, bottom)))
             .adjusted(-margin, -margin, margin, margin);
}

// On/off run lengths of the styled pens (width 1 only).
struct Dashes {
  int runs[6];
  int count;
};
const Dashes* dashesOf(int style) {
  static const Dashes dash = {{18, 6}, 2};
  static const Dashes dot = {{3, 3}, 2};
  static const Dashes dashDot = {{9, 6, 3, 6}, 4};
  static const Dashes dashDotDot = {{9, 3, 3, 3, 3, 3}, 6};
  switch (style) {
    case 1: return &dash;
    case 2: return &dot;
    case 3: return &dashDot;
    case 4: return &dashDotDot;
    default: return nullptr;
  }
}

// Walks a dash pattern pixel by pixel.
class DashWalker {
 public:
  explicit DashWalker(const Dashes* d) : d_(d) {}
  // True when the next pixel is "on".
  bool next() {
    if (!d_) return true;
    bool on = (run_ % 2) == 0;
    if (++pos_ >= d_->runs[run_]) {
      pos_ = 0;
      run_ = (run_ + 1) % d_->count;
    }
    return on;
  }

 private:
  const Dashes* d_;
  int run_ = 0;
  int pos_ = 0;
};

bool solidPen(const PenSpec& pen) { return pen.width > 1 || dashesOf(pen.style) == nullptr; }

// Plots one pixel of a styled pen.
void penPixel(Surface& s, const PaintState& p, const PenSpec& pen, DashWalker& dashes, int x,
              int y) {
  if (dashes.next()) {
    put(s, x, y, pen.color, p.rop2);
  } else if (p.opaque) {
    put(s, x, y, p.bk, p.rop2);
  }
}

// Bresenham from a to b; `last` includes b.
template <class F>
void walkLine(QPoint a, QPoint b, bool last, F f) {
  int x = a.x(), y = a.y();
  const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
  const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
  int err = dx + dy;
  while (true) {
    if (x == b.x() && y == b.y()) {
      if (last) f(x, y);
      break;
    }
    f(x, y);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Marks a round pen tip of `width` pixels centred on (x, y).
void stamp(Mask& m, int x, int y, int width) {
  const double r = width / 2.0;
  const int lo = -(width / 2);
  for (int dy = 0; dy < width; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      double fx = dx + 0.5 - r, fy = dy + 0.5 - r;
      if (fx * fx + fy * fy <= r * r + 0.25) m.set(x + lo + dx, y + lo + dy);
    }
  }
}

void plotMask(Surface& s, const Mask& m, QRgb color, int rop2) {
  m.forEach([&](int x, int y) { put(s, x, y, color, rop2); });
}

// Row spans of the ellipse inscribed in [l, r) x [t, b): pixel centres on
// or inside it.
struct EllipseSpans {
  double cx, cy, a, b;
  int top;
  std::vector<std::pair<int, int>> rows;  // inclusive x range; first > second = empty
  bool rowEmpty(int y) const {
    int i = y - top;
    return i < 0 || i >= static_cast<int>(rows.size()) ||
           rows[static_cast<size_t>(i)].first > rows[static_cast<size_t>(i)].second;
  }
};

EllipseSpans ellipseSpans(int l, int t, int r, int b) {
  EllipseSpans e;
  e.a = (r - l) / 2.0;
  e.b = (b - t) / 2.0;
  e.cx = l + e.a;
  e.cy = t + e.b;
  e.top = t;
  for (int y = t; y < b; ++y) {
    double dy = (y + 0.5 - e.cy) / e.b;
    if (std::fabs(dy) > 1.0) {
      e.rows.emplace_back(1, 0);
      continue;
    }
    double half = e.a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
    int xl = static_cast<int>(std::ceil(e.cx - half - 0.5 - 1e-9));
    int xr = static_cast<int>(std::floor(e.cx + half - 0.5 + 1e-9));
    xl = std::max(xl, l);
    xr = std::min(xr, r - 1);
    e.rows.emplace_back(xl, xr);
  }
  return e;
}

double angleOf(double dx, double dy) {  // counter-clockwise on the screen
  double a = std::atan2(-dy, dx);
  return a < 0 ? a + kTwoPi : a;
}
double ccwFrom(double from, double to) {
  double d = std::fmod(to - from, kTwoPi);
  return d < 0 ? d + kTwoPi : d;
}

// The wedge from the start radial counter-clockwise to the end radial.
// Points well away from both radials' lines are decided by the signs of
// cross products; only those near a radial take the angles, so the answer
// is the angles' answer everywhere.
class Sweep {
 public:
  Sweep(double cx, double cy, QPoint start, QPoint end)
      : cx_(cx), cy_(cy), sx_(start.x() - cx), sy_(cy - start.y()), ex_(end.x() - cx), ey_(cy - end.y()) {
    a0_ = angleOf(start.x() - cx, start.y() - cy);
    a1_ = angleOf(end.x() - cx, end.y() - cy);
    sweep_ = ccwFrom(a0_, a1_);
    if (sweep_ < 1e-12) sweep_ = kTwoPi;
    sn_ = sx_ * sx_ + sy_ * sy_;
    en_ = ex_ * ex_ + ey_ * ey_;
  }
  double start() const { return a0_; }
  double end() const { return a1_; }
  double sweep() const { return sweep_; }
  // (x, y): a device point, y growing downwards.
  bool contains(double x, double y) const {
    if (sweep_ >= kTwoPi) return true;
    const double px = x - cx_, py = cy_ - y;
    const double pn = px * px + py * py;
    const double cs = sx_ * py - sy_ * px;  // > 0: P lies counter-clockwise of the start
    const double ce = px * ey_ - py * ex_;  // > 0: the end lies counter-clockwise of P
    // Clear of a line: the sine of the angle to it above 1e-9 (squared here).
    constexpr double kClear2 = 1e-18;
    if (sn_ > 0 && en_ > 0 && pn > 0 && cs * cs > kClear2 * sn_ * pn && ce * ce > kClear2 * en_ * pn) {
      if (sweep_ <= kPi) return cs > 0 && ce > 0;
      return !(cs < 0 && ce < 0);
    }
    return ccwFrom(a0_, angleOf(x - cx_, y - cy_)) <= sweep_ + 1e-12;
  }

 private:
  static constexpr double kPi = kTwoPi / 2;
  double cx_, cy_, sx_, sy_, ex_, ey_;
  double a0_ = 0, a1_ = 0, sweep_ = 0;
  double sn_ = 0, en_ = 0;  // squared lengths of the radials
};

// A pixel just inside the ellipse on the radial at `angle`.
QPoint radialEnd(const EllipseSpans& e, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  double k = std::sqrt((c / std::max(e.a, 1e-9)) * (c / std::max(e.a, 1e-9)) +
                       (s / std::max(e.b, 1e-9)) * (s / std::max(e.b, 1e-9)));
  double t = k > 0 ? 1.0 / k : 0.0;
  t = std::max(0.0, t - 0.5);
  // Points on a pixel edge belong to the pixel right of or below it.
  int y = static_cast<int>(std::floor(e.cy - t * s + 1e-9));
  int x = static_cast<int>(std::floor(e.cx + t * c + 1e-9));
  const int cyPix = static_cast<int>(std::floor(e.cy));
  for (int guard = 0; e.rowEmpty(y) && guard < 100000; ++guard) y += y < cyPix ? 1 : -1;
  if (e.rowEmpty(y)) return {x, y};
  const auto& row = e.rows[static_cast<size_t>(y - e.top)];
  x = std::clamp(x, row.first, row.second);
  return {x, y};
}

}  // namespace

bool brushPixel(const BrushSpec& b, const PaintState& p, int x, int y, QRgb* out) {
  switch (b.type) {
    case BrushSpec::None:
      return false;
    case BrushSpec::Solid:
      *out = b.color;
      return true;
    case BrushSpec::Hatch: {
      const int u = (x - p.brushOrg.x()) & 7;  // the residue modulo 8, also below 0
      const int v = (y - p.brushOrg.y()) & 7;
      bool hit = false;
      switch (b.hatch) {
        case 0: hit = v == 0; break;                       // HS_HORIZONTAL
        case 1: hit = u == 0; break;                       // HS_VERTICAL
        case 2: hit = u == v; break;                       // HS_FDIAGONAL
        case 3: hit = u == 7 - v; break;                   // HS_BDIAGONAL
        case 4: hit = u == 0 || v == 0; break;             // HS_CROSS
        default: hit = u == v || u == 7 - v; break;        // HS_DIAGCROSS
      }
      if (hit) {
        *out = b.color;
        return true;
      }
      if (p.opaque) {
        *out = p.bk;
        return true;
      }
      return false;
    }
    case BrushSpec::Pattern: {
      if (!b.pattern || b.pattern->isNull()) return false;
      const int w = b.pattern->width(), h = b.pattern->height();
      const int u = ((x - p.brushOrg.x()) % w + w) % w;
      const int v = ((y - p.brushOrg.y()) % h + h) % h;
      QRgb c = b.pattern->pixel(u, v);
      if (b.patternMono) c = (c & kRgbMask) == 0 ? p.text : p.bk;
      *out = c;
      return true;
    }
  }
  return false;
}

QRgb* Surface::line(int y) {
  if (!bits_) {
    bits_ = image->bits();
    stride_ = image->bytesPerLine();
  }
  return reinterpret_cast<QRgb*>(bits_ + y * stride_);
}

QRect Surface::bounds() const {
  QRect b;
  for (const QRect& r : clip) b = b.united(r);
  return b;
}

QRgb applyRop2(int rop2, QRgb dst, QRgb pen) {
  const uint32_t t = static_cast<uint32_t>(rop2 - 1) & 0xF;
  const uint32_t d = dst & kRgbMask, p = pen & kRgbMask;
  uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return 0xFF000000u | (r & kRgbMask);
}

QRgb applyRop3(int index, QRgb pattern, QRgb src, QRgb dst) {
  const uint32_t P = pattern & kRgbMask, S = src & kRgbMask, D = dst & kRgbMask;
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((index >> i) & 1)) continue;
    uint32_t term = ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    r |= term;
  }
  return 0xFF000000u | (r & kRgbMask);
}

QRgb monoOf(QRgb c) {
  int lum = (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
  return lum >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

void plot(Surface& s, int x, int y, QRgb color, int rop2) { put(s, x, y, color, rop2); }

bool readPixel(const Surface& s, int x, int y, QRgb* out) {
  const int ix = x + s.origin.x(), iy = y + s.origin.y();
  for (const QRect& r : s.clip) {
    if (inRect(r, ix, iy)) {
      *out = reinterpret_cast<const QRgb*>(s.image->constScanLine(iy))[ix];
      return true;
    }
  }
  return false;
}

void drawLine(Surface& s, const PaintState& p, const PenSpec& pen, QPoint from, QPoint to) {
  if (pen.style == 5 || s.clip.empty()) return;  // PS_NULL
  if (pen.width <= 1) {
    DashWalker dashes(dashesOf(pen.style));
    walkLine(from, to, false, [&](int x, int y) { penPixel(s, p, pen, dashes, x, y); });
    return;
  }
  Mask m(shapeBox(s, from.x(), from.y(), to.x(), to.y(), pen.width));
  walkLine(from, to, true, [&](int x, int y) { stamp(m, x, y, pen.width); });
  plotMask(s, m, pen.color, p.rop2);
}

void fillBox(Surface& s, const PaintState& p, const BrushSpec& brush, int left, int top,
             int right, int bottom, int rop2) {
  if (brush.type == BrushSpec::None || left >= right || top >= bottom) return;
  if (brush.type == BrushSpec::Solid && rop2 == 13) {
    const QRgb c = 0xFF000000u | (s.mono ? monoOf(brush.color) : brush.color);
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(s.origin);
    for (const QRect& r : s.clip) {
      const QRect part = box.intersected(r);
      if (part.isEmpty()) continue;
      // One row filled, the others copied from it (a copy runs wider).
      QRgb* first = s.line(part.top()) + part.left();
      std::fill(first, first + part.width(), c);
      const size_t bytes = static_cast<size_t>(part.width()) * sizeof(QRgb);
      for (int y = part.top() + 1; y <= part.bottom(); ++y) std::memcpy(s.line(y) + part.left(), first, bytes);
    }
    return;
  }
  const QRect vis = visibleDevice(s, 0);
  const int y0 = std::max(top, vis.top()), y1 = std::min(bottom - 1, vis.bottom());
  const int x0 = std::max(left, vis.left()), x1 = std::min(right - 1, vis.right());
  const BrushCells cells(brush, p);
  for (int y = y0; y <= y1; ++y) {
    forClipped(s, y, x0, x1, [&](int x, int ix, int iy) {
      QRgb c;
      if (cells.at(x, y, &c)) write(s, ix, iy, c, rop2);
    });
  }
}

void drawRectangle(Surface& s, const PaintState& p, const PenSpec& pen, const BrushSpec& brush,
                   int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left <= 0 || bottom - top <= 0 || s.clip.empty()) return;
  if (pen.style == 5) {  // PS_NULL: the fill is one pixel smaller
    fillBox(s, p, brush, left, top, right - 1, bottom - 1, p.rop2);
    return;
  }
  const int w = std::max(1, pen.width);
  if (pen.style == 6 && w > 1) {  // PS_INSIDEFRAME: the frame lies inside the box
    Mask m(shapeBox(s, left, top, right - 1, bottom - 1, 0));
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (x < left + w || x >= right - w || y < top + w || y >= bottom - w) m.set(x, y);
      }
    }
    fillBox(s, p, brush, left + w, top + w, right - w, bottom - w, p.rop2);
    plotMask(s, m, pen.color, p.rop2);
    return;
  }
  if (w == 1) {
    fillBox(s, p, brush, left + 1, top + 1, right - 1, bottom - 1, p.rop2);
    // The frame, clockwise from the top-left corner, each pixel once.
    DashWalker dashes(dashesOf(pen.style));
    const int r = right - 1, b = bottom - 1;
    for (int x = left; x <= r; ++x) penPixel(s, p, pen, dashes, x, top);
    for (int y = top + 1; y <= b; ++y) penPixel(s, p, pen, dashes, r, y);
    if (b > top) {
      for (int x = r - 1; x >= left; --x) penPixel(s, p, pen, dashes, x, b);
    }
    if (r > left) {
      for (int y = b - 1; y > top; --y) penPixel(s, p, pen, dashes, left, y);
    }
    return;
  }
  Mask m(shapeBox(s, left, top, right - 1, bottom - 1, w));
  const int r = right - 1, b = bottom - 1;
  for (int x = left; x <= r; ++x) {
    stamp(m, x, top, w);
    stamp(m, x, b, w);
  }
  for (int y = top; y <= b; ++y) {
    stamp(m, left, y, w);
    stamp(m, r, y, w);
  }
  const QRect vis = visibleDevice(s, 0);
  const BrushCells cells(brush, p);
  for (int y = std::max(top + 1, vis.top()); y <= std::min(b - 1, vis.bottom()); ++y) {
    forClipped(s, y, std::max(left + 1, vis.left()), std::min(r - 1, vis.right()), [&](int x, int ix, int iy) {
      QRgb c;
      if (!m.test(x, y) && cells.at(x, y, &c)) write(s, ix, iy, c, p.rop2);
    });
  }
  plotMask(s, m, pen.color, p.rop2);
}

void drawArcShape(Surface& s, const PaintState& p, const PenSpec& pen, const BrushSpec& brush,
                  ArcKind kind, int left, int top, int right, int bottom, QPoint start,
                  QPoint end) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left <= 0 || bottom - top <= 0 || s.clip.empty()) return;
  const EllipseSpans e = ellipseSpans(left, top, right, bottom);
  const bool full = kind == ArcKind::Ellipse;
  const Sweep wedge(e.cx, e.cy, start, end);
  const double a0 = wedge.start(), sweep = wedge.sweep();
  const double a1 = wedge.end();
  auto inSweep = [&](int x, int y) { return full || wedge.contains(x + 0.5, y + 0.5); };

  const bool drawPen = pen.style != 5;
  // Only a styled pen walks the path in order; every other pen sets pixels.
  const bool ordered = drawPen && pen.width <= 1 && !solidPen(pen);
  const QRect vis = visibleDevice(s, std::max(1, pen.width));
  // The pen's path: the boundary pixels inside the sweep, ordered from the
  // start radial, then (for a pie) the two radii. A pixel is on the boundary
  // unless its four neighbours are all inside: those of a row lie in
  // [inner.first, inner.second].
  struct PathPixel {
    double key;
    int x, y;
  };
  std::vector<PathPixel> path;
  std::vector<std::pair<int, int>> inner(static_cast<size_t>(bottom - top));
  for (int y = top; y < bottom; ++y) {
    const auto& row = e.rows[static_cast<size_t>(y - top)];
    int innerL = row.second + 1, innerR = row.second;
    if (!e.rowEmpty(y - 1) && !e.rowEmpty(y + 1)) {
      const auto& up = e.rows[static_cast<size_t>(y - 1 - top)];
      const auto& down = e.rows[static_cast<size_t>(y + 1 - top)];
      innerL = std::max({row.first + 1, up.first, down.first});
      innerR = std::min({row.second - 1, up.second, down.second});
    }
    inner[static_cast<size_t>(y - top)] = {innerL, innerR};
    if (row.first > row.second) continue;
    for (int x = row.first; x <= row.second; ++x) {
      if (x >= innerL && x <= innerR) {
        x = innerR;
        continue;
      }
      if (inSweep(x, y)) {
        path.push_back({ordered ? ccwFrom(a0, angleOf(x + 0.5 - e.cx, y + 0.5 - e.cy)) : 0.0, x, y});
      }
    }
  }
  if (ordered) {
    std::sort(path.begin(), path.end(), [](const PathPixel& l, const PathPixel& r) {
      return l.key < r.key;
    });
  }
  const QRect box = shapeBox(s, left, top, right - 1, bottom - 1, std::max(1, pen.width));
  Mask penMask(box);
  std::vector<QPoint> radii;
  if (kind == ArcKind::Pie && sweep < kTwoPi) {
    const QPoint c(static_cast<int>(std::floor(e.cx)), static_cast<int>(std::floor(e.cy)));
    const QPoint p0 = radialEnd(e, a0), p1 = radialEnd(e, a1);
    walkLine(p1, c, true, [&](int x, int y) { radii.emplace_back(x, y); });
    walkLine(c, p0, false, [&](int x, int y) { radii.emplace_back(x, y); });
  }

  if (drawPen) {
    const int w = std::max(1, pen.width);
    for (const PathPixel& px : path) {
      if (w == 1) penMask.set(px.x, px.y);
      else stamp(penMask, px.x, px.y, w);
    }
    for (const QPoint& q : radii) {
      if (w == 1) penMask.set(q.x(), q.y());
      else stamp(penMask, q.x(), q.y(), w);
    }
  }

  if (kind != ArcKind::Arc && brush.type != BrushSpec::None) {
    const BrushCells cells(brush, p);
    for (int y = std::max(top, vis.top()); y <= std::min(bottom - 1, vis.bottom()); ++y) {
      const auto& row = e.rows[static_cast<size_t>(y - top)];
      int from = std::max(row.first, vis.left()), to = std::min(row.second, vis.right());
      if (drawPen) {
        // The boundary is the pen's.
        from = std::max(from, inner[static_cast<size_t>(y - top)].first);
        to = std::min(to, inner[static_cast<size_t>(y - top)].second);
      }
      forClipped(s, y, from, to, [&](int x, int ix, int iy) {
        if (penMask.test(x, y) || !inSweep(x, y)) return;
        QRgb c;
        if (cells.at(x, y, &c)) write(s, ix, iy, c, p.rop2);
      });
    }
  }
  if (!drawPen) return;
  if (pen.width <= 1 && !solidPen(pen)) {
    // Styled pens walk their pattern along the ordered path, each pixel once.
    DashWalker dashes(dashesOf(pen.style));
    Mask seen(box);
    auto visit = [&](int x, int y) {
      if (seen.test(x, y)) return;
      seen.set(x, y);
      penPixel(s, p, pen, dashes, x, y);
    };
    for (const PathPixel& px : path) visit(px.x, px.y);
    for (const QPoint& q : radii) visit(q.x(), q.y());
    return;
  }
  plotMask(s, penMask, pen.color, p.rop2);
}

}  // namespace corvane::win::detail
