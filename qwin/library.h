// The library's state and its operations, inside the library.
//
// One set of globals serves every caller: the window table, the drawing
// and text background modes, the printer information context with its
// scaling exponents. Each exported operation (exports.cpp) calls one of the
// functions below; they work on the record of the window they name, which
// the lookup has made current.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/win.h"
#include "qwin/output_window.h"

namespace qwin {

struct Library {
  WindowTable windows;
  int drawMode = corvane::win::R2_COPYPEN;  // or R2_NOTXORPEN
  int bkMode = corvane::win::OPAQUE;        // text background: OPAQUE or TRANSPARENT
  corvane::win::Hdc printerIC = 0;          // kept from first need until DELPRINTERIC
  int exponentX = 0, exponentY = 0;         // the printer's GETSCALINGFACTOR
  corvane::win::Hinstance instance = 0;
  bool classRegistered = false;
  // The window searches' enumeration position (the window QGETWINDOW gave
  // last) and the window whose cursor was shown last.
  corvane::win::Hwnd enumeration = 0;
  corvane::win::Hwnd cursorOwner = 0;

  bool xorMode() const { return drawMode == corvane::win::R2_NOTXORPEN; }
};

Library& lib();
// Back to the state at load: slots free, printer context deleted, class
// unregistered.
void resetLibrary();

// ---- Windows (windows.cpp) ----------------------------------------------------
// Looks a handle up (0: the current window), registering a new one: a fresh
// record with the stock system fixed font, the arrow cursor, line height and
// character width measured, scroll ranges brought up to date. Null on failure.
OutputWindow* lookupWindow(uint16_t hwnd);

// A device context for one operation: the printer's information context for
// the printer page (kept afterwards), else the window's own (released at the
// end). get() is 0 when there is none.
class WindowDC {
 public:
  explicit WindowDC(uint16_t hwnd);
  ~WindowDC();
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  corvane::win::Hdc get() const { return hdc_; }
  explicit operator bool() const { return hdc_ != 0; }

 private:
  uint16_t hwnd_;
  corvane::win::Hdc hdc_;
};

// The printer's information context, made on first need from the "device"
// entry of [windows] in win.ini; 0 when there is no printer.
corvane::win::Hdc printerIC();
void deletePrinterIC();
// For the printer page: a printer-unit measure brought to the page's units.
int16_t pageX(const OutputWindow& w, int v);
int16_t pageY(const OutputWindow& w, int v);

int16_t createOutputWindow(uint16_t handle, int16_t x, int16_t y, int16_t width, int16_t height);
void deleteOutputWindow(uint16_t hwnd);

// ---- Text (text.cpp) ------------------------------------------------------------
// Writes text at the current position, recording it when `record` is set.
void textOutput(uint16_t hwnd, const char* text, bool record);
int16_t locate(uint16_t hwnd, int16_t column, int16_t row);
int16_t invertLine(uint16_t hwnd, int32_t line, const char* text);
int16_t updateTextLine(uint16_t hwnd, int16_t line, const char* text);
void clearWindow(uint16_t hwnd);
void clearBuffer(uint16_t hwnd, int16_t flag);
// Appends a record to the window's list unless the drawing mode is XOR.
void appendRecord(OutputWindow& w, uint16_t kind, std::initializer_list<int> fields,
                  const char* text = nullptr);

// ---- Scrolling and conversion (scrolling.cpp) -------------------------------------
// Grows the extent to cover (x, y) (stored coordinates); nothing in XOR mode.
void extendContent(OutputWindow& w, int x, int y);
// Recomputes the scroll maxima. With `keep` clear a change first validates
// the client area so that it causes no repaint; with it set pending repaints
// stay pending.
void updateScrollRanges(OutputWindow& w, bool keep);
// Converts a point with the current window's mapping mode: direction 1
// logical to pixels, other directions pixels to logical; both sides positive
// downwards. Unchanged in MM_TEXT.
corvane::win::Point convert(uint16_t hwnd, corvane::win::Point p, int direction);
void takeSize(uint16_t hwnd, uint16_t sizeType, uint32_t packedSize);
void scroll(uint16_t hwnd, uint16_t message, uint16_t code, uint32_t lParam);
void getScroll(uint16_t hwnd, int16_t* horizontal, int16_t* vertical);
int16_t screenData(uint16_t hwnd, int16_t dx, int16_t dy, int16_t* rows, int32_t* line,
                   int16_t* columns);

// ---- Drawing (drawing.cpp) ----------------------------------------------------------
int16_t style(uint16_t hwnd, int16_t foreground, int16_t background, int16_t penStyle,
              int16_t hatch, int16_t penWidth);
int16_t font(uint16_t hwnd, int16_t height, int16_t width, int16_t weight, int16_t flags,
             int16_t family);
// Makes the window's font from a font record's values and measures it, on
// `hdc` or (0) on the window's own context.
void createWindowFont(OutputWindow& w, corvane::win::Hdc hdc, int height, int width, int weight,
                      int flags, int familyWord);
void drawMoveTo(uint16_t hwnd, int16_t x, int16_t y);
void drawLineTo(uint16_t hwnd, int16_t x, int16_t y);
void drawRect(uint16_t hwnd, int16_t width, int16_t height);
void drawArc(uint16_t hwnd, int16_t rx, int16_t ry, int16_t start, int16_t end);
void drawPie(uint16_t hwnd, int16_t radius, int16_t start, int16_t end);
void drawMode(int16_t mode);
int16_t mapMode(uint16_t hwnd, int16_t mode);
int16_t drawBitmap(uint16_t hwnd, const char* fileName);
// Draws a bitmap file on hdc at (x, y) (hdc 0: paints hwnd) without
// recording; 1 when drawn. The current window's content grows to cover it.
int16_t drawBitmapFile(uint16_t hwnd, corvane::win::Hdc hdc, int x, int y, const char* fileName);

// The pen and brush of a window's style, selected into a context for one
// primitive and deleted afterwards.
class StyleObjects {
 public:
  StyleObjects(const OutputWindow& w, corvane::win::Hdc hdc, bool withBrush);
  ~StyleObjects();
  StyleObjects(const StyleObjects&) = delete;
  StyleObjects& operator=(const StyleObjects&) = delete;

