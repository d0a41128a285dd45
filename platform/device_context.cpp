// Device contexts: window, memory, information and printer contexts, their
// attributes, mapping modes and printer escapes.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/charset.h"
#include "platform/gdi.h"
#include "platform/gdi_internal.h"

namespace corvane::win {
namespace detail {

// The single table that turns handles into contexts, built on the first call. addDc puts contexts
// in; releaseDC, deleteDC and dropWindowDCs take them out, each after releaseObjects has run on
// the context.
HandleTable<DC>& dcs() {
  static HandleTable<DC> table(0x0100, 0xFFFE);
  return table;
}

// Counts one more holder of a GDI object: a context's current state or one of its saved states.
// Each call must be matched by one deselect, or the count never returns to zero. A handle without
// an object is ignored.
void selectInto(Hgdiobj h) {
  if (GdiObject* o = objects().get(h)) ++o->selected;
}
void deselect(Hgdiobj h) {
  if (GdiObject* o = objects().get(h)) --o->selected;
}

namespace {

// Stock objects are counted like any others, so releaseObjects needs no special case for them.
// Only for a new context: the state is overwritten without deselecting what it held.
void initDc(DC& dc) {
  // Only st is replaced. The type, resolution, window and printer that the caller set before addDc
  // stay as they are.
  dc.st = DcState{};
  dc.st.pen = stock(BLACK_PEN);
  dc.st.brush = stock(WHITE_BRUSH);
  dc.st.font = stock(SYSTEM_FONT);
  selectInto(dc.st.pen);
  selectInto(dc.st.brush);
  selectInto(dc.st.font);
}

Hdc addDc(std::unique_ptr<DC> dc) {
  initDc(*dc);
  return dcs().add(std::move(dc));
}

// Gives back every count the context holds, for its current state, its bitmap and each saved
// state. It has to run before the context leaves the table, because the handles to release are
// stored in the context itself.
void releaseObjects(DC& dc) {
  deselect(dc.st.pen);
  deselect(dc.st.brush);
  deselect(dc.st.font);
  if (dc.bitmap) {
    // The bitmap records which context it is selected into; that link must go too, or it would
    // name a context that no longer exists.
    if (auto* b = objectAs<BitmapObj>(dc.bitmap, Kind::Bitmap)) b->dc = 0;
    deselect(dc.bitmap);
  }
  // saveDC counted the pen, brush and font again for each saved state. The bitmap is not part of
  // DcState, so it was counted only once, above.
  for (const DcState& s : dc.saved) {
    deselect(s.pen);
    deselect(s.brush);
    deselect(s.font);
  }
  dc.saved.clear();
}

}  // namespace

// The surface a context draws on; `root` receives the window whose image it is.
Surface surfaceOf(DC& dc, WindowRec** root) {
  // Returned without an image, s means there is nothing to draw on; fillClientRegion stops on
  // that.
  Surface s;
  // Cleared first, so that for memory contexts and failures surfaceChanged has no window to
  // report.
  if (root) *root = nullptr;
  switch (dc.type) {
    case DC::Type::Window: {
      WindowRec* w = windowRec(dc.hwnd);
      if (!w) return s;
      WindowRec* r = rootOf(w);
      if (!r || !r->image || r->image->isNull()) return s;
      s.image = r->image.get();
      // A child window has no image of its own here: it draws into the image of its root window,
      // and the origin shifts client coordinates to that image.
      s.origin = clientOffsetInRoot(*w);
      QRegion clip = drawableInRoot(*w);
      // clipClient is in client coordinates while the rest of the clip is in root coordinates.
      // With an origin of (10, 30), a paint rectangle at (0, 0) moves to (10, 30).
      if (dc.paintClip) clip &= dc.clipClient.translated(s.origin);
      // Part of a window can lie beyond the root's image; cutting the clip to the image keeps its
      // rectangles on existing pixels.
      clip &= QRegion(s.image->rect());
      for (const QRect& rect : clip) s.clip.push_back(rect);
      if (root) *root = r;
      return s;
    }
    case DC::Type::Memory: {
      auto* b = objectAs<BitmapObj>(dc.bitmap, Kind::Bitmap);
      if (!b || b->image.isNull()) return s;
      // Points into the bitmap object, so the surface may be used only while that bitmap exists.
      s.image = &b->image;
      s.mono = b->mono;
      s.clip.push_back(b->image.rect());
      return s;
    }
    case DC::Type::Printer:  // draws through the printer's painter (print_paint.h)
    case DC::Type::Info:
      return s;
  }
  return s;
}

// Reports the bounds of the whole surface, not just the pixels drawn. Memory contexts come with a
// null root and report nothing.
void surfaceChanged(WindowRec* root, const Surface& s) {
  if (root) imageChanged(root, s.bounds());
}

PaintState paintStateOf(const DC& dc) {
  PaintState p;
  p.rop2 = dc.st.rop2;
  p.bk = toQrgb(dc.st.bk);
  p.text = toQrgb(dc.st.text);
  p.opaque = dc.st.bkMode == OPAQUE;
  p.brushOrg = QPoint(dc.st.brushOrg.x, dc.st.brushOrg.y);
  return p;
}

// A pen handle that names no pen object gives PS_NULL, so no line is drawn.
PenSpec penOf(const DC& dc) {
  PenSpec out;
  if (auto* p = objectAs<PenObj>(dc.st.pen, Kind::Pen)) {
    out.style = p->style;
    // Widths of 0 and 1 skip the mapping and stay one pixel. Wider pens are scaled along x only;
    // abs covers an x axis that runs backwards, and max keeps a pen visible when a small scale
    // rounds it to 0.
    out.width = p->width <= 1 ? 1 : std::max(1, std::abs(logicalToDeviceX(dc.st.t, p->width)));
    out.color = toQrgb(p->color);
  } else {
    out.style = PS_NULL;
  }
  return out;
}

// The pattern pointer leads into the brush object, so the result must not outlive the brush. A
// handle that is no brush gives a default BrushSpec.
BrushSpec brushSpecOf(Hbrush h) {
  BrushSpec out;
  if (auto* b = objectAs<BrushObj>(h, Kind::Brush)) {
    out.type = b->type;
    out.color = toQrgb(b->color);
    out.hatch = b->hatch;
    out.pattern = b->pattern.isNull() ? nullptr : &b->pattern;
    out.patternMono = b->patternMono;
  }
  return out;
}

namespace {

int deviceCapsOfDisplay(int index) {
  // The size reported while there is no GUI application or no primary screen.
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
    // Pixels to millimetres at the 96 dots per inch reported below: w * 25.4 / 96 in whole
    // numbers. A width of 1024 gives 260096 / 960 = 270.
    case HORZSIZE: return w * 254 / 960;
    case VERTSIZE: return h * 254 / 960;
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX: case ASPECTY: return 36;
    // The diagonal of the two aspects: the root of 36² + 36² is 50.9, rounded to 51. The printer's
    // 141 comes from 100 and 100 in the same way.
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0800;  // bit blits, large bitmaps, stretching
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
  }
}

int deviceCapsOfPrinter(const PrinterDevice& p, int index) {
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return p.widthMm;
    case VERTSIZE: return p.heightMm;
    // The page size in pixels, which NEXTBAND also hands out; the GETPHYSPAGESIZE escape reports
    // paperPixels instead.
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

// initData must be null or point to a PrinterSetup. Null strings are passed on as empty ones, and
// 0 is returned if no printer opens. Both kinds of context keep the printer, so both answer
// getDeviceCaps and escape, but STARTDOC accepts only the drawing kind.
Hdc makePrinterDc(const char* driver, const char* device, const char* port, const void* initData,
                  bool drawing) {
  const auto* setup = static_cast<const PrinterSetup*>(initData);
  const char* paper = setup && setup->paper ? setup->paper : "";
  auto printer = openPrinter(charset::utf8FromAnsi(driver ? driver : ""),
                             charset::utf8FromAnsi(device ? device : ""),
                             charset::utf8FromAnsi(port ? port : ""), charset::utf8FromAnsi(paper));
  if (!printer) return 0;
  auto dc = std::make_unique<DC>();
  dc->type = drawing ? DC::Type::Printer : DC::Type::Info;
  dc->dpiX = printer->dpiX;
  dc->dpiY = printer->dpiY;
  // The scale is a power of two: an exponent of 0 gives 1, 1 gives 2 and 2 gives 4.
  dc->fontScale = 1 << printer->exponentY;
  // Moved last, since the lines above still read through printer.
  dc->printer = std::move(printer);
  return addDc(std::move(dc));
}

// The program's abort procedure decides whether the job goes on; a job it
// stops is abandoned.
bool askAbortProc(Hdc hdc, DC& dc) {
  // Without a procedure the job goes on. After a refusal docStarted is cleared, so later NEXTBAND,
  // NEWFRAME and ENDDOC calls return -1 and deleteDC does not abort the job again.
  if (!dc.abortProc || dc.abortProc(hdc, 0)) return true;
  dc.printer->abortDoc();
  dc.docStarted = false;
  return false;
}

// The page is done: asks the abort procedure, then sends it to the printer.
bool finishPage(Hdc hdc, DC& dc) {
  // Reset before anything can fail, so the next NEXTBAND starts a page again. The order of the &&
  // below keeps endPage from being called on an aborted job.
  dc.band = 0;
  return askAbortProc(hdc, dc) && dc.printer->endPage();
}

}  // namespace

// The context keeps the window's handle, not a pointer, and surfaceOf looks it up at each use. A
// null clip allows the whole drawable area; otherwise clip is a region in client coordinates. An
// unknown window gives 0.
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
      releaseObjects(*dc);
      dcs().take(h);
    }
  }
}

