/*
 * Turns LogFont fields into realised Qt fonts that carry a glyph and a width for each byte, and
 * measures and draws text with them byte by byte. A request passes through faceFor for the face,
 * through pixelSizeForCell when the height is a cell height, and ends in realize, which fills a
 * RealFont once and keeps it in a map. Text on a context goes through doText, which takes the font
 * from fontOf, lays the bytes out in device pixels and hands the offsets to printText or drawText.
 * A reference to a RealFont holds until clearFontCache, so pointers kept elsewhere are compared
 * with the generation before they are used again.
 */
#include "platform/fonts.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

#include "platform/charset.h"
#include "platform/gdi.h"
#include "platform/gdi_internal.h"
#include "platform/print_paint.h"
#include "platform/raster.h"

namespace corvane::win::detail {
namespace {

// getTextFace compares against this same spelling to shorten the name it reports, so the two have
// to change together.
const char kTerminus[] = "Terminus (TTF)";
const char kSerif[] = "Liberation Serif";
const char kSans[] = "Liberation Sans";
const char kMono[] = "Liberation Mono";
const char kScript[] = "Dancing Script";

// The first rule that matches decides: the name, then the family bits, then the OEM character set,
// then the pitch. "Courier New" with FF_ROMAN therefore gives Liberation Mono, and FF_ROMAN with
// OEM_CHARSET under an unlisted name gives Liberation Serif.
const char* faceFor(const LogFont& lf) {
  // The names in the table are in lower case, so the requested name is folded before the
  // comparison; a new entry has to be in lower case too.
  const std::string name = charset::ansiLower(lf.faceName);
  static const std::pair<const char*, const char*> byName[] = {
      {"terminal", kTerminus},    {"system", kTerminus},        {"fixedsys", kTerminus},
      {"terminus", kTerminus},    {"terminus (ttf)", kTerminus}, {"courier", kMono},
      {"courier new", kMono},     {"liberation mono", kMono},   {"modern", kMono},
      {"tms rmn", kSerif},        {"times", kSerif},            {"times new roman", kSerif},
      {"roman", kSerif},          {"liberation serif", kSerif}, {"helv", kSans},
      {"helvetica", kSans},       {"arial", kSans},             {"ms sans serif", kSans},
      {"swiss", kSans},           {"liberation sans", kSans},   {"script", kScript},
      {"dancing script", kScript}};
  for (const auto& [n, face] : byName) {
    if (name == n) return face;
  }
  // The family sits in the high four bits, the pitch in the low two.
  switch (lf.pitchAndFamily & 0xF0) {
    case FF_ROMAN: return kSerif;
    case FF_SWISS: return kSans;
    case FF_MODERN: return kMono;
    case FF_SCRIPT: return kScript;
    case FF_DECORATIVE: return kSans;
    default: break;
  }
  // Reached only when neither name nor family decided, so an OEM font with a known family keeps
  // that family's face.
  if (lf.charSet == OEM_CHARSET) return kTerminus;
  return (lf.pitchAndFamily & 3) == FIXED_PITCH ? kMono : kSans;
}

// Builds the Qt font behind both measuring and drawing, so that widths and ink agree. Kerning is
// off because layoutText adds up the advance of each byte alone, and merging is off so that a
// glyph the face lacks is not borrowed from another font with other metrics. Qt rejects pixel
// sizes below 1, hence the lower bound.
QFont makeFont(const char* face, int pixelSize, bool bold, bool italic) {
  QFont f{QString::fromLatin1(face)};
  f.setPixelSize(std::max(1, pixelSize));
  f.setWeight(bold ? QFont::Bold : QFont::Normal);
  f.setItalic(italic);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoFontMerging |
                                                       QFont::PreferMatch));
  return f;
}

// The same sum that realize stores as the height, so a size found by pixelSizeForCell gives the
// cell that was searched for.
int cellHeightAt(const char* face, int pixelSize, bool bold, bool italic) {
  QFontMetrics m(makeFont(face, pixelSize, bold, italic));
  return m.ascent() + m.descent();
}

