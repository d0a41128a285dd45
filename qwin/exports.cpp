// The exported interface of qwin: one flat function per export and the
// export table by name, made from QWIN_EXPORT_LIST.
//
// Conventions of this file:
// - Each export forwards to one operation of library.h; nothing here keeps
//   state or decides anything.
// - Pointers from callers may be null; the operations skip what they do
//   not get.
// - No exception leaves an export. Window records, repaint lists and the
//   platform below allocate; an allocation failure ends the operation where
//   it happened and the export returns its failure result (qwin.h).
#include <type_traits>

#include <span>

#include "qwin/dialogs.h"
#include "qwin/file_dialog.h"
#include "qwin/library.h"
#include "qwin/menus.h"
#include "qwin/procedures.h"
#include "qwin/qwin.h"

namespace {

// Erases a function's own type so that exports of different signatures fit one table column. Only
// the pointer's type changes: a caller must cast it back to the TYPE of its QWIN_EXPORT_LIST entry
// before calling, since a call through another function type is undefined.
template <typename F>
QwinProc proc(F f) {
  return reinterpret_cast<QwinProc>(f);
}

// Runs an export's body; an exception becomes `failure`.
template <typename R, typename Body>
R guarded(R failure, Body&& body) noexcept {
  try {
    // R is deduced from the failure argument, not from the body, so call sites spell the type out
    // as int16_t{0}; a plain 0 would make R an int.
    return body();
  } catch (...) {
    // Nothing is rolled back here: whatever the body changed before the exception stays changed.
    return failure;
  }
}

// The form for exports without a result, picked by the single argument. The caller gets no sign of
// a failure. The catch-all must stay, because an exception leaving a noexcept function ends the
// program.
template <typename Body>
void guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

QWIN_API int16_t QCREATEWINDOW(uint16_t handle, int16_t x, int16_t y, int16_t width, int16_t height) {
  return guarded(int16_t{0}, [&] { return qwin::createOutputWindow(handle, x, y, width, height); });
}
QWIN_API void QDELETEWINDOW(uint16_t hwnd) {
  guarded([&] { qwin::deleteOutputWindow(hwnd); });
}
QWIN_API void QCLEARWINDOW(uint16_t hwnd) {
  guarded([&] { qwin::clearWindow(hwnd); });
}
QWIN_API void QCLEARBUFFER(uint16_t hwnd, int16_t flag) {
  guarded([&] { qwin::clearBuffer(hwnd, flag); });
}
// The true asks textOutput to record the text as well as write it.
QWIN_API void QWINPRINT(uint16_t hwnd, const char* text) {
  guarded([&] { qwin::textOutput(hwnd, text, true); });
}
QWIN_API int16_t QLOCATE(uint16_t hwnd, int16_t column, int16_t row) {
  return guarded(int16_t{0}, [&] { return qwin::locate(hwnd, column, row); });
}
QWIN_API int16_t INVERTLINE(uint16_t hwnd, int32_t line, const char* text) {
  return guarded(int16_t{0}, [&] { return qwin::invertLine(hwnd, line, text); });
}
QWIN_API int16_t UPDATETEXTLINE(uint16_t hwnd, int16_t line, const char* text) {
  return guarded(int16_t{0}, [&] { return qwin::updateTextLine(hwnd, line, text); });
}
// The argument is ignored, and the result is 1 even when the reset throws, because the void form
// of guarded swallows the exception first.
QWIN_API int16_t WEP(int16_t) {
  guarded([] { qwin::resetLibrary(); });
  return 1;
}

QWIN_API void QSIZE(uint16_t hwnd, uint16_t sizeType, uint32_t packedSize) {
  guarded([&] { qwin::takeSize(hwnd, sizeType, packedSize); });
}
QWIN_API void QSCROLL(uint16_t hwnd, uint16_t message, uint16_t code, uint32_t lParam) {
  guarded([&] { qwin::scroll(hwnd, message, code, lParam); });
}
QWIN_API void QGETSCROLL(uint16_t hwnd, int16_t* horizontal, int16_t* vertical) {
  guarded([&] { qwin::getScroll(hwnd, horizontal, vertical); });
}
QWIN_API int16_t CONVERT1(uint16_t hwnd, int16_t* x, int16_t* y, int16_t direction) {
  // Read outside the guard because the value serves twice: as the input coordinate and as the
  // result when the conversion throws. A null y counts as 0.
  const int16_t given = y ? *y : int16_t{0};
  return guarded(given, [&] {
    corvane::win::Point p{x ? *x : 0, given};
    // Direction 1 goes from logical units to pixels, any other value from pixels to logical units.
    // In MM_TEXT the point comes back as it was, so x 10 and y 20 give 10, 20 and the result 20.
    p = qwin::convert(hwnd, p, direction);
    // The caller's variables are written only after convert has returned, so an exception in it
    // leaves both as they were.
    if (x) *x = qwin::w16(p.x);
    if (y) *y = qwin::w16(p.y);
    // The converted y is also the result, so a caller that passed a null y still receives it.
    return qwin::w16(p.y);
  });
}
QWIN_API int16_t QGETSCREENDATA(uint16_t hwnd, int16_t dx, int16_t dy, int16_t* rows, int32_t* line,
                                int16_t* columns) {
  return guarded(int16_t{0}, [&] { return qwin::screenData(hwnd, dx, dy, rows, line, columns); });
}

QWIN_API int16_t QSTYLE(uint16_t hwnd, int16_t foreground, int16_t background, int16_t penStyle,
                        int16_t hatch, int16_t penWidth) {
  return guarded(int16_t{0},
                 [&] { return qwin::style(hwnd, foreground, background, penStyle, hatch, penWidth); });
}
QWIN_API int16_t QFONT(uint16_t hwnd, int16_t height, int16_t width, int16_t weight, int16_t flags,
                       int16_t family) {
  return guarded(int16_t{0}, [&] { return qwin::font(hwnd, height, width, weight, flags, family); });
}
QWIN_API void QMOVETO(uint16_t hwnd, int16_t x, int16_t y) {
  guarded([&] { qwin::drawMoveTo(hwnd, x, y); });
}
QWIN_API void QLINETO(uint16_t hwnd, int16_t x, int16_t y) {
  guarded([&] { qwin::drawLineTo(hwnd, x, y); });
}
QWIN_API void QRECT(uint16_t hwnd, int16_t width, int16_t height) {
  guarded([&] { qwin::drawRect(hwnd, width, height); });
}
QWIN_API void QARC(uint16_t hwnd, int16_t rx, int16_t ry, int16_t start, int16_t end) {
  guarded([&] { qwin::drawArc(hwnd, rx, ry, start, end); });
}
QWIN_API void QPIE(uint16_t hwnd, int16_t radius, int16_t start, int16_t end) {
  guarded([&] { qwin::drawPie(hwnd, radius, start, end); });
}
// Takes no window: the mode is one of the library's globals and holds for every window until it is
// set again.
QWIN_API void QDRAWMODE(int16_t mode) { qwin::drawMode(mode); }
QWIN_API int16_t QMAPMODE(uint16_t hwnd, int16_t mode) {
  return guarded(int16_t{0}, [&] { return qwin::mapMode(hwnd, mode); });
}
QWIN_API int16_t QDRAWBITMAP(uint16_t hwnd, const char* fileName) {
  return guarded(int16_t{0}, [&] { return qwin::drawBitmap(hwnd, fileName); });
}
// Uses the operation that draws without recording; an hdc of 0 makes it paint hwnd.
QWIN_API int16_t QDRAWBITMAP1(uint16_t hwnd, uint16_t hdc, int16_t x, int16_t y, const char* fileName) {
  return guarded(int16_t{0}, [&] { return qwin::drawBitmapFile(hwnd, hdc, x, y, fileName); });
}
QWIN_API void QPAINT(uint16_t hwnd, uint16_t hdc, int16_t colourFlag) {
  guarded([&] { qwin::paint(hwnd, hdc, colourFlag); });
}
// The context is otherwise kept from its first use. Deleting it is not final, as printerIC makes a
// new one on the next need.
QWIN_API void DELPRINTERIC(void) {
  guarded([] { qwin::deletePrinterIC(); });
}

// The conversions and the version allocate nothing.
QWIN_API char* QANSIUPPER(char* text) { return qwin::ansiUpperInPlace(text); }
QWIN_API char* QANSILOWER(char* text) { return qwin::ansiLowerInPlace(text); }
// No size is passed, so the destination must have room for the whole converted text and its NUL.
// It may be the source itself.
QWIN_API void QOEMTOANSI(const char* source, char* destination) { qwin::oemToAnsiText(source, destination); }
QWIN_API void QANSITOOEM(const char* source, char* destination) { qwin::ansiToOemText(source, destination); }
QWIN_API uint32_t QGETVERSION(void) { return QWIN_VERSION; }

QWIN_API int16_t QSTOPAPP(uint16_t hwnd, const char* moduleName) {
  return guarded(int16_t{0}, [&] { return qwin::stopApplication(hwnd, moduleName); });
}
QWIN_API void QSETTIMER(uint16_t hwnd, int16_t interval) {
  guarded([&] { qwin::setWindowTimer(hwnd, interval); });
}
// The type comes before the window here, unlike in most exports. Both are 16-bit integers, so
// swapped arguments would still compile.
QWIN_API void QCURSOR(int16_t type, uint16_t hwnd) {
  guarded([&] { qwin::cursor(type, hwnd); });
}
QWIN_API int16_t QSHOWWINDOW(uint16_t hwnd, int16_t command) {
  return guarded(int16_t{0}, [&] { return qwin::showProgramWindow(hwnd, command); });
}
QWIN_API int16_t QSIZEWINDOW(uint16_t hwnd, int16_t x, int16_t y, int16_t width, int16_t height) {
  return guarded(int16_t{0}, [&] { return qwin::sizeWindow(hwnd, x, y, width, height); });
}
QWIN_API uint16_t QGETPROGWINDOW(uint16_t hwnd, const char* moduleName) {
  return guarded(uint16_t{0}, [&] { return qwin::getProgramWindow(hwnd, moduleName); });
}
// The class buffer is input as well as output: a leading blank restarts the search, anything else
// continues after the window given last. That position is a library global, so all callers share
// one search.
QWIN_API uint16_t QGETWINDOW(uint16_t hwnd, char* className, int16_t classSize, char* text,
                             int16_t textSize) {
  return guarded(uint16_t{0}, [&] { return qwin::getWindowInList(hwnd, className, classSize, text, textSize); });
}
QWIN_API uint16_t QGETSESSIONWINDOW(uint16_t hwnd, const char* classPrefix) {
  return guarded(uint16_t{0}, [&] { return qwin::getSessionWindow(hwnd, classPrefix); });
}
QWIN_API void QBACKGROUND(uint16_t hwnd, int16_t brush) {
  guarded([&] { qwin::background(hwnd, brush); });
}
QWIN_API void QWINDOWTITLE(uint16_t hwnd, const char* text) {
  guarded([&] { qwin::windowTitle(hwnd, text); });
}
QWIN_API uint32_t QSETSYSTEMFONT(uint16_t hwnd) {
  return guarded(uint32_t{0}, [&] { return qwin::setSystemFont(hwnd); });
}
QWIN_API int16_t QGETDEVICEINFO(int16_t index) {
  return guarded(int16_t{0}, [&] { return qwin::deviceInfo(index); });
}

QWIN_API int16_t QMAKEDIALOG(uint16_t owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t id,
                             int16_t type, const char* text) {
  return guarded(int16_t{0}, [&] { return qwin::makeDialog(owner, x, y, width, height, id, type, text); });
}
// The dialog procedures take lParam as intptr_t so that it can carry a pointer. The failure result
// 0 is also what a dialog procedure returns for a message it did not handle.
QWIN_API int32_t DYNAMICDLG(uint16_t hwnd, uint16_t message, uint16_t wParam, intptr_t lParam) {
  return guarded(int32_t{0}, [&] { return qwin::dynamicDialogProc(hwnd, message, wParam, lParam); });
}
QWIN_API int32_t INPUTDLG(uint16_t hwnd, uint16_t message, uint16_t wParam, intptr_t lParam) {
  return guarded(int32_t{0}, [&] { return qwin::inputDialogProc(hwnd, message, wParam, lParam); });
}
QWIN_API int16_t KILLDIALOG(void) {
  return guarded(int16_t{0}, [] { return qwin::killDialog(); });
}
QWIN_API void QSETDLGTITLE(const char* text) {
  guarded([&] { qwin::setDialogTitle(text); });
}
QWIN_API int16_t QSETDLGITEM(int16_t id, int16_t first, int16_t last, int16_t flags, const char* text) {
  return guarded(int16_t{0}, [&] { return qwin::setDialogItem(id, first, last, flags, text); });
}
QWIN_API int16_t QGETDLGITEM(int16_t id, char* buffer, int16_t size) {
  return guarded(int16_t{0}, [&] { return qwin::getDialogItem(id, buffer, size); });
}
QWIN_API int16_t QENABLEITEM(uint16_t dialog, int16_t id, int16_t enable) {
  return guarded(int16_t{0}, [&] { return qwin::enableDialogItem(dialog, id, enable); });
}
QWIN_API int16_t QSETFOCUS(int16_t id) {
  return guarded(int16_t{0}, [&] { return qwin::setDialogFocus(id); });
}
QWIN_API int16_t QINPUT(uint16_t owner, const char* prompt, char* buffer, int16_t size, int16_t length,
                        int16_t x, int16_t y) {
  return guarded(int16_t{0}, [&] { return qwin::inputDialog(owner, prompt, buffer, size, length, x, y); });
}
// In the Windows hook convention 0 lets the message go on to its normal handling, so a failure
// here does not swallow input.
QWIN_API int32_t MSGFILTER(int code, uint16_t wParam, intptr_t lParam) {
  return guarded(int32_t{0}, [&] { return qwin::messageFilter(code, wParam, lParam); });
}

QWIN_API void QWINMENU(uint16_t hwnd, const char* text) {
  guarded([&] { qwin::windowMenu(hwnd, text); });
}
QWIN_API void QMENUITEM(uint16_t hwnd, int16_t id, int16_t enable, int16_t check) {
  guarded([&] { qwin::menuItem(hwnd, id, enable, check); });
}
QWIN_API uint16_t QCLIPBOARD(uint16_t owner, int16_t operation, const char* text, uint16_t format) {
  return guarded(uint16_t{0}, [&] { return qwin::clipboard(owner, operation, text, format); });
}

// The address is a 32-bit number to be handed to QFARPROC or QCALLPROC, which take the same type;
// 0 means failure.
QWIN_API uint32_t QGETPROCADRESS(const char* name) {
  return guarded(uint32_t{0}, [&] { return qwin::procedureAddress(name); });
}
QWIN_API int32_t QFARPROC(uint32_t address) {
  return guarded(int32_t{0}, [&] {
    // Keeps the low 16 bits of the result and extends their sign: 65535 becomes -1 and 65536
    // becomes 0. QCALLPROC returns its result without this step.
    return static_cast<int32_t>(static_cast<int16_t>(qwin::callProcedure(address, {}, nullptr)));
  });
}
QWIN_API int32_t QCALLPROC(uint32_t address, const QwinArgument* arguments, int16_t count, int16_t* status) {
  // Set before the call so that the status is defined even if callProcedure throws before it
  // stores one.
  if (status) *status = QWIN_CALL_NO_PROCEDURE;
  return guarded(int32_t{0}, [&] {
    // A null array or a count of zero or less becomes an empty list. Without the test a count of
    // -1 would turn into a huge size_t.
    const size_t n = arguments && count > 0 ? static_cast<size_t>(count) : 0;
    // The span only refers to the caller's array, which must stay valid until the call returns.
    return qwin::callProcedure(address, std::span<const QwinArgument>(arguments, n), status);
  });
}

QWIN_API void QFILES(uint16_t owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize) {
  guarded([&] { qwin::files(owner, path, pathSize, fileName, fileNameSize); });
}
// Unlike QFILES this keeps the list attributes set before, so QFILETYPE has to come first, with no
// QFILES in between, as that resets them. A null caption leaves the resource's title.
QWIN_API void QFILES1(uint16_t owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize,
                      const char* caption) {
  guarded([&] { qwin::filesWithCaption(owner, path, pathSize, fileName, fileNameSize, caption); });
}
// The first argument is ignored. The attributes are stored for the next QFILES1 and returned
// unchanged.
QWIN_API uint16_t QFILETYPE(int16_t, uint16_t attributes) { return qwin::fileType(attributes); }
// The file dialog is run with this export as its procedure, so its messages pass through the guard
// too and no exception unwinds into the platform's dialog code.
QWIN_API int32_t OPENDLG(uint16_t hwnd, uint16_t message, uint16_t wParam, intptr_t lParam) {
  return guarded(int32_t{0}, [&] { return qwin::openDialogProc(hwnd, message, wParam, lParam); });
}

// Every export of the list has the type its entry names.
#define QWIN_CHECK_TYPE(name, type) \
  static_assert(std::is_same_v<decltype(&name), type>, #name " does not have the type " #type);
// The comparison is exact: changing one parameter from int16_t to uint16_t stops the build here,
// whereas the cast in proc would accept it silently.
QWIN_EXPORT_LIST(QWIN_CHECK_TYPE)
#undef QWIN_CHECK_TYPE

QWIN_API const QwinExportTable* QWINEXPORTS(void) {
// The list has no separators, so each entry brings its own comma: WEP gives {"WEP", proc(WEP)},
// and the last comma is allowed in an initializer.
#define QWIN_ENTRY(name, type) {#name, proc(name)},
  // Static, because the returned table points into this array and callers may keep that pointer
  // after the call.
  static const QwinExport entries[] = {QWIN_EXPORT_LIST(QWIN_ENTRY)};
#undef QWIN_ENTRY
  // The count is taken from the array, so it follows the list when an export is added or removed.
  static const QwinExportTable table = {sizeof entries / sizeof entries[0], entries};
  return &table;
}

}  // extern "C"
