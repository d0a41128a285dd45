/* qwin: output windows, text, drawing, the repaint list and the system
 * services.
 *
 * Callers load the shared library (dlopen with RTLD_LOCAL) and bind it
 * through one symbol, QWINEXPORTS, which returns the export table: one
 * {name, procedure} entry for every export of QWIN_EXPORT_LIST
 * (qwin/export_list.h), found by its name with qwinFindExport and cast to
 * the typedef the list names. The exports are also visible under their own
 * names with C linkage; nothing else of the library is.
 *
 * Conventions:
 *   - Arguments are 16-bit integers, 16-bit handles (windows, device
 *     contexts) and pointers to NUL-terminated Windows-1252 text or to
 *     caller's integers; results are 16-bit unless said otherwise. The
 *     library copies whatever it keeps.
 *   - Every export that names a window looks it up in the window table of
 *     eight slots, registering a handle it has not seen, and makes it the
 *     current window. Window handle 0 names the current window of the
 *     previous call; QWIN_PRINTER_PAGE (0xFFFF) names the printer page, a
 *     window that is never shown and only records.
 *   - No export reports an error. An export fails when its window cannot be
 *     looked up (table full), when it needs a device context and gets none,
 *     or when memory runs out inside it: it then does nothing further and
 *     returns the failure result its contract below gives (0 unless said
 *     otherwise). What it did before memory ran out stays done. No
 *     exception ever leaves an export.
 *   - Callers write y growing downwards in every mapping mode.
 *   - One thread: the thread that started the window system layer.
 *   - WEP ends the library's life: call it before unloading; it frees every
 *     window's repaint list and returns the library to its state at load.
 *
 * The repaint list of a window holds one record per text string and drawing
 * operation, back to back in 16-bit words: a kind word (QWIN_REC_*) and the
 * kind's fields; text and bitmap records end in their characters and one NUL
 * byte, padded to a whole word (5 + n/2 words for n characters).
 *
 *   kind 1 text    x, y, n, characters      kind 6 rect    x, y, width, height
 *   kind 2 font    height, width, weight,   kind 7 arc     x, y, rx, ry, start, end
 *                  flags, family word       kind 8 pie     x, y, r, start, end
 *   kind 4 move    x, y                     kind 9 style   fg, bg, pen, hatch, width
 *   kind 5 line    x, y                     kind 10 bitmap x, y, n, file name
 */
#ifndef QWIN_QWIN_H
#define QWIN_QWIN_H

#include <stdint.h>
#include <string.h>

#include "qwin/export_list.h"

#if defined(QWIN_BUILDING)
#define QWIN_API __attribute__((visibility("default")))
#else
#define QWIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QWIN_WINDOW_SLOTS = 8,
  QWIN_PRINTER_PAGE = 0xFFFF
};

/* Repaint-list record kinds (3 is not used). */
enum {
  QWIN_REC_TEXT = 1, QWIN_REC_FONT = 2, QWIN_REC_MOVE = 4, QWIN_REC_LINE = 5,
  QWIN_REC_RECT = 6, QWIN_REC_ARC = 7, QWIN_REC_PIE = 8, QWIN_REC_STYLE = 9,
  QWIN_REC_BITMAP = 10
};

/* Colour indexes 0-7: black, blue, green, cyan, red, magenta, yellow, white. */

typedef void (*QwinProc)(void);
typedef struct QwinExport {
  const char* name;
  QwinProc proc; /* cast to the typedef of the export */
} QwinExport;
typedef struct QwinExportTable {
  uint32_t count;
  const QwinExport* entries;
} QwinExportTable;

QWIN_API const QwinExportTable* QWINEXPORTS(void);

/* The procedure of export `name`, or 0. */
static inline QwinProc qwinFindExport(const QwinExportTable* table, const char* name) {
  uint32_t i;
  for (i = 0; table && i < table->count; ++i) {
    if (strcmp(table->entries[i].name, name) == 0) return table->entries[i].proc;
  }
  return 0;
}

