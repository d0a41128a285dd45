// Fonts: from LogFont fields to a Qt font with Windows-like metrics, and
// text drawing byte by byte.
//
// Faces (named explicitly, never through Qt's style hints):
//   * the system fixed font and OEM fonts of no particular family: Terminus
//     (TTF), a cell of exactly 8 x 16 pixels at pixel size 16; bold weights
//     are drawn by overstriking one pixel to the right, as Terminus has no
//     bold face;
//   * FF_ROMAN Liberation Serif, FF_SWISS and FF_DECORATIVE Liberation Sans,
//     FF_MODERN Liberation Mono, FF_SCRIPT Dancing Script;
//   * no family: Liberation Mono for FIXED_PITCH, Liberation Sans otherwise.
// A font with the OEM character set (255) draws its bytes through code page
// 437, all others through Windows-1252; the control bytes 0x01-0x1F and 0x7F
// draw as the symbols a DOS screen shows for them.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QImage>
#include <QRegion>
#include <string>

class QPainter;

#include "platform/win_defs.h"

namespace corvane::win::detail {

struct RealFont {
  QFont font;
  std::string face;
  bool oem = false;
  bool overstrike = false;  // bold drawn by overstriking
  int pixelSize = 0;        // em size
  // Device-pixel metrics.
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t pitchAndFamily = 0;
  uint8_t charSet = 0;
  int advance[256] = {};
  char16_t glyph[256] = {};  // the code point each byte draws
  // The font's glyphs, drawn without text shaping: one glyph a byte.
  QRawFont raw;
  quint32 glyphIndex[256] = {};
};

// The stock font faces.
enum class StockFace { SystemFixed, OemFixed, AnsiFixed, AnsiVar, System };

// Realises a font for a device. `height` and `width` are the LogFont's
// values converted to device pixels (sign kept); `scale` multiplies the
// default sizes (a printer with scaling exponent e uses 1 << e).
const RealFont& realizeFont(const LogFont& lf, int height, int width, int scale);
const RealFont& realizeStockFont(StockFace face, int scale);
// Counts the clearings of the cache: a RealFont kept under the same
// generation is still alive.
uint32_t fontGeneration();

// Draws text (bytes) with its top-left corner at (x, y) of the image, each
// byte at the x offset given in xs (relative to x). Fills `background`
// first when given. Text ignores the raster operation.
struct TextRun {
  const uint8_t* bytes = nullptr;
  int count = 0;
  const int* xs = nullptr;
};
void drawText(QImage& image, const QRegion& clip, const RealFont& font, int x, int y,
              const TextRun& run, QRgb color, const QRect* background, QRgb bk, bool mono);
// The same through any painter (a printer's), in its coordinates and clip;
// with `spaces` the blanks are drawn too (as glyphs that show nothing), so
// that text read back from a printed file keeps them.
void drawTextWith(QPainter& painter, const RealFont& font, int x, int y, const TextRun& run,
                  QRgb color, const QRect* background, QRgb bk, bool spaces);

void clearFontCache();

}  // namespace corvane::win::detail
