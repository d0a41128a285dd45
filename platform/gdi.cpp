/*
 * Keeps drawing objects and device contexts in handle tables and carries out the drawing calls
 * made on them. A drawing call finds its context with dcOf, converts logical coordinates through
 * the context's transform and asks surfaceOf for the image, origin and clip: a window's root
 * image, a memory context's bitmap or a printer page. The raster routines paint there, and changes
 * to a window are passed on to imageChanged. Objects count the contexts and saved states that hold
 * them, and deleteObject refuses while that count is above zero, so code that replaces a selected
 * handle must keep it in step. Print jobs run through escape, from STARTDOC over bands or frames
 * to ENDDOC.
 */
#include "platform/gdi.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/charset.h"
#include "platform/fonts.h"
#include "platform/internal.h"
#include "platform/mapping.h"
#include "platform/printer.h"
#include "platform/raster.h"

namespace corvane::win {
namespace detail {
namespace {

// ---- Objects -------------------------------------------------------------------
enum class Kind { Pen, Brush, Font, Bitmap, Palette };

// The table owns objects through this base, hence the virtual destructor. kind is set by the
// constructor and must match the real type, because objectAs and selectObject cast on its word
// alone.
struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  virtual ~GdiObject() = default;
  Kind kind;
  bool stock = false;
  int selected = 0;  // number of contexts it is selected into
};

// The width is in logical units and becomes pixels in penOf at each drawing, so one pen can differ
// in thickness between contexts.
struct PenObj : GdiObject {
  PenObj() : GdiObject(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  ColorRef color = 0;
};

// Which fields count depends on the type: hatch for hatched brushes, and pattern with patternMono
// for pattern brushes.
struct BrushObj : GdiObject {
  BrushObj() : GdiObject(Kind::Brush) {}
  BrushSpec::Type type = BrushSpec::Solid;
  ColorRef color = 0;
  int hatch = 0;
  QImage pattern;
  bool patternMono = false;
};

// With a stockFace of 0 or more, lf is what getObject reports, while fontOf realises the font from
// the stock face.
struct FontObj : GdiObject {
  FontObj() : GdiObject(Kind::Font) {}
  LogFont lf;
  int stockFace = -1;  // StockFace for stock fonts
};

// Pixels are kept as 32-bit colours whatever the declared format. The packed bits are produced by
// encodeBits and read by decodeBits when a program asks for them or supplies them.
struct BitmapObj : GdiObject {
  BitmapObj() : GdiObject(Kind::Bitmap) {}
  // widthBytes is the length of one line of one plane, so a four-plane bitmap uses four times that
  // for each row.
  int width = 0, height = 0, planes = 1, bitsPixel = 1, widthBytes = 0;
  QImage image;  // Format_RGB32
  bool mono = true;
  Hdc dc = 0;  // the memory context it is selected into
  // Palette formats: the index each pixel was given, so that a pixel whose
  // colour is in the palette twice reads back as it was written.
  std::vector<uint8_t> index;
};

// Stock handles are this base plus the index, 0x0080 to 0x0090. That is below the 0x0100 given to
// the table in objects(), and above the values up to 32 that brushColorForErase reads as system
// colours.
constexpr uint16_t kStockBase = 0x0080;
constexpr int kStockCount = 17;

HandleTable<GdiObject>& objects() {
  static HandleTable<GdiObject> table(0x0100, 0xFFFE);
  return table;
}

// The two colour types place their channels differently, so values pass through these two
// functions and are not copied across.
QRgb toQrgb(ColorRef c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
ColorRef fromQrgb(QRgb c) { return rgb(qRed(c), qGreen(c), qBlue(c)); }

// Gives null for an unknown handle and for an object of another kind, so one test by the caller
// covers both.
template <class T>
T* objectAs(Hgdiobj h, Kind k) {
  GdiObject* o = objects().get(h);
  return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}

// Fills the fixed handles once; the entry at the base tells whether that has happened. After
// destroyAllGdi has emptied the table, the next call builds them again.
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
  // The type None is what makes this brush fill nothing; its colour is not used.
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
    f->stockFace = static_cast<int>(face);
    // These values describe the font to getObject and do not set the drawn size, which comes from
    // the stock face.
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
  // A bare base object is enough, as a palette holds no data here and selectObject answers 0 for
  // it.
  auto palette = std::make_unique<GdiObject>(Kind::Palette);
  palette->stock = true;
  t.put(static_cast<uint16_t>(kStockBase + DEFAULT_PALETTE), std::move(palette));
}

// Builds the stock objects on demand, so no start-up call is needed. The index is not checked
// here; getStockObject does that for programs.
Hgdiobj stock(int index) {
  makeStockObjects();
  return static_cast<Hgdiobj>(kStockBase + index);
}

// ---- Bitmap bits ------------------------------------------------------------------
int lineBytes(int width, int bitsPixel) { return ((width * bitsPixel + 15) / 16) * 2; }

// Compares squared distances over the three channels. Equal distances keep the lower index, and an
// exact match ends the search.
int nearestIndex(QRgb c, int count, ColorRef (*table)(int)) {
  int best = 0;
  // A negative value means that no entry has been measured yet, so the first one is taken whatever
  // its distance.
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
  // Entries 0 and 16 of palette256 are both black. A pixel written as 16 reads back as 16 while it
  // stays black, where the nearest match would give 0. The top byte is masked off because it holds
  // no colour.
  if (i < b.index.size() && (toQrgb(table(b.index[i])) & 0xFFFFFF) == (c & 0xFFFFFF)) return b.index[i];
  return nearestIndex(c, count, table);
}

// Fits in 32 bits because createBitmapIndirect refuses bitmaps above 64 MB.
uint32_t totalBytes(const BitmapObj& b) {
  return static_cast<uint32_t>(b.widthBytes) * b.planes * static_cast<uint32_t>(b.height);
}

// Reads totalBytes(b) bytes from bits and sets each pixel of the image. For the two palette
// formats it also records the index of each pixel for paletteIndex.
void decodeBits(BitmapObj& b, const uint8_t* bits) {
  if (b.planes == 4 || b.bitsPixel == 8) b.index.resize(static_cast<size_t>(b.width) * b.height);
  for (int y = 0; y < b.height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(b.image.scanLine(y));
    // The planes of a row lie one after another, so a row takes widthBytes times planes: with 2
    // bytes and 4 planes, row 3 starts at byte 24.
    const uint8_t* line = bits + static_cast<size_t>(y) * b.widthBytes * b.planes;
    for (int x = 0; x < b.width; ++x) {
      QRgb c;
      if (b.planes == 1 && b.bitsPixel == 1) {
        // The leftmost pixel is the highest bit: x = 10 is bit 7 - 2 = 5 of byte 1. A set bit is
        // white.
        c = (line[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
      } else if (b.planes == 4) {
        int index = 0;
        for (int p = 0; p < 4; ++p) {
          // Plane p supplies bit p of the index: bits 1, 0, 1, 0 from planes 0 to 3 make 5.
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

// The reverse of decodeBits, writing totalBytes(b) bytes in the same layout.
void encodeBits(const BitmapObj& b, uint8_t* bits) {
  // The one-bit formats below only set bits, so the buffer has to start at zero; this also clears
  // the padding at the end of lines.
  std::memset(bits, 0, totalBytes(b));
  for (int y = 0; y < b.height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(b.image.constScanLine(y));
    uint8_t* line = bits + static_cast<size_t>(y) * b.widthBytes * b.planes;
    for (int x = 0; x < b.width; ++x) {
      const QRgb c = in[x];
      if (b.planes == 1 && b.bitsPixel == 1) {
        // Pure white alone becomes a set bit; any other colour in a monochrome bitmap counts as
        // black.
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

// decodeBits and encodeBits branch on these same combinations and treat what is left over as 24
// bits, so a format added here needs a branch in both.
bool formatSupported(int planes, int bitsPixel) {
  return (planes == 1 && (bitsPixel == 1 || bitsPixel == 8 || bitsPixel == 24)) ||
         (planes == 4 && bitsPixel == 1);
}

// ---- Device contexts ------------------------------------------------------------------
struct DcState {
  // These fields are what saveDC copies and restoreDC puts back. The selected bitmap lies outside
  // them, so restoring a state leaves it in place.
  Transform t;
  Point cur;
  Hpen pen = 0;
  Hbrush brush = 0;
  Hfont font = 0;
  ColorRef text = 0;
  ColorRef bk = rgb(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int align = TA_TOP | TA_LEFT;
  Point brushOrg;
};

// One structure for all kinds of context, with fields that count only for some: hwnd and the clip
// for windows, the bitmaps for memory contexts, printer and page for print jobs.
struct DC {
  enum class Type { Window, Memory, Info, Printer } type = Type::Window;
  Hwnd hwnd = 0;
  bool paintClip = false;
  QRegion clipClient;  // client coordinates, for paint contexts
  Hbitmap bitmap = 0;  // memory contexts
  // The 1 x 1 bitmap the context was created with. The context owns it, and deleteDC destroys it
  // even when another bitmap is selected by then.
  Hbitmap defaultBitmap = 0;
  std::shared_ptr<PrinterDevice> printer;
  QImage page;  // printer contexts: the page being drawn
  bool docStarted = false;
  // 0 means that the next NEXTBAND hands out the page, 1 that the page is out and the next call
  // prints it.
  int band = 0;
  AbortProc abortProc = nullptr;
  int dpiX = 96, dpiY = 96;
  int fontScale = 1;
  DcState st;
  std::vector<DcState> saved;
};

HandleTable<DC>& dcs() {
  static HandleTable<DC> table(0x0100, 0xFFFE);
  return table;
}

DC* dcOf(Hdc h) { return dcs().get(h); }

// Only counts the use; the caller stores the handle itself.
void selectInto(DC& dc, Hgdiobj h) {
  if (GdiObject* o = objects().get(h)) ++o->selected;
  (void)dc;
}
// Pairs with selectInto. An object no longer in the table is passed over.
void deselect(Hgdiobj h) {
  if (GdiObject* o = objects().get(h)) --o->selected;
}

// Gives a new context its default pen, brush and font and counts them, so that releaseObjects
// lowers the same counts at the end. It overwrites the state without releasing what was there, so
// it suits only a context that holds nothing yet.
void initDc(DC& dc) {
  dc.st = DcState{};
  dc.st.pen = stock(BLACK_PEN);
  dc.st.brush = stock(WHITE_BRUSH);
  dc.st.font = stock(SYSTEM_FONT);
  selectInto(dc, dc.st.pen);
  selectInto(dc, dc.st.brush);
  selectInto(dc, dc.st.font);
}

// The state is set up while the pointer is still at hand; after add the table owns the context and
// callers work with the handle.
Hdc addDc(std::unique_ptr<DC> dc) {
  initDc(*dc);
  return dcs().add(std::move(dc));
}

// Gives back each count the context holds, for its current objects, its bitmap and its saved
// states. It has to run before the context is taken from the table, or those objects could not be
// deleted afterwards.
void releaseObjects(DC& dc) {
  deselect(dc.st.pen);
  deselect(dc.st.brush);
  deselect(dc.st.font);
  if (dc.bitmap) {
    // Without this the bitmap would still name a context that is gone, and selectObject would
    // refuse it in any other.
    if (auto* b = objectAs<BitmapObj>(dc.bitmap, Kind::Bitmap)) b->dc = 0;
    deselect(dc.bitmap);
  }
  for (const DcState& s : dc.saved) {
    deselect(s.pen);
    deselect(s.brush);
    deselect(s.font);
  }
  dc.saved.clear();
}

// The surface a context draws on; `root` receives the window whose image it is.
Surface surfaceOf(DC& dc, WindowRec** root) {
  // A surface returned without an image means there is nothing to draw on, as with a destroyed
  // window or an information context.
  Surface s;
  if (root) *root = nullptr;
  switch (dc.type) {
    case DC::Type::Window: {
      WindowRec* w = windowRec(dc.hwnd);
      if (!w) return s;
      // Child windows have no image to themselves here: they draw into the root window's, shifted
      // by the offset of their client area.
      WindowRec* r = rootOf(w);
      if (!r || !r->image || r->image->isNull()) return s;
      s.image = r->image.get();
      s.origin = clientOffsetInRoot(*w);
      QRegion clip(QRect(0, 0, clientWidth(*w), clientHeight(*w)));
      // The paint region is in client coordinates, so it is cut before the clip moves to image
      // coordinates. The last cut keeps the clip inside the image.
      if (dc.paintClip) clip &= dc.clipClient;
      clip = clip.translated(s.origin) & QRegion(s.image->rect());
      for (const QRect& rect : clip) s.clip.push_back(rect);
      if (root) *root = r;
      return s;
    }
    case DC::Type::Memory: {
      auto* b = objectAs<BitmapObj>(dc.bitmap, Kind::Bitmap);
      if (!b || b->image.isNull()) return s;
      s.image = &b->image;
      s.mono = b->mono;
      s.clip.push_back(b->image.rect());
      return s;
    }
    case DC::Type::Printer:
      // The page stays null until STARTDOC creates it, so drawing before that goes nowhere.
      if (dc.page.isNull()) return s;
      s.image = &dc.page;
      s.clip.push_back(dc.page.rect());
      return s;
    case DC::Type::Info:
      return s;
  }
  return s;
}

// root is null for memory and printer surfaces, which have no window to refresh. The whole clip is
// reported, not just the pixels drawn.
void surfaceChanged(WindowRec* root, const Surface& s) {
  if (root) imageChanged(root, s.bounds());
}

Point toDevice(const DC& dc, int x, int y) { return logicalToDevice(dc.st.t, {x, y}); }

// Gathers what the raster routines need from the context, with the colours already converted.
PaintState paintStateOf(const DC& dc) {
  PaintState p;
  p.rop2 = dc.st.rop2;
  p.bk = toQrgb(dc.st.bk);
  p.text = toQrgb(dc.st.text);
  p.opaque = dc.st.bkMode == OPAQUE;
  p.brushOrg = QPoint(dc.st.brushOrg.x, dc.st.brushOrg.y);
  return p;
}

PenSpec penOf(const DC& dc) {
  PenSpec out;
  if (auto* p = objectAs<PenObj>(dc.st.pen, Kind::Pen)) {
    out.style = p->style;
    // Wider pens follow the x scale, at least one pixel; widths 0 and 1 are one pixel under any
    // mapping. At twice the size, a width of 3 draws 6 pixels.
    out.width = p->width <= 1 ? 1 : std::max(1, std::abs(logicalToDeviceX(dc.st.t, p->width)));
    out.color = toQrgb(p->color);
  } else {
    // A handle that is no pen draws no line, as the null pen does.
    out.style = PS_NULL;
  }
  return out;
}

BrushSpec brushSpecOf(Hbrush h) {
  BrushSpec out;
  if (auto* b = objectAs<BrushObj>(h, Kind::Brush)) {
    out.type = b->type;
    out.color = toQrgb(b->color);
    out.hatch = b->hatch;
    // Points into the brush object, so the result is good only while that brush exists and is
    // meant for use within a single drawing call.
    out.pattern = b->pattern.isNull() ? nullptr : &b->pattern;
    out.patternMono = b->patternMono;
  }
  return out;
}

// Chooses the font for a context: the system font when the handle is no font, the stock face when
// there is one, and otherwise the LogFont scaled by the mapping.
const RealFont& fontOf(const DC& dc) {
  auto* f = objectAs<FontObj>(dc.st.font, Kind::Font);
  if (!f) return realizeStockFont(StockFace::System, dc.fontScale);
  if (f->stockFace >= 0) return realizeStockFont(static_cast<StockFace>(f->stockFace), dc.fontScale);
  // Under a mapping whose y axis points up, a height of 16 may turn into -16; the sign is put back
  // below, so it is still read as a cell height.
  int h = f->lf.height == 0 ? 0 : logicalToDeviceY(dc.st.t, f->lf.height);
  // The sign of the height chooses cell or character height, whatever the
  // direction of the y axis.
  if ((f->lf.height < 0) != (h < 0)) h = -h;
  // A width has no meaning in its sign, so only its size is kept; 0 leaves the natural width of
  // the face.
  int w = f->lf.width == 0 ? 0 : std::abs(logicalToDeviceX(dc.st.t, f->lf.width));
  return realizeFont(f->lf, h, w, dc.fontScale);
}

// These turn a device size into a logical one. An axis running backwards would make it negative,
// so the sign is dropped.
int logicalLenX(const DC& dc, int device) { return std::abs(deviceToLogicalX(dc.st.t, device)); }
int logicalLenY(const DC& dc, int device) { return std::abs(deviceToLogicalY(dc.st.t, device)); }

// Lays text out in device pixels: x offsets of each byte and the width.
int layoutText(const DC& dc, const RealFont& f, const uint8_t* bytes, int count, int tabCount,
               const int* tabStops, int tabOriginDevice, int startDevice, std::vector<int>* xs) {
  // Offsets start at 0 at the beginning of the text, whatever its place on the device; tabs alone
  // depend on that place, through startDevice and tabOriginDevice.
  int x = 0;
  xs->resize(static_cast<size_t>(count));
  std::vector<int> stops;
  for (int i = 0; i < tabCount && tabStops; ++i) {
    stops.push_back(std::abs(logicalToDeviceX(dc.st.t, tabStops[i])));
  }
  // With one positive stop its value repeats across the line; otherwise the step is eight average
  // widths, 64 pixels for an average of 8.
  const int step = tabCount == 1 && !stops.empty() && stops[0] > 0 ? stops[0] : 8 * f.aveCharWidth;
  for (int i = 0; i < count; ++i) {
    (*xs)[static_cast<size_t>(i)] = x;
    if (bytes[i] == '\t' && tabCount >= 0) {
      const int abs = startDevice + x - tabOriginDevice;  // distance from the tab origin
      int next = -1;
      if (tabCount <= 1) {
        // The division rounds down, so a text standing exactly on a stop moves on to the next: at
        // 64 with a step of 64 it goes to 128.
        next = step > 0 ? (abs / step + 1) * step : abs + f.advance[' '];
      } else {
        for (int s : stops) {
          // The first larger stop wins, so the list has to rise: with stops 50 and 120, a distance
          // of 50 goes to 120.
          if (s > abs) {
            next = s;
            break;
          }
        }
        if (next < 0) next = abs + f.advance[' '];
      }
      // Adds only the distance covered, because x counts from the text start and the stops from
      // the tab origin.
      x += next - abs;
    } else {
      x += f.advance[bytes[i]];
    }
  }
  return x;
}

// A count below 0 asks for the length up to the zero byte, and null text has length 0 in either
// case.
int textLength(const char* text, int count) {
  if (!text) return 0;
  return count < 0 ? static_cast<int>(std::strlen(text)) : count;
}

// Draws or measures text; returns the logical extent (width, height).
uint32_t doText(Hdc hdc, int x, int y, const char* text, int count, int tabCount,
                const int* tabStops, int tabOrigin, bool draw) {
  // Measuring and drawing share this path, so the extent reported is the one used for drawing. An
  // unknown context gives 0.
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  count = textLength(text, count);
  const RealFont& f = fontOf(*dc);
  if (dc->st.align & TA_UPDATECP) {
    x = dc->st.cur.x;
    y = dc->st.cur.y;
  }
  const Point dev = toDevice(*dc, x, y);
  // The tab origin passes through the same mapping as the text, so that the two can be subtracted
  // in device pixels.
  const int originDev = toDevice(*dc, tabOrigin, y).x;
  std::vector<int> xs;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int width = layoutText(*dc, f, bytes, count, tabCount, tabStops, originDev, dev.x, &xs);
  const uint32_t extent = static_cast<uint32_t>(makeLong(logicalLenX(*dc, width),
                                                         logicalLenY(*dc, f.height)));
  if (!draw) return extent;
  int left = dev.x, top = dev.y;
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
  // The position moves by the drawn width, to the left for right-aligned text, and is stored in
  // logical units. It is updated before the surface is looked at, so hidden text advances it as
  // well.
  if (dc->st.align & TA_UPDATECP) {
    Point p = deviceToLogical(dc->st.t, {dev.x + ((dc->st.align & TA_CENTER) == TA_RIGHT ? -width : width),
                                         dev.y});
    dc->st.cur.x = p.x;
  }
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image || s.clip.empty() || count == 0) return extent;
  QRegion clip;
  for (const QRect& r : s.clip) clip += r;
  const QRect bk(left + s.origin.x(), top + s.origin.y(), width, f.height);
  // An expanded tab is white space, not the symbol of byte 9.
  std::string spaced;
  // Tabs are replaced in a copy, as the program's text must not change. Their widths are already
  // in xs, so the blanks do not shift what follows.
  if (tabCount >= 0 && std::memchr(bytes, '\t', static_cast<size_t>(count))) {
    spaced.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    bytes = reinterpret_cast<const uint8_t*>(spaced.data());
  }
  TextRun run{bytes, count, xs.data()};
  drawText(*s.image, clip, f, left + s.origin.x(), top + s.origin.y(), run, toQrgb(dc->st.text),
           dc->st.bkMode == OPAQUE ? &bk : nullptr, toQrgb(dc->st.bk), s.mono);
  // Only the text's own box, cut to the clip, needs refreshing.
  if (root) imageChanged(root, bk & s.bounds());
  return extent;
}

int deviceCapsOfDisplay(int index) {
  // Used when there is no GUI application or no screen to ask.
  int w = 1024, h = 768;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* screen = app->primaryScreen()) {
      w = screen->geometry().width();
      h = screen->geometry().height();
    }
  }
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots an inch: w * 25.4 / 96 in whole numbers, so 1024 pixels give 270.
    case HORZSIZE: return w * 254 / 960;
    case VERTSIZE: return h * 254 / 960;
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX: case ASPECTY: return 36;
    // The diagonal of a 36 by 36 pixel, 50.9 rounded up.
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800;  // bit blits, large bitmaps, stretching
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
  }
}

// Answers from the opened printer's own figures. Colour decides between 24 bits and 1 bit a pixel,
// and with it the number of colours.
int deviceCapsOfPrinter(const PrinterDevice& p, int index) {
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return p.widthMm;
    case VERTSIZE: return p.heightMm;
    case HORZRES: return p.pagePixels.width();
    case VERTRES: return p.pagePixels.height();
    case BITSPIXEL: return p.color ? 24 : 1;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case NUMCOLORS: return p.color ? -1 : 2;
    case NUMFONTS: return 0;
    case ASPECTX: case ASPECTY: return 100;
    case ASPECTXY: return 141;
    case LOGPIXELSX: return p.dpiX;
    case LOGPIXELSY: return p.dpiY;
    case RASTERCAPS: return 0x0001 | 0x0002 | 0x0008 | 0x0800;  // also banding
    case COLORRES: return p.color ? 24 : 1;
    default: return 0;
  }
}

// Opens the printer for both kinds of context. Only a drawing one gets the Printer type, without
// which STARTDOC answers -1; the other can still be asked for its capabilities.
Hdc makePrinterDc(const char* driver, const char* device, const char* port, bool drawing) {
  auto printer = openPrinter(charset::utf8FromAnsi(driver ? driver : ""),
                             charset::utf8FromAnsi(device ? device : ""),
                             charset::utf8FromAnsi(port ? port : ""));
  if (!printer) return 0;
  auto dc = std::make_unique<DC>();
  dc->type = drawing ? DC::Type::Printer : DC::Type::Info;
  dc->dpiX = printer->dpiX;
  dc->dpiY = printer->dpiY;
  // Default font sizes grow with the scaling exponent: an exponent of 2 gives a scale of 4, so the
  // default cell of 16 becomes 64 pixels.
  dc->fontScale = 1 << printer->exponentY;
  // Moved last, because the lines above still read from the printer.
  dc->printer = std::move(printer);
  return addDc(std::move(dc));
}

// The program's abort procedure decides whether the job goes on; a job it
// stops is abandoned.
bool askAbortProc(Hdc hdc, DC& dc) {
  // With no procedure, or a non-zero answer, printing goes on. On zero the job is abandoned and
  // docStarted cleared, so that deleteDC does not abort it a second time.
  if (!dc.abortProc || dc.abortProc(hdc, 0)) return true;
  dc.printer->abortDoc();
  dc.docStarted = false;
  return false;
}

// Creates the page image on first use and later only wipes it, so one image serves the whole job.
// A printer without a page size makes it fail.
bool newPrinterPage(DC& dc) {
  if (dc.page.isNull()) {
    const QSize size = dc.printer->pagePixels;
    if (size.isEmpty()) return false;
    dc.page = QImage(size, QImage::Format_RGB32);
  }
  dc.page.fill(Qt::white);
  return true;
}

}  // namespace

// With a clip the context becomes a paint context that draws only inside that region of the client
// area, and keeps its own copy of it; without one it covers the whole client area.
Hdc createWindowDC(Hwnd hwnd, const QRegion* clip) {
  if (!windowRec(hwnd)) return 0;
  auto dc = std::make_unique<DC>();
  dc->type = DC::Type::Window;
  dc->hwnd = hwnd;
  if (clip) {
    dc->paintClip = true;
    dc->clipClient = *clip;
  }
  return addDc(std::move(dc));
}

void dropWindowDCs(Hwnd hwnd) {
  for (Hdc h : dcs().handles()) {
    DC* dc = dcs().get(h);
    if (dc && dc->type == DC::Type::Window && dc->hwnd == hwnd) {
      // The counts go back before the context does, so that pens and brushes selected here can be
      // deleted later.
      releaseObjects(*dc);
      dcs().take(h);
    }
  }
}

// Finds a plain colour for erasing. False means there is nothing to erase with: no brush, an
// unknown handle or the null brush.
bool brushColorForErase(Hbrush brush, uint32_t* qrgb) {
  if (brush == 0) return false;
  // Brush 6 is index 5, which is white. The table has 20 entries, and indexes past its end are
  // white as well.
  if (brush <= 32) {  // a system colour index + 1
    static const QRgb kSystem[] = {
        qRgb(192, 192, 192), qRgb(0, 128, 128),   qRgb(0, 0, 128),     qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(0, 0, 0),
        qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(192, 192, 192),
        qRgb(255, 255, 255), qRgb(0, 0, 128),     qRgb(255, 255, 255), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(0, 0, 0),       qRgb(255, 255, 255)};
    const int index = brush - 1;
    *qrgb = index < static_cast<int>(std::size(kSystem)) ? kSystem[index] : qRgb(255, 255, 255);
    return true;
  }
  auto* b = objectAs<BrushObj>(brush, Kind::Brush);
  if (!b || b->type == BrushSpec::None) return false;
  *qrgb = toQrgb(b->color);
  return true;
}

// Fills in client pixels without the mapping mode, and only when the context belongs to the
// window. It paints with R2_COPYPEN, whatever drawing mode the program has set.
void fillClientRegion(Hwnd hwnd, Hdc hdc, const QRegion& region, Hbrush brush) {
  DC* dc = dcOf(hdc);
  if (!dc || dc->hwnd != hwnd) return;
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image) return;
  BrushSpec out;
  uint32_t color;
  // Real brushes keep their hatch or pattern; the small numbers stand for system colours and
  // become solid ones.
  if (brush > 32 && objectAs<BrushObj>(brush, Kind::Brush)) {
    out = brushSpecOf(brush);
  } else if (brushColorForErase(brush, &color)) {
    out.type = BrushSpec::Solid;
    out.color = color;
  } else {
    return;
  }
  PaintState p = paintStateOf(*dc);
  // QRect's right and bottom name the last pixel inside, while fillBox gets the edge one beyond: a
  // rectangle at 0 with width 10 has right() 9 and is passed as 10.
  for (const QRect& r : region) fillBox(s, p, out, r.left(), r.top(), r.right() + 1, r.bottom() + 1, R2_COPYPEN);
  surfaceChanged(root, s);
}

// Empties everything at once. The use counts need no care here, as the objects go together with
// the contexts that hold them.
void destroyAllGdi() {
  dcs().clear();
  objects().clear();
  clearFontCache();
}

}  // namespace detail

using namespace detail;

// ---- Device contexts --------------------------------------------------------------------
Hdc getDC(Hwnd hwnd) { return hwnd ? createWindowDC(hwnd, nullptr) : 0; }

// Accepts window contexts only, leaving the other kinds to deleteDC, and gives 0 for anything
// else. The window handle passed in is not used.
int releaseDC(Hwnd, Hdc hdc) {
  DC* dc = dcOf(hdc);
  if (!dc || dc->type != DC::Type::Window) return 0;
  releaseObjects(*dc);
  dcs().take(hdc);
  return 1;
}

// Makes a memory context with a 1 x 1 monochrome bitmap already selected, so it has a surface from
// the start.
Hdc createCompatibleDC(Hdc reference) {
  auto dc = std::make_unique<DC>();
  dc->type = DC::Type::Memory;
  // The resolution of the reference device (a printer's, say) carries over.
  if (DC* ref = dcOf(reference)) {
    dc->dpiX = ref->dpiX;
    dc->dpiY = ref->dpiY;
    dc->fontScale = ref->fontScale;
  }
  Hdc h = addDc(std::move(dc));
  if (!h) return 0;
  // Made after the context, because the bitmap has to record the context's handle.
  Hbitmap def = createBitmap(1, 1, 1, 1, nullptr);
  DC* d = dcOf(h);
  d->defaultBitmap = def;
  d->bitmap = def;
  if (auto* b = objectAs<BitmapObj>(def, Kind::Bitmap)) {
    b->dc = h;
    // Counted as selected, so that deleteObject refuses it while the context uses it.
    b->selected = 1;
  }
  return h;
}

// The display gives a context without a printer, which getDeviceCaps answers from the screen; any
// other driver name is opened as a printer.
Hdc createIC(const char* driver, const char* device, const char* port, const void*) {
  std::string d = charset::ansiUpper(driver ? driver : "");
  if (d == "DISPLAY") {
    auto dc = std::make_unique<DC>();
    dc->type = DC::Type::Info;
    return addDc(std::move(dc));
  }
  return makePrinterDc(driver, device, port, false);
}

// Drawing contexts made by name are for printers only; the display is refused, and windows are
// drawn on through getDC.
Hdc createDC(const char* driver, const char* device, const char* port, const void*) {
  std::string d = charset::ansiUpper(driver ? driver : "");
  if (d == "DISPLAY") return 0;
  return makePrinterDc(driver, device, port, true);
}

bool deleteDC(Hdc hdc) {
  DC* dc = dcOf(hdc);
  // Window contexts end through releaseDC or with their window, so they are refused here.
  if (!dc || dc->type == DC::Type::Window) return false;
  // A job still open is abandoned, not finished; ENDDOC must come first for it to print.
  if (dc->printer && dc->docStarted) dc->printer->abortDoc();
  const Hbitmap def = dc->defaultBitmap;
  releaseObjects(*dc);
  dcs().take(hdc);
  // Works only after releaseObjects has lowered the count, since deleteObject refuses selected
  // objects. The handle was read earlier because the context is gone by now.
  if (def) deleteObject(def);
  return true;
}

// The saved copy holds the same pen, brush and font, so each is counted once more. The result is
// the level, from 1, that restoreDC accepts.
int saveDC(Hdc hdc) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  selectInto(*dc, dc->st.pen);
  selectInto(*dc, dc->st.brush);
  selectInto(*dc, dc->st.font);
  return static_cast<int>(dc->saved.size());
}

bool restoreDC(Hdc hdc, int saved) {
  DC* dc = dcOf(hdc);
  if (!dc || dc->saved.empty()) return false;
  int n = static_cast<int>(dc->saved.size());
  // Negative levels count back from the newest: with three saved states, -1 is level 3 and -3 is
  // level 1. A positive number names the level itself.
  int level = saved < 0 ? n + saved + 1 : saved;
  if (level < 1 || level > n) return false;
  // States above the wanted one are thrown away, and the counts they held are given back.
  while (static_cast<int>(dc->saved.size()) > level) {
    const DcState& s = dc->saved.back();
    deselect(s.pen);
    deselect(s.brush);
    deselect(s.font);
    dc->saved.pop_back();
  }
  deselect(dc->st.pen);
  deselect(dc->st.brush);
  deselect(dc->st.font);
  // The counts of the saved copy pass to the current state along with its handles, so nothing is
  // counted up here.
  dc->st = dc->saved.back();
  dc->saved.pop_back();
  return true;
}

int getDeviceCaps(Hdc hdc, int index) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  // The presence of a printer decides, not the type, so information contexts for printers answer
  // with the printer's figures; window contexts and plain memory contexts use the screen's.
  if (dc->printer) return deviceCapsOfPrinter(*dc->printer, index);
  return deviceCapsOfDisplay(index);
}

// Runs the printer's side calls. A context without a printer and an unknown code both give 0,
// while job calls made in the wrong state give -1.
int escape(Hdc hdc, int code, int inSize, const void* in, void* out) {
  DC* dc = dcOf(hdc);
  if (!dc || !dc->printer) return 0;
  PrinterDevice& p = *dc->printer;
  switch (code) {
    case GETSCALINGFACTOR:
      if (out) *static_cast<Point*>(out) = {p.exponentX, p.exponentY};
      return 1;
    case GETCOLORTABLE: {
      if (!p.color) return 0;
      int index = in && inSize >= 2 ? *static_cast<const int16_t*>(in) : 0;
      if (out) *static_cast<ColorRef*>(out) = vgaColor(index & 15);
      return 1;
    }
    case SETABORTPROC:
      // Here the input is the procedure itself, not a pointer to data.
      dc->abortProc = reinterpret_cast<AbortProc>(const_cast<void*>(in));
      return 1;
    case STARTDOC: {
      // One job at a time, and only on a context that can draw.
      if (dc->type != DC::Type::Printer || dc->docStarted) return -1;
      // The name's length comes from inSize, so it need not end in a zero byte.
      std::string name = in && inSize > 0
                             ? std::string(static_cast<const char*>(in), static_cast<size_t>(inSize))
                             : std::string("Corvane");
      if (!p.startDoc(charset::utf8FromAnsi(name.c_str()))) return -1;
      dc->docStarted = true;
      dc->band = 0;
      return newPrinterPage(*dc) ? 1 : -1;
    }
    case NEXTBAND: {
      if (!dc->docStarted) return -1;
      Rect* r = static_cast<Rect*>(out);
      // The page is handed out as a single band. The first call gives the full rectangle to draw
      // in; the second prints the page, gives an empty rectangle to end the program's loop and
      // starts a clean page.
      if (dc->band == 0) {
        dc->band = 1;
        if (r) *r = {0, 0, dc->page.width(), dc->page.height()};
        return 1;
      }
      dc->band = 0;
      if (r) *r = {};
      // The abort procedure is asked first, so a stopped job does not print this page.
      if (!askAbortProc(hdc, *dc) || !p.printPage(dc->page)) return -1;
      newPrinterPage(*dc);
      return 1;
    }
    case NEWFRAME:
      if (!dc->docStarted) return -1;
      if (!askAbortProc(hdc, *dc) || !p.printPage(dc->page)) return -1;
      // Back to 0, so that a following NEXTBAND offers the new page instead of printing it.
      dc->band = 0;
      newPrinterPage(*dc);
      return 1;
    case ENDDOC:
      if (!dc->docStarted) return -1;
      // Cleared before the result is known, so a failed ending leaves the context ready for
      // another STARTDOC. The current page is not printed here; NEXTBAND or NEWFRAME has to have
      // done that.
      dc->docStarted = false;
      return p.endDoc() ? 1 : -1;
    case ABORTDOC:
      if (!dc->docStarted) return -1;
      dc->docStarted = false;
      p.abortDoc();
      return 1;
    default:
      return 0;
  }
}

// ---- Mapping modes -------------------------------------------------------------------------
int setMapMode(Hdc hdc, int mode) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  int old = dc->st.t.mode;
  // A mode that is refused gives 0, which tells it apart from the previous mode returned on
  // success.
  if (!applyMapMode(&dc->st.t, mode, dc->dpiX, dc->dpiY)) return 0;
  return old;
}
int getMapMode(Hdc hdc) {
  DC* dc = dcOf(hdc);
  return dc ? dc->st.t.mode : 0;
}
Point setWindowOrg(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc) return {};
  Point old = dc->st.t.windowOrg;
  dc->st.t.windowOrg = {x, y};
  return old;
}
Point setViewportOrg(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc) return {};
  Point old = dc->st.t.viewportOrg;
  dc->st.t.viewportOrg = {x, y};
  return old;
}
Point setWindowExt(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  // Zero is refused because the extents serve as divisors.
  if (!dc || x == 0 || y == 0) return {};
  Point old = dc->st.t.windowExt;
  // Only the two scalable modes take new extents; in the others the call changes nothing and still
  // returns the present value.
  if (dc->st.t.mode == MM_ISOTROPIC || dc->st.t.mode == MM_ANISOTROPIC) dc->st.t.windowExt = {x, y};
  return old;
}
Point setViewportExt(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc || x == 0 || y == 0) return {};
  Point old = dc->st.t.viewportExt;
  Transform& t = dc->st.t;
  if (t.mode == MM_ANISOTROPIC) {
    t.viewportExt = {x, y};
  } else if (t.mode == MM_ISOTROPIC) {
    // Keep one logical unit the same size in x and y: shrink the larger scale.
    double sx = std::abs(static_cast<double>(x) / t.windowExt.x);
    // The window extent in force now enters the calculation, so in isotropic mode it should be set
    // before the viewport's.
    double sy = std::abs(static_cast<double>(y) / t.windowExt.y);
    // For a window of 100 x 100 and a viewport of 200 x 300 the scales are 2 and 3; the smaller
    // gives 200 x 200.
    double s = std::min(sx, sy);
    int vx = static_cast<int>(std::lround(s * std::abs(t.windowExt.x)));
    int vy = static_cast<int>(std::lround(s * std::abs(t.windowExt.y)));
    // The sizes were worked out without signs, so the direction of each axis is put back from the
    // arguments.
    t.viewportExt = {x < 0 ? -vx : vx, y < 0 ? -vy : vy};
  }
  return old;
}
bool lpToDp(Hdc hdc, Point* points, int count) {
  DC* dc = dcOf(hdc);
  if (!dc || !points) return false;
  // Converts in place, so the caller's points are overwritten.
  for (int i = 0; i < count; ++i) points[i] = logicalToDevice(dc->st.t, points[i]);
  return true;
}
bool dpToLp(Hdc hdc, Point* points, int count) {
  DC* dc = dcOf(hdc);
  if (!dc || !points) return false;
  for (int i = 0; i < count; ++i) points[i] = deviceToLogical(dc->st.t, points[i]);
  return true;
}

// ---- Objects -----------------------------------------------------------------------------------
Hgdiobj getStockObject(int index) {
  // Index 9 is a gap in the stock numbering and has no object in the table.
  if (index < 0 || index >= kStockCount || index == 9) return 0;
  return stock(index);
}

Hpen createPen(int style, int width, ColorRef color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  auto p = std::make_unique<PenObj>();
  // Broken lines exist only one pixel wide: PS_DASH with width 3 becomes a solid pen.
  p->style = width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT ? PS_SOLID : style;
  p->width = std::max(0, width);
  // Keeps the three colour bytes and drops the top one.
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
  // Hatch styles outside the range are refused, unlike pen styles, which fall back to solid.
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
  // Takes a copy of at most the top-left 8 x 8 pixels, so the bitmap may change or be deleted
  // afterwards without touching the brush.
  b->pattern = bm->image.copy(0, 0, std::min(8, bm->width), std::min(8, bm->height));
  b->patternMono = bm->mono;
  return objects().add(std::move(b));
}

Hfont createFontIndirect(const LogFont& font) {
  auto f = std::make_unique<FontObj>();
  f->lf = font;
  // The name is read as a zero-terminated string later on, so its last byte is forced to zero in
  // case the caller filled the whole field.
  f->lf.faceName[sizeof f->lf.faceName - 1] = 0;
  return objects().add(std::move(f));
}

// Packs the arguments into a LogFont and leaves the rest to createFontIndirect. A face name that
// is too long is cut to fit.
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
  if (faceName) std::snprintf(lf.faceName, sizeof lf.faceName, "%s", faceName);
  return createFontIndirect(lf);
}

