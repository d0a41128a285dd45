// GDI objects: pens, brushes, fonts and bitmaps with their bits, and the
// stock objects.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"

namespace corvane::win {
namespace detail {

// Makes, looks up and destroys the drawing objects behind GDI handles, and converts bitmap pixels
// between the caller's packed layout and an internal 32-bit image. Creators check their arguments,
// fill a record and add it to this one table, which is built on first use; its range starts at
// 0x0100, above the stock handles at 0x0080 plus their index. Selecting an object raises its use
// count, and deletion is refused until that count is back to zero. Bits are decoded when a bitmap
// is created or set and encoded again when read, so drawing in between works on the image alone.
HandleTable<GdiObject>& objects() {
  static HandleTable<GdiObject> table(0x0100, 0xFFFE);
  return table;
}

namespace {

// Fills the fixed stock slots on the first call; the white brush, whose index is 0, doubles as the
// mark that this has been done. Each object gets its stock flag before it is stored, which is what
// makes deleteObject refuse it.
void makeStockObjects() {
  auto& t = objects();
  if (t.get(kStockBase)) return;
  auto brush = [&](int index, ColorRef c, BrushSpec::Type type) {
    auto b = std::make_unique<BrushObj>();
    b->stock = true;
    b->type = type;
    b->color = c;
    t.put(static_cast<uint16_t>(kStockBase + index), std::move(b));
  };
  brush(WHITE_BRUSH, rgb(255, 255, 255), BrushSpec::Solid);
  brush(LTGRAY_BRUSH, rgb(192, 192, 192), BrushSpec::Solid);
  brush(GRAY_BRUSH, rgb(128, 128, 128), BrushSpec::Solid);
  brush(DKGRAY_BRUSH, rgb(64, 64, 64), BrushSpec::Solid);
  brush(BLACK_BRUSH, rgb(0, 0, 0), BrushSpec::Solid);
  brush(NULL_BRUSH, 0, BrushSpec::None);
  auto pen = [&](int index, ColorRef c, int style) {
    auto p = std::make_unique<PenObj>();
    p->stock = true;
    p->color = c;
    p->style = style;
    t.put(static_cast<uint16_t>(kStockBase + index), std::move(p));
  };
  pen(WHITE_PEN, rgb(255, 255, 255), PS_SOLID);
  pen(BLACK_PEN, 0, PS_SOLID);
  pen(NULL_PEN, 0, PS_NULL);
  auto font = [&](int index, StockFace face) {
    auto f = std::make_unique<FontObj>();
    f->stock = true;
    // The face is kept as a number beside the LogFont, so a stock font is identified by stockFace
    // and not by a face name, which is left unset here.
    f->stockFace = static_cast<int>(face);
    f->lf.height = 16;
    f->lf.weight = face == StockFace::System ? FW_BOLD : FW_NORMAL;
    f->lf.charSet = static_cast<uint8_t>(face == StockFace::OemFixed ? OEM_CHARSET : ANSI_CHARSET);
    f->lf.pitchAndFamily = static_cast<uint8_t>(
        face == StockFace::AnsiVar || face == StockFace::System ? (VARIABLE_PITCH | FF_SWISS)
                                                                 : (FIXED_PITCH | FF_MODERN));
    t.put(static_cast<uint16_t>(kStockBase + index), std::move(f));
  };
  font(OEM_FIXED_FONT, StockFace::OemFixed);
  font(ANSI_FIXED_FONT, StockFace::AnsiFixed);
  font(ANSI_VAR_FONT, StockFace::AnsiVar);
  font(SYSTEM_FONT, StockFace::System);
  font(DEVICE_DEFAULT_FONT, StockFace::System);
  font(SYSTEM_FIXED_FONT, StockFace::SystemFixed);
  // The palette needs no fields beyond its kind, so the base record is enough. It gives callers a
  // valid handle, though selectObject refuses it.
  auto palette = std::make_unique<GdiObject>(Kind::Palette);
  palette->stock = true;
  t.put(static_cast<uint16_t>(kStockBase + DEFAULT_PALETTE), std::move(palette));
}

// ---- Bitmap bits ------------------------------------------------------------------
int lineBytes(int width, int bitsPixel) { return ((width * bitsPixel + 15) / 16) * 2; }

// Picks the table entry with the smallest squared RGB distance. The strict comparison keeps the
// lowest index on a tie, so black in the 256-colour palette gives 0 although entry 16 is black
// too.
int nearestIndex(QRgb c, int count, ColorRef (*table)(int)) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < count; ++i) {
    ColorRef p = table(i);
    long dr = qRed(c) - redOf(p), dg = qGreen(c) - greenOf(p), db = qBlue(c) - blueOf(p);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// The index of a pixel: the one it was given while its colour is unchanged.
int paletteIndex(const BitmapObj& b, int x, int y, QRgb c, int count, ColorRef (*table)(int)) {
  const size_t i = static_cast<size_t>(y) * b.width + x;
  // The top byte is masked off because only the colour matters. A pixel written as index 16 still
  // reads back as 16 while it is black; once drawn over in another colour it goes to the search. A
  // bitmap created without bits has an empty index vector, so the bounds test sends it to the
  // search as well.
  if (i < b.index.size() && (toQrgb(table(b.index[i])) & 0xFFFFFF) == (c & 0xFFFFFF)) return b.index[i];
  return nearestIndex(c, count, table);
}

// Every caller-visible buffer has this size, padding included. The 64 MiB limit in
// createBitmapIndirect keeps the product within 32 bits.
uint32_t totalBytes(const BitmapObj& b) {
  return static_cast<uint32_t>(b.widthBytes) * b.planes * static_cast<uint32_t>(b.height);
}

// Reads totalBytes(b) bytes from bits, less any padding at the end, so the caller must supply the
// full layout; setBitmapBits does so through a complete buffer.
void decodeBits(BitmapObj& b, const uint8_t* bits) {
  if (b.planes == 4 || b.bitsPixel == 8) b.index.resize(static_cast<size_t>(b.width) * b.height);
  for (int y = 0; y < b.height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(b.image.scanLine(y));
    const uint8_t* line = bits + static_cast<size_t>(y) * b.widthBytes * b.planes;
    for (int x = 0; x < b.width; ++x) {
      QRgb c;
      if (b.planes == 1 && b.bitsPixel == 1) {
        // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1, shifted down
        // by 5.
        c = (line[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
      } else if (b.planes == 4) {
        int index = 0;
        for (int p = 0; p < 4; ++p) {
          // The four planes of a scan line follow each other, widthBytes apart. With widthBytes =
          // 2 and x = 10, plane 2 is read from byte 2 * 2 + 1 = 5 and supplies bit 2 of the index.
          index |= ((line[static_cast<size_t>(p) * b.widthBytes + x / 8] >> (7 - x % 8)) & 1) << p;
        }
        c = toQrgb(vgaColor(index));
        b.index[static_cast<size_t>(y) * b.width + x] = static_cast<uint8_t>(index);
      } else if (b.bitsPixel == 8) {
        c = toQrgb(palette256(line[x]));
        b.index[static_cast<size_t>(y) * b.width + x] = line[x];
      } else {  // 24 bits: blue, green, red
        const uint8_t* p = line + static_cast<size_t>(x) * 3;
        c = qRgb(p[2], p[1], p[0]);
      }
      out[x] = c;
    }
  }
}

void encodeBits(const BitmapObj& b, uint8_t* bits) {
  // Clearing comes first because the 1-bit formats only OR bits in; it also makes the padding at
  // the end of each line read as zero.
  std::memset(bits, 0, totalBytes(b));
  for (int y = 0; y < b.height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(b.image.constScanLine(y));
    uint8_t* line = bits + static_cast<size_t>(y) * b.widthBytes * b.planes;
    for (int x = 0; x < b.width; ++x) {
      const QRgb c = in[x];
      if (b.planes == 1 && b.bitsPixel == 1) {
        // Only pure white becomes a 1 bit; any other colour in a monochrome image, even a light
        // grey, is written as 0.
        if ((c & 0xFFFFFF) == 0xFFFFFF) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else if (b.planes == 4) {
        int index = paletteIndex(b, x, y, c, 16, vgaColor);
        for (int p = 0; p < 4; ++p) {
          if ((index >> p) & 1) {
            line[static_cast<size_t>(p) * b.widthBytes + x / 8] |=
                static_cast<uint8_t>(0x80 >> (x % 8));
          }
        }
      } else if (b.bitsPixel == 8) {
        line[x] = static_cast<uint8_t>(paletteIndex(b, x, y, c, 256, palette256));
      } else {
        uint8_t* p = line + static_cast<size_t>(x) * 3;
        p[0] = static_cast<uint8_t>(qBlue(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qRed(c));
      }
    }
  }
}

// decodeBits and encodeBits treat whatever is left after the 1-, 4-plane and 8-bit cases as
// 24-bit, so a format added here needs its own branch in both.
bool formatSupported(int planes, int bitsPixel) {
  return (planes == 1 && (bitsPixel == 1 || bitsPixel == 8 || bitsPixel == 24)) ||
         (planes == 4 && bitsPixel == 1);
}

}  // namespace

// Creates the objects if needed and then just computes the handle. The index is not checked here;
// getStockObject does that for outside callers.
Hgdiobj stock(int index) {
  makeStockObjects();
  return static_cast<Hgdiobj>(kStockBase + index);
}

}  // namespace detail

using namespace detail;

// ---- Objects -----------------------------------------------------------------------------------
Hgdiobj getStockObject(int index) {
  // Index 9 is a gap in the stock numbering, and no object is stored there.
  if (index < 0 || index >= kStockCount || index == 9) return 0;
  return stock(index);
}

Hpen createPen(int style, int width, ColorRef color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  auto p = std::make_unique<PenObj>();
  // Dash and dot styles hold only for pens up to one unit wide; a PS_DASH pen of width 3 becomes
  // solid. PS_NULL and PS_INSIDEFRAME keep their style at any width.
  p->style = width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT ? PS_SOLID : style;
  p->width = std::max(0, width);
  p->color = color & 0xFFFFFF;
  return objects().add(std::move(p));
}

Hbrush createSolidBrush(ColorRef color) {
  auto b = std::make_unique<BrushObj>();
  b->type = BrushSpec::Solid;
  b->color = color & 0xFFFFFF;
  return objects().add(std::move(b));
}

Hbrush createHatchBrush(int hatch, ColorRef color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  auto b = std::make_unique<BrushObj>();
  b->type = BrushSpec::Hatch;
  b->hatch = hatch;
  b->color = color & 0xFFFFFF;
  return objects().add(std::move(b));
}

Hbrush createPatternBrush(Hbitmap bitmap) {
  auto* bm = objectAs<BitmapObj>(bitmap, Kind::Bitmap);
  if (!bm || bm->image.isNull()) return 0;
  auto b = std::make_unique<BrushObj>();
  b->type = BrushSpec::Pattern;
  // The copy makes the brush independent: the bitmap may be redrawn or deleted afterwards. A
  // bitmap smaller than 8 x 8 gives a correspondingly smaller pattern.
  b->pattern = bm->image.copy(0, 0, std::min(8, bm->width), std::min(8, bm->height));
  b->patternMono = bm->mono;
  return objects().add(std::move(b));
}

Hfont createFontIndirect(const LogFont& font) {
  auto f = std::make_unique<FontObj>();
  f->lf = font;
  // The caller's face name may fill the whole array, so the last byte is forced to NUL before
  // anything reads it as a string.
  f->lf.faceName[sizeof f->lf.faceName - 1] = 0;
  return objects().add(std::move(f));
}

Hfont createFont(int height, int width, int escapement, int orientation, int weight, int italic,
                 int underline, int strikeOut, int charSet, int outPrecision, int clipPrecision,
                 int quality, int pitchAndFamily, const char* faceName) {
  LogFont lf;
  lf.height = height;
  lf.width = width;
  lf.escapement = escapement;
  lf.orientation = orientation;
  lf.weight = weight;
  lf.italic = static_cast<uint8_t>(italic);
  lf.underline = static_cast<uint8_t>(underline);
  lf.strikeOut = static_cast<uint8_t>(strikeOut);
  lf.charSet = static_cast<uint8_t>(charSet);
  lf.outPrecision = static_cast<uint8_t>(outPrecision);
  lf.clipPrecision = static_cast<uint8_t>(clipPrecision);
  lf.quality = static_cast<uint8_t>(quality);
  lf.pitchAndFamily = static_cast<uint8_t>(pitchAndFamily);
  // Longer names are cut to fit with their NUL; a null name leaves the LogFont's initial one.
  if (faceName) std::snprintf(lf.faceName, sizeof lf.faceName, "%s", faceName);
  return createFontIndirect(lf);
}

bool deleteObject(Hgdiobj object) {
  GdiObject* o = objects().get(object);
  // An object in use must stay, since contexts hold handles to it and look it up again when
  // needed.
  if (!o || o->stock || o->selected > 0) return false;
  objects().take(object);
  return true;
}

Hgdiobj selectObject(Hdc hdc, Hgdiobj object) {
  DC* dc = dcOf(hdc);
  GdiObject* o = objects().get(object);
  if (!dc || !o) return 0;
  Hgdiobj* slot = nullptr;
  switch (o->kind) {
    case Kind::Pen: slot = &dc->st.pen; break;
    case Kind::Brush: slot = &dc->st.brush; break;
    case Kind::Font: slot = &dc->st.font; break;
    case Kind::Bitmap: {
      auto* b = static_cast<BitmapObj*>(o);
      if (dc->type != DC::Type::Memory) return 0;
      // The bitmap record has room for one owning context, so it has to be deselected from the
      // first before another may take it.
      if (b->dc && b->dc != hdc) return 0;  // a bitmap is in one context at a time
      Hbitmap old = dc->bitmap;
      if (old == object) return old;
      // The outgoing bitmap is released before the new one is claimed; clearing its dc lets
      // another context select it, and lowering its count lets it be deleted.
      if (auto* ob = objectAs<BitmapObj>(old, Kind::Bitmap)) {
        ob->dc = 0;
        --ob->selected;
      }
      b->dc = hdc;
      ++b->selected;
      dc->bitmap = object;
      return old;
    }
    case Kind::Palette: return 0;
  }
  if (!slot) return 0;
  Hgdiobj old = *slot;
  // Selecting the current object again changes no counts.
  if (old == object) return old;
  deselect(old);
  ++o->selected;
  *slot = object;
  return old;
}

int getObject(Hgdiobj object, int size, void* out) {
  GdiObject* o = objects().get(object);
  if (!o || !out) return 0;
  // There is no partial copy: a buffer smaller than the whole structure gets nothing and the
  // result is 0.
  if (o->kind == Kind::Font && size >= static_cast<int>(sizeof(LogFont))) {
    *static_cast<LogFont*>(out) = static_cast<FontObj*>(o)->lf;
    return sizeof(LogFont);
  }
  if (o->kind == Kind::Bitmap && size >= static_cast<int>(sizeof(Bitmap))) {
    auto* b = static_cast<BitmapObj*>(o);
    Bitmap bm;
    bm.width = b->width;
    bm.height = b->height;
    bm.widthBytes = b->widthBytes;
    bm.planes = static_cast<uint8_t>(b->planes);
    bm.bitsPixel = static_cast<uint8_t>(b->bitsPixel);
    *static_cast<Bitmap*>(out) = bm;
    return sizeof(Bitmap);
  }
  return 0;
}

Point setBrushOrg(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc) return {};
  Point old = dc->st.brushOrg;
  // Only the position within an 8-pixel cell is kept, for negative values too: -3 becomes 5. The
  // origin returned by the next call is therefore this reduced one.
  dc->st.brushOrg = {x & 7, y & 7};
  return old;
}

// ---- Bitmaps ------------------------------------------------------------------------------------------
Hbitmap createBitmapIndirect(const Bitmap& bm) {
  // The size limits also keep the width * bitsPixel products below within an int.
  if (bm.width <= 0 || bm.height <= 0 || bm.width > 32767 || bm.height > 32767) return 0;
  if (!formatSupported(bm.planes, bm.bitsPixel)) return 0;
  const int minLine = lineBytes(bm.width, bm.bitsPixel);
  int widthBytes = bm.widthBytes > 0 ? bm.widthBytes : minLine;
  // A caller's line length need not be a whole number of words, but must hold all the pixels: for
  // 3 pixels of 8 bits the default is 4 bytes, 3 is accepted and 2 is refused.
  if (widthBytes < (bm.width * bm.bitsPixel + 7) / 8) return 0;
  // Computed in 64 bits so that a huge widthBytes cannot wrap round and pass the limit.
  const uint64_t total = static_cast<uint64_t>(widthBytes) * bm.planes * bm.height;
  if (total > (64u << 20)) return 0;
  auto b = std::make_unique<BitmapObj>();
  b->width = bm.width;
  b->height = bm.height;
  b->planes = bm.planes;
  b->bitsPixel = bm.bitsPixel;
  b->widthBytes = widthBytes;
  b->mono = bm.planes == 1 && bm.bitsPixel == 1;
  b->image = QImage(bm.width, bm.height, QImage::Format_RGB32);
  if (b->image.isNull()) return 0;
  b->image.fill(b->mono ? Qt::black : Qt::black);
  if (bm.bits) decodeBits(*b, static_cast<const uint8_t*>(bm.bits));
  return objects().add(std::move(b));
}

Hbitmap createBitmap(int width, int height, int planes, int bitsPixel, const void* bits) {
  Bitmap bm;
  bm.width = width;
  bm.height = height;
  bm.planes = static_cast<uint8_t>(planes);
  bm.bitsPixel = static_cast<uint8_t>(bitsPixel);
  bm.widthBytes = lineBytes(width, bitsPixel);
  bm.bits = bits;
  return createBitmapIndirect(bm);
}

Hbitmap createCompatibleBitmap(Hdc hdc, int width, int height) {
  DC* dc = dcOf(hdc);
  if (dc && dc->type == DC::Type::Memory) {
    // A memory context passes on the monochrome format of its selected bitmap. A new one holds a
    // monochrome bitmap, so select a colour bitmap first or ask with a window's context to get
    // colour.
    auto* b = objectAs<BitmapObj>(dc->bitmap, Kind::Bitmap);
    if (b && b->mono) return createBitmap(width, height, 1, 1, nullptr);
  }
  return createBitmap(width, height, 1, 24, nullptr);
}

int32_t setBitmapBits(Hbitmap bitmap, uint32_t count, const void* bits) {
  auto* b = objectAs<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || !bits) return 0;
  const uint32_t total = totalBytes(*b);
  std::vector<uint8_t> buffer(total);
  // The present pixels are encoded first so that a count below the total replaces only the leading
  // bytes; the rest decodes back from what was there, palette indices included.
  encodeBits(*b, buffer.data());
  const uint32_t n = std::min(count, total);
  std::memcpy(buffer.data(), bits, n);
  decodeBits(*b, buffer.data());
  return static_cast<int32_t>(n);
}

int32_t getBitmapBits(Hbitmap bitmap, uint32_t count, void* bits) {
  auto* b = objectAs<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || !bits) return 0;
  const uint32_t total = totalBytes(*b);
  // encodeBits writes the whole layout whatever the count, so it goes through a full-size buffer
  // and only the requested part reaches the caller.
  std::vector<uint8_t> buffer(total);
  encodeBits(*b, buffer.data());
  const uint32_t n = std::min(count, total);
  std::memcpy(bits, buffer.data(), n);
  return static_cast<int32_t>(n);
}

ColorRef vgaColor(int index) {
  static const ColorRef kVga[16] = {
      rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
      rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
      rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
      rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255)};
  // The mask keeps any index inside the table; 16 wraps to 0.
  return kVga[index & 15];
}

ColorRef palette256(int index) {
  index &= 0xFF;
  if (index < 16) return vgaColor(index);
  if (index < 232) {
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    // The index is split into base-6 digits: 110 gives i = 94 = 2 * 36 + 3 * 6 + 4, hence levels
    // 135, 175 and 215 for red, green and blue.
    return rgb(kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]);
  }
  const int g = 8 + (index - 232) * 10;
  return rgb(g, g, g);
}

}  // namespace corvane::win