// Returns false when there is nothing to erase with: no brush, an unknown handle or a brush of
// type None. A hatched or patterned brush is reduced to its plain colour.
bool brushColorForErase(Hbrush brush, uint32_t* qrgb) {
  if (brush == 0) return false;
  if (brush <= 32) {  // a system colour index + 1
    static const QRgb kSystem[] = {
        qRgb(192, 192, 192), qRgb(0, 128, 128),   qRgb(0, 0, 128),     qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(0, 0, 0),
        qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(192, 192, 192),
        qRgb(255, 255, 255), qRgb(0, 0, 128),     qRgb(255, 255, 255), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(0, 0, 0),       qRgb(255, 255, 255)};
    // Brush 6 is index 5, white. The table has 20 entries, so brushes 21 to 32 fall back to white.
    const int index = brush - 1;
    *qrgb = index < static_cast<int>(std::size(kSystem)) ? kSystem[index] : qRgb(255, 255, 255);
    return true;
  }
  auto* b = objectAs<BrushObj>(brush, Kind::Brush);
  if (!b || b->type == BrushSpec::None) return false;
  *qrgb = toQrgb(b->color);
  return true;
}

void fillClientRegion(Hwnd hwnd, Hdc hdc, const QRegion& region, Hbrush brush) {
  DC* dc = dcOf(hdc);
  if (!dc || dc->hwnd != hwnd) return;
  WindowRec* root = nullptr;
  Surface s = surfaceOf(*dc, &root);
  if (!s.image) return;
  BrushSpec out;
  uint32_t color;
  // A real brush keeps its hatch or pattern; small values are colour indexes and become a solid
  // brush.
  if (brush > 32 && objectAs<BrushObj>(brush, Kind::Brush)) {
    out = brushSpecOf(brush);
  } else if (brushColorForErase(brush, &color)) {
    out.type = BrushSpec::Solid;
    out.color = color;
  } else {
    return;
  }
  PaintState p = paintStateOf(*dc);
  // QRect's right() and bottom() are the last pixels inside, while the box ends past them: a width
  // of 10 from 0 has right() 9 and is passed as 10. R2_COPYPEN overrides the raster operation set
  // in the context.
  for (const QRect& r : region) fillBox(s, p, out, r.left(), r.top(), r.right() + 1, r.bottom() + 1, R2_COPYPEN);
  surfaceChanged(root, s);
}