// Stock objects stay, and so does an object that a context or a saved state still holds; the
// program has to select something else first.
bool deleteObject(Hgdiobj object) {
  GdiObject* o = objects().get(object);
  if (!o || o->stock || o->selected > 0) return false;
  objects().take(object);
  return true;
}

// Returns the handle that was selected before, which programs keep to put back later. Pens,
// brushes and fonts share the path at the end, while bitmaps have rules of their own.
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
      // Other contexts have a fixed surface, so a bitmap can go only into a memory context.
      if (dc->type != DC::Type::Memory) return 0;
      if (b->dc && b->dc != hdc) return 0;  // a bitmap is in one context at a time
      Hbitmap old = dc->bitmap;
      if (old == object) return old;
      // The old bitmap is set free first, so that it can be selected into another context or
      // deleted.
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
  // Selecting the same object again must leave its count alone.
  if (old == object) return old;
  deselect(old);
  ++o->selected;
  *slot = object;
  return old;
}

// Returns the bytes written, or 0 when the buffer is too small. Only fonts and bitmaps can be read
// back.
int getObject(Hgdiobj object, int size, void* out) {
  GdiObject* o = objects().get(object);
  if (!o || !out) return 0;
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
  // Patterns repeat every 8 pixels, so only the remainder matters: 10 becomes 2, and -1 becomes 7.
  dc->st.brushOrg = {x & 7, y & 7};
  return old;
}

