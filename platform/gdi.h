// Device contexts, GDI objects and drawing.
//
// Geometry follows the rules programs can see on the 16-bit system:
//   * rectangles exclude their right and bottom edge; lineTo does not draw
//     its end point;
//   * arcs and pies run counter-clockwise (as seen on the screen) from the
//     start radial to the end radial; equal radials give the whole ellipse;
//   * nothing is anti-aliased, and every pixel of one primitive is touched
//     once, so R2_NOTXORPEN drawn twice leaves the picture as it was;
//   * hatched brushes are aligned to the device origin (the client area's
//     top-left corner), and their gaps take the background colour in OPAQUE
//     mode; the gaps of dashed and dotted pens too;
//   * mapping modes convert as on a 96-dpi display (one inch = 96 pixels),
//     with integer results rounded to the nearest value, halves away from 0;
//   * text ignores the raster operation; tabs expand to the next multiple of
//     eight average character widths from the tab origin when no tab stops
//     are given.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

// ---- Device contexts --------------------------------------------------------
// A context for the client area of hwnd (0: the whole screen is not
// offered; returns 0). Its attributes start at their defaults every time.
CORVANE_PLATFORM_API Hdc getDC(Hwnd hwnd);
CORVANE_PLATFORM_API int releaseDC(Hwnd hwnd, Hdc hdc);
// A memory context compatible with hdc (0: the display); it holds a 1 x 1
// monochrome bitmap until a bitmap is selected into it.
CORVANE_PLATFORM_API Hdc createCompatibleDC(Hdc hdc);
// The initialisation data of a printer context (createIC, createDC).
struct PrinterSetup {
  // The paper by name, any case: "A4", "Letter", "Legal", "A3", "A5" ...
  // (every standard size Qt knows, by its short name). Null or empty: the
  // system's default: the CUPS printer's own, for PDF the paper of the
  // locale (LC_PAPER), else A4.
  const char* paper = nullptr;
};

// An information context: driver "DISPLAY" gives the screen; "PDF" the PDF
// printer writing to `port`; any other driver the system printer `device`.
// initData is null or a PrinterSetup. It measures (device caps, fonts,
// text) but draws nothing. 0 when the printer or the paper does not exist.
CORVANE_PLATFORM_API Hdc createIC(const char* driver, const char* device, const char* port,
                                  const void* initData = nullptr);
// A printer device context (same arguments as createIC). Between STARTDOC
// and ENDDOC it draws on the printer's page at the printer's resolution:
// text as text in the chosen font, lines and shapes as vector paths, under
// the geometry rules above (platform/print_paint.h says how paper differs
// from a picture: raster operations other than copying draw what they
// would give on white paper, and nothing can be read back). NEWFRAME and
// the NEXTBAND after a page's band end the page. A PDF job is written to a
// file of its own beside the port and, at ENDDOC, takes the port's name or,
// when a file of that name exists, the next free of NAME-2.pdf,
// NAME-3.pdf ...; an abandoned job leaves no file.
CORVANE_PLATFORM_API Hdc createDC(const char* driver, const char* device, const char* port,
                                  const void* initData = nullptr);
CORVANE_PLATFORM_API bool deleteDC(Hdc hdc);
CORVANE_PLATFORM_API int saveDC(Hdc hdc);
CORVANE_PLATFORM_API bool restoreDC(Hdc hdc, int saved);
CORVANE_PLATFORM_API int getDeviceCaps(Hdc hdc, int index);
// Printer escapes: GETSCALINGFACTOR (out: a Point of the x and y
// exponents), GETPHYSPAGESIZE (out: a Point, the paper's size in dots),
// GETPRINTINGOFFSET (out: a Point, where device (0, 0) lies on the paper),
// STARTDOC (in: the document name), NEXTBAND (out: a Rect;
// one band, the whole page, then an empty one as the page is printed),
// NEWFRAME, ENDDOC, ABORTDOC, GETCOLORTABLE (in: an int16 index, out: a
// ColorRef; 0 on a printer without colours), SETABORTPROC (in: an
// AbortProc, asked before each page is printed; 0 abandons the job).
// Returns > 0 on success, 0 when the escape is not offered, < 0 on failure.
CORVANE_PLATFORM_API int escape(Hdc hdc, int code, int inSize, const void* in, void* out);

