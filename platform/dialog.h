// Dialogs, the dialog manager, modal loops, message boxes and the
// message-filter hook.
//
// A dialog is a top-level window of the dialog class made from a template
// (the byte layout below); its controls are child windows of the predefined
// classes, created in the template's order, which is also the order of the
// Tab key. The dialog's window procedure hands every message to the
// dialog procedure first; what that does not handle (returns 0) the
// dialog manager handles (defDlgProc).
//
// Dialog units are fixed: one unit is 2 pixels across and 2 pixels down,
// whatever the font, so that a layout of 4 units per character of the 8 x 16
// system fixed font fits its text. mapDialogRect converts.
//
// Keyboard (isDialogMessage, which every modal loop and pumpProcess apply
// to a dialog's messages):
//   * Tab / Shift+Tab move the focus to the next / previous control with
//     WS_TABSTOP (an edit control's text is then all selected);
//   * the arrow keys move within a group (a WS_GROUP control starts one)
//     unless the control wants them (edits, lists, combo boxes, scroll
//     bars); a radio button reached so is clicked;
//   * Enter sends WM_COMMAND with the focused push button's id, otherwise
//     the dialog's default id: IDOK (1), whatever id the BS_DEFPUSHBUTTON
//     button has, until DM_SETDEFID changes it; a multi-line edit with
//     ES_WANTRETURN keeps the key;
//   * Escape sends WM_COMMAND IDCANCEL (2), with the IDCANCEL control as
//     lParam's window when there is one;
//   * Alt+letter (or the letter, where the focused control takes no
//     characters) picks the control whose text marks that letter with '&':
//     a button is clicked, a static gives the focus to the next control.
// Commands of those keys carry BN_CLICKED (0) in lParam's high word.
//
// Modal loops (dialogBoxIndirect, messageBox) are the layer's own: they
// retrieve and dispatch every message of the program, so timers fire,
// windows repaint and other windows get their messages while the dialog
// runs; the owner is disabled meanwhile. Every message of a modal loop goes
// to the message-filter hooks first (code MSGF_DIALOGBOX, MSGF_MESSAGEBOX);
// so does every message of a modeless dialog that isDialogMessage gets.
// A WM_QUIT ends the loop (the dialog ends with the result 0) and stays in
// the queue for the main loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

// ---- Dialog units -------------------------------------------------------------------
inline constexpr int kDialogUnitPixels = 2;
// Dialog units to pixels (every field times 2). False when dialog is not a
// dialog or rect is null.
CORVANE_PLATFORM_API bool mapDialogRect(Hwnd dialog, Rect* rect);

// ---- Templates ----------------------------------------------------------------------
// The byte layout of a template (all words little-endian):
//
//   header: style (4), item count (1), x, y, width, height (2 each, dialog
//           units; the size is the client area's), menu name, class name,
//           caption (each a NUL-terminated string; a menu or class name may
//           instead be 0xFF and a 2-byte number); with DS_SETFONT a point
//           size (2) and a face name (NUL-terminated) follow.
//   items:  x, y, width, height (2 each), id (2), style (4), class (1: 0x80
//           button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar,
//           0x85 combo box; or a NUL-terminated class name), text
//           (NUL-terminated, or 0xFF and a 2-byte resource number), count of
//           extra bytes (1) and the extra bytes (handed to WM_CREATE in
//           CreateStruct::createParams).
//
// x and y place the dialog in its owner's client area (the screen with
// DS_ABSALIGN or without an owner). Every control gets WS_CHILD.
struct DialogItemTemplate {
  int x = 0, y = 0, width = 0, height = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  std::string className;  // "BUTTON" ... for the class codes
  std::string text;       // Windows-1252; empty for a resource number
  std::vector<uint8_t> extra;
};

struct DialogTemplate {
  uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string menuName;
  std::string className;  // empty: the dialog class
  std::string caption;
  int pointSize = 0;      // DS_SETFONT
  std::string faceName;
  std::vector<DialogItemTemplate> items;
};

// Reads a template; false when it is cut short or malformed (out is then
// unspecified). An item count larger than the items present is malformed;
// bytes after the last item are ignored.
CORVANE_PLATFORM_API bool parseDialogTemplate(const uint8_t* bytes, size_t size,
                                              DialogTemplate* out);