// ---- Attributes ------------------------------------------------------------------------------
#define CORVANE_DC_ATTRIBUTE(Setter, Getter, Type, field, invalid)  \
  Type Setter(Hdc hdc, Type value) {                                \
    DC* dc = dcOf(hdc);                                             \
    if (!dc) return invalid;                                        \
    Type old = dc->st.field;                                        \
    dc->st.field = value;                                           \
    return old;                                                     \
  }                                                                 \
  Type Getter(Hdc hdc) {                                            \
    DC* dc = dcOf(hdc);                                             \
    return dc ? dc->st.field : invalid;                             \
  }
// Each use makes a setter that returns the old value and a getter. For the colours, the answer for
// an unknown context has a bit outside the 24 colour bits.
CORVANE_DC_ATTRIBUTE(setTextColor, getTextColor, ColorRef, text, 0x80000000u)
CORVANE_DC_ATTRIBUTE(setBkColor, getBkColor, ColorRef, bk, 0x80000000u)
CORVANE_DC_ATTRIBUTE(setTextAlign, getTextAlign, int, align, 0)
#undef CORVANE_DC_ATTRIBUTE

int setBkMode(Hdc hdc, int mode) {
  DC* dc = dcOf(hdc);
  // Modes other than the two are refused with 0, so the stored mode is valid whenever text is
  // drawn.
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->st.bkMode;
  dc->st.bkMode = mode;
  return old;
}
int getBkMode(Hdc hdc) {
  DC* dc = dcOf(hdc);
  return dc ? dc->st.bkMode : 0;
}
int setROP2(Hdc hdc, int rop) {
  DC* dc = dcOf(hdc);
  // The drawing mode has to lie between R2_BLACK and R2_WHITE; others leave the old one in place.
  if (!dc || rop < R2_BLACK || rop > R2_WHITE) return 0;
  int old = dc->st.rop2;
  dc->st.rop2 = rop;
  return old;
}
int getROP2(Hdc hdc) {
  DC* dc = dcOf(hdc);
  return dc ? dc->st.rop2 : 0;
}