// The largest pixel size whose cell (ascent + descent) is at most `cell`,
// up to twice the cell (1 when none is). The cell grows with the pixel size,
// so a walk from the size the cell's own size suggests finds it, loading
// about three sizes where a bisection of the range loads six or seven.
int pixelSizeForCell(const char* face, int cell, bool bold, bool italic) {
  // Holds plain numbers and no pointers to fonts, so clearFontCache can leave it filled.
  static std::map<std::tuple<std::string, int, bool, bool>, int> cache;
  auto key = std::make_tuple(std::string(face), cell, bold, italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const int hi = std::max(2, cell * 2);
  // The walk asks for some sizes twice; this keeps each one from being loaded more than once
  // during a search.
  std::map<int, int> heights;
  const auto height = [&](int size) {
    auto [it, fresh] = heights.try_emplace(size, 0);
    if (fresh) it->second = cellHeightAt(face, size, bold, italic);
    return it->second;
  };
  // Scales the cell by the ratio seen at the cell's own size. With a cell of 16 whose size 16
  // measures 19, the walk starts at 256 / 19 = 13.
  int size = std::clamp(cell * cell / std::max(1, height(std::max(1, cell))), 1, hi);
  // From a size that fits, the walk goes up to the last one that fits; from one too large, it goes
  // down to the first that fits, or stops at 1.
  if (height(size) <= cell) {
    while (size < hi && height(size + 1) <= cell) ++size;
  } else {
    while (size > 1 && height(size) > cell) --size;
  }
  cache[key] = size;
  return size;
}

// Identifies one realised font. A request field that changes the drawing or the reported metrics
// has to be here, or two different requests would share one RealFont. The weight stands beside
// bold because 600 and 700 draw alike but are reported as asked.
struct Key {
  std::string face;
  int pixelSize, stretch;
  bool bold, italic, underline, strike, oem, overstrike;
  int weight;
  uint8_t pitchAndFamily, charSet;
  // Both lists must name the same fields in the same order, or the map loses its strict ordering.
  bool operator<(const Key& o) const {
    return std::tie(face, pixelSize, stretch, bold, italic, underline, strike, oem, overstrike,
                    weight, pitchAndFamily, charSet) <
           std::tie(o.face, o.pixelSize, o.stretch, o.bold, o.italic, o.underline, o.strike,
                    o.oem, o.overstrike, o.weight, o.pitchAndFamily, o.charSet);
  }
};

// The fonts are held by pointer, so the references given out by realize stay good while others are
// added.
std::map<Key, std::unique_ptr<RealFont>>& fontCache() {
  static std::map<Key, std::unique_ptr<RealFont>> cache;
  return cache;
}

// Returns the kept font for the key or builds it, measuring 256 bytes once so that layout and
// drawing need only table lookups. The metrics are in device pixels.
const RealFont& realize(const Key& k) {
  auto& cache = fontCache();
  if (auto it = cache.find(k); it != cache.end()) return *it->second;
  auto f = std::make_unique<RealFont>();
  f->font = makeFont(k.face.c_str(), k.pixelSize, k.bold, k.italic);
  // The stretch has to be set before the metrics and the raw font are taken from the font, or
  // widths and glyphs would be those of the unstretched face.
  if (k.stretch != 100) f->font.setStretch(k.stretch);
  f->face = k.face;
  f->oem = k.oem;
  f->overstrike = k.overstrike;
  f->pixelSize = k.pixelSize;
  f->italic = k.italic;
  f->underline = k.underline;
  f->strikeOut = k.strike;
  f->weight = k.weight;
  f->charSet = k.charSet;
  QFontMetrics m(f->font);
  f->ascent = m.ascent();
  f->descent = m.descent();
  f->height = f->ascent + f->descent;
  // The part of the cell beyond the em size: a cell of 19 at pixel size 16 has 3 pixels. It is
  // held at 0 when the cell is the smaller.
  f->internalLeading = std::max(0, f->height - k.pixelSize);
  f->externalLeading = std::max(0, m.leading());
  const bool fixed = k.face == kTerminus || k.face == kMono;
  f->pitchAndFamily = k.pitchAndFamily;
  int maxw = 0;
  for (int b = 0; b < 256; ++b) {
    char32_t u = k.oem ? charset::glyphFromOem(static_cast<uint8_t>(b))
                       : charset::unicodeFromAnsi(static_cast<uint8_t>(b));
    // In a font outside the OEM set the control bytes borrow the OEM symbols; the other bytes keep
    // their ANSI code point.
    if (!k.oem && (b < 0x20 || b == 0x7F)) u = charset::glyphFromOem(static_cast<uint8_t>(b));
    // Byte 0 becomes a blank in both character sets, with the width of a space.
    if (b == 0) u = U' ';
    f->glyph[b] = static_cast<char16_t>(u);
    f->advance[b] = m.horizontalAdvance(QChar(static_cast<char16_t>(u)));
    maxw = std::max(maxw, f->advance[b]);
  }
  f->maxCharWidth = maxw;
  // Glyph indexes count within one font, so those looked up below go only with this raw font;
  // drawTextWith uses the pair together.
  f->raw = QRawFont::fromFont(f->font);
  for (int b = 0; b < 256; ++b) {
    const QChar c(f->glyph[b]);
    // Tells Qt how much room the output has, and receives the number of glyphs written; it is set
    // anew for each byte.
    int n = 1;
    f->raw.glyphIndexesForChars(&c, 1, &f->glyphIndex[b], &n);
  }
  // In a fixed face one letter stands for the average. The other faces use Qt's average, at least
  // 1, so that the default tab step of eight averages is not zero.
  if (fixed) {
    f->aveCharWidth = f->advance[static_cast<unsigned char>('x')];
  } else {
    f->aveCharWidth = std::max(1, m.averageCharWidth());
  }
  // Taken before the pointer moves into the map, as f is empty afterwards; the RealFont itself
  // stays where it is.
  const RealFont& out = *f;
  cache.emplace(k, std::move(f));
  return out;
}

}  // namespace