// Writes a template (the predefined classes as their codes); at most 255
// items.
CORVANE_PLATFORM_API std::vector<uint8_t> buildDialogTemplate(const DialogTemplate& tmpl);

// ---- Dialogs -------------------------------------------------------------------------
// Creates a modeless dialog from a template: the window (hidden), its
// controls, WM_SETFONT to each control when the template names a font,
// WM_INITDIALOG (wParam the first tab stop, lParam `initParam`); when the
// procedure answers nonzero the first tab stop gets the focus. The dialog
// is shown when its style has WS_VISIBLE. Returns 0 when the template is
// malformed or a window cannot be made. A template in a memory block is
// read while the call lasts; the caller keeps the block.
CORVANE_PLATFORM_API Hwnd createDialogIndirect(Hinstance instance, const void* tmpl, size_t size,
                                               Hwnd owner, DlgProc proc, LParam initParam = 0);
CORVANE_PLATFORM_API Hwnd createDialogIndirect(Hinstance instance, Hglobal tmpl, Hwnd owner,
                                               DlgProc proc, LParam initParam = 0);
// A modal dialog: created as above and shown, the owner disabled, then the
// modal loop until endDialog; the owner is enabled again, the dialog
// destroyed and endDialog's result returned. -1 when the dialog cannot be
// made (a malformed template).
CORVANE_PLATFORM_API int dialogBoxIndirect(Hinstance instance, const void* tmpl, size_t size,
                                           Hwnd owner, DlgProc proc, LParam initParam = 0);
CORVANE_PLATFORM_API int dialogBoxIndirect(Hinstance instance, Hglobal tmpl, Hwnd owner,
                                           DlgProc proc, LParam initParam = 0);
// Ends a modal dialog with `result` once its procedure returns (a modeless
// dialog is only hidden). False when dialog is not a dialog.
CORVANE_PLATFORM_API bool endDialog(Hwnd dialog, int result);
// Whether `dialog` was made by dialogBoxIndirect (a modal loop waits for
// it), not by createDialogIndirect.
CORVANE_PLATFORM_API bool isModalDialog(Hwnd dialog);
// The dialog manager's handling of what a dialog procedure leaves: the
// background, DM_GETDEFID / DM_SETDEFID, WM_NEXTDLGCTL, WM_CLOSE (posts
// WM_COMMAND IDCANCEL), focus kept when the dialog is activated again.
CORVANE_PLATFORM_API LResult defDlgProc(Hwnd dialog, uint16_t message, WParam wParam,
                                        LParam lParam);
// The keyboard interface above for a message of `dialog` or of one of its
// controls: calls the message-filter hooks (MSGF_DIALOGBOX), then handles
// the key or translates and dispatches the message. True when msg was for
// the dialog (nothing is left to do); false for other windows' messages.
CORVANE_PLATFORM_API bool isDialogMessage(Hwnd dialog, Msg* msg);
// isDialogMessage for whichever dialog msg is for (the shell's message
// loop, pumpProcess and the modal loops call it); false when it is for no
// dialog.
CORVANE_PLATFORM_API bool isAnyDialogMessage(Msg* msg);

// ---- Dialog items ------------------------------------------------------------------------
CORVANE_PLATFORM_API Hwnd getDlgItem(Hwnd dialog, int id);
CORVANE_PLATFORM_API int getDlgCtrlID(Hwnd control);
CORVANE_PLATFORM_API LResult sendDlgItemMessage(Hwnd dialog, int id, uint16_t message,
                                                WParam wParam, LParam lParam);