bool getClipBox(Hdc hdc, Rect* rect) {
  DC* dc = dcOf(hdc);
  if (!dc || !rect) return false;
  Surface s = surfaceOf(*dc, nullptr);
  // The surface's clip is in image coordinates; taking the origin off gives client coordinates.
  QRect b = s.bounds().translated(-s.origin);
  if (b.isEmpty()) {
    *rect = {};
    return false;
  }
  Point a = deviceToLogical(dc->st.t, {b.left(), b.top()});
  // One is added because QRect names the last pixel inside, and the result has to include it. The
  // smaller and larger values are sorted afterwards, as a flipped axis swaps them.
  Point c = deviceToLogical(dc->st.t, {b.right() + 1, b.bottom() + 1});
  *rect = {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return true;
}

// ---- Lines and shapes ------------------------------------------------------------------------------
Point moveTo(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc) return {};
  Point old = dc->st.cur;
  // Kept in logical units, so a later change of mapping moves the place on the device.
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
  // The start is converted before the position is overwritten by the end point.
  const Point a = toDevice(*dc, dc->st.cur.x, dc->st.cur.y), b = toDevice(*dc, x, y);
  dc->st.cur = {x, y};
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  // The position has already moved, so a context with nothing to draw on still counts as a
  // success.
  if (!s.image) return true;
  drawLine(s, paintStateOf(*dc), penOf(*dc), QPoint(a.x, a.y), QPoint(b.x, b.y));
  surfaceChanged(root, s);
  return true;
}