 private:
  corvane::win::Hdc hdc_;
  corvane::win::Hpen pen_;
  corvane::win::Hbrush brush_;
  corvane::win::Hgdiobj oldPen_ = 0, oldBrush_ = 0;
};

// ---- System services (services.cpp) ---------------------------------------------------
// Case of Windows-1252 text in place; returns `text`.
char* ansiUpperInPlace(char* text);
char* ansiLowerInPlace(char* text);
// Character-set conversion of a NUL-terminated text into `destination`,
// which may be `source`.
void oemToAnsiText(const char* source, char* destination);
void ansiToOemText(const char* source, char* destination);

// ---- Window services (window_services.cpp) ---------------------------------------------
// The searches step through hwnd's list of top-level windows: QGETWINDOW's
// step (restarted when the class buffer begins with a blank), the first
// window whose class begins with a prefix, the first window without parent
// of a program (module file name, any case).
uint16_t getWindowInList(uint16_t hwnd, char* className, int16_t classSize, char* text,
                         int16_t textSize);
uint16_t getSessionWindow(uint16_t hwnd, const char* prefix);
uint16_t getProgramWindow(uint16_t hwnd, const char* name);
// Closes hwnd (no name) or every window of the program `name`.
int16_t stopApplication(uint16_t hwnd, const char* name);
int16_t showProgramWindow(uint16_t hwnd, int16_t command);
int16_t sizeWindow(uint16_t hwnd, int16_t x, int16_t y, int16_t width, int16_t height);
void windowTitle(uint16_t hwnd, const char* text);
void background(uint16_t hwnd, int16_t index);
uint32_t setSystemFont(uint16_t hwnd);
int16_t deviceInfo(int16_t index);
void cursor(int16_t type, uint16_t hwnd);
void setWindowTimer(uint16_t hwnd, int16_t interval);
// ---- The clipboard (clipboard.cpp) -------------------------------------------------------
uint16_t clipboard(corvane::win::Hwnd owner, int16_t operation, const char* text, uint16_t format);

// ---- Repaint (paint.cpp) --------------------------------------------------------------
void paint(uint16_t hwnd, corvane::win::Hdc hdc, int16_t colourFlag);

}  // namespace qwin