void destroyAllGdi() {
  // Contexts go before the objects they refer to by handle. Their selection counts need not be
  // given back, as all objects are cleared next.
  dcs().clear();
  objects().clear();
  clearFontCache();
}
}  // namespace detail

using namespace detail;

// ---- Device contexts --------------------------------------------------------------------
Hdc getDC(Hwnd hwnd) { return hwnd ? createWindowDC(hwnd, nullptr) : 0; }

int releaseDC(Hwnd, Hdc hdc) {
  DC* dc = dcOf(hdc);
  // Only window contexts end here; memory, information and printer contexts belong to deleteDC,
  // which refuses window contexts in turn. The window argument is not looked at.
  if (!dc || dc->type != DC::Type::Window) return 0;
  releaseObjects(*dc);
  dcs().take(hdc);
  return 1;
}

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
  // A one-pixel monochrome bitmap, so the context has something to draw on before the program
  // selects its own.
  Hbitmap def = createBitmap(1, 1, 1, 1, nullptr);
  DC* d = dcOf(h);
  if (!d) return 0;
  // Remembered apart from the selected bitmap, so that deleteDC can delete it even when another
  // bitmap is selected by then.
  d->defaultBitmap = def;
  d->bitmap = def;
  if (auto* b = objectAs<BitmapObj>(def, Kind::Bitmap)) {
    b->dc = h;
    // Set directly, as no one else can hold the new bitmap; deselect in releaseObjects takes this
    // count back.
    b->selected = 1;
  }
  return h;
}