namespace {
// The common path of rectangle, ellipse, arc and pie. xs, ys, xe and ye are points that give the
// directions where an arc starts and ends; the closed shapes pass zeros.
bool shape(Hdc hdc, ArcKind kind, bool rect, int left, int top, int right, int bottom, int xs,
           int ys, int xe, int ye) {
  DC* dc = dcOf(hdc);
  if (!dc) return false;
  const Point a = toDevice(*dc, left, top), b = toDevice(*dc, right, bottom);
  const Point ps = toDevice(*dc, xs, ys), pe = toDevice(*dc, xe, ye);
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image) return true;
  const PaintState p = paintStateOf(*dc);
  const PenSpec pen = penOf(*dc);
  // An arc encloses nothing, so the context's brush is left out of it.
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
  // With rect true the kind no longer selects a shape; it only has to differ from Arc, so that the
  // brush is used.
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
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image) return true;
  // Sorted, because a flipped axis puts the rectangle's top below its bottom on the device. The
  // fill ignores the context's drawing mode.
  fillBox(s, paintStateOf(*dc), brushSpecOf(brush), std::min(a.x, b.x), std::min(a.y, b.y),
          std::max(a.x, b.x), std::max(a.y, b.y), R2_COPYPEN);
  surfaceChanged(root, s);
  return true;
}

