// The exported interface of qwin: one flat function per export and the
// export table by name.
//
// Conventions of this file:
// - Each export forwards to one operation of library.h; nothing here keeps
//   state or decides anything.
// - Pointers from callers may be null; the operations skip what they do
//   not get.
// - No exception leaves an export: the operations allocate only through
//   the repaint list (which drops a record it cannot hold) and bitmap loads
//   (which fail with result 0).
#include "qwin/qwin.h"

#include "qwin/library.h"

namespace {

template <typename F>
QwinProc proc(F f) {
  return reinterpret_cast<QwinProc>(f);
}

}  // namespace

extern "C" {

QWIN_API int16_t QCREATEWINDOW(uint16_t handle, int16_t x, int16_t y, int16_t width, int16_t height) {
  return qwin::createOutputWindow(handle, x, y, width, height);
}
QWIN_API void QDELETEWINDOW(uint16_t hwnd) { qwin::deleteOutputWindow(hwnd); }
QWIN_API void QCLEARWINDOW(uint16_t hwnd) { qwin::clearWindow(hwnd); }
QWIN_API void QCLEARBUFFER(uint16_t hwnd, int16_t flag) { qwin::clearBuffer(hwnd, flag); }
QWIN_API void QWINPRINT(uint16_t hwnd, const char* text) { qwin::textOutput(hwnd, text, true); }
QWIN_API int16_t QLOCATE(uint16_t hwnd, int16_t column, int16_t row) {
  return qwin::locate(hwnd, column, row);
}
QWIN_API int16_t INVERTLINE(uint16_t hwnd, int32_t line, const char* text) {
  return qwin::invertLine(hwnd, line, text);
}
QWIN_API int16_t UPDATETEXTLINE(uint16_t hwnd, int16_t line, const char* text) {
  return qwin::updateTextLine(hwnd, line, text);
}
QWIN_API int16_t WEP(int16_t) {
  qwin::resetLibrary();
  return 1;
}

QWIN_API void QSIZE(uint16_t hwnd, uint16_t sizeType, uint32_t packedSize) {
  qwin::takeSize(hwnd, sizeType, packedSize);
}
QWIN_API void QSCROLL(uint16_t hwnd, uint16_t message, uint16_t code, uint32_t lParam) {
  qwin::scroll(hwnd, message, code, lParam);
}
QWIN_API void QGETSCROLL(uint16_t hwnd, int16_t* horizontal, int16_t* vertical) {
  qwin::getScroll(hwnd, horizontal, vertical);
}
QWIN_API int16_t CONVERT1(uint16_t hwnd, int16_t* x, int16_t* y, int16_t direction) {
  corvane::win::Point p{x ? *x : 0, y ? *y : 0};
  p = qwin::convert(hwnd, p, direction);
  if (x) *x = qwin::w16(p.x);
  if (y) *y = qwin::w16(p.y);
  return qwin::w16(p.y);
}
QWIN_API int16_t QGETSCREENDATA(uint16_t hwnd, int16_t dx, int16_t dy, int16_t* rows, int32_t* line,
                                int16_t* columns) {
  return qwin::screenData(hwnd, dx, dy, rows, line, columns);
}

QWIN_API int16_t QSTYLE(uint16_t hwnd, int16_t foreground, int16_t background, int16_t penStyle,
                        int16_t hatch, int16_t penWidth) {
  return qwin::style(hwnd, foreground, background, penStyle, hatch, penWidth);
}
QWIN_API int16_t QFONT(uint16_t hwnd, int16_t height, int16_t width, int16_t weight, int16_t flags,
                       int16_t family) {
  return qwin::font(hwnd, height, width, weight, flags, family);
}
QWIN_API void QMOVETO(uint16_t hwnd, int16_t x, int16_t y) { qwin::drawMoveTo(hwnd, x, y); }
QWIN_API void QLINETO(uint16_t hwnd, int16_t x, int16_t y) { qwin::drawLineTo(hwnd, x, y); }
QWIN_API void QRECT(uint16_t hwnd, int16_t width, int16_t height) { qwin::drawRect(hwnd, width, height); }
QWIN_API void QARC(uint16_t hwnd, int16_t rx, int16_t ry, int16_t start, int16_t end) {
  qwin::drawArc(hwnd, rx, ry, start, end);
}
QWIN_API void QPIE(uint16_t hwnd, int16_t radius, int16_t start, int16_t end) {
  qwin::drawPie(hwnd, radius, start, end);
}
QWIN_API void QDRAWMODE(int16_t mode) { qwin::drawMode(mode); }
QWIN_API int16_t QMAPMODE(uint16_t hwnd, int16_t mode) { return qwin::mapMode(hwnd, mode); }
QWIN_API int16_t QDRAWBITMAP(uint16_t hwnd, const char* fileName) {
  return qwin::drawBitmap(hwnd, fileName);
}
QWIN_API int16_t QDRAWBITMAP1(uint16_t hwnd, uint16_t hdc, int16_t x, int16_t y, const char* fileName) {
  return qwin::drawBitmapFile(hwnd, hdc, x, y, fileName);
}
QWIN_API void QPAINT(uint16_t hwnd, uint16_t hdc, int16_t colourFlag) {
  qwin::paint(hwnd, hdc, colourFlag);
}
QWIN_API void DELPRINTERIC(void) { qwin::deletePrinterIC(); }

QWIN_API char* QANSIUPPER(char* text) { return qwin::ansiUpperInPlace(text); }
QWIN_API char* QANSILOWER(char* text) { return qwin::ansiLowerInPlace(text); }
QWIN_API void QOEMTOANSI(const char* source, char* destination) { qwin::oemToAnsiText(source, destination); }
QWIN_API void QANSITOOEM(const char* source, char* destination) { qwin::ansiToOemText(source, destination); }
QWIN_API uint32_t QGETVERSION(void) { return QWIN_VERSION; }

QWIN_API const QwinExportTable* QWINEXPORTS(void) {
#define QWIN_ENTRY(name) {#name, proc(name)}
  static const QwinExport entries[] = {
      // Output windows and text
      QWIN_ENTRY(QCREATEWINDOW), QWIN_ENTRY(QDELETEWINDOW), QWIN_ENTRY(QCLEARWINDOW),
      QWIN_ENTRY(QCLEARBUFFER), QWIN_ENTRY(QWINPRINT), QWIN_ENTRY(QLOCATE), QWIN_ENTRY(INVERTLINE),
      QWIN_ENTRY(UPDATETEXTLINE), QWIN_ENTRY(WEP),
      // Scrolling and conversion
      QWIN_ENTRY(QSIZE), QWIN_ENTRY(QSCROLL), QWIN_ENTRY(QGETSCROLL), QWIN_ENTRY(CONVERT1),
      QWIN_ENTRY(QGETSCREENDATA),
      // Drawing and the repaint
      QWIN_ENTRY(QSTYLE), QWIN_ENTRY(QFONT), QWIN_ENTRY(QMOVETO), QWIN_ENTRY(QLINETO), QWIN_ENTRY(QRECT),
      QWIN_ENTRY(QARC), QWIN_ENTRY(QPIE), QWIN_ENTRY(QDRAWMODE), QWIN_ENTRY(QMAPMODE),
      QWIN_ENTRY(QDRAWBITMAP), QWIN_ENTRY(QDRAWBITMAP1), QWIN_ENTRY(QPAINT), QWIN_ENTRY(DELPRINTERIC),
      // System services
      QWIN_ENTRY(QANSIUPPER), QWIN_ENTRY(QANSILOWER), QWIN_ENTRY(QOEMTOANSI), QWIN_ENTRY(QANSITOOEM),
      QWIN_ENTRY(QGETVERSION),
  };
#undef QWIN_ENTRY
  static const QwinExportTable table = {sizeof entries / sizeof entries[0], entries};
  return &table;
}

}  // extern "C"