// A negative height is the character height and serves directly as the pixel size, a positive one
// is the cell height and is searched for, and 0 asks for a cell of 16 times the scale. A positive
// width then stretches the face sideways.
const RealFont& realizeFont(const LogFont& lf, int height, int width, int scale) {
  const char* face = faceFor(lf);
  const bool terminus = std::string(face) == kTerminus;
  const bool bold = lf.weight >= 600;
  const bool italic = lf.italic != 0;
  Key k;
  k.face = face;
  k.oem = lf.charSet == OEM_CHARSET;
  // A heavy Terminus is drawn twice instead of asking for a bold face, so a key has either
  // overstrike or bold set, not both.
  k.overstrike = terminus && bold;
  k.bold = bold && !terminus;
  k.italic = italic;
  k.underline = lf.underline != 0;
  k.strike = lf.strikeOut != 0;
  k.weight = lf.weight > 0 ? lf.weight : FW_NORMAL;
  // The family is kept as requested, while the pitch comes from the face chosen, so getTextMetrics
  // reports the pitch that is drawn.
  k.pitchAndFamily = static_cast<uint8_t>((lf.pitchAndFamily & 0xF0) |
                                          (std::string(face) == kMono || terminus ? FIXED_PITCH
                                                                                  : VARIABLE_PITCH));
  k.charSet = lf.charSet;
  if (height < 0) {
    k.pixelSize = -height;
  } else {
    int cell = height > 0 ? height : 16 * std::max(1, scale);
    k.pixelSize = pixelSizeForCell(face, cell, k.bold, italic);
  }
  k.stretch = 100;
  if (width > 0) {
    Key natural = k;
    // The unstretched font has to be realised first to learn its average width; it stays in the
    // cache as a font of its own.
    int ave = realize(natural).aveCharWidth;
    // A percentage rounded to the nearest: width 10 over an average of 8 gives (1000 + 4) / 8 =
    // 125. The bounds are the range QFont::setStretch accepts.
    if (ave > 0) k.stretch = std::clamp((width * 100 + ave / 2) / ave, 1, 4000);
  }
  return realize(k);
}