Hdc createIC(const char* driver, const char* device, const char* port, const void* initData) {
  std::string d = charset::ansiUpper(driver ? driver : "");
  // The name matches in any letter case. This context has no printer, so getDeviceCaps answers for
  // the screen and escape returns 0.
  if (d == "DISPLAY") {
    auto dc = std::make_unique<DC>();
    dc->type = DC::Type::Info;
    return addDc(std::move(dc));
  }
  return makePrinterDc(driver, device, port, initData, false);
}

Hdc createDC(const char* driver, const char* device, const char* port, const void* initData) {
  std::string d = charset::ansiUpper(driver ? driver : "");
  if (d == "DISPLAY") return 0;
  return makePrinterDc(driver, device, port, initData, true);
}

bool deleteDC(Hdc hdc) {
  DC* dc = dcOf(hdc);
  if (!dc || dc->type == DC::Type::Window) return false;
  // An unfinished job is aborted while the context still owns its printer.
  if (dc->printer && dc->docStarted) dc->printer->abortDoc();
  const Hbitmap def = dc->defaultBitmap;
  releaseObjects(*dc);
  dcs().take(hdc);
  // Deleted only after releaseObjects has given back its selection. A bitmap the program selected
  // is merely deselected and stays the program's to delete.
  if (def) deleteObject(def);
  return true;
}

// Returns the new depth, which restoreDC accepts as a level. The saved copy holds its own counts,
// so its objects stay marked as selected even if the current ones are replaced.
int saveDC(Hdc hdc) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  selectInto(dc->st.pen);
  selectInto(dc->st.brush);
  selectInto(dc->st.font);
  return static_cast<int>(dc->saved.size());
}

bool restoreDC(Hdc hdc, int saved) {
  DC* dc = dcOf(hdc);
  if (!dc || dc->saved.empty()) return false;
  int n = static_cast<int>(dc->saved.size());
  // Negative values count back from the newest state: with three saved, -1 is level 3 and -3 is
  // level 1. Zero gives level 0 and is refused.
  int level = saved < 0 ? n + saved + 1 : saved;
  if (level < 1 || level > n) return false;
  // States above the wanted level are dropped without being applied. Restoring level 1 of 3 drops
  // 3 and 2, and level 1 is then popped as well, leaving none saved.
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
  // The counts taken by saveDC pass to the current state along with the handles, so nothing is
  // selected again.
  dc->st = dc->saved.back();
  dc->saved.pop_back();
  return true;
}

int getDeviceCaps(Hdc hdc, int index) {
  DC* dc = dcOf(hdc);
  if (!dc) return 0;
  if (dc->printer) return deviceCapsOfPrinter(*dc->printer, index);
  return deviceCapsOfDisplay(index);
}