/* ---- Output windows and text ----------------------------------------------
 * QCREATEWINDOW (handle, x, y, width, height): with x = -1 adopts the
 *   existing window `handle` and registers and clears the printer page;
 *   returns the printer page's slot + 1. Otherwise `handle` is an instance
 *   handle: creates and shows a window of class "qWindow" at x, y, width,
 *   height (it paints, sizes and scrolls itself through this library and
 *   frees its slot when destroyed) and returns its slot + 1. 0 on failure.
 * QDELETEWINDOW (hwnd): a registered window is cleared as by QCLEARWINDOW,
 *   its repaint list freed and its slot given back; the window itself and
 *   its font stay. An unregistered handle: nothing.
 * QCLEARWINDOW (hwnd): an empty page: scrolled to the top left, repaint
 *   list, position, origin and extents emptied, no inverted line, MM_TEXT,
 *   the arrow cursor; the window is erased at once. Colours, font, pen,
 *   hatch, background, size state and timer stay.
 * QCLEARBUFFER (hwnd, flag): empties the repaint list and the extents only;
 *   positions, origin and drawing state stay. The window repaints without
 *   erasing, so it shows what it showed until that is covered. flag != 0
 *   also brings the scroll bars up to the empty content; flag 0 leaves them
 *   for a following QSIZE or drawing to set. Nothing at all when the list
 *   is already empty.
 * QWINPRINT (hwnd, text): writes text at the current position and records
 *   it; a final line feed moves to the start of the next line (and is not
 *   drawn); tabs expand every eight average character widths.
 * QLOCATE (hwnd, column, row): moves to a character cell (counted from 0);
 *   returns the stored y (the row negated outside MM_TEXT); 0 on failure.
 * INVERTLINE (hwnd, line, text): marks text line `line` to be drawn white on
 *   blue when the window is repainted and writes the text without recording
 *   it; returns 0.
 * UPDATETEXTLINE (hwnd, line, text): overwrites, in place, the characters of
 *   every text record of text line `line` that holds at least as many
 *   characters as the new text (a record keeps its character count);
 *   returns the number of records changed (0 on failure). Nothing is drawn.
 * WEP (code): frees every window's repaint list, deletes the printer's
 *   context and unregisters the window class: the library is as at load.
 *   `code` is not used; returns 1.
 */
typedef int16_t (*QwinCreateWindowFn)(uint16_t handle, int16_t x, int16_t y, int16_t width,
                                      int16_t height);
typedef void (*QwinWindowFn)(uint16_t hwnd);
typedef void (*QwinClearBufferFn)(uint16_t hwnd, int16_t flag);
typedef void (*QwinPrintFn)(uint16_t hwnd, const char* text);
typedef int16_t (*QwinLocateFn)(uint16_t hwnd, int16_t column, int16_t row);
typedef int16_t (*QwinInvertLineFn)(uint16_t hwnd, int32_t line, const char* text);
typedef int16_t (*QwinUpdateTextLineFn)(uint16_t hwnd, int16_t line, const char* text);
typedef int16_t (*QwinWepFn)(int16_t code);

QWIN_API int16_t QCREATEWINDOW(uint16_t handle, int16_t x, int16_t y, int16_t width, int16_t height);
QWIN_API void QDELETEWINDOW(uint16_t hwnd);
QWIN_API void QCLEARWINDOW(uint16_t hwnd);
QWIN_API void QCLEARBUFFER(uint16_t hwnd, int16_t flag);
QWIN_API void QWINPRINT(uint16_t hwnd, const char* text);
QWIN_API int16_t QLOCATE(uint16_t hwnd, int16_t column, int16_t row);
QWIN_API int16_t INVERTLINE(uint16_t hwnd, int32_t line, const char* text);
QWIN_API int16_t UPDATETEXTLINE(uint16_t hwnd, int16_t line, const char* text);
QWIN_API int16_t WEP(int16_t code);

/* ---- Scrolling and coordinate conversion -----------------------------------
 * QSIZE (hwnd, sizeType, packedSize): takes a WM_SIZE notification (wParam,
 *   lParam as received: width in the low word, height in the high word):
 *   keeps the size state and client size and brings the scroll bars up to
 *   date.
 * QSCROLL (hwnd, message, code, lParam): takes WM_HSCROLL (276) or
 *   WM_VSCROLL (277): SB_LINEUP/DOWN move 32 pixels, SB_PAGEUP/DOWN a client
 *   size, SB_THUMBPOSITION to the thumb (low word of lParam), SB_TOP and
 *   SB_BOTTOM to the ends; other codes, or a bar without a range, nothing.
 * QGETSCROLL (hwnd, horizontal, vertical): the two thumb positions in
 *   pixels (0, 0 on failure); null pointers are skipped.
 * CONVERT1 (hwnd, x, y, direction): converts the point in place with the
 *   current window's mapping mode (direction 1: logical to pixels, other:
 *   pixels to logical), both sides positive downwards; returns the new y.
 *   On failure the point stays and its y is returned.
 * QGETSCREENDATA (hwnd, dx, dy, rows, line, columns): the whole rows and
 *   columns the client area holds and the text line under the pixel offset
 *   (dx, dy) of the view; null pointers are skipped. Returns 1, 0 on
 *   failure (outputs unwritten).
 */