// ---- Mapping modes --------------------------------------------------------------
CORVANE_PLATFORM_API int setMapMode(Hdc hdc, int mode);
CORVANE_PLATFORM_API int getMapMode(Hdc hdc);
CORVANE_PLATFORM_API Point setWindowOrg(Hdc hdc, int x, int y);
CORVANE_PLATFORM_API Point setViewportOrg(Hdc hdc, int x, int y);
CORVANE_PLATFORM_API Point setWindowExt(Hdc hdc, int x, int y);
CORVANE_PLATFORM_API Point setViewportExt(Hdc hdc, int x, int y);
CORVANE_PLATFORM_API bool lpToDp(Hdc hdc, Point* points, int count);
CORVANE_PLATFORM_API bool dpToLp(Hdc hdc, Point* points, int count);

// ---- Objects ----------------------------------------------------------------------
CORVANE_PLATFORM_API Hgdiobj getStockObject(int index);
CORVANE_PLATFORM_API Hpen createPen(int style, int width, ColorRef color);
CORVANE_PLATFORM_API Hbrush createSolidBrush(ColorRef color);
CORVANE_PLATFORM_API Hbrush createHatchBrush(int hatch, ColorRef color);
// A brush that repeats the top-left 8 x 8 pixels of a bitmap.
CORVANE_PLATFORM_API Hbrush createPatternBrush(Hbitmap bitmap);
CORVANE_PLATFORM_API Hfont createFontIndirect(const LogFont& font);
CORVANE_PLATFORM_API Hfont createFont(int height, int width, int escapement, int orientation,
                                      int weight, int italic, int underline, int strikeOut,
                                      int charSet, int outPrecision, int clipPrecision,
                                      int quality, int pitchAndFamily, const char* faceName);
// Stock objects are never deleted; deleting an object that is selected into
// a context fails.
CORVANE_PLATFORM_API bool deleteObject(Hgdiobj object);
// Returns the object it replaces (for a bitmap: 0 when the bitmap does not
// fit the context).
CORVANE_PLATFORM_API Hgdiobj selectObject(Hdc hdc, Hgdiobj object);
// The LogFont of a font, the Bitmap header of a bitmap; returns bytes copied.
CORVANE_PLATFORM_API int getObject(Hgdiobj object, int size, void* out);
CORVANE_PLATFORM_API Point setBrushOrg(Hdc hdc, int x, int y);

// ---- Attributes ---------------------------------------------------------------------
CORVANE_PLATFORM_API ColorRef setTextColor(Hdc hdc, ColorRef color);
CORVANE_PLATFORM_API ColorRef getTextColor(Hdc hdc);
CORVANE_PLATFORM_API ColorRef setBkColor(Hdc hdc, ColorRef color);
CORVANE_PLATFORM_API ColorRef getBkColor(Hdc hdc);
CORVANE_PLATFORM_API int setBkMode(Hdc hdc, int mode);
CORVANE_PLATFORM_API int getBkMode(Hdc hdc);
CORVANE_PLATFORM_API int setROP2(Hdc hdc, int rop);
CORVANE_PLATFORM_API int getROP2(Hdc hdc);
CORVANE_PLATFORM_API int setTextAlign(Hdc hdc, int align);
CORVANE_PLATFORM_API int getTextAlign(Hdc hdc);
// The clip box in logical units.
CORVANE_PLATFORM_API bool getClipBox(Hdc hdc, Rect* rect);

// ---- Lines and shapes -----------------------------------------------------------------
// Returns the previous current position.
CORVANE_PLATFORM_API Point moveTo(Hdc hdc, int x, int y);
CORVANE_PLATFORM_API Point getCurrentPosition(Hdc hdc);
CORVANE_PLATFORM_API bool lineTo(Hdc hdc, int x, int y);
CORVANE_PLATFORM_API bool rectangle(Hdc hdc, int left, int top, int right, int bottom);
CORVANE_PLATFORM_API bool ellipse(Hdc hdc, int left, int top, int right, int bottom);
CORVANE_PLATFORM_API bool arc(Hdc hdc, int left, int top, int right, int bottom, int xStart,
                              int yStart, int xEnd, int yEnd);
