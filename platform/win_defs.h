// Types and numbers of Corvane's window system layer.
//
// The window services of Corvane are written against a small set of window,
// message and drawing operations with 16-bit handles and 16-bit message
// parameters. This header gives their types and the numeric codes that
// programs can observe (message numbers, show commands, scroll codes, mapping
// modes, pen and hatch styles, stock objects, virtual keys ...).
//
// Conventions:
//   * Handles are 16-bit and never 0 or 0xFFFF (0xFFFF names the printer page
//     in the output-window services, 0 means "none"). Windows, GDI objects,
//     memory blocks, modules and cursors have separate handle tables.
//   * WParam is 16 bits. LParam is pointer-sized so that a message can carry a
//     pointer (WM_CREATE, WM_SETTEXT ...); packed values (a size, a point, a
//     scroll position) use its low 32 bits: low word first, high word second,
//     as makeLong builds them.
//   * Coordinates are ints that hold 16-bit values.
//   * Text is Windows-1252 bytes everywhere ("ANSI").
#pragma once

#include <cstdint>

namespace corvane::win {

using Hwnd = uint16_t;
using Hdc = uint16_t;
using Hgdiobj = uint16_t;
using Hpen = uint16_t;
using Hbrush = uint16_t;
using Hfont = uint16_t;
using Hbitmap = uint16_t;
using Hglobal = uint16_t;
using Hinstance = uint16_t;
using Hcursor = uint16_t;
using Hmenu = uint16_t;
using Atom = uint16_t;
using Hhook = uint16_t;
using WParam = uint16_t;
using LParam = intptr_t;
using LResult = int32_t;
using ColorRef = uint32_t;  // 0x00BBGGRR

// The window procedure of a class or window.
using WndProc = LResult (*)(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam);
// A printing job's abort procedure (escape SETABORTPROC): 0 stops the job.
using AbortProc = int (*)(uint16_t hdc, int code);
// A timer callback given to setTimer; with none, WM_TIMER goes to the window.
using TimerProc = void (*)(Hwnd hwnd, uint16_t message, uint16_t id, uint32_t time);
// A dialog procedure: nonzero when it handled the message (WM_INITDIALOG:
// nonzero lets the dialog manager give the first tab stop the focus).
using DlgProc = LResult (*)(Hwnd dialog, uint16_t message, WParam wParam, LParam lParam);
// A hook procedure; a message-filter hook gets an MSGF_ code and a Msg* in
// lParam, and returns nonzero when it handled the message itself.
using HookProc = LResult (*)(int code, WParam wParam, LParam lParam);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Rectangles include their left and top edge and exclude right and bottom.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
};

struct Msg {
  Hwnd hwnd = 0;
  uint16_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  uint32_t time = 0;  // milliseconds since the layer started
  Point pt;           // cursor position in screen coordinates
  // Up to three Windows-1252 characters a key press produced (low byte
  // first, count in the top byte); translateMessage turns them into WM_CHAR.
  uint32_t chars = 0;
};