// Returns the colour the pixel has afterwards, read back from the image, or 0xFFFFFFFF when the
// point cannot be read, in which case nothing is drawn.
ColorRef setPixel(Hdc hdc, int x, int y, ColorRef color) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0xFFFFFFFFu;
  const Point d = toDevice(*dc, x, y);
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  QRgb old;
  if (!s.image || !readPixel(s, d.x, d.y, &old)) return 0xFFFFFFFFu;
  plot(s, d.x, d.y, toQrgb(color), R2_COPYPEN);
  QRgb now;
  readPixel(s, d.x, d.y, &now);
  if (root) imageChanged(root, QRect(d.x + s.origin.x(), d.y + s.origin.y(), 1, 1));
  return fromQrgb(now);
}

ColorRef getPixel(Hdc hdc, int x, int y) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0xFFFFFFFFu;
  const Point d = toDevice(*dc, x, y);
  Surface s = surfaceOf(*dc, nullptr);
  QRgb c;
  // A point outside the surface gives the same answer as an unknown context.
  if (!s.image || !readPixel(s, d.x, d.y, &c)) return 0xFFFFFFFFu;
  return fromQrgb(c);
}

// ---- Text -----------------------------------------------------------------------------------------
bool textOut(Hdc hdc, int x, int y, const char* text, int count) {
  // Checked first, because the call reports success even when the text is empty or hidden.
  if (!dcOf(hdc)) return false;
  // Plain text has no tab stops: a tab is a character of its own.
  doText(hdc, x, y, text, count, -1, nullptr, 0, true);
  return true;
}