CORVANE_PLATFORM_API bool pie(Hdc hdc, int left, int top, int right, int bottom, int xStart,
                              int yStart, int xEnd, int yEnd);
CORVANE_PLATFORM_API bool fillRect(Hdc hdc, const Rect& rect, Hbrush brush);
CORVANE_PLATFORM_API bool patBlt(Hdc hdc, int x, int y, int width, int height, uint32_t rop);
CORVANE_PLATFORM_API ColorRef setPixel(Hdc hdc, int x, int y, ColorRef color);
// 0xFFFFFFFF outside the surface or the clip region.
CORVANE_PLATFORM_API ColorRef getPixel(Hdc hdc, int x, int y);

// ---- Text ---------------------------------------------------------------------------------
CORVANE_PLATFORM_API bool textOut(Hdc hdc, int x, int y, const char* text, int count);
// Draws text expanding tabs; returns the extent: width low word, height high.
// count < 0 means up to the NUL.
CORVANE_PLATFORM_API int32_t tabbedTextOut(Hdc hdc, int x, int y, const char* text, int count,
                                           int tabCount, const int* tabStops, int tabOrigin);
CORVANE_PLATFORM_API uint32_t getTabbedTextExtent(Hdc hdc, const char* text, int count,
                                                  int tabCount, const int* tabStops);
CORVANE_PLATFORM_API uint32_t getTextExtent(Hdc hdc, const char* text, int count);
CORVANE_PLATFORM_API bool getTextMetrics(Hdc hdc, TextMetric* metrics);
CORVANE_PLATFORM_API int getTextFace(Hdc hdc, int size, char* faceName);

// ---- Bitmaps -----------------------------------------------------------------------------
// Formats: 1 plane x 1 bit (monochrome: 0 black, 1 white), 4 planes x 1 bit
// (the 16 VGA colours, plane n giving bit n of the colour index: blue,
// green, red, intensity; each scan line holds the four planes one after the
// other), and 1 plane x 8 bits (the 256-colour palette of palette256()).
// Scan lines are widthBytes long (rounded up to whole words when 0). Other
// formats give 0.
CORVANE_PLATFORM_API Hbitmap createBitmap(int width, int height, int planes, int bitsPixel,
                                          const void* bits);
CORVANE_PLATFORM_API Hbitmap createBitmapIndirect(const Bitmap& bitmap);
// A colour bitmap of the display's format (24-bit).
CORVANE_PLATFORM_API Hbitmap createCompatibleBitmap(Hdc hdc, int width, int height);
// Copies at most `count` bytes in the bitmap's own layout; returns bytes.
CORVANE_PLATFORM_API int32_t setBitmapBits(Hbitmap bitmap, uint32_t count, const void* bits);
CORVANE_PLATFORM_API int32_t getBitmapBits(Hbitmap bitmap, uint32_t count, void* bits);
// A monochrome source draws its 0 bits in the destination's text colour and
// its 1 bits in its background colour. Any ternary raster operation.
CORVANE_PLATFORM_API bool bitBlt(Hdc dst, int x, int y, int width, int height, Hdc src, int xSrc,
                                 int ySrc, uint32_t rop);
// Nearest-pixel stretching; negative sizes mirror.
CORVANE_PLATFORM_API bool stretchBlt(Hdc dst, int x, int y, int width, int height, Hdc src,
                                     int xSrc, int ySrc, int srcWidth, int srcHeight,
                                     uint32_t rop);
// The 16 VGA colours and the 256-colour palette of 8-bit bitmaps: entries
// 0-15 the VGA colours, 16-231 a 6 x 6 x 6 colour cube (levels 0, 95, 135,
// 175, 215, 255; red slowest), 232-255 greys from 8 to 238 in steps of 10.
CORVANE_PLATFORM_API ColorRef vgaColor(int index);
CORVANE_PLATFORM_API ColorRef palette256(int index);

}  // namespace corvane::win