typedef void (*QwinSizeFn)(uint16_t hwnd, uint16_t sizeType, uint32_t packedSize);
typedef void (*QwinScrollFn)(uint16_t hwnd, uint16_t message, uint16_t code, uint32_t lParam);
typedef void (*QwinGetScrollFn)(uint16_t hwnd, int16_t* horizontal, int16_t* vertical);
typedef int16_t (*QwinConvertFn)(uint16_t hwnd, int16_t* x, int16_t* y, int16_t direction);
typedef int16_t (*QwinScreenDataFn)(uint16_t hwnd, int16_t dx, int16_t dy, int16_t* rows,
                                    int32_t* line, int16_t* columns);

QWIN_API void QSIZE(uint16_t hwnd, uint16_t sizeType, uint32_t packedSize);
QWIN_API void QSCROLL(uint16_t hwnd, uint16_t message, uint16_t code, uint32_t lParam);
QWIN_API void QGETSCROLL(uint16_t hwnd, int16_t* horizontal, int16_t* vertical);
QWIN_API int16_t CONVERT1(uint16_t hwnd, int16_t* x, int16_t* y, int16_t direction);
QWIN_API int16_t QGETSCREENDATA(uint16_t hwnd, int16_t dx, int16_t dy, int16_t* rows, int32_t* line,
                                int16_t* columns);

/* ---- Drawing ----------------------------------------------------------------
 * QSTYLE (hwnd, foreground, background, penStyle, hatch, penWidth):
 *   foreground 0-7, background -7..7 (negative: transparent text
 *   background); -32000 keeps a colour, -1 keeps pen style, hatch or width.
 *   Hatch 0 fills with the background colour, n >= 1 with hatch style
 *   n - 1. Records the style; returns 1, 0 on failure.
 * QFONT (hwnd, height, width, weight, flags, family): makes the window's
 *   font and measures it; family codes 1 roman, 2 swiss, 3 OEM modern, 4 OEM
 *   script, 5 OEM roman, 7 modern, 6 and any other code the system fixed
 *   font; flags bit 0 italic, bit 1 underline. Records it; returns 1, 0 on
 *   failure.
 * QMOVETO (hwnd, x, y) moves the position; QLINETO (hwnd, x, y) draws a line
 *   to (x, y) and moves there; QRECT (hwnd, width, height) draws a rectangle
 *   with its corner at the position; QARC (hwnd, rx, ry, start, end) and
 *   QPIE (hwnd, radius, start, end) draw centred on the position (angles in
 *   degrees, 0 pointing down, 90 right, drawn counter-clockwise). Each draws
 *   at once and records.
 * QDRAWMODE (mode): 0 copy, 1 XOR for every window (XOR drawing is not
 *   recorded and vanishes at the next repaint); other values change nothing.
 * QMAPMODE (hwnd, mode): keeps the window's mapping mode (MM_ value) for
 *   what follows and returns it; 0 on failure.
 * QDRAWBITMAP (hwnd, fileName): draws a raw bitmap file at the current
 *   position and records it, even when the file cannot be drawn (a repaint
 *   tries again); returns 1, 0 on failure.
 * QDRAWBITMAP1 (hwnd, hdc, x, y, fileName): draws a bitmap file on a device
 *   context at (x, y) (hdc 0: paints the window) without recording; returns
 *   1 when it drew, else 0.
 * QPAINT (hwnd, hdc, colourFlag): replays the repaint list: hdc 0 handles
 *   WM_PAINT; a printer device context prints (colour flag 0: black on white
 *   or white on black).
 * DELPRINTERIC (): deletes the printer's information context; the next use
 *   of the printer page makes a new one from win.ini.
 */
typedef int16_t (*QwinStyleFn)(uint16_t hwnd, int16_t foreground, int16_t background,
                               int16_t penStyle, int16_t hatch, int16_t penWidth);
typedef int16_t (*QwinFontFn)(uint16_t hwnd, int16_t height, int16_t width, int16_t weight,
                              int16_t flags, int16_t family);
typedef void (*QwinPointFn)(uint16_t hwnd, int16_t x, int16_t y);
typedef void (*QwinRectFn)(uint16_t hwnd, int16_t width, int16_t height);
typedef void (*QwinArcFn)(uint16_t hwnd, int16_t rx, int16_t ry, int16_t start, int16_t end);
typedef void (*QwinPieFn)(uint16_t hwnd, int16_t radius, int16_t start, int16_t end);
typedef void (*QwinDrawModeFn)(int16_t mode);
typedef int16_t (*QwinMapModeFn)(uint16_t hwnd, int16_t mode);
typedef int16_t (*QwinDrawBitmapFn)(uint16_t hwnd, const char* fileName);
typedef int16_t (*QwinDrawBitmap1Fn)(uint16_t hwnd, uint16_t hdc, int16_t x, int16_t y,
                                     const char* fileName);
typedef void (*QwinPaintFn)(uint16_t hwnd, uint16_t hdc, int16_t colourFlag);
typedef void (*QwinVoidFn)(void);