int32_t tabbedTextOut(Hdc hdc, int x, int y, const char* text, int count, int tabCount,
                      const int* tabStops, int tabOrigin) {
  // Raising the count to at least 0 keeps tabs expanded; below 0 they would draw as the symbol of
  // byte 9.
  return static_cast<int32_t>(doText(hdc, x, y, text, count, std::max(0, tabCount), tabStops,
                                     tabOrigin, true));
}

uint32_t getTabbedTextExtent(Hdc hdc, const char* text, int count, int tabCount,
                             const int* tabStops) {
  // Measures as if the text and the tab origin were both at 0.
  return doText(hdc, 0, 0, text, count, std::max(0, tabCount), tabStops, 0, false);
}

uint32_t getTextExtent(Hdc hdc, const char* text, int count) {
  return doText(hdc, 0, 0, text, count, -1, nullptr, 0, false);
}

// Reports the font as realised, with sizes in logical units, so the numbers follow the mapping
// mode in force.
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
  // A font thickened by drawing it twice counts as bold, even if the request said 600.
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

int getTextFace(Hdc hdc, int size, char* faceName) {
  DC* dc = dcOf(hdc);
  if (!dc || !faceName || size <= 0) return 0;
  const RealFont& f = fontOf(*dc);
  std::string face = f.face == "Terminus (TTF)" ? "Terminus" : f.face;
  // Leaves room for the final zero: size 4 with "Terminus" copies "Ter" and returns 3.
  int n = std::min(size - 1, static_cast<int>(face.size()));
  std::memcpy(faceName, face.data(), static_cast<size_t>(n));
  faceName[n] = 0;
  return n;
}

// ---- Bitmaps ------------------------------------------------------------------------------------------
Hbitmap createBitmapIndirect(const Bitmap& bm) {
  if (bm.width <= 0 || bm.height <= 0 || bm.width > 32767 || bm.height > 32767) return 0;
  if (!formatSupported(bm.planes, bm.bitsPixel)) return 0;
  // Lines are padded to an even number of bytes: a monochrome width of 10 takes 2 bytes, and three
  // pixels of 24 bits take 10 for their 9.
  const int minLine = lineBytes(bm.width, bm.bitsPixel);
  int widthBytes = bm.widthBytes > 0 ? bm.widthBytes : minLine;
  // A caller may give its own line length, but each line has to hold all its pixels, or decodeBits
  // would read into the next one.
  if (widthBytes < (bm.width * bm.bitsPixel + 7) / 8) return 0;
  // Worked out in 64 bits, since the product of the largest sizes does not fit in 32; the limit
  // below then makes 32 bits enough elsewhere.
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
  // Without bits the bitmap stays black, and its index list stays empty, so palette pixels are
  // matched by colour.
  if (bm.bits) decodeBits(*b, static_cast<const uint8_t*>(bm.bits));
  return objects().add(std::move(b));
}