// Returns 0 for a context without a printer or an unknown code, and -1 when a job step fails or
// comes out of order. The query codes return 1 even when out is null and nothing is written.
int escape(Hdc hdc, int code, int inSize, const void* in, void* out) {
  DC* dc = dcOf(hdc);
  if (!dc || !dc->printer) return 0;
  PrinterDevice& p = *dc->printer;
  switch (code) {
    case GETSCALINGFACTOR:
      if (out) *static_cast<Point*>(out) = {p.exponentX, p.exponentY};
      return 1;
    case GETPHYSPAGESIZE:
      if (out) *static_cast<Point*>(out) = {p.paperPixels.width(), p.paperPixels.height()};
      return 1;
    case GETPRINTINGOFFSET:
      if (out) *static_cast<Point*>(out) = {p.offset.x(), p.offset.y()};
      return 1;
    case GETCOLORTABLE: {
      if (!p.color) return 0;
      // Only the low four bits of the index count, so 17 reads colour 1. Missing or short input
      // reads colour 0.
      int index = in && inSize >= 2 ? *static_cast<const int16_t*>(in) : 0;
      if (out) *static_cast<ColorRef*>(out) = vgaColor(index & 15);
      return 1;
    }
    case SETABORTPROC:
      // The input pointer is the procedure itself, not the address of one. Null removes it, and
      // pages then finish without asking.
      dc->abortProc = reinterpret_cast<AbortProc>(const_cast<void*>(in));
      return 1;
    case STARTDOC: {
      if (dc->type != DC::Type::Printer || dc->docStarted) return -1;
      // inSize bounds the name, so it needs no terminating zero.
      std::string name = in && inSize > 0
                             ? std::string(static_cast<const char*>(in), static_cast<size_t>(inSize))
                             : std::string("Corvane");
      if (!p.startDoc(charset::utf8FromAnsi(name.c_str()))) return -1;
      dc->docStarted = true;
      dc->band = 0;
      return 1;
    }
    case NEXTBAND: {
      if (!dc->docStarted) return -1;
      Rect* r = static_cast<Rect*>(out);
      // Each page is a single band and takes two calls: the first returns the whole page, the
      // second an empty rectangle and ends the page. finishPage sets band back to 0, so a third
      // call opens the next page.
      if (dc->band == 0) {
        dc->band = 1;
        if (r) *r = {0, 0, p.pagePixels.width(), p.pagePixels.height()};
        return 1;
      }
      if (r) *r = {};
      return finishPage(hdc, *dc) ? 1 : -1;
    }
    case NEWFRAME:
      if (!dc->docStarted) return -1;
      return finishPage(hdc, *dc) ? 1 : -1;
    case ENDDOC:
      if (!dc->docStarted) return -1;
      // Cleared before endDoc, so the job counts as over even if that call fails.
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
  // A zero extent is refused because extents are used as divisors, as in setViewportExt.
  if (!dc || x == 0 || y == 0) return {};
  Point old = dc->st.t.windowExt;
  // In the other modes the extent is fixed by the mode; the call changes nothing but still returns
  // the current value.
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
    double sy = std::abs(static_cast<double>(y) / t.windowExt.y);
    // With a window extent of 100 by 100, asking for 200 by 50 gives scales 2 and 0.5; the smaller
    // wins and the viewport becomes 50 by 50. The fit uses the window extent of this moment, and a
    // later setWindowExt does not repeat it.
    double s = std::min(sx, sy);
    int vx = static_cast<int>(std::lround(s * std::abs(t.windowExt.x)));
    int vy = static_cast<int>(std::lround(s * std::abs(t.windowExt.y)));
    // The signs asked for are kept, so a negative y extent still turns the axis round.
    t.viewportExt = {x < 0 ? -vx : vx, y < 0 ? -vy : vy};
  }
  return old;
}
bool lpToDp(Hdc hdc, Point* points, int count) {
  DC* dc = dcOf(hdc);
  if (!dc || !points) return false;
  for (int i = 0; i < count; ++i) points[i] = logicalToDevice(dc->st.t, points[i]);
  return true;
}
bool dpToLp(Hdc hdc, Point* points, int count) {
  DC* dc = dcOf(hdc);
  if (!dc || !points) return false;
  for (int i = 0; i < count; ++i) points[i] = deviceToLogical(dc->st.t, points[i]);
  return true;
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
// Each setter returns the previous value and stores the new one unchecked. For an unknown context
// the colour functions return 0x80000000 and the alignment functions 0.
CORVANE_DC_ATTRIBUTE(setTextColor, getTextColor, ColorRef, text, 0x80000000u)
CORVANE_DC_ATTRIBUTE(setBkColor, getBkColor, ColorRef, bk, 0x80000000u)
CORVANE_DC_ATTRIBUTE(setTextAlign, getTextAlign, int, align, 0)
#undef CORVANE_DC_ATTRIBUTE

int setBkMode(Hdc hdc, int mode) {
  DC* dc = dcOf(hdc);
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
  // The operations form one unbroken range from R2_BLACK to R2_WHITE; 0 lies outside what is
  // accepted and reports failure.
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
  // Surface bounds are in image coordinates; taking off the origin gives client coordinates.
  QRect b = s.bounds().translated(-s.origin);
  // surfaceOf gives no surface for a printer, so the page itself is the clip box.
  if (dc->type == DC::Type::Printer) b = QRect(QPoint(0, 0), dc->printer->pagePixels);
  if (b.isEmpty()) {
    *rect = {};
    return false;
  }
  Point a = deviceToLogical(dc->st.t, {b.left(), b.top()});
  // The corner just past the last pixel, so the box covers all of it. A mapping mode whose axis
  // runs the other way swaps the converted corners, hence the min and max below.
  Point c = deviceToLogical(dc->st.t, {b.right() + 1, b.bottom() + 1});
  *rect = {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return true;
}

}  // namespace corvane::win