QWIN_API int16_t QSTYLE(uint16_t hwnd, int16_t foreground, int16_t background, int16_t penStyle,
                        int16_t hatch, int16_t penWidth);
QWIN_API int16_t QFONT(uint16_t hwnd, int16_t height, int16_t width, int16_t weight, int16_t flags,
                       int16_t family);
QWIN_API void QMOVETO(uint16_t hwnd, int16_t x, int16_t y);
QWIN_API void QLINETO(uint16_t hwnd, int16_t x, int16_t y);
QWIN_API void QRECT(uint16_t hwnd, int16_t width, int16_t height);
QWIN_API void QARC(uint16_t hwnd, int16_t rx, int16_t ry, int16_t start, int16_t end);
QWIN_API void QPIE(uint16_t hwnd, int16_t radius, int16_t start, int16_t end);
QWIN_API void QDRAWMODE(int16_t mode);
QWIN_API int16_t QMAPMODE(uint16_t hwnd, int16_t mode);
QWIN_API int16_t QDRAWBITMAP(uint16_t hwnd, const char* fileName);
QWIN_API int16_t QDRAWBITMAP1(uint16_t hwnd, uint16_t hdc, int16_t x, int16_t y, const char* fileName);
QWIN_API void QPAINT(uint16_t hwnd, uint16_t hdc, int16_t colourFlag);
QWIN_API void DELPRINTERIC(void);

/* ---- System services: character sets and the version -----------------------
 * Text is Windows-1252 ("ANSI"); DOS text is code page 437 ("OEM").
 * QANSIUPPER (text), QANSILOWER (text): convert `text` to upper or lower
 *   case in place (ASCII, the Latin-1 letters, S/Z/OE with caron or
 *   ligature and Y with diaeresis; other bytes stay) and return `text` (0
 *   for a null text).
 * QOEMTOANSI (source, destination), QANSITOOEM (source, destination):
 *   convert the NUL-terminated `source` into `destination`, which holds at
 *   least as many bytes and may be `source` itself; characters without a
 *   counterpart take a look-alike (box drawing + - |, shades #, accented
 *   letters their base letter) or '?'. Nothing happens when either pointer
 *   is null.
 * QGETVERSION (): the system version in the old packed form: low byte the
 *   major version (3), next byte the minor version (10), high word the DOS
 *   version with its major version in the high byte (5.00):
 *   QWIN_VERSION = 0x05000A03.
 */
enum { QWIN_VERSION = 0x05000A03 };

typedef char* (*QwinAnsiCaseFn)(char* text);
typedef void (*QwinCharsetFn)(const char* source, char* destination);
typedef uint32_t (*QwinGetVersionFn)(void);

QWIN_API char* QANSIUPPER(char* text);
QWIN_API char* QANSILOWER(char* text);
QWIN_API void QOEMTOANSI(const char* source, char* destination);
QWIN_API void QANSITOOEM(const char* source, char* destination);
QWIN_API uint32_t QGETVERSION(void);

/* ---- Window services ----------------------------------------------------------
 * These take any window of the process (not only output windows) and do
 * not register it; window handle 0 names the current output window of the
 * previous call, and the printer page is no window here. Module names are
 * the file part of a window's module file name (the program's executable,
 * "corvane"), compared without regard to case.
 * QGETWINDOW (hwnd, className, classSize, text, textSize): steps through
 *   the top-level windows: when className begins with a blank the search
 *   restarts at the first window of hwnd's list, otherwise it goes on after
 *   the window it gave last. Fills the buffers (at most size - 1 bytes and
 *   a NUL; null buffers are skipped) with the window's class and text and
 *   returns it; 0 at the end of the list.
 * QGETSESSIONWINDOW (hwnd, classPrefix): the first top-level window whose
 *   class name (read into 12 bytes) begins with the prefix; 0 if none.
 * QGETPROGWINDOW (hwnd, moduleName): the first top-level window without
 *   parent or owner of the program `moduleName`; 0 if none.
 * QSTOPAPP (hwnd, moduleName): without a name (null or empty) posts the
 *   close system command (WM_SYSCOMMAND, SC_CLOSE) to hwnd and returns 1
 *   (0 when hwnd is no window); with one posts it to every top-level window
 *   of that program and returns how many it asked.
 * QSHOWWINDOW (hwnd, command): shows the window with an SW_ command;
 *   returns 1 when it was visible before.
 * QSIZEWINDOW (hwnd, x, y, width, height): moves and sizes the window (its
 *   whole rectangle) and repaints it; 1 on success.
 * QWINDOWTITLE (hwnd, text): the window's title.
 * QBACKGROUND (hwnd, brush): the output window's background: stock brush
 *   0 white, 1 light grey, 2 grey, 3 dark grey, 4 black, 5 none (other
 *   values change nothing). Kept in the record, which every repaint puts
 *   back as the class brush; the client area is erased and repainted.
 * QSETSYSTEMFONT (hwnd): sends WM_SETFONT with the stock system fixed font
 *   (no redraw); returns the window's answer.
 * QGETDEVICEINFO (index): a device capability (GetDeviceCaps index) of the
 *   display.
 * QCURSOR (type, hwnd): type 1 the I-beam, 2 the hourglass, 3 the cross,
 *   any other positive or zero type the arrow: the output window keeps the
 *   cursor and shows it. -2 (a hit test in the client area): shows the
 *   window's kept cursor unless it is already the one shown. -1 (a mouse
 *   move): shows the cursor the window keeps (nothing for a window that is
 *   not an output window).
 * QSETTIMER (hwnd, interval): starts timer 1 of the output window with the
 *   interval in milliseconds (WM_TIMER with wParam 1 reaches the window);
 *   0 stops it. A running timer keeps its interval until it is stopped.
 */
