/* The exports of qwin, each once: X(NAME, TYPE), TYPE being the typedef of
 * qwin.h that a caller casts the export table's procedure to. The export
 * table (exports.cpp), the version script (exports.map.in) and the tests'
 * expectations are made from this list; qwin.h documents each export.
 * Plain preprocessor text with no includes, so that the version script can
 * be made from it by the C preprocessor alone. */
#ifndef QWIN_EXPORT_LIST_H
#define QWIN_EXPORT_LIST_H

#define QWIN_EXPORT_LIST(X)                 \
  /* Output windows and text */             \
  X(QCREATEWINDOW, QwinCreateWindowFn)      \
  X(QDELETEWINDOW, QwinWindowFn)            \
  X(QCLEARWINDOW, QwinWindowFn)             \
  X(QCLEARBUFFER, QwinClearBufferFn)        \
  X(QWINPRINT, QwinPrintFn)                 \
  X(QLOCATE, QwinLocateFn)                  \
  X(INVERTLINE, QwinInvertLineFn)           \
  X(UPDATETEXTLINE, QwinUpdateTextLineFn)   \
  X(WEP, QwinWepFn)                         \
  /* Scrolling and coordinate conversion */ \
  X(QSIZE, QwinSizeFn)                      \
  X(QSCROLL, QwinScrollFn)                  \
  X(QGETSCROLL, QwinGetScrollFn)            \
  X(CONVERT1, QwinConvertFn)                \
  X(QGETSCREENDATA, QwinScreenDataFn)       \
  /* Drawing and the repaint */             \
  X(QSTYLE, QwinStyleFn)                    \
  X(QFONT, QwinFontFn)                      \
  X(QMOVETO, QwinPointFn)                   \
  X(QLINETO, QwinPointFn)                   \
  X(QRECT, QwinRectFn)                      \
  X(QARC, QwinArcFn)                        \
  X(QPIE, QwinPieFn)                        \
  X(QDRAWMODE, QwinDrawModeFn)              \
  X(QMAPMODE, QwinMapModeFn)                \
  X(QDRAWBITMAP, QwinDrawBitmapFn)          \
  X(QDRAWBITMAP1, QwinDrawBitmap1Fn)        \
  X(QPAINT, QwinPaintFn)                    \
  X(DELPRINTERIC, QwinVoidFn)               \
  /* System services */                     \
  X(QANSIUPPER, QwinAnsiCaseFn)             \
  X(QANSILOWER, QwinAnsiCaseFn)             \
  X(QOEMTOANSI, QwinCharsetFn)              \
  X(QANSITOOEM, QwinCharsetFn)              \
  X(QGETVERSION, QwinGetVersionFn)          \
  /* Window services */                     \
  X(QSTOPAPP, QwinStopAppFn)                \
  X(QSETTIMER, QwinSetTimerFn)              \
  X(QCURSOR, QwinCursorFn)                  \
  X(QSHOWWINDOW, QwinShowWindowFn)          \
  X(QSIZEWINDOW, QwinSizeWindowFn)          \
  X(QGETPROGWINDOW, QwinFindWindowFn)       \
  X(QGETWINDOW, QwinGetWindowFn)            \
  X(QGETSESSIONWINDOW, QwinFindWindowFn)    \
  X(QBACKGROUND, QwinBackgroundFn)          \
  X(QWINDOWTITLE, QwinPrintFn)              \
  X(QSETSYSTEMFONT, QwinSetSystemFontFn)    \
  X(QGETDEVICEINFO, QwinDeviceInfoFn) \
  /* Dialogs */                             \
  X(QMAKEDIALOG, QwinMakeDialogFn)          \
  X(DYNAMICDLG, QwinDialogProcFn)           \
  X(INPUTDLG, QwinDialogProcFn)             \
  X(KILLDIALOG, QwinKillDialogFn)           \
  X(QSETDLGTITLE, QwinSetTitleFn)           \
  X(QSETDLGITEM, QwinSetDlgItemFn)          \
  X(QGETDLGITEM, QwinGetDlgItemFn)          \
  X(QENABLEITEM, QwinEnableItemFn)          \
  X(QSETFOCUS, QwinSetFocusFn)              \
  X(QINPUT, QwinInputFn)                    \
  X(MSGFILTER, QwinHookFn)                  \
  /* Menus, the clipboard, functions by name */ \
  X(QWINMENU, QwinMenuFn)                   \
  X(QMENUITEM, QwinMenuItemFn)              \
  X(QCLIPBOARD, QwinClipboardFn)            \
  X(QGETPROCADRESS, QwinGetProcFn)          \
  X(QFARPROC, QwinFarProcFn)                \
  X(QCALLPROC, QwinCallProcFn)              \
  /* The file-open dialog */                \
  X(QFILES, QwinFilesFn)                    \
  X(QFILES1, QwinFiles1Fn)                  \
  X(QFILETYPE, QwinFileTypeFn)              \
  X(OPENDLG, QwinDialogProcFn)

#endif /* QWIN_EXPORT_LIST_H */
