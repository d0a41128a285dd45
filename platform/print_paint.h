// The drawing of printer contexts. Not exported.
//
// A printer context draws through the printer's QPainter at the printer's
// resolution: text as text in the program's font, lines and shapes as
// vector paths, bitmaps as images. The geometry is the raster path's
// (platform/gdi.h), in printer dots: rectangles exclude their right and
// bottom edge, a 1-dot line leaves out its end point, wider pens have round
// ends, arcs and pies run counter-clockwise from the start radial to the end
// radial, hatches repeat every 8 dots from the device origin, and the gaps
// of dashed pens and hatches take the background colour in OPAQUE mode.
//
// Paper keeps no picture to combine with: a raster operation other than
// copying draws the colour it would give on white paper (R2_NOP and blits
// that keep the destination draw nothing). A printer without colours draws
// every colour as black or white. Coordinates are device dots; outside a
// document nothing is drawn.
#pragma once

#include <QPoint>
#include <QRect>

#include "platform/fonts.h"
#include "platform/gdi_internal.h"

namespace corvane::win::detail {

// With the context's pen: a line from `from` to `to`.
void printLine(DC& dc, QPoint from, QPoint to);
// With the context's pen and brush; the corners may come in any order.
void printRectangle(DC& dc, int left, int top, int right, int bottom);
void printArcShape(DC& dc, ArcKind kind, int left, int top, int right, int bottom, QPoint start,
                   QPoint end);
// Fills [left, right) x [top, bottom) with `brush` (fillRect).
void printFill(DC& dc, const BrushSpec& brush, int left, int top, int right, int bottom);
void printPixel(DC& dc, int x, int y, QRgb color);
// Text with its top-left corner at (x, y), each byte at run.xs; the
// background box first when given (OPAQUE).
void printText(DC& dc, const RealFont& font, int x, int y, const TextRun& run,
               const QRect* background);
// A blit of ternary raster operation `index` to the device rectangle from
// d0 to d1 (mirrored when its width or height has the other sign than the
// source's), from `src` between its device points s0 and s1 (null when the
// operation uses no source).
void printBlit(DC& dst, QPoint d0, QPoint d1, DC* src, QPoint s0, QPoint s1, int index);

}  // namespace corvane::win::detail
