// Windows, classes, messages, timers, painting, scroll bars, cursors,
// modules and atoms.
//
// One set of windows, one message queue and one set of timers per process,
// all on the thread that called startup() (platform/system.h). A top-level
// window is shown as a Qt top-level widget whose client area displays the
// window's backing image; everything that draws into the window draws into
// that image through a device context (platform/gdi.h). Child windows of
// the program's own classes draw into their parent's picture, clipped to
// their rectangle; the predefined control classes are Qt widgets placed
// over it (see "Controls" below).
//
// Message order, as programs see it: posted messages first, then input (keys,
// mouse, scroll bars, close box, the controls' notifications and menu
// commands of the user's doing), then WM_PAINT for a window with a non-empty
// update region, then WM_TIMER for a timer that is due. WM_PAINT and
// WM_TIMER are never stored in the queue: they are made when nothing else
// waits.
//
// Where Qt reports something (the user resized, moved or closed a window,
// clicked into a widget, moved the focus), the records change at once and
// the messages that follow (WM_SIZE, WM_MOVE, WM_SETFOCUS, WM_KILLFOCUS,
// WM_NCHITTEST / WM_SETCURSOR of a mouse move) are sent the next time the
// program asks for a message (peekMessage, getMessage, pumpProcess, a modal
// loop). No window procedure ever runs inside one of Qt's event handlers.
#pragma once

#include <cstddef>
#include <string>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

// ---- Classes -----------------------------------------------------------------
// Registers a class; class names compare without regard to case. Returns its
// atom, 0 when the name is taken or missing or there is no procedure. The
// predefined classes "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX",
// "SCROLLBAR" and the dialog class "#32770" always exist and cannot be
// registered again or unregistered.
CORVANE_PLATFORM_API Atom registerClass(const WndClass& cls);
CORVANE_PLATFORM_API bool unregisterClass(const char* className, Hinstance instance);
CORVANE_PLATFORM_API int getClassName(Hwnd hwnd, char* buffer, int size);
CORVANE_PLATFORM_API uint16_t getClassWord(Hwnd hwnd, int index);
// Sets a class word (GCW_HBRBACKGROUND, GCW_HCURSOR, GCW_STYLE ... or a byte
// offset into the class's extra bytes); returns the previous value.
CORVANE_PLATFORM_API uint16_t setClassWord(Hwnd hwnd, int index, uint16_t value);

// ---- Windows -----------------------------------------------------------------
// Creates a window. Sends WM_CREATE (lParam: a CreateStruct*); a result of -1
// destroys the window again and createWindow returns 0. A top-level window
// (no WS_CHILD) gets a Qt view; WS_VISIBLE shows it at once. CW_USEDEFAULT
// for x or width gives a default position or size.
CORVANE_PLATFORM_API Hwnd createWindow(const char* className, const char* title, uint32_t style,
                                       int x, int y, int width, int height, Hwnd parent,
                                       Hmenu menu, Hinstance instance,
                                       const void* createParams = nullptr);