typedef int16_t (*QwinStopAppFn)(uint16_t hwnd, const char* moduleName);
typedef void (*QwinSetTimerFn)(uint16_t hwnd, int16_t interval);
typedef void (*QwinCursorFn)(int16_t type, uint16_t hwnd);
typedef int16_t (*QwinShowWindowFn)(uint16_t hwnd, int16_t command);
typedef int16_t (*QwinSizeWindowFn)(uint16_t hwnd, int16_t x, int16_t y, int16_t width,
                                    int16_t height);
typedef uint16_t (*QwinFindWindowFn)(uint16_t hwnd, const char* name);
typedef uint16_t (*QwinGetWindowFn)(uint16_t hwnd, char* className, int16_t classSize, char* text,
                                    int16_t textSize);
typedef void (*QwinBackgroundFn)(uint16_t hwnd, int16_t brush);
typedef uint32_t (*QwinSetSystemFontFn)(uint16_t hwnd);
typedef int16_t (*QwinDeviceInfoFn)(int16_t index);

QWIN_API int16_t QSTOPAPP(uint16_t hwnd, const char* moduleName);
QWIN_API void QSETTIMER(uint16_t hwnd, int16_t interval);
QWIN_API void QCURSOR(int16_t type, uint16_t hwnd);
QWIN_API int16_t QSHOWWINDOW(uint16_t hwnd, int16_t command);
QWIN_API int16_t QSIZEWINDOW(uint16_t hwnd, int16_t x, int16_t y, int16_t width, int16_t height);
QWIN_API uint16_t QGETPROGWINDOW(uint16_t hwnd, const char* moduleName);
QWIN_API uint16_t QGETWINDOW(uint16_t hwnd, char* className, int16_t classSize, char* text,
                             int16_t textSize);
QWIN_API uint16_t QGETSESSIONWINDOW(uint16_t hwnd, const char* classPrefix);
QWIN_API void QBACKGROUND(uint16_t hwnd, int16_t brush);
QWIN_API void QWINDOWTITLE(uint16_t hwnd, const char* text);
QWIN_API uint32_t QSETSYSTEMFONT(uint16_t hwnd);
QWIN_API int16_t QGETDEVICEINFO(int16_t index);