namespace {

// Realised fonts live until clearFontCache; its generation tells a pointer
// kept to one of them from a stale one.
uint32_t generation = 1;

// Two faces carry a name because their FF_MODERN family would otherwise lead faceFor to Liberation
// Mono. The heights are cell heights multiplied by the scale, and a value outside the enumeration
// falls through to the last line.
const RealFont& makeStockFont(StockFace face, int scale) {
  LogFont lf;
  lf.weight = FW_NORMAL;
  switch (face) {
    case StockFace::SystemFixed:
      std::snprintf(lf.faceName, sizeof lf.faceName, "%s", kTerminus);
      lf.pitchAndFamily = FIXED_PITCH | FF_MODERN;
      return realizeFont(lf, 16 * scale, 0, scale);
    case StockFace::OemFixed:
      std::snprintf(lf.faceName, sizeof lf.faceName, "%s", kTerminus);
      lf.charSet = static_cast<uint8_t>(OEM_CHARSET);
      lf.pitchAndFamily = FIXED_PITCH | FF_MODERN;
      return realizeFont(lf, 16 * scale, 0, scale);
    case StockFace::AnsiFixed:
      lf.pitchAndFamily = FIXED_PITCH | FF_MODERN;
      return realizeFont(lf, 13 * scale, 0, scale);
    case StockFace::AnsiVar:
      lf.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      return realizeFont(lf, 13 * scale, 0, scale);
    case StockFace::System:
      lf.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      lf.weight = FW_BOLD;
      return realizeFont(lf, 16 * scale, 0, scale);
  }
  return realizeFont(lf, 16 * scale, 0, scale);
}

}  // namespace

uint32_t fontGeneration() { return generation; }

const RealFont& realizeStockFont(StockFace face, int scale) {
  scale = std::max(1, scale);
  // Every text a program writes asks for its font: the stock faces at the
  // usual scales answer from here, without building and looking up a key.
  struct Kept {
    // The counter starts at 1, so an untouched slot does not match and is filled on first use.
    uint32_t generation = 0;
    const RealFont* font = nullptr;
  };
  static Kept kept[5][8];
  // A negative value turns into a very large one here, so the single test below catches both ends.
  const auto i = static_cast<size_t>(face);
  if (i >= 5 || scale > 8) return makeStockFont(face, scale);
  Kept& k = kept[i][static_cast<size_t>(scale - 1)];
  // After clearFontCache the numbers differ and the old pointer is replaced without being read.
  if (k.generation != generation) k = {generation, &makeStockFont(face, scale)};
  return *k.font;
}

// Draws on an image with its own painter. The clip is in image coordinates, like x and y, and
// smoothing is off so that edges show the text colour itself rather than shades of it.
void drawText(QImage& image, const QRegion& clip, const RealFont& font, int x, int y,
              const TextRun& run, QRgb color, const QRect* background, QRgb bk, bool mono) {
  if (clip.isEmpty()) return;
  // On a monochrome image both colours are reduced before painting, so that text and background
  // stay within its two colours.
  if (mono) {
    color = monoOf(color);
    bk = monoOf(bk);
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setClipRegion(clip);
  drawTextWith(painter, font, x, y, run, color, background, bk, false);
}

// Paints in a fixed order: background, glyphs, then lines, so that the fill covers neither. y is
// the top of the cell, and the glyphs stand on the baseline one ascent below it.
void drawTextWith(QPainter& painter, const RealFont& font, int x, int y, const TextRun& run,
                  QRgb color, const QRect* background, QRgb bk, bool spaces) {
  if (background) painter.fillRect(*background, QColor::fromRgb(bk));
  painter.setPen(QColor::fromRgb(color));
  const int baseline = y + font.ascent;
  // Each byte is its glyph at its own place: no shaping, no kerning.
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(run.count);
  positions.reserve(run.count);
  for (int i = 0; i < run.count; ++i) {
    const char16_t g = font.glyph[run.bytes[i]];
    // Blanks leave no ink and are skipped; the bytes after them stay in place because their
    // offsets are already in xs. The no-break space is left out even when spaces are wanted.
    if ((g == u' ' && !spaces) || g == 0xA0) continue;
    glyphs.push_back(font.glyphIndex[run.bytes[i]]);
    positions.push_back(QPointF(x + run.xs[i], baseline));
  }
  if (!glyphs.isEmpty()) {
    QGlyphRun glyphRun;
    glyphRun.setRawFont(font.raw);
    glyphRun.setGlyphIndexes(glyphs);
    glyphRun.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), glyphRun);
    // The second pass thickens the strokes by one pixel and leaves the advances alone, so bold and
    // normal Terminus lay out alike.
    if (font.overstrike) painter.drawGlyphRun(QPointF(1, 0), glyphRun);
  }
  if ((font.underline || font.strikeOut) && run.count > 0) {
    // Lines run under the whole text, spaces and tabs included.
    QFontMetrics m(font.font);
    const int x0 = x + run.xs[0];
    const int x1 = x + run.xs[run.count - 1] + font.advance[run.bytes[run.count - 1]];
    const int thick = std::max(1, m.lineWidth());
    if (font.underline) {
      painter.fillRect(QRect(x0, baseline + m.underlinePos(), x1 - x0, thick),
                       QColor::fromRgb(color));
    }
    if (font.strikeOut) {
      // The strike-out position counts upwards from the baseline and the underline position
      // downwards, hence the opposite signs.
      painter.fillRect(QRect(x0, baseline - m.strikeOutPos(), x1 - x0, thick),
                       QColor::fromRgb(color));
    }
  }
}

