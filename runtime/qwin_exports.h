// The exports of qwin that Corvane calls, bound by name from the library's
// export table (qwin/qwin.h). The run-time library and the shell reach qwin
// only through this table; the statements that arrive later add their
// exports to the list below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qwin/qwin.h"

namespace corvane::runtime {

// X(member, export name, type). Every export of these lists must be in the
// table; a library without one of them is not used.
#define CORVANE_QWIN_CALLS(X)                          \
  X(createWindow, QCREATEWINDOW, QwinCreateWindowFn)   \
  X(deleteWindow, QDELETEWINDOW, QwinWindowFn)         \
  X(clearWindow, QCLEARWINDOW, QwinWindowFn)           \
  X(print, QWINPRINT, QwinPrintFn)                     \
  X(locate, QLOCATE, QwinLocateFn)                     \
  X(size, QSIZE, QwinSizeFn)                           \
  X(scroll, QSCROLL, QwinScrollFn)                     \
  X(style, QSTYLE, QwinStyleFn)                        \
  X(font, QFONT, QwinFontFn)                           \
  X(paint, QPAINT, QwinPaintFn)                        \
  X(deletePrinterIC, DELPRINTERIC, QwinVoidFn)         \
  X(wep, WEP, QwinWepFn)                               \
  X(ansiUpper, QANSIUPPER, QwinAnsiCaseFn)             \
  X(ansiLower, QANSILOWER, QwinAnsiCaseFn)             \
  X(oemToAnsi, QOEMTOANSI, QwinCharsetFn)              \
  X(ansiToOem, QANSITOOEM, QwinCharsetFn)              \
  X(getVersion, QGETVERSION, QwinGetVersionFn)       \
  /* the window and graphics statements, the shell */ \
  X(getScroll, QGETSCROLL, QwinGetScrollFn)           \
  X(convert, CONVERT1, QwinConvertFn)                 \
  X(moveTo, QMOVETO, QwinPointFn)                     \
  X(lineTo, QLINETO, QwinPointFn)                     \
  X(rect, QRECT, QwinRectFn)                          \
  X(arc, QARC, QwinArcFn)                             \
  X(pie, QPIE, QwinPieFn)                             \
  X(mapMode, QMAPMODE, QwinMapModeFn)                 \
  X(drawBitmap, QDRAWBITMAP, QwinDrawBitmapFn)        \
  X(drawBitmapFile, QDRAWBITMAP1, QwinDrawBitmap1Fn)  \
  X(stopApp, QSTOPAPP, QwinStopAppFn)                 \
  X(setTimer, QSETTIMER, QwinSetTimerFn)              \
  X(cursor, QCURSOR, QwinCursorFn)                    \
  X(showWindow, QSHOWWINDOW, QwinShowWindowFn)        \
  X(sizeWindow, QSIZEWINDOW, QwinSizeWindowFn)        \
  X(programWindow, QGETPROGWINDOW, QwinFindWindowFn)  \
  X(background, QBACKGROUND, QwinBackgroundFn)        \
  X(windowTitle, QWINDOWTITLE, QwinPrintFn)           \
  X(setSystemFont, QSETSYSTEMFONT, QwinSetSystemFontFn) \
  X(makeDialog, QMAKEDIALOG, QwinMakeDialogFn)        \
  X(killDialog, KILLDIALOG, QwinKillDialogFn)         \
  X(setDlgItem, QSETDLGITEM, QwinSetDlgItemFn)        \
  X(getDlgItem, QGETDLGITEM, QwinGetDlgItemFn)        \
  X(input, QINPUT, QwinInputFn)                       \
  X(windowMenu, QWINMENU, QwinMenuFn)                 \
  X(menuItem, QMENUITEM, QwinMenuItemFn)              \
  X(clipboard, QCLIPBOARD, QwinClipboardFn)           \
  X(getProcAddress, QGETPROCADRESS, QwinGetProcFn)    \
  X(callProc, QCALLPROC, QwinCallProcFn)              \
  X(files, QFILES, QwinFilesFn)

struct QwinExports {
#define CORVANE_QWIN_MEMBER(member, name, type) type member = nullptr;
  CORVANE_QWIN_CALLS(CORVANE_QWIN_MEMBER)
#undef CORVANE_QWIN_MEMBER
};

// Binds every export of the list from the table; returns the names it did
// not find (empty: all bound).
std::vector<std::string> bindQwin(const QwinExportTable* table, QwinExports* out);

// The shared library, loaded once: dlopen with RTLD_LOCAL, bound through
// QWINEXPORTS. Unloading calls WEP.
class QwinLibrary {
 public:
  QwinLibrary() = default;
  QwinLibrary(const QwinLibrary&) = delete;
  QwinLibrary& operator=(const QwinLibrary&) = delete;
  ~QwinLibrary();

  // Loads the library at `path`; false with the reason when it cannot be
  // loaded or lacks an export of the list.
  bool load(const std::string& path, std::string* error);
  const QwinExports& exports() const { return exports_; }
  bool loaded() const { return handle_ != nullptr; }

  // Where the program finds the library: lib/libqwin.so beside the
  // program's bin folder, else libqwin.so in the program's own folder, else
  // the name alone (the loader's search path).
  static std::string defaultPath();

 private:
  void* handle_ = nullptr;
  QwinExports exports_;
};

}  // namespace corvane::runtime