/* ---- Dialogs ------------------------------------------------------------------
 * A program builds a dialog item by item into one of six dialog blocks and
 * runs it modally; every command of the dialog goes to the block's owner
 * as WM_COMMAND (wParam the id, lParam the dialog window in the low word
 * and 0 in the high word) and an answer of 0 ends the dialog. Dialog units
 * are 2 pixels each way; the items get the system fixed font (8 x 16), so
 * 4 units across and 8 down hold a character.
 *
 * QMAKEDIALOG (owner, x, y, width, height, id, type, text): the low byte of
 *   type is a kind or a command, its high byte (signed) an item's text
 *   limit (1-127; 0 and negative: none).
 *   - 0 begins a dialog with a caption bar and a close box, `text` its
 *     caption, at (x, y) in the owner's client area; a negative height
 *     makes it a scrolling dialog of that height (its own vertical bar,
 *     Page Up / Page Down scroll it). Returns -1 when all six blocks are
 *     taken (or memory runs out), else 0. The new block becomes current.
 *   - 30 begins a framed dialog (no caption bar, no close box).
 *   - 100 runs the current block's dialog and returns when it has ended
 *     (0); the block is freed and the block current before it was begun is
 *     current again. Without a block begun and not yet run: nothing.
 *   - any other value adds an item of that kind to the current block (at
 *     most 100; without a block begun and not yet run: nothing). Kinds 1
 *     check box, 2 icon, 3 grey rectangle, 4 black frame, 5 text, 6
 *     multi-line edit, 7 sorted list, 8 vertical and 9 horizontal scroll
 *     bar, 10 group box, 11 push button, 12 radio button, 13 default push
 *     button, 14 check box with its text on the left, 15 three-state check
 *     box, 16 centred edit, 17 right-aligned edit, 18 edit, 19 list, 20
 *     centred and 21 right-aligned text, 22 edit without border, 23
 *     scrolling edit, 24 right-aligned edit without border, 25 scrolling
 *     right-aligned edit without border, 26 drop-down list; any other kind
 *     is a text. A negative id becomes the negated number of items so far.
 *     The first item of kind 13, 17, 18 or 22 and up has the focus when
 *     the dialog starts (its text selected).
 *   The template is the platform's (platform/dialog.h): a header of caption
 *   length + 16 bytes (its item count byte reads 1 until the dialog runs)
 *   and an item of text length + 17 bytes each; texts are cut to 255.
 *   While the dialog runs the owner receives command 0 as it opens (an
 *   answer 0 closes it at once), then the commands of its buttons (clicks),
 *   lists and the drop-down list (a choice; a double click in a list), the
 *   keyboard's Enter (1) and Escape (2) whatever control has the focus,
 *   and the close box as command 2 (once). Edit fields and focus changes
 *   send none. A dialog run while
 *   another of this library runs is owned on screen by that one, which is
 *   disabled meanwhile; its commands still go to its own owner.
 * DYNAMICDLG, INPUTDLG (hwnd, message, wParam, lParam): the dialog
 *   procedures of the dialogs QMAKEDIALOG and QINPUT run.
 * KILLDIALOG (): ends every running dialog without a command to its owner
 *   (its run returns and frees its block; its later commands are dropped),
 *   the file-open dialog as its Abbruch does, and frees every block begun
 *   but never run. The main program calls it before each run and when it
 *   stops its runs. Returns 1 when there was a dialog, else 0.
 * QSETDLGTITLE (text): the current block's dialog's caption.
 * QSETDLGITEM (id, first, last, flags, text): sets item `id` of the current
 *   block's running dialog. text is not used when it is null or starts
 *   with the byte 1. Kind 1: checked when flags & 4, and its text; kind 12:
 *   with first and last non-zero and flags & 4, checks it and unchecks the
 *   others from first to last, and its text; kinds 5, 11, 13, 18: the text;
 *   kind 26: the entries of "entry;entry;..." (an entry starting with '@'
 *   is added without it and selected; text after the last ';' is dropped).
 *   flags & 2 gives the item the focus. Returns 1, 0 for no such item.
 * QGETDLGITEM (id, buffer, size): kind 1 returns 1 when the box is checked,
 *   else 0. Kinds 17 and 18 copy their text and kind 26 its selected entry
 *   (empty: none) into buffer, at most size - 1 bytes and a NUL; return 0.
 *   Other kinds and unknown ids read nothing and return 0.
 * QENABLEITEM (dialog window, id, enable): enables or disables an item of
 *   any dialog; returns 1 when it was disabled before, 0 otherwise.
 * QSETFOCUS (id): focuses an item of the current block's dialog and selects
 *   its first 80 characters; returns 1, 0 for no such item.
 * QINPUT (owner, prompt, buffer, size, length, x, y): a one-line input
 *   dialog at (x, y) (-1, -1: at (20, 20)) showing `prompt` and an edit
 *   field with the buffer's text, which is cut to the most characters: the
 *   length, 254 when it is 0, negative or above 254, and never more than
 *   size - 1. Enter, the OK command or a right click in the dialog copy the
 *   field's text into buffer and return 1; Escape and the close box do
 *   nothing. Returns 0 without changing the buffer when no block is free
 *   or the dialog was ended by KILLDIALOG.
 * MSGFILTER (code, wParam, lParam): the message-filter hook installed while
 *   a dialog of QMAKEDIALOG or QINPUT runs: in such a dialog Enter gives
 *   command 1 and Escape command 2 whatever control has the focus (unless
 *   the OK or Cancel button is disabled; a multi-line edit with
 *   ES_WANTRETURN keeps Enter), and Page Down and Page Up scroll a
 *   scrolling dialog.
 */
typedef int16_t (*QwinMakeDialogFn)(uint16_t owner, int16_t x, int16_t y, int16_t width, int16_t height,
                                    int16_t id, int16_t type, const char* text);
typedef int32_t (*QwinDialogProcFn)(uint16_t hwnd, uint16_t message, uint16_t wParam, intptr_t lParam);
typedef int16_t (*QwinKillDialogFn)(void);
typedef void (*QwinSetTitleFn)(const char* text);
typedef int16_t (*QwinSetDlgItemFn)(int16_t id, int16_t first, int16_t last, int16_t flags, const char* text);
typedef int16_t (*QwinGetDlgItemFn)(int16_t id, char* buffer, int16_t size);
typedef int16_t (*QwinEnableItemFn)(uint16_t dialog, int16_t id, int16_t enable);
typedef int16_t (*QwinSetFocusFn)(int16_t id);
typedef int16_t (*QwinInputFn)(uint16_t owner, const char* prompt, char* buffer, int16_t size, int16_t length,
                               int16_t x, int16_t y);