// Ends the life of each RealFont handed out so far. The generation must rise together with the
// clearing, or the tables of kept pointers would go on returning destroyed fonts.
void clearFontCache() {
  fontCache().clear();
  ++generation;
}

}  // namespace corvane::win::detail

// ---- Text layout on a context ----------------------------------------------------------
namespace corvane::win {
namespace detail {
namespace {

// Finds the RealFont for the context's font under its present mapping and scale. A handle that is
// no font falls back to the system font, and a stock font ignores its LogFont.
const RealFont& fontOf(const DC& dc) {
  auto* f = objectAs<FontObj>(dc.st.font, Kind::Font);
  if (!f) return realizeStockFont(StockFace::System, dc.fontScale);
  if (f->stockFace >= 0) return realizeStockFont(static_cast<StockFace>(f->stockFace), dc.fontScale);
  // A y axis that points up flips the sign: -20 may come back as 20, and the line below makes it
  // -20 again, so it still means a character height.
  int h = f->lf.height == 0 ? 0 : logicalToDeviceY(dc.st.t, f->lf.height);
  // The sign of the height chooses cell or character height, whatever the
  // direction of the y axis.
  if ((f->lf.height < 0) != (h < 0)) h = -h;
  int w = f->lf.width == 0 ? 0 : std::abs(logicalToDeviceX(dc.st.t, f->lf.width));
  FontObj::Realized& r = f->realized;
  // The font object remembers its latest result. A change of mapping or scale, or a clearing of
  // the cache, makes one of these differ and realises the font again.
  if (r.generation != fontGeneration() || r.height != h || r.width != w || r.scale != dc.fontScale) {
    r = {fontGeneration(), h, w, dc.fontScale, &realizeFont(f->lf, h, w, dc.fontScale)};
  }
  return *r.font;
}

// A mapping with a flipped axis gives a negative result; a length drops the sign.
int logicalLenX(const DC& dc, int device) { return std::abs(deviceToLogicalX(dc.st.t, device)); }
int logicalLenY(const DC& dc, int device) { return std::abs(deviceToLogicalY(dc.st.t, device)); }

// Lays text out in device pixels: x offsets of each byte and the width.
int layoutText(const DC& dc, const RealFont& f, const uint8_t* bytes, int count, int tabCount,
               const int* tabStops, int tabOriginDevice, int startDevice, std::vector<int>* xs) {
  // x counts from the start of the text. A negative tabCount makes a tab an ordinary byte, 0 uses
  // steps of eight average widths, 1 repeats the single stop, and more is a list of stops.
  int x = 0;
  xs->resize(static_cast<size_t>(count));
  std::vector<int> stops;
  for (int i = 0; i < tabCount && tabStops; ++i) {
    stops.push_back(std::abs(logicalToDeviceX(dc.st.t, tabStops[i])));
  }
  const int step = tabCount == 1 && !stops.empty() && stops[0] > 0 ? stops[0] : 8 * f.aveCharWidth;
  for (int i = 0; i < count; ++i) {
    (*xs)[static_cast<size_t>(i)] = x;
    if (bytes[i] == '\t' && tabCount >= 0) {
      const int abs = startDevice + x - tabOriginDevice;  // distance from the tab origin
      int next = -1;
      if (tabCount <= 1) {
        // Moves to the next multiple beyond the present place: with a step of 64, a distance of 70
        // goes to 128, and so does exactly 64.
        next = step > 0 ? (abs / step + 1) * step : abs + f.advance[' '];
      } else {
        // Takes the first entry beyond the present place, so the stops are expected in rising
        // order; past the last one a tab is as wide as a space.
        for (int s : stops) {
          if (s > abs) {
            next = s;
            break;
          }
        }
        if (next < 0) next = abs + f.advance[' '];
      }
      // next and abs count from the tab origin and x from the text start, so only their difference
      // can be added.
      x += next - abs;
    } else {
      x += f.advance[bytes[i]];
    }
  }
  return x;
}

// A negative count means the text ends at its zero byte; null text counts as empty whatever the
// count says.
int textLength(const char* text, int count) {
  if (!text) return 0;
  return count < 0 ? static_cast<int>(std::strlen(text)) : count;
}

// Draws or measures text; returns the logical extent (width, height).
uint32_t doText(Hdc hdc, int x, int y, const char* text, int count, int tabCount,
                const int* tabStops, int tabOrigin, bool draw) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  count = textLength(text, count);
  const RealFont& f = fontOf(*dc);
  // In this mode the coordinates passed in are ignored and the text starts at the current
  // position.
  if (dc->st.align & TA_UPDATECP) {
    x = dc->st.cur.x;
    y = dc->st.cur.y;
  }
  const Point dev = toDevice(*dc, x, y);
  const int originDev = toDevice(*dc, tabOrigin, y).x;
  std::vector<int> xs;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int width = layoutText(*dc, f, bytes, count, tabCount, tabStops, originDev, dev.x, &xs);
  const uint32_t extent = static_cast<uint32_t>(makeLong(logicalLenX(*dc, width),
                                                         logicalLenY(*dc, f.height)));
  // Measuring ends here, before the current position or a surface is touched.
  if (!draw) return extent;
  int left = dev.x, top = dev.y;
  // TA_CENTER includes the bit of TA_RIGHT, so it serves both as a value and as the mask for the
  // horizontal choice; TA_BASELINE does the same for the vertical one.
  switch (dc->st.align & TA_CENTER) {
    case TA_RIGHT: left -= width; break;
    case TA_CENTER: left -= width / 2; break;
    default: break;
  }
  switch (dc->st.align & TA_BASELINE) {
    case TA_BASELINE: top -= f.ascent; break;
    case TA_BOTTOM: top -= f.height; break;
    default: break;
  }
  // Right-aligned text moves the position back by its width, other text forward, and y stays. This
  // comes before the early returns so that clipped text moves the position too.
  if (dc->st.align & TA_UPDATECP) {
    Point p = deviceToLogical(dc->st.t, {dev.x + ((dc->st.align & TA_CENTER) == TA_RIGHT ? -width : width),
                                         dev.y});
    dc->st.cur.x = p.x;
  }
  if (count == 0) return extent;
  // An expanded tab is white space, not the symbol of byte 9.
  std::string spaced;
  // Only the bytes change; the offsets in xs already hold the widths of the tabs. The copy has to
  // live until the run is drawn.
  if (tabCount >= 0 && std::memchr(bytes, '\t', static_cast<size_t>(count))) {
    spaced.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    bytes = reinterpret_cast<const uint8_t*>(spaced.data());
  }
  TextRun run{bytes, count, xs.data()};
  if (dc->type == DC::Type::Printer) {
    const QRect box(left, top, width, f.height);
    printText(*dc, f, left, top, run, dc->st.bkMode == OPAQUE ? &box : nullptr);
    return extent;
  }
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image || s.clip.empty()) return extent;
  const QRect bk(left + s.origin.x(), top + s.origin.y(), width, f.height);
  // Text far from the clip draws nothing: a glyph's ink stays within a few
  // cells of its box (italic overhang, swashes, the overstrike). Lines
  // printed below the window's bottom edge end here.
  const int margin = 2 * (f.height + f.maxCharWidth) + 2;
  // A cell 16 high with a widest byte of 8 gets a margin of 2 * 24 + 2 = 50 pixels on each side.
  if (!bk.adjusted(-margin, -margin, margin, margin).intersects(s.bounds())) return extent;
  QRegion clip;
  for (const QRect& r : s.clip) clip += r;
  drawText(*s.image, clip, f, left + s.origin.x(), top + s.origin.y(), run, toQrgb(dc->st.text),
           dc->st.bkMode == OPAQUE ? &bk : nullptr, toQrgb(dc->st.bk), s.mono);
  if (root) imageChanged(root, bk & s.bounds());
  return extent;
}

}  // namespace
}  // namespace detail