// Sends WM_DESTROY to the window and then to its children, kills their
// timers, drops their queued messages and frees their handles and widgets
// (at once; a widget in the middle of handling a key goes as soon as it
// has returned). Owned windows are destroyed first.
CORVANE_PLATFORM_API bool destroyWindow(Hwnd hwnd);
CORVANE_PLATFORM_API bool isWindow(Hwnd hwnd);
CORVANE_PLATFORM_API bool isWindowVisible(Hwnd hwnd);
CORVANE_PLATFORM_API bool isIconic(Hwnd hwnd);
CORVANE_PLATFORM_API bool isZoomed(Hwnd hwnd);
CORVANE_PLATFORM_API bool isWindowEnabled(Hwnd hwnd);
// A disabled window (and every child window of it) gets no mouse or key
// input, and its close box does nothing. Sends WM_ENABLE when the state
// changes; returns whether the window was disabled before.
CORVANE_PLATFORM_API bool enableWindow(Hwnd hwnd, bool enable);
// SW_HIDE, SW_SHOWNORMAL (= SW_RESTORE), SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED,
// SW_SHOWNOACTIVATE, SW_SHOW, SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_SHOWNA;
// any other code shows the window as SW_SHOW does. Minimising sends WM_SIZE
// with SIZE_MINIMIZED; restoring or maximising sends WM_SIZE with the new
// client size. Showing a top-level window activates it unless the code
// says otherwise. Returns whether the window was visible before.
CORVANE_PLATFORM_API bool showWindow(Hwnd hwnd, int command);
// Moves and sizes the window (the window rectangle: client area, scroll
// bars and menu bar; the desktop's frame is outside it). Sends WM_SIZE when
// the size changed and WM_MOVE when the position did.
CORVANE_PLATFORM_API bool moveWindow(Hwnd hwnd, int x, int y, int width, int height, bool repaint);
// The text of any window: a top-level window's title, a control's text
// (through WM_SETTEXT / WM_GETTEXT, so a control answers for itself).
CORVANE_PLATFORM_API bool setWindowText(Hwnd hwnd, const char* text);
// Copies at most size - 1 bytes and a NUL; returns the length copied.
CORVANE_PLATFORM_API int getWindowText(Hwnd hwnd, char* buffer, int size);
CORVANE_PLATFORM_API int getWindowTextLength(Hwnd hwnd);
CORVANE_PLATFORM_API bool getClientRect(Hwnd hwnd, Rect* rect);
CORVANE_PLATFORM_API bool getWindowRect(Hwnd hwnd, Rect* rect);
CORVANE_PLATFORM_API Point clientToScreen(Hwnd hwnd, Point p);
CORVANE_PLATFORM_API Point screenToClient(Hwnd hwnd, Point p);
CORVANE_PLATFORM_API Hwnd getParent(Hwnd hwnd);
// The top-level list in its order (the most recently created or activated
// window first) and each window's children.
CORVANE_PLATFORM_API Hwnd getWindow(Hwnd hwnd, int relation);
CORVANE_PLATFORM_API Hwnd getNextWindow(Hwnd hwnd, int relation);
// The first top-level window (in the order of the window list) whose class
// and title match, both without regard to case; a null or empty class or
// title matches every window. 0 when there is none.
CORVANE_PLATFORM_API Hwnd findWindow(const char* className, const char* title);
CORVANE_PLATFORM_API Hwnd getActiveWindow();
CORVANE_PLATFORM_API Hwnd setActiveWindow(Hwnd hwnd);
// The keyboard focus: keys go to this window. Setting it sends WM_KILLFOCUS
// to the old and WM_SETFOCUS to the new window, activates the new one's
// top-level window and gives its widget Qt's focus; Qt's focus moving (a
// click into a control) moves it back the other way. Returns the old focus.
CORVANE_PLATFORM_API Hwnd getFocus();
CORVANE_PLATFORM_API Hwnd setFocus(Hwnd hwnd);
// Window words: indexes >= 0 are byte offsets into the window's extra bytes;
// GWW_HINSTANCE, GWW_HWNDPARENT and GWW_ID name the window's fields.
CORVANE_PLATFORM_API uint16_t getWindowWord(Hwnd hwnd, int index);
CORVANE_PLATFORM_API uint16_t setWindowWord(Hwnd hwnd, int index, uint16_t value);
CORVANE_PLATFORM_API int32_t getWindowLong(Hwnd hwnd, int index);
CORVANE_PLATFORM_API int32_t setWindowLong(Hwnd hwnd, int index, int32_t value);
CORVANE_PLATFORM_API WndProc getWindowProc(Hwnd hwnd);
// Subclasses a window; returns the previous procedure.
CORVANE_PLATFORM_API WndProc setWindowProc(Hwnd hwnd, WndProc proc);
// The standard processing of a message.
CORVANE_PLATFORM_API LResult defWindowProc(Hwnd hwnd, uint16_t message, WParam wParam,
                                           LParam lParam);
CORVANE_PLATFORM_API LResult callWindowProc(WndProc proc, Hwnd hwnd, uint16_t message,
                                            WParam wParam, LParam lParam);

// ---- Messages ----------------------------------------------------------------
// Calls the window's procedure at once (re-entrant; a procedure may send to
// any window, itself included). 0 for a window that does not exist.
CORVANE_PLATFORM_API LResult sendMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam);
// Queues a message; hwnd 0 queues a message for the thread (WM_QUIT).
CORVANE_PLATFORM_API bool postMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam);
CORVANE_PLATFORM_API void postQuitMessage(int exitCode);
// Looks for a message for hwnd (and its children; 0 = any window or the
// thread) with a number in first..last (both 0 = any); WM_QUIT matches
// every filter, so that a modal loop sees it too. Lets Qt's events in
// first when about 2 ms have passed since they were last let in, unless
// PM_NOYIELD is given. PM_REMOVE takes the message off the queue; WM_PAINT
// stays until the window is validated.
CORVANE_PLATFORM_API bool peekMessage(Msg* msg, Hwnd hwnd, uint16_t first, uint16_t last,
                                      uint16_t flags);