typedef int32_t (*QwinHookFn)(int code, uint16_t wParam, intptr_t lParam);

QWIN_API int16_t QMAKEDIALOG(uint16_t owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t id,
                             int16_t type, const char* text);
QWIN_API int32_t DYNAMICDLG(uint16_t hwnd, uint16_t message, uint16_t wParam, intptr_t lParam);
QWIN_API int32_t INPUTDLG(uint16_t hwnd, uint16_t message, uint16_t wParam, intptr_t lParam);
QWIN_API int16_t KILLDIALOG(void);
QWIN_API void QSETDLGTITLE(const char* text);
QWIN_API int16_t QSETDLGITEM(int16_t id, int16_t first, int16_t last, int16_t flags, const char* text);
QWIN_API int16_t QGETDLGITEM(int16_t id, char* buffer, int16_t size);
QWIN_API int16_t QENABLEITEM(uint16_t dialog, int16_t id, int16_t enable);
QWIN_API int16_t QSETFOCUS(int16_t id);
QWIN_API int16_t QINPUT(uint16_t owner, const char* prompt, char* buffer, int16_t size, int16_t length,
                        int16_t x, int16_t y);
QWIN_API int32_t MSGFILTER(int code, uint16_t wParam, intptr_t lParam);

/* ---- Menus ----------------------------------------------------------------------
 * QWINMENU (hwnd, text): builds a menu bar from descriptions, one call per
 *   entry. A description is words separated by blanks or commas: the
 *   entry's title, then the items of its popup; in every word but its
 *   first character '_' stands for a blank; a title starting with ">>>"
 *   (which is dropped) stands at the right end of the bar; an item starting
 *   with "___" is a separator. Entry t (0, 1, ... in the order added) gives
 *   its k-th item (separators not counted) the command 1000 t + 1001 + k;
 *   an entry without items is itself the command 1000 (t + 1). At most 19
 *   entries: later descriptions add nothing. "#" attaches the menu built so
 *   far to the window and shows it (it stays the menu built on); an empty
 *   or null text removes the window's menu and starts afresh. The menu
 *   under construction is shared by all windows. Text is cut to 255.
 * QMENUITEM (hwnd, id, enable, check): the window's menu item `id`: enable
 *   -1 unchanged, 0 greyed, other enabled; check -1 unchanged, 0 no mark,
 *   other marked. The bar is drawn again for an id that is a multiple of
 *   1000.
 */
typedef void (*QwinMenuFn)(uint16_t hwnd, const char* text);
typedef void (*QwinMenuItemFn)(uint16_t hwnd, int16_t id, int16_t enable, int16_t check);

QWIN_API void QWINMENU(uint16_t hwnd, const char* text);
QWIN_API void QMENUITEM(uint16_t hwnd, int16_t id, int16_t enable, int16_t check);

/* ---- The clipboard --------------------------------------------------------------
 * QCLIPBOARD (owner, operation, text, format): formats CF_TEXT (1), CF_SYLK
 *   (4), CF_DIF (5) (platform/clipboard.h).
 *   1 get: a movable global memory block (platform/system.h) holding the
 *     clipboard's data up to its first NUL and a NUL (n + 1 bytes for n
 *     characters), which the caller owns and frees; 0 when the format is
 *     not there or memory runs out.
 *   2 put: puts `text` (null: empty) on the clipboard in `format`; 1, 0
 *     when it could not.
 *   3: 1 when the format is on the clipboard, else 0. Other operations: 0.
 */
typedef uint16_t (*QwinClipboardFn)(uint16_t owner, int16_t operation, const char* text, uint16_t format);

QWIN_API uint16_t QCLIPBOARD(uint16_t owner, int16_t operation, const char* text, uint16_t format);