using namespace detail;

// ---- Text -----------------------------------------------------------------------------------------
bool textOut(Hdc hdc, int x, int y, const char* text, int count) {
  // Tested here because the extent returned by doText does not tell a bad handle from empty text.
  if (!dcOf(hdc)) return false;
  // Plain text has no tab stops: a tab is a character of its own.
  doText(hdc, x, y, text, count, -1, nullptr, 0, true);
  return true;
}

// A count below 0 is raised to 0, since doText takes a negative one to mean that tabs are not
// expanded.
int32_t tabbedTextOut(Hdc hdc, int x, int y, const char* text, int count, int tabCount,
                      const int* tabStops, int tabOrigin) {
  return static_cast<int32_t>(doText(hdc, x, y, text, count, std::max(0, tabCount), tabStops,
                                     tabOrigin, true));
}

uint32_t getTabbedTextExtent(Hdc hdc, const char* text, int count, int tabCount,
                             const int* tabStops) {
  return doText(hdc, 0, 0, text, count, std::max(0, tabCount), tabStops, 0, false);
}

uint32_t getTextExtent(Hdc hdc, const char* text, int count) {
  return doText(hdc, 0, 0, text, count, -1, nullptr, 0, false);
}

// The font is measured in device pixels, so sizes are converted back to logical units and change
// with the mapping mode.
bool getTextMetrics(Hdc hdc, TextMetric* tm) {
  DC* dc = dcOf(hdc);
  if (!dc || !tm) return false;
  const RealFont& f = fontOf(*dc);
  *tm = TextMetric{};
  tm->height = logicalLenY(*dc, f.height);
  tm->ascent = logicalLenY(*dc, f.ascent);
  tm->descent = logicalLenY(*dc, f.descent);
  tm->internalLeading = logicalLenY(*dc, f.internalLeading);
  tm->externalLeading = logicalLenY(*dc, f.externalLeading);
  tm->aveCharWidth = logicalLenX(*dc, f.aveCharWidth);
  tm->maxCharWidth = logicalLenX(*dc, f.maxCharWidth);
  // An overstruck font reports FW_BOLD whatever weight was asked for, 600 and 900 alike.
  tm->weight = f.overstrike ? FW_BOLD : f.weight;
  tm->italic = f.italic;
  tm->underlined = f.underline;
  tm->struckOut = f.strikeOut;
  tm->firstChar = f.oem ? 0 : 0x20;
  tm->lastChar = 0xFF;
  tm->defaultChar = static_cast<uint8_t>(f.oem ? 0x20 : 0x80);
  tm->breakChar = 0x20;
  tm->pitchAndFamily = f.pitchAndFamily;
  tm->charSet = f.charSet;
  tm->digitizedAspectX = dc->dpiX;
  tm->digitizedAspectY = dc->dpiY;
  return true;
}