// Waits in Qt's event loop until a message is there; false for WM_QUIT.
CORVANE_PLATFORM_API bool getMessage(Msg* msg, Hwnd hwnd, uint16_t first, uint16_t last);
// Waits in Qt's event loop until a message may be there: returns at once
// when one waits, else after Qt has handled events (input, or a change that
// a widget outside the layer's windows made) or when a timer falls due. A
// loop of its own that waits for such a widget (an answer typed into it)
// looks again after each return. False when nothing can ever arrive.
CORVANE_PLATFORM_API bool waitMessage();
// Posts WM_CHAR (WM_SYSCHAR) for the characters of a WM_KEYDOWN
// (WM_SYSKEYDOWN); true when it posted any.
CORVANE_PLATFORM_API bool translateMessage(const Msg& msg);
// Calls the procedure of msg.hwnd (or the timer callback of a WM_TIMER).
CORVANE_PLATFORM_API LResult dispatchMessage(const Msg& msg);
// The message being processed came through sendMessage.
CORVANE_PLATFORM_API bool inSendMessage();
// Milliseconds since the layer started (the time of messages).
CORVANE_PLATFORM_API uint32_t getTickCount();
CORVANE_PLATFORM_API uint32_t getMessageTime();
// The state of a key when the message being processed was made: bit 15 set
// while it is down. Tracks shift, control and alt and the mouse buttons.
CORVANE_PLATFORM_API int16_t getKeyState(int virtualKey);
// Mode 0: virtual key to scan code; mode 1: scan code to virtual key.
CORVANE_PLATFORM_API uint16_t mapVirtualKey(uint16_t code, int mode);

// ---- Timers --------------------------------------------------------------------
// Starts (or restarts) timer `id` of hwnd; returns id (a new id when hwnd is
// 0), 0 on failure. A due timer makes one WM_TIMER when nothing else waits;
// ticks missed meanwhile are not added up.
CORVANE_PLATFORM_API uint16_t setTimer(Hwnd hwnd, uint16_t id, uint32_t milliseconds,
                                       TimerProc proc = nullptr);
CORVANE_PLATFORM_API bool killTimer(Hwnd hwnd, uint16_t id);

// ---- Painting --------------------------------------------------------------------
// Adds a rectangle of the client area (null = all of it) to the update region.
CORVANE_PLATFORM_API void invalidateRect(Hwnd hwnd, const Rect* rect, bool erase);
CORVANE_PLATFORM_API void validateRect(Hwnd hwnd, const Rect* rect);
// The bounding box of the update region; false when it is empty.
CORVANE_PLATFORM_API bool getUpdateRect(Hwnd hwnd, Rect* rect, bool erase);
// Sends WM_PAINT at once when the update region is not empty.
CORVANE_PLATFORM_API void updateWindow(Hwnd hwnd);
// Returns a device context clipped to the update region, sends
// WM_ERASEBKGND first when erasing was asked for, and validates the window.
CORVANE_PLATFORM_API Hdc beginPaint(Hwnd hwnd, PaintStruct* ps);
CORVANE_PLATFORM_API void endPaint(Hwnd hwnd, const PaintStruct* ps);
// Shifts the client area's picture by (dx, dy) and invalidates the strip it
// uncovers; the update region moves with the picture. Without `scroll` the
// child windows (controls too) move with it; with `scroll` only that part
// of the client area moves and the children stay. `clip` limits what
// changes.
CORVANE_PLATFORM_API void scrollWindow(Hwnd hwnd, int dx, int dy, const Rect* scroll = nullptr,
                                       const Rect* clip = nullptr);

// ---- Scroll bars (the window's own SB_HORZ and SB_VERT bars, SB_CTL) --------------
// A bar whose range is empty (min == max) is hidden and the client area
// grows; WM_SIZE follows a change of the client size. The position is
// clamped into the range. SB_CTL works on a scroll bar control (hwnd the
// control), whose bar is always shown.
CORVANE_PLATFORM_API void setScrollRange(Hwnd hwnd, int bar, int min, int max, bool redraw);
CORVANE_PLATFORM_API void getScrollRange(Hwnd hwnd, int bar, int* min, int* max);
CORVANE_PLATFORM_API int setScrollPos(Hwnd hwnd, int bar, int pos, bool redraw);
CORVANE_PLATFORM_API int getScrollPos(Hwnd hwnd, int bar);
CORVANE_PLATFORM_API void showScrollBar(Hwnd hwnd, int bar, bool show);
// The thickness of a scroll bar in pixels.
inline constexpr int kScrollBarSize = 16;

// ---- Sounds -------------------------------------------------------------------------
// The desktop's warning sound (`type`, an MB_ICON style or -1, chooses
// nothing: there is one sound); nothing without a display.
CORVANE_PLATFORM_API void messageBeep(uint16_t type);