/* ---- System functions by name -------------------------------------------------
 * QGETPROCADRESS (name): the procedure address (nonzero, the same for the
 *   same name for the life of the process) of "MODULE.FUNCTION" or of a
 *   bare function name of the modules USER, GDI, KERNEL and KEYBOARD (in
 *   this order); 0 when there is none. Names compare without regard to
 *   case. The modules: USER, GDI, KERNEL, KEYBOARD (the system functions of
 *   docs/system-functions.md), QWIN and QDBSERV (the two libraries'
 *   exports, as far as a program can give their parameters), and any other
 *   name LIB: a C function of the shared library libLIB.so (qwin/procedures.h
 *   says how it is found and called).
 * QFARPROC (address): calls the procedure without arguments and returns its
 *   result's low 16 bits sign-extended; 0 for an address that names none.
 * QCALLPROC (address, arguments, count, status): calls the procedure with
 *   `count` arguments in the order the program wrote them and returns its
 *   result: 16-bit results sign-extended, 32-bit ones as they are (a
 *   foreign function's as a C int). Each argument is a word or a far
 *   pointer the caller has translated into the memory it names: `data` and
 *   the `size` bytes there the function may read, and write when
 *   `writable`; data null is a null pointer. A pointer parameter also takes
 *   two zero words (a Long 0) as a null pointer; a 32-bit parameter takes
 *   two words, the low word first. No function writes outside the bytes a
 *   pointer names. *status (when not null): QWIN_CALL_DONE, or
 *   QWIN_CALL_NO_PROCEDURE for an address that names none, or
 *   QWIN_CALL_BAD_ARGUMENTS when the arguments do not fit the function's
 *   parameters (nothing is called; the result is 0).
 */
enum { QWIN_ARG_WORD = 0, QWIN_ARG_POINTER = 1 };
enum { QWIN_CALL_DONE = 0, QWIN_CALL_NO_PROCEDURE = 1, QWIN_CALL_BAD_ARGUMENTS = 2 };

typedef struct QwinArgument {
  uint16_t kind;      /* QWIN_ARG_WORD or QWIN_ARG_POINTER */
  uint16_t word;      /* a word's value */
  uint16_t writable;  /* a pointer: nonzero when the function may write */
  uint16_t reserved;
  uint32_t size;      /* a pointer: the bytes at data */
  char* data;         /* a pointer: the memory it names, null for a null pointer */
} QwinArgument;

typedef uint32_t (*QwinGetProcFn)(const char* name);
typedef int32_t (*QwinFarProcFn)(uint32_t address);
typedef int32_t (*QwinCallProcFn)(uint32_t address, const QwinArgument* arguments, int16_t count,
                                  int16_t* status);

QWIN_API uint32_t QGETPROCADRESS(const char* name);
QWIN_API int32_t QFARPROC(uint32_t address);
QWIN_API int32_t QCALLPROC(uint32_t address, const QwinArgument* arguments, int16_t count, int16_t* status);

/* ---- The file-open dialog --------------------------------------------------------
 * QFILES (owner, path, pathSize, fileName, fileNameSize): the dialog
 *   "OPENBOX": an edit field (401) for a name or a filter, the list (404)
 *   of the folder's files that match and of its folders as "[name]" (and
 *   "[..]"), the folder (403), OK (1) and Abbruch (2). `path` is a folder
 *   and a filter ("data/" and "*.txt"; split at the last '/' or '\'; no folder:
 *   the current one; no filter: "*.*", which is every name). A filter's
 *   fixed extension (".txt" in "*.txt") is added to a typed name without
 *   one; a wildcard extension adds none; a filter without one keeps the
 *   extension of the run before (at first ".txt"). Choosing a folder in the
 *   list shows it with the filter; OK on a name with '*' or '?' lists that
 *   filter; OK on another name ends the dialog, as does a double click on
 *   a file. The dialog changes the current folder as it lists.
 *   On return path holds the folder the chosen file was found in (a file
 *   that does not exist: the current folder), and after Abbruch the
 *   current folder, with a trailing '/'; fileName holds the chosen name
 *   (its case and blanks kept; a name that does not exist as typed, with
 *   the extension added; empty after Abbruch). Each is cut to 255
 *   characters and to its size - 1 bytes and a NUL. The list shows files,
 *   folders and (there are none) drives.
 * QFILES1 (owner, path, pathSize, fileName, fileNameSize, caption): the
 *   same with `caption` as the dialog's caption (empty: "Öffnen") and the
 *   list attributes QFILETYPE set last.
 * QFILETYPE (ignored, attributes): the DDL_ attributes of the next QFILES1
 *   (platform/win_defs.h); returns them.
 * OPENDLG (hwnd, message, wParam, lParam): the dialog procedure of OPENBOX.
 */
typedef void (*QwinFilesFn)(uint16_t owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize);
typedef void (*QwinFiles1Fn)(uint16_t owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize,
                             const char* caption);
typedef uint16_t (*QwinFileTypeFn)(int16_t ignored, uint16_t attributes);

QWIN_API void QFILES(uint16_t owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize);
QWIN_API void QFILES1(uint16_t owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize,
                      const char* caption);
QWIN_API uint16_t QFILETYPE(int16_t ignored, uint16_t attributes);
QWIN_API int32_t OPENDLG(uint16_t hwnd, uint16_t message, uint16_t wParam, intptr_t lParam);

#ifdef __cplusplus
}
#endif

#endif /* QWIN_QWIN_H */