CORVANE_PLATFORM_API bool setDlgItemText(Hwnd dialog, int id, const char* text);
// At most size - 1 bytes and a NUL; returns the length copied.
CORVANE_PLATFORM_API int getDlgItemText(Hwnd dialog, int id, char* buffer, int size);
CORVANE_PLATFORM_API bool setDlgItemInt(Hwnd dialog, int id, int value, bool isSigned);
// The item's text as a number (leading and trailing blanks allowed);
// `translated` says whether it was one.
CORVANE_PLATFORM_API int getDlgItemInt(Hwnd dialog, int id, bool* translated, bool isSigned);
// 0 unchecked, 1 checked, 2 indeterminate (three-state buttons).
CORVANE_PLATFORM_API bool checkDlgButton(Hwnd dialog, int id, int check);
// Checks `check` and unchecks the other buttons with ids first..last.
CORVANE_PLATFORM_API bool checkRadioButton(Hwnd dialog, int first, int last, int check);
CORVANE_PLATFORM_API int isDlgButtonChecked(Hwnd dialog, int id);
// The next (previous) control with WS_TABSTOP after `control` (0: from the
// start), going round; disabled and hidden controls are skipped.
CORVANE_PLATFORM_API Hwnd getNextDlgTabItem(Hwnd dialog, Hwnd control, bool previous);
// The next (previous) control of control's group (WS_GROUP starts one).
CORVANE_PLATFORM_API Hwnd getNextDlgGroupItem(Hwnd dialog, Hwnd control, bool previous);
// Fills list box `listId` with what pathSpec matches (a folder part and a
// pattern with * and ?; '\\' counts as '/'; a bare folder lists "*"),
// makes that folder the current one, shows it in static `staticId` (0:
// none) and leaves the pattern alone in pathSpec (which must hold at least
// 128 bytes). DDL_DIRECTORY adds "[..]" and "[name]" for subfolders;
// DDL_DRIVES adds nothing (the file system has no drives); DDL_EXCLUSIVE
// lists only what the other attributes name. Returns 0 when the folder
// cannot be read (nothing then changes), else 1.
CORVANE_PLATFORM_API int dlgDirList(Hwnd dialog, char* pathSpec, int listId, int staticId,
                                    uint16_t attributes);
// The selected entry of list box `listId` as dlgDirList wrote it, without
// its brackets and with a '/' added for a folder; true when it is a folder.
CORVANE_PLATFORM_API bool dlgDirSelect(Hwnd dialog, char* buffer, int size, int listId);

// ---- Message boxes -------------------------------------------------------------------------
// A message box drawn by the layer: the caption, an icon for MB_ICONHAND,
// MB_ICONQUESTION, MB_ICONEXCLAMATION or MB_ICONASTERISK, the text (its
// lines; '&' is a character), and the buttons of the MB_ set with the MB_DEF
// button as the default and focused one. It runs in the layer's modal loop
// (owner disabled) and returns the id of the button pressed (IDOK 1 ...
// IDNO 7). Escape and the close box answer IDCANCEL where the box has a
// Cancel button and IDOK for an MB_OK box; other boxes have no close box
// and ignore Escape.
//
// The answer hook sees every box first. Without a hook, and when there is
// no display (Qt's offscreen platform, or no Qt at all), the box is not
// shown and answers its default button (messageBoxDefaultAnswer).
CORVANE_PLATFORM_API int messageBox(Hwnd owner, const char* text, const char* caption,
                                    uint16_t style);

struct MessageBoxRequest {
  Hwnd owner = 0;
  const char* caption = "";  // Windows-1252, never null
  const char* text = "";
  uint16_t style = 0;
};
// Returns the answer, which the box returns without being shown; an answer
// that is not one of the box's buttons counts as its default button. 0
// lets the box be shown as usual (on the offscreen platform too, where the
// caller then has to press a button itself, e.g. from a timer).
using MessageBoxHook = int (*)(void* context, const MessageBoxRequest& box);
// There is one hook: installing one replaces the one before (null removes
// it).
CORVANE_PLATFORM_API void setMessageBoxHook(MessageBoxHook hook, void* context);

// ---- The message-filter hook -----------------------------------------------------------------
// Installs a WH_MSGFILTER hook (other kinds give 0); the newest hook is
// called first. `instance` and `thread` are accepted and not used.
CORVANE_PLATFORM_API Hhook setWindowsHookEx(int kind, HookProc proc, Hinstance instance,
                                            int thread = 0);
CORVANE_PLATFORM_API bool unhookWindowsHookEx(Hhook hook);
// Calls the hook installed before `hook`; 0 when there is none.
CORVANE_PLATFORM_API LResult callNextHookEx(Hhook hook, int code, WParam wParam, LParam lParam);
// Calls the message-filter hooks with `code` and the message (lParam a
// Msg*); true when one of them handled it.
CORVANE_PLATFORM_API bool callMsgFilter(Msg* msg, int code);

}  // namespace corvane::win
