// The rasteriser behind the drawing primitives: lines, rectangles, ellipses,
// arcs and pies onto a 32-bit image, pixel by pixel, without anti-aliasing.
// All coordinates are device pixels of the context; `origin` places device
// (0, 0) in the image. Each primitive touches every pixel at most once per
// colour pass, so that XOR-like raster operations can be undone.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <vector>

namespace corvane::win::detail {

struct Surface {
  QImage* image = nullptr;  // Format_RGB32
  QPoint origin;            // device (0, 0) in image coordinates
  std::vector<QRect> clip;  // image coordinates; empty = nothing is drawn
  bool mono = false;        // a monochrome bitmap: colours become black or white
  QRect bounds() const;     // bounding box of the clip
  // Scan line y of the image, for writing (the image is detached once).
  QRgb* line(int y);

 private:
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
};

struct PenSpec {
  int style = 0;  // PS_
  int width = 1;  // device pixels; 0 counts as 1
  QRgb color = 0;
};

struct BrushSpec {
  enum Type { None, Solid, Hatch, Pattern } type = None;
  QRgb color = 0;
  int hatch = 0;
  const QImage* pattern = nullptr;  // 8 x 8
  bool patternMono = false;         // 0 bits draw in the text colour, 1 bits in the background
};

struct PaintState {
  int rop2 = 13;  // R2_COPYPEN
  QRgb bk = 0xFFFFFFFF;
  QRgb text = 0xFF000000;
  bool opaque = true;  // gaps of styled pens and hatches take the background colour
  QPoint brushOrg;     // device coordinates
};

// Applies a binary raster operation (R2_ code) to destination and pen.
QRgb applyRop2(int rop2, QRgb dst, QRgb pen);
// Applies a ternary raster operation (its index byte) to pattern, source and destination.
QRgb applyRop3(int index, QRgb pattern, QRgb src, QRgb dst);
// The colour a pen or brush draws in on a monochrome surface.
QRgb monoOf(QRgb c);

// The colour a brush gives pixel (x, y); false where it leaves it alone.
bool brushPixel(const BrushSpec& b, const PaintState& p, int x, int y, QRgb* out);
void plot(Surface& s, int x, int y, QRgb color, int rop2);
bool readPixel(const Surface& s, int x, int y, QRgb* out);

void drawLine(Surface& s, const PaintState& p, const PenSpec& pen, QPoint from, QPoint to);
// left/top inclusive, right/bottom exclusive; the corners may come in any order.
void drawRectangle(Surface& s, const PaintState& p, const PenSpec& pen, const BrushSpec& brush,
                   int left, int top, int right, int bottom);
// Fills [left, right) x [top, bottom) with the brush using rop2.
void fillBox(Surface& s, const PaintState& p, const BrushSpec& brush, int left, int top, int right,
             int bottom, int rop2);

enum class ArcKind { Arc, Pie, Ellipse };
// Bounding box as for drawRectangle; start and end points name the radials.
void drawArcShape(Surface& s, const PaintState& p, const PenSpec& pen, const BrushSpec& brush,
                  ArcKind kind, int left, int top, int right, int bottom, QPoint start,
                  QPoint end);

}  // namespace corvane::win::detail
