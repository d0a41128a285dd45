// The records behind the GDI handles, shared by the modules of the GDI
// (objects and bitmaps, device contexts, text, drawing). Not exported.
#pragma once

#include <QImage>
#include <QRegion>
#include <memory>
#include <vector>

#include "platform/fonts.h"
#include "platform/internal.h"
#include "platform/mapping.h"
#include "platform/printer.h"
#include "platform/raster.h"
#include "platform/win_defs.h"

namespace corvane::win::detail {

// ---- Objects ---------------------------------------------------------------------
enum class Kind { Pen, Brush, Font, Bitmap, Palette };

struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  virtual ~GdiObject() = default;
  Kind kind;
  bool stock = false;
  int selected = 0;  // number of contexts it is selected into
};

struct PenObj : GdiObject {
  PenObj() : GdiObject(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  ColorRef color = 0;
};

struct BrushObj : GdiObject {
  BrushObj() : GdiObject(Kind::Brush) {}
  BrushSpec::Type type = BrushSpec::Solid;
  ColorRef color = 0;
  int hatch = 0;
  QImage pattern;
  bool patternMono = false;
};

struct FontObj : GdiObject {
  FontObj() : GdiObject(Kind::Font) {}
  LogFont lf;
  int stockFace = -1;  // StockFace for stock fonts
  // The font realised for the last device size asked (fonts.cpp).
  struct Realized {
    uint32_t generation = 0;
    int height = 0, width = 0, scale = 0;
    const RealFont* font = nullptr;
  } realized;
};

struct BitmapObj : GdiObject {
  BitmapObj() : GdiObject(Kind::Bitmap) {}
  int width = 0, height = 0, planes = 1, bitsPixel = 1, widthBytes = 0;
  QImage image;  // Format_RGB32
  bool mono = true;
  Hdc dc = 0;  // the memory context it is selected into
  // Palette formats: the index each pixel was given, so that a pixel whose
  // colour is in the palette twice reads back as it was written.
  std::vector<uint8_t> index;
};

// Stock objects live at kStockBase + their index and are never deleted.
inline constexpr uint16_t kStockBase = 0x0080;
inline constexpr int kStockCount = 17;

HandleTable<GdiObject>& objects();
Hgdiobj stock(int index);

inline QRgb toQrgb(ColorRef c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
inline ColorRef fromQrgb(QRgb c) { return rgb(qRed(c), qGreen(c), qBlue(c)); }

template <class T>
T* objectAs(Hgdiobj h, Kind k) {
  GdiObject* o = objects().get(h);
  return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}

// ---- Device contexts -------------------------------------------------------------
struct DcState {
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

struct DC {
  enum class Type { Window, Memory, Info, Printer } type = Type::Window;
  Hwnd hwnd = 0;
  bool paintClip = false;
  QRegion clipClient;  // client coordinates, for paint contexts
  Hbitmap bitmap = 0;  // memory contexts
  Hbitmap defaultBitmap = 0;
  std::shared_ptr<PrinterDevice> printer;
  bool docStarted = false;
  int band = 0;
  AbortProc abortProc = nullptr;
  int dpiX = 96, dpiY = 96;
  int fontScale = 1;
  DcState st;
  std::vector<DcState> saved;
};

HandleTable<DC>& dcs();
inline DC* dcOf(Hdc h) { return dcs().get(h); }
// Counts an object as selected into a context (it cannot be deleted meanwhile).
void selectInto(Hgdiobj h);
void deselect(Hgdiobj h);

// The surface a context draws on; `root` receives the window whose image it is.
Surface surfaceOf(DC& dc, WindowRec** root);
// Tells the window that the surface's clip box may have changed.
void surfaceChanged(WindowRec* root, const Surface& s);
inline Point toDevice(const DC& dc, int x, int y) { return logicalToDevice(dc.st.t, {x, y}); }
PaintState paintStateOf(const DC& dc);
PenSpec penOf(const DC& dc);
BrushSpec brushSpecOf(Hbrush h);

}  // namespace corvane::win::detail