constexpr uint16_t loWord(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t hiWord(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
constexpr LParam makeLong(int lo, int hi) {
  return static_cast<LParam>((static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16) |
                             static_cast<uint16_t>(lo));
}
// Signed coordinates packed in an lParam (mouse messages).
constexpr int xOf(LParam lp) { return static_cast<int16_t>(loWord(static_cast<uint32_t>(lp))); }
constexpr int yOf(LParam lp) { return static_cast<int16_t>(hiWord(static_cast<uint32_t>(lp))); }

constexpr ColorRef rgb(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// ---- Messages ---------------------------------------------------------------
inline constexpr uint16_t WM_NULL = 0x0000;
inline constexpr uint16_t WM_CREATE = 0x0001;
inline constexpr uint16_t WM_DESTROY = 0x0002;
inline constexpr uint16_t WM_MOVE = 0x0003;
inline constexpr uint16_t WM_SIZE = 0x0005;
inline constexpr uint16_t WM_ACTIVATE = 0x0006;
inline constexpr uint16_t WM_SETFOCUS = 0x0007;
inline constexpr uint16_t WM_KILLFOCUS = 0x0008;
inline constexpr uint16_t WM_ENABLE = 0x000A;
inline constexpr uint16_t WM_SETTEXT = 0x000C;
inline constexpr uint16_t WM_GETTEXT = 0x000D;
inline constexpr uint16_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint16_t WM_PAINT = 0x000F;
inline constexpr uint16_t WM_CLOSE = 0x0010;
inline constexpr uint16_t WM_QUERYENDSESSION = 0x0011;
inline constexpr uint16_t WM_QUIT = 0x0012;
inline constexpr uint16_t WM_ERASEBKGND = 0x0014;
inline constexpr uint16_t WM_ENDSESSION = 0x0016;
inline constexpr uint16_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint16_t WM_SETCURSOR = 0x0020;
inline constexpr uint16_t WM_NEXTDLGCTL = 0x0028;
inline constexpr uint16_t WM_SETFONT = 0x0030;
inline constexpr uint16_t WM_GETFONT = 0x0031;
inline constexpr uint16_t WM_NCHITTEST = 0x0084;
inline constexpr uint16_t WM_GETDLGCODE = 0x0087;
inline constexpr uint16_t WM_KEYDOWN = 0x0100;
inline constexpr uint16_t WM_KEYUP = 0x0101;
inline constexpr uint16_t WM_CHAR = 0x0102;
inline constexpr uint16_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint16_t WM_SYSKEYUP = 0x0105;
inline constexpr uint16_t WM_SYSCHAR = 0x0106;
inline constexpr uint16_t WM_INITDIALOG = 0x0110;
inline constexpr uint16_t WM_COMMAND = 0x0111;
inline constexpr uint16_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint16_t WM_TIMER = 0x0113;
inline constexpr uint16_t WM_HSCROLL = 0x0114;
inline constexpr uint16_t WM_VSCROLL = 0x0115;
inline constexpr uint16_t WM_INITMENU = 0x0116;
inline constexpr uint16_t WM_INITMENUPOPUP = 0x0117;
inline constexpr uint16_t WM_MENUSELECT = 0x011F;
inline constexpr uint16_t WM_ENTERIDLE = 0x0121;
inline constexpr uint16_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint16_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint16_t WM_LBUTTONUP = 0x0202;
inline constexpr uint16_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint16_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint16_t WM_RBUTTONUP = 0x0205;
inline constexpr uint16_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint16_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint16_t WM_MBUTTONUP = 0x0208;
inline constexpr uint16_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint16_t WM_DDE_FIRST = 0x03E0;
inline constexpr uint16_t WM_DDE_INITIATE = 0x03E0;
inline constexpr uint16_t WM_DDE_TERMINATE = 0x03E1;
inline constexpr uint16_t WM_DDE_ADVISE = 0x03E2;
inline constexpr uint16_t WM_DDE_UNADVISE = 0x03E3;
inline constexpr uint16_t WM_DDE_ACK = 0x03E4;
inline constexpr uint16_t WM_DDE_DATA = 0x03E5;
inline constexpr uint16_t WM_DDE_REQUEST = 0x03E6;
inline constexpr uint16_t WM_DDE_POKE = 0x03E7;
inline constexpr uint16_t WM_DDE_EXECUTE = 0x03E8;
inline constexpr uint16_t WM_USER = 0x0400;

// Registered window messages (registerWindowMessage) and global atoms
// (globalAddAtom) are numbered from here; atoms below it are integer atoms.
inline constexpr uint16_t kFirstStringAtom = 0xC000;

// WM_SYSCOMMAND codes.
inline constexpr uint16_t SC_SIZE = 0xF000;
inline constexpr uint16_t SC_MOVE = 0xF010;
inline constexpr uint16_t SC_MINIMIZE = 0xF020;
inline constexpr uint16_t SC_MAXIMIZE = 0xF030;
inline constexpr uint16_t SC_KEYMENU = 0xF100;
inline constexpr uint16_t SC_CLOSE = 0xF060;
inline constexpr uint16_t SC_RESTORE = 0xF120;

// WM_SIZE size types.
inline constexpr uint16_t SIZE_RESTORED = 0;
inline constexpr uint16_t SIZE_MINIMIZED = 1;  // "SIZEICONIC"
inline constexpr uint16_t SIZE_MAXIMIZED = 2;

// Mouse key flags in the wParam of mouse messages.
inline constexpr uint16_t MK_LBUTTON = 0x0001;
inline constexpr uint16_t MK_RBUTTON = 0x0002;
inline constexpr uint16_t MK_SHIFT = 0x0004;
inline constexpr uint16_t MK_CONTROL = 0x0008;
inline constexpr uint16_t MK_MBUTTON = 0x0010;

// Hit-test results (WM_NCHITTEST).
inline constexpr int HTERROR = -2;
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTMENU = 5;
inline constexpr int HTHSCROLL = 6;
inline constexpr int HTVSCROLL = 7;

// peekMessage flags.
inline constexpr uint16_t PM_NOREMOVE = 0x0000;
inline constexpr uint16_t PM_REMOVE = 0x0001;
inline constexpr uint16_t PM_NOYIELD = 0x0002;

// ---- Window styles and show commands ----------------------------------------
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Default position or size for createWindow.
inline constexpr int CW_USEDEFAULT = static_cast<int16_t>(0x8000);

// Class styles.
inline constexpr uint16_t CS_VREDRAW = 0x0001;
inline constexpr uint16_t CS_HREDRAW = 0x0002;
inline constexpr uint16_t CS_DBLCLKS = 0x0008;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// getWindow relations.
inline constexpr int GW_HWNDFIRST = 0;
inline constexpr int GW_HWNDLAST = 1;
inline constexpr int GW_HWNDNEXT = 2;
inline constexpr int GW_HWNDPREV = 3;
inline constexpr int GW_OWNER = 4;
inline constexpr int GW_CHILD = 5;

// Window and class word indexes.
inline constexpr int GWW_HINSTANCE = -6;
inline constexpr int GWW_HWNDPARENT = -8;
inline constexpr int GWW_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GCW_HBRBACKGROUND = -10;
inline constexpr int GCW_HCURSOR = -12;
inline constexpr int GCW_HICON = -14;
inline constexpr int GCW_HMODULE = -16;
inline constexpr int GCW_CBWNDEXTRA = -18;
inline constexpr int GCW_CBCLSEXTRA = -20;
inline constexpr int GCW_STYLE = -26;

// ---- Scroll bars -------------------------------------------------------------
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;  // the scroll bar control itself
inline constexpr int SB_BOTH = 3;
inline constexpr uint16_t SB_LINEUP = 0;
inline constexpr uint16_t SB_LINEDOWN = 1;
inline constexpr uint16_t SB_PAGEUP = 2;
inline constexpr uint16_t SB_PAGEDOWN = 3;
inline constexpr uint16_t SB_THUMBPOSITION = 4;
inline constexpr uint16_t SB_THUMBTRACK = 5;
inline constexpr uint16_t SB_TOP = 6;
inline constexpr uint16_t SB_BOTTOM = 7;
inline constexpr uint16_t SB_ENDSCROLL = 8;

// ---- Virtual keys -------------------------------------------------------------
inline constexpr uint16_t VK_LBUTTON = 0x01;
inline constexpr uint16_t VK_RBUTTON = 0x02;
inline constexpr uint16_t VK_MBUTTON = 0x04;
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_PAUSE = 0x13;
inline constexpr uint16_t VK_CAPITAL = 0x14;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;  // Page Up
inline constexpr uint16_t VK_NEXT = 0x22;   // Page Down
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_NUMPAD0 = 0x60;
inline constexpr uint16_t VK_MULTIPLY = 0x6A;
inline constexpr uint16_t VK_ADD = 0x6B;
inline constexpr uint16_t VK_SUBTRACT = 0x6D;
inline constexpr uint16_t VK_DECIMAL = 0x6E;
inline constexpr uint16_t VK_DIVIDE = 0x6F;
inline constexpr uint16_t VK_F1 = 0x70;
inline constexpr uint16_t VK_F10 = 0x79;
inline constexpr uint16_t VK_F12 = 0x7B;
inline constexpr uint16_t VK_NUMLOCK = 0x90;
inline constexpr uint16_t VK_SCROLL = 0x91;
// Digits and letters are their ASCII codes ('0'..'9', 'A'..'Z').

// ---- Controls -------------------------------------------------------------------
// The predefined control classes are "BUTTON", "EDIT", "STATIC", "LISTBOX",
// "COMBOBOX" and "SCROLLBAR" (platform/user.h). A control tells its parent
// what the user did with WM_COMMAND: wParam the control's id, lParam its
// window in the low word and the notification code in the high word; a
// scroll bar control sends WM_HSCROLL / WM_VSCROLL with an SB_ code in wParam
// and lParam = makeLong(position, control window).

// Button styles (the low nibble is the kind).
inline constexpr uint32_t BS_PUSHBUTTON = 0x00;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x01;
inline constexpr uint32_t BS_CHECKBOX = 0x02;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x03;
inline constexpr uint32_t BS_RADIOBUTTON = 0x04;
inline constexpr uint32_t BS_3STATE = 0x05;
inline constexpr uint32_t BS_AUTO3STATE = 0x06;
inline constexpr uint32_t BS_GROUPBOX = 0x07;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 0x09;
inline constexpr uint32_t BS_TYPEMASK = 0x0F;
inline constexpr uint32_t BS_LEFTTEXT = 0x20;
// Button messages and notifications.
inline constexpr uint16_t BM_GETCHECK = WM_USER + 0;
inline constexpr uint16_t BM_SETCHECK = WM_USER + 1;  // wParam 0, 1 (checked), 2 (indeterminate)
inline constexpr uint16_t BM_GETSTATE = WM_USER + 2;
inline constexpr uint16_t BM_SETSTATE = WM_USER + 3;
inline constexpr uint16_t BM_SETSTYLE = WM_USER + 4;
inline constexpr uint16_t BM_CLICK = 0x00F5;  // presses the button as a click would
inline constexpr uint16_t BN_CLICKED = 0;
inline constexpr uint16_t BN_DOUBLECLICKED = 5;

// Edit styles, messages and notifications.
inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_CENTER = 0x0001;
inline constexpr uint32_t ES_RIGHT = 0x0002;
inline constexpr uint32_t ES_MULTILINE = 0x0004;
inline constexpr uint32_t ES_UPPERCASE = 0x0008;
inline constexpr uint32_t ES_LOWERCASE = 0x0010;
inline constexpr uint32_t ES_PASSWORD = 0x0020;
inline constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t ES_NOHIDESEL = 0x0100;
inline constexpr uint32_t ES_OEMCONVERT = 0x0400;
inline constexpr uint32_t ES_READONLY = 0x0800;
inline constexpr uint32_t ES_WANTRETURN = 0x1000;
inline constexpr uint16_t EM_GETSEL = WM_USER + 0;   // start low word, end high word
inline constexpr uint16_t EM_SETSEL = WM_USER + 1;   // lParam = makeLong(start, end); end -1 = to the end
inline constexpr uint16_t EM_GETMODIFY = WM_USER + 8;
inline constexpr uint16_t EM_SETMODIFY = WM_USER + 9;
inline constexpr uint16_t EM_GETLINECOUNT = WM_USER + 10;
inline constexpr uint16_t EM_LINEINDEX = WM_USER + 11;
inline constexpr uint16_t EM_LINELENGTH = WM_USER + 17;
inline constexpr uint16_t EM_REPLACESEL = WM_USER + 18;
// wParam the line; lParam a buffer whose first word holds its size; copies
// the line without a NUL and returns its length.
inline constexpr uint16_t EM_GETLINE = WM_USER + 20;
inline constexpr uint16_t EM_LIMITTEXT = WM_USER + 21;  // wParam the most characters; 0 = no limit
inline constexpr uint16_t EM_CANUNDO = WM_USER + 22;
inline constexpr uint16_t EM_UNDO = WM_USER + 23;
inline constexpr uint16_t EM_LINEFROMCHAR = WM_USER + 25;
inline constexpr uint16_t EN_SETFOCUS = 0x0100;
inline constexpr uint16_t EN_KILLFOCUS = 0x0200;
inline constexpr uint16_t EN_CHANGE = 0x0300;
inline constexpr uint16_t EN_UPDATE = 0x0400;
inline constexpr uint16_t EN_MAXTEXT = 0x0501;

// Static styles.
inline constexpr uint32_t SS_LEFT = 0x00;
inline constexpr uint32_t SS_CENTER = 0x01;
inline constexpr uint32_t SS_RIGHT = 0x02;
inline constexpr uint32_t SS_ICON = 0x03;
inline constexpr uint32_t SS_BLACKRECT = 0x04;
inline constexpr uint32_t SS_GRAYRECT = 0x05;
inline constexpr uint32_t SS_WHITERECT = 0x06;
inline constexpr uint32_t SS_BLACKFRAME = 0x07;
inline constexpr uint32_t SS_GRAYFRAME = 0x08;
inline constexpr uint32_t SS_WHITEFRAME = 0x09;
inline constexpr uint32_t SS_SIMPLE = 0x0B;
inline constexpr uint32_t SS_LEFTNOWORDWRAP = 0x0C;
inline constexpr uint32_t SS_TYPEMASK = 0x1F;
inline constexpr uint32_t SS_NOPREFIX = 0x80;  // '&' is a character, not a mnemonic

// List box styles, messages and notifications. Indexes count from 0.
inline constexpr uint32_t LBS_NOTIFY = 0x0001;
inline constexpr uint32_t LBS_SORT = 0x0002;
inline constexpr uint32_t LBS_NOREDRAW = 0x0004;
inline constexpr uint32_t LBS_MULTIPLESEL = 0x0008;
inline constexpr uint32_t LBS_USETABSTOPS = 0x0080;
inline constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr uint32_t LBS_EXTENDEDSEL = 0x0800;
inline constexpr uint32_t LBS_STANDARD = 0x00A00003;  // LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER
inline constexpr uint16_t LB_ADDSTRING = WM_USER + 1;     // lParam text; the new index
inline constexpr uint16_t LB_INSERTSTRING = WM_USER + 2;  // wParam index (-1 = the end)
inline constexpr uint16_t LB_DELETESTRING = WM_USER + 3;  // the count left
inline constexpr uint16_t LB_RESETCONTENT = WM_USER + 5;
inline constexpr uint16_t LB_SETSEL = WM_USER + 6;        // multiple selection: wParam on, lParam index (-1 all)
inline constexpr uint16_t LB_SETCURSEL = WM_USER + 7;     // single selection: wParam index (-1 none)
inline constexpr uint16_t LB_GETSEL = WM_USER + 8;
inline constexpr uint16_t LB_GETCURSEL = WM_USER + 9;     // LB_ERR when nothing is selected
inline constexpr uint16_t LB_GETTEXT = WM_USER + 10;      // wParam index, lParam buffer; the length
inline constexpr uint16_t LB_GETTEXTLEN = WM_USER + 11;
inline constexpr uint16_t LB_GETCOUNT = WM_USER + 12;
inline constexpr uint16_t LB_SELECTSTRING = WM_USER + 13; // wParam start (-1 = from the top), lParam prefix
// wParam DDL_ attributes, lParam a file specification such as "/dir/*.txt"
// ('\\' counts as '/'); adds the matching names, "[dir]" for directories;
// returns the last index added.
inline constexpr uint16_t LB_DIR = WM_USER + 14;
inline constexpr uint16_t LB_GETTOPINDEX = WM_USER + 15;
inline constexpr uint16_t LB_FINDSTRING = WM_USER + 16;   // first item starting with the text, any case
inline constexpr uint16_t LB_GETSELCOUNT = WM_USER + 17;
inline constexpr uint16_t LB_GETSELITEMS = WM_USER + 18;  // wParam the most, lParam an int16 array
inline constexpr uint16_t LB_SETTOPINDEX = WM_USER + 24;
inline constexpr uint16_t LB_GETITEMDATA = WM_USER + 26;
inline constexpr uint16_t LB_SETITEMDATA = WM_USER + 27;
inline constexpr uint16_t LB_SETCARETINDEX = WM_USER + 31;
inline constexpr uint16_t LB_GETCARETINDEX = WM_USER + 32;
inline constexpr int LB_OKAY = 0;
inline constexpr int LB_ERR = -1;
inline constexpr uint16_t LBN_SELCHANGE = 1;
inline constexpr uint16_t LBN_DBLCLK = 2;
inline constexpr uint16_t LBN_SETFOCUS = 4;
inline constexpr uint16_t LBN_KILLFOCUS = 5;

// Combo box styles, messages and notifications.
inline constexpr uint32_t CBS_SIMPLE = 0x0001;
inline constexpr uint32_t CBS_DROPDOWN = 0x0002;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
inline constexpr uint32_t CBS_AUTOHSCROLL = 0x0040;
inline constexpr uint32_t CBS_SORT = 0x0100;
inline constexpr uint16_t CB_GETEDITSEL = WM_USER + 0;
inline constexpr uint16_t CB_LIMITTEXT = WM_USER + 1;
inline constexpr uint16_t CB_SETEDITSEL = WM_USER + 2;
inline constexpr uint16_t CB_ADDSTRING = WM_USER + 3;
inline constexpr uint16_t CB_DELETESTRING = WM_USER + 4;
inline constexpr uint16_t CB_DIR = WM_USER + 5;
inline constexpr uint16_t CB_GETCOUNT = WM_USER + 6;
inline constexpr uint16_t CB_GETCURSEL = WM_USER + 7;
inline constexpr uint16_t CB_GETLBTEXT = WM_USER + 8;
inline constexpr uint16_t CB_GETLBTEXTLEN = WM_USER + 9;
inline constexpr uint16_t CB_INSERTSTRING = WM_USER + 10;
inline constexpr uint16_t CB_RESETCONTENT = WM_USER + 11;
inline constexpr uint16_t CB_FINDSTRING = WM_USER + 12;
inline constexpr uint16_t CB_SELECTSTRING = WM_USER + 13;
inline constexpr uint16_t CB_SETCURSEL = WM_USER + 14;
inline constexpr uint16_t CB_SHOWDROPDOWN = WM_USER + 15;
inline constexpr uint16_t CB_GETITEMDATA = WM_USER + 16;
inline constexpr uint16_t CB_SETITEMDATA = WM_USER + 17;
inline constexpr int CB_OKAY = 0;
inline constexpr int CB_ERR = -1;
inline constexpr uint16_t CBN_SELCHANGE = 1;
inline constexpr uint16_t CBN_DBLCLK = 2;
inline constexpr uint16_t CBN_SETFOCUS = 3;
inline constexpr uint16_t CBN_KILLFOCUS = 4;
inline constexpr uint16_t CBN_EDITCHANGE = 5;
inline constexpr uint16_t CBN_DROPDOWN = 7;

// Scroll bar control styles and messages (setScrollPos and friends with
// SB_CTL do the same).
inline constexpr uint32_t SBS_HORZ = 0x0000;
inline constexpr uint32_t SBS_VERT = 0x0001;
inline constexpr uint16_t SBM_SETPOS = 0x00E0;    // wParam position, lParam redraw; the old position
inline constexpr uint16_t SBM_GETPOS = 0x00E1;
inline constexpr uint16_t SBM_SETRANGE = 0x00E2;  // wParam min, lParam max
inline constexpr uint16_t SBM_GETRANGE = 0x00E3;  // wParam int* min, lParam int* max

// DlgDirList / LB_DIR attributes.
inline constexpr uint16_t DDL_READWRITE = 0x0000;
inline constexpr uint16_t DDL_READONLY = 0x0001;
inline constexpr uint16_t DDL_HIDDEN = 0x0002;
inline constexpr uint16_t DDL_SYSTEM = 0x0004;
inline constexpr uint16_t DDL_DIRECTORY = 0x0010;
inline constexpr uint16_t DDL_ARCHIVE = 0x0020;
inline constexpr uint16_t DDL_DRIVES = 0x4000;
inline constexpr uint16_t DDL_EXCLUSIVE = 0x8000;

// ---- Dialogs ----------------------------------------------------------------------
inline constexpr uint32_t DS_ABSALIGN = 0x01;   // x and y are screen coordinates
inline constexpr uint32_t DS_SYSMODAL = 0x02;
inline constexpr uint32_t DS_SETFONT = 0x40;    // the header names a font after the caption
inline constexpr uint32_t DS_MODALFRAME = 0x80;
inline constexpr uint16_t DM_GETDEFID = WM_USER + 0;  // high word DC_HASDEFID when there is one
inline constexpr uint16_t DM_SETDEFID = WM_USER + 1;
inline constexpr uint16_t DC_HASDEFID = 0x534B;
// WM_GETDLGCODE answers: which keys a control keeps from the dialog manager.
inline constexpr uint16_t DLGC_WANTARROWS = 0x0001;
inline constexpr uint16_t DLGC_WANTTAB = 0x0002;
inline constexpr uint16_t DLGC_WANTALLKEYS = 0x0004;
inline constexpr uint16_t DLGC_HASSETSEL = 0x0008;
inline constexpr uint16_t DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr uint16_t DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr uint16_t DLGC_RADIOBUTTON = 0x0040;
inline constexpr uint16_t DLGC_WANTCHARS = 0x0080;
inline constexpr uint16_t DLGC_STATIC = 0x0100;
inline constexpr uint16_t DLGC_BUTTON = 0x2000;

// ---- Hooks --------------------------------------------------------------------------
inline constexpr int WH_MSGFILTER = -1;
// The code a message-filter hook receives: where the message comes from.
inline constexpr int MSGF_DIALOGBOX = 0;
inline constexpr int MSGF_MESSAGEBOX = 1;
inline constexpr int MSGF_MENU = 2;

// ---- Menus ----------------------------------------------------------------------------
inline constexpr uint16_t MF_INSERT = 0x0000;
inline constexpr uint16_t MF_CHANGE = 0x0080;
inline constexpr uint16_t MF_APPEND = 0x0100;
inline constexpr uint16_t MF_DELETE = 0x0200;
inline constexpr uint16_t MF_REMOVE = 0x1000;
inline constexpr uint16_t MF_BYCOMMAND = 0x0000;
inline constexpr uint16_t MF_BYPOSITION = 0x0400;
inline constexpr uint16_t MF_SEPARATOR = 0x0800;
inline constexpr uint16_t MF_ENABLED = 0x0000;
inline constexpr uint16_t MF_GRAYED = 0x0001;
inline constexpr uint16_t MF_DISABLED = 0x0002;
inline constexpr uint16_t MF_UNCHECKED = 0x0000;
inline constexpr uint16_t MF_CHECKED = 0x0008;
inline constexpr uint16_t MF_STRING = 0x0000;
inline constexpr uint16_t MF_POPUP = 0x0010;
inline constexpr uint16_t MF_MENUBARBREAK = 0x0020;
inline constexpr uint16_t MF_MENUBREAK = 0x0040;
inline constexpr uint16_t MF_HELP = 0x4000;  // this item and those after it stand at the right end of the bar

// ---- Clipboard --------------------------------------------------------------------------
inline constexpr uint16_t CF_TEXT = 1;
inline constexpr uint16_t CF_BITMAP = 2;
inline constexpr uint16_t CF_SYLK = 4;
inline constexpr uint16_t CF_DIF = 5;
inline constexpr uint16_t CF_OEMTEXT = 7;

// ---- Message boxes -----------------------------------------------------------
// Style bits: one button set, one icon, one default button; the answer is the
// id of the button pressed.
constexpr uint16_t MB_OK = 0x0000;
constexpr uint16_t MB_OKCANCEL = 0x0001;
constexpr uint16_t MB_ABORTRETRYIGNORE = 0x0002;
constexpr uint16_t MB_YESNOCANCEL = 0x0003;
constexpr uint16_t MB_YESNO = 0x0004;
constexpr uint16_t MB_RETRYCANCEL = 0x0005;
constexpr uint16_t MB_TYPEMASK = 0x000F;
constexpr uint16_t MB_ICONHAND = 0x0010;
constexpr uint16_t MB_ICONQUESTION = 0x0020;
constexpr uint16_t MB_ICONEXCLAMATION = 0x0030;
constexpr uint16_t MB_ICONASTERISK = 0x0040;
constexpr uint16_t MB_ICONMASK = 0x00F0;
constexpr uint16_t MB_DEFBUTTON1 = 0x0000;
constexpr uint16_t MB_DEFBUTTON2 = 0x0100;
constexpr uint16_t MB_DEFBUTTON3 = 0x0200;
constexpr uint16_t MB_DEFMASK = 0x0F00;
constexpr uint16_t MB_APPLMODAL = 0x0000;
constexpr uint16_t MB_SYSTEMMODAL = 0x1000;
constexpr uint16_t MB_TASKMODAL = 0x2000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answer of a box nobody presses: its default button (MB_DEFBUTTON1..3
// of its button set; a default past the last button is the last button).
constexpr int messageBoxDefaultAnswer(uint16_t style) {
  constexpr int kButtons[6][3] = {
      {IDOK, IDOK, IDOK},             // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},            // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
  };
  const int position = (style & MB_DEFMASK) == MB_DEFBUTTON3   ? 2
                       : (style & MB_DEFMASK) == MB_DEFBUTTON2 ? 1
                                                               : 0;
  const unsigned set = style & MB_TYPEMASK;
  return set < 6 ? kButtons[set][position] : IDOK;
}

// ---- Cursors --------------------------------------------------------------------
inline constexpr uint16_t IDC_ARROW = 32512;
inline constexpr uint16_t IDC_IBEAM = 32513;
inline constexpr uint16_t IDC_WAIT = 32514;
inline constexpr uint16_t IDC_CROSS = 32515;
inline constexpr uint16_t IDC_UPARROW = 32516;
inline constexpr uint16_t IDC_SIZE = 32640;
inline constexpr uint16_t IDC_ICON = 32641;
inline constexpr uint16_t IDC_SIZENWSE = 32642;
inline constexpr uint16_t IDC_SIZENESW = 32643;
inline constexpr uint16_t IDC_SIZEWE = 32644;
inline constexpr uint16_t IDC_SIZENS = 32645;

// ---- Message boxes' icons (MB_ICON...) and the static icons ------------------------
inline constexpr uint16_t IDI_HAND = 32513;
inline constexpr uint16_t IDI_QUESTION = 32514;
inline constexpr uint16_t IDI_EXCLAMATION = 32515;
inline constexpr uint16_t IDI_ASTERISK = 32516;

// ---- GDI --------------------------------------------------------------------------
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Raster operations of bitBlt and stretchBlt (the ternary codes).
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;

// Text alignment.
inline constexpr int TA_NOUPDATECP = 0;
inline constexpr int TA_UPDATECP = 1;
inline constexpr int TA_LEFT = 0;
inline constexpr int TA_RIGHT = 2;
inline constexpr int TA_CENTER = 6;
inline constexpr int TA_TOP = 0;
inline constexpr int TA_BOTTOM = 8;
inline constexpr int TA_BASELINE = 24;

// Font character sets, pitches, families and weights.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;
inline constexpr int OEM_CHARSET = 255;
inline constexpr int DEFAULT_PITCH = 0;
inline constexpr int FIXED_PITCH = 1;
inline constexpr int VARIABLE_PITCH = 2;
inline constexpr int FF_DONTCARE = 0x00;
inline constexpr int FF_ROMAN = 0x10;
inline constexpr int FF_SWISS = 0x20;
inline constexpr int FF_MODERN = 0x30;
inline constexpr int FF_SCRIPT = 0x40;
inline constexpr int FF_DECORATIVE = 0x50;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// getDeviceCaps indexes.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int RASTERCAPS = 38;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;

// Printer escapes.
inline constexpr int NEWFRAME = 1;
inline constexpr int ABORTDOC = 2;
inline constexpr int NEXTBAND = 3;
inline constexpr int GETCOLORTABLE = 5;
inline constexpr int SETABORTPROC = 9;
inline constexpr int STARTDOC = 10;
inline constexpr int ENDDOC = 11;
inline constexpr int GETPHYSPAGESIZE = 12;    // out: a Point, the paper's size in dots
inline constexpr int GETPRINTINGOFFSET = 13;  // out: a Point, where device (0, 0) lies on the paper
inline constexpr int GETSCALINGFACTOR = 14;

// ---- Records --------------------------------------------------------------------
struct LogFont {
  int height = 0;  // > 0 cell height, < 0 character height, 0 default
  int width = 0;   // average character width, 0 = natural
  int escapement = 0;
  int orientation = 0;
  int weight = 0;  // 600 and above draw bold
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {};
};

struct TextMetric {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 0;
  uint8_t italic = 0;
  uint8_t underlined = 0;
  uint8_t struckOut = 0;
  uint8_t firstChar = 0;
  uint8_t lastChar = 0;
  uint8_t defaultChar = 0;
  uint8_t breakChar = 0;
  uint8_t pitchAndFamily = 0;
  uint8_t charSet = 0;
  int overhang = 0;
  int digitizedAspectX = 0;
  int digitizedAspectY = 0;
};

// The 14-byte header of a raw bitmap (the bits follow it in a file).
struct Bitmap {
  int type = 0;
  int width = 0;
  int height = 0;
  int widthBytes = 0;  // bytes of one scan line of one plane, even
  uint8_t planes = 1;
  uint8_t bitsPixel = 1;
  const void* bits = nullptr;
};

struct PaintStruct {
  Hdc hdc = 0;
  bool erase = false;  // the background still needs erasing
  Rect rcPaint;
};

struct CreateStruct {
  const char* className = nullptr;
  const char* windowName = nullptr;
  uint32_t style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Hwnd parent = 0;
  Hmenu menu = 0;
  Hinstance instance = 0;
  const void* createParams = nullptr;
};

struct WndClass {
  uint16_t style = 0;
  WndProc wndProc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  Hinstance instance = 0;
  uint16_t icon = 0;
  Hcursor cursor = 0;
  Hbrush background = 0;  // a brush, or a system colour index + 1
  const char* menuName = nullptr;
  const char* className = nullptr;
};

}  // namespace corvane::win