// ---- Cursors ------------------------------------------------------------------------
// The standard cursors (IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS,
// IDC_UPARROW, IDC_SIZE... ; instance 0). 0 for an unknown cursor.
CORVANE_PLATFORM_API Hcursor loadCursor(Hinstance instance, uint16_t id);
// Shows the cursor over the windows; returns the previous one.
CORVANE_PLATFORM_API Hcursor setCursor(Hcursor cursor);
CORVANE_PLATFORM_API Hcursor getCursor();
// The IDC_ code of a cursor handle (0 when it is none).
CORVANE_PLATFORM_API uint16_t cursorId(Hcursor cursor);

// ---- Modules ----------------------------------------------------------------------------
// Registers a module (a program or library file) and returns its instance
// handle; registering the same path again returns the same handle.
CORVANE_PLATFORM_API Hinstance registerModule(const std::string& utf8Path);
// The instance of the running program (its executable).
CORVANE_PLATFORM_API Hinstance programInstance();
// The module file name in Windows-1252; returns its length.
CORVANE_PLATFORM_API int getModuleFileName(Hinstance instance, char* buffer, int size);
// A registered module (the program included) by its name: the file name
// without folder and extension, or with its extension, without regard to
// case. 0 when no such module is registered.
CORVANE_PLATFORM_API Hinstance getModuleHandle(const char* name);

// ---- Atoms and registered messages ------------------------------------------------------
// The process-wide atom table: strings (without regard to case) with
// reference counts. "#123" is the integer atom 123 (1..0xBFFF), never
// counted. Adding a string again counts it once more and gives the same
// atom; strings get atoms from kFirstStringAtom (0xC000) up. 0 on failure
// (empty, longer than 255 bytes, or the table is full).
CORVANE_PLATFORM_API Atom globalAddAtom(const char* name);
CORVANE_PLATFORM_API Atom globalFindAtom(const char* name);
// Copies the name (an integer atom as "#123"); returns its length, 0 when
// there is no such atom.
CORVANE_PLATFORM_API int globalGetAtomName(Atom atom, char* buffer, int size);
// Drops one reference; the atom goes when none is left. Returns 0 on
// success, the atom itself when there is no such atom.
CORVANE_PLATFORM_API Atom globalDeleteAtom(Atom atom);
// A message number for a name, the same for the same name (any case) for
// the life of the process: from kFirstStringAtom up; 0 for an empty name.
CORVANE_PLATFORM_API uint16_t registerWindowMessage(const char* name);

// ---- Input made by the program ------------------------------------------------------------
// A user's action done by the program itself (a script, a test): the Qt
// events the desktop would send are handed to the top-level window's view,
// so that the action takes the path of real input and comes out of the
// queue in its place among it. False for a window without a view (a child,
// or no Qt).
// Moves the pointer to client pixel (x, y) and presses and releases button
// 1 (left), 2 (right) or 3 (middle) there.
CORVANE_PLATFORM_API bool userClick(Hwnd hwnd, int button, int x, int y);
// Presses and releases the key of a virtual key (the function keys, Page
// Up and Down, Enter, Tab, Escape, Backspace, the arrows ...), with Shift
// held or not; the keys that type a character type it.
CORVANE_PLATFORM_API bool userKey(Hwnd hwnd, uint16_t vk, bool shift);
// Types a printable Windows-1252 character (its key pressed and released).
CORVANE_PLATFORM_API bool userCharacter(Hwnd hwnd, uint8_t character);
// The close box of the window's frame (WM_SYSCOMMAND with SC_CLOSE).
CORVANE_PLATFORM_API bool userClose(Hwnd hwnd);
// A menu command chosen: WM_COMMAND with the id, queued with the input.
CORVANE_PLATFORM_API bool userCommand(Hwnd hwnd, uint16_t id);

// The desktop's icon of a top-level window (taskbar, window list): a copy
// of the bitmap's picture; 0 removes it.
CORVANE_PLATFORM_API bool setWindowIcon(Hwnd hwnd, Hbitmap bitmap);

// ---- Images ------------------------------------------------------------------------------
// Saves the backing image of a top-level window (its client area) as PNG.
CORVANE_PLATFORM_API bool saveWindowImage(Hwnd hwnd, const std::string& utf8Path);
// Saves the client area as it is shown, the controls' widgets over the
// backing image included (a dialog), as PNG.
CORVANE_PLATFORM_API bool saveWindowPicture(Hwnd hwnd, const std::string& utf8Path);
// Number of top-level windows that exist (visible or not).
CORVANE_PLATFORM_API int topLevelWindowCount();

}  // namespace corvane::win