// Copies at most size - 1 characters and a final zero, and returns the count without that zero:
// size 5 with "Liberation Mono" stores "Libe" and returns 4.
int getTextFace(Hdc hdc, int size, char* faceName) {
  DC* dc = dcOf(hdc);
  if (!dc || !faceName || size <= 0) return 0;
  const RealFont& f = fontOf(*dc);
  // faceFor accepts the short name as well, so a font created from the reported name gets the same
  // face.
  std::string face = f.face == "Terminus (TTF)" ? "Terminus" : f.face;
  int n = std::min(size - 1, static_cast<int>(face.size()));
  std::memcpy(faceName, face.data(), static_cast<size_t>(n));
  faceName[n] = 0;
  return n;
}

namespace detail {

// Works without a context, so the height and width of the LogFont are taken as pixels at scale 1.
// The caller receives its own QFont, not a reference into the cache.
bool widgetFontOf(Hfont font, QFont* out) {
  auto* f = objectAs<FontObj>(font, Kind::Font);
  if (!f || !out) return false;
  const RealFont& real = f->stockFace >= 0 ? realizeStockFont(static_cast<StockFace>(f->stockFace), 1)
                                           : realizeFont(f->lf, f->lf.height, std::abs(f->lf.width), 1);
  *out = real.font;
  return true;
}

}  // namespace detail
}  // namespace corvane::win