Hbitmap createBitmap(int width, int height, int planes, int bitsPixel, const void* bits) {
  Bitmap bm;
  bm.width = width;
  bm.height = height;
  bm.planes = static_cast<uint8_t>(planes);
  bm.bitsPixel = static_cast<uint8_t>(bitsPixel);
  // Callers of this form supply lines padded to an even number of bytes.
  bm.widthBytes = lineBytes(width, bitsPixel);
  bm.bits = bits;
  return createBitmapIndirect(bm);
}

Hbitmap createCompatibleBitmap(Hdc hdc, int width, int height) {
  DC* dc = dcOf(hdc);
  if (dc && dc->type == DC::Type::Memory) {
    auto* b = objectAs<BitmapObj>(dc->bitmap, Kind::Bitmap);
    // A new memory context holds a monochrome bitmap, so it yields monochrome ones until a colour
    // bitmap is selected; other contexts give 24 bits.
    if (b && b->mono) return createBitmap(width, height, 1, 1, nullptr);
  }
  return createBitmap(width, height, 1, 24, nullptr);
}

int32_t setBitmapBits(Hbitmap bitmap, uint32_t count, const void* bits) {
  auto* b = objectAs<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || !bits) return 0;
  const uint32_t total = totalBytes(*b);
  std::vector<uint8_t> buffer(total);
  // The present pixels are packed first, so that a short count replaces only the beginning: with
  // 100 bytes in all and 40 given, the last 60 keep their value.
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
  std::vector<uint8_t> buffer(total);
  encodeBits(*b, buffer.data());
  // Copies no more than the caller has room for and returns the number of bytes copied.
  const uint32_t n = std::min(count, total);
  std::memcpy(bits, buffer.data(), n);
  return static_cast<int32_t>(n);
}

namespace {
// The index is a truth table: bit number 4 * pattern + 2 * source + destination holds the result.
// The source matters when the bits with it set differ from those without: 0xCC compares 0x33 with
// 0 and needs it, 0xF0 compares 0x30 with 0x30 and does not.
bool usesSource(int index) { return ((index >> 2) & 0x33) != (index & 0x33); }
// The same test for the pattern, comparing the upper half of the table with the lower: 0xF0 gives
// 15 against 0, so the brush is needed.
bool usesPattern(int index) { return ((index >> 4) & 0x0F) != (index & 0x0F); }

// Carries out the copying and filling calls pixel by pixel: collects the source at destination
// size, then combines source, brush and destination through the operation's table.
bool blit(Hdc hdst, int x, int y, int width, int height, Hdc hsrc, int xs, int ys, int sw, int sh,
          uint32_t rop) {
  DC* dst = dcOf(hdst);
  if (!dst) return false;
  // The table is the third byte of the code: 0x00CC0020 gives 0xCC.
  const int index = static_cast<int>((rop >> 16) & 0xFF);
  DC* src = usesSource(index) ? dcOf(hsrc) : nullptr;
  // A source is demanded only when the operation reads one, so patBlt can pass none.
  if (usesSource(index) && !src) return false;
  WindowRec* root = nullptr;
  Surface ds = surfaceOf(*dst, &root);
  if (!ds.image) return true;
  // Both corners are converted, so the device size includes the scale and turns negative when the
  // axis or the given size is reversed.
  const Point d0 = toDevice(*dst, x, y), d1 = toDevice(*dst, x + width, y + height);
  const int dw = d1.x - d0.x, dh = d1.y - d0.y;
  if (dw == 0 || dh == 0) return true;
  Surface ss;
  Point s0, s1;
  if (src) {
    ss = surfaceOf(*src, nullptr);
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
        // Samples at the middle of each destination pixel. Stretching 2 source pixels over 4 reads
        // 0, 0, 1, 1; shrinking 10 to 5 reads 1, 3, 5, 7, 9. Rounding down rather than towards
        // zero keeps this right for mirrored sources.
        const int sx = s0.x + static_cast<int>(std::floor((di + 0.5) * ssw / adw));
        const int sy = s0.y + static_cast<int>(std::floor((dj + 0.5) * ssh / adh));
        QRgb c = 0xFFFFFFFFu;
        bool ok = readPixel(ss, sx, sy, &c);
        // From monochrome to colour, black takes the destination's text colour and white its
        // background colour.
        if (ok && ss.mono && !ds.mono) c = (c & 0xFFFFFF) == 0 ? p.text : p.bk;
        // From colour to monochrome, pixels in the source context's background colour become white
        // and the rest black.
        if (ok && !ss.mono && ds.mono) c = (c & 0xFFFFFF) == (srcBk & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
        srcPixels[static_cast<size_t>(j) * adw + i] = c;
        // Points outside the source are marked, and the second pass leaves the destination as it
        // was there.
        srcValid[static_cast<size_t>(j) * adw + i] = ok;
      }
    }
  }
  const int left = std::min(d0.x, d1.x), top = std::min(d0.y, d1.y);
  for (int j = 0; j < adh; ++j) {
    for (int i = 0; i < adw; ++i) {
      const int px = left + i, py = top + j;
      QRgb dstC;
      // Pixels that cannot be read on the destination are skipped, and so are not written either.
      if (!readPixel(ds, px, py, &dstC)) continue;
      QRgb pat = 0;
      // Where the brush supplies no colour the pixel is left alone.
      if (needPattern && !brushPixel(brush, p, px, py, &pat)) continue;
      QRgb s = 0;
      if (src) {
        if (!srcValid[static_cast<size_t>(j) * adw + i]) continue;
        s = srcPixels[static_cast<size_t>(j) * adw + i];
      }
      // The operation has already mixed in the destination, so the result is stored as it is.
      plot(ds, px, py, applyRop3(index, pat, s, dstC), R2_COPYPEN);
    }
  }
  surfaceChanged(root, ds);
  return true;
}
}  // namespace

bool bitBlt(Hdc dst, int x, int y, int width, int height, Hdc src, int xSrc, int ySrc,
            uint32_t rop) {
  return blit(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

bool stretchBlt(Hdc dst, int x, int y, int width, int height, Hdc src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, uint32_t rop) {
  return blit(dst, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

// Source arguments are zero, so an operation that needs a source fails in blit.
bool patBlt(Hdc hdc, int x, int y, int width, int height, uint32_t rop) {
  return blit(hdc, x, y, width, height, 0, 0, 0, 0, 0, rop);
}

ColorRef vgaColor(int index) {
  static const ColorRef kVga[16] = {
      rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
      rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
      rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
      rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255)};
  // The mask keeps any index inside the table; 17 gives entry 1.
  return kVga[index & 15];
}

// Entries 0 to 15 are the VGA colours, 16 to 231 a cube of six levels for each channel, and 232 to
// 255 greys.
ColorRef palette256(int index) {
  index &= 0xFF;
  if (index < 16) return vgaColor(index);
  if (index < 232) {
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    // Index 110 is 94 within the cube: 94 / 36 = 2, 15 % 6 = 3 and 94 % 6 = 4, giving rgb(135,
    // 175, 215).
    return rgb(kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]);
  }
  // The greys run in steps of 10, from 8 at index 232 to 238 at 255.
  const int g = 8 + (index - 232) * 10;
  return rgb(g, g, g);
}

}  // namespace corvane::win
