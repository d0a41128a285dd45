// The system functions a program reaches by name: each a function of one
// of the four modules "USER", "GDI", "KERNEL" and "KEYBOARD" with a known
// argument list, built on the window system layer. docs/system-functions.md
// lists them with their arguments.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/win.h"
#include "qwin/call_bridge.h"
#include "qwin/procedures.h"

namespace qwin {

using namespace corvane::win;

namespace {

// Copies text into a buffer of `limit` bytes at most (and the buffer's
// own size), NUL-terminated; returns the characters copied.
int16_t copyText(Buffer to, const char* text, int limit) {
  // Without room for even the NUL, the buffer is left untouched.
  if (!to.data || to.size == 0 || limit <= 0) return 0;
  // One byte is held back for the NUL: a buffer of 10 with a limit of 4 takes 3 characters.
  const size_t room = std::min<size_t>(to.size, static_cast<size_t>(limit)) - 1;
  const size_t n = text ? std::min(std::strlen(text), room) : 0;
  // memmove, because source and destination both come from the caller and may overlap.
  if (n) std::memmove(to.data, text, n);
  to.data[n] = 0;
  return static_cast<int16_t>(n);
}

// The size a program states is never trusted beyond the real buffer: 80 for a buffer of 20 gives
// 20, and a zero or negative size gives 0. Callers treat 0 as nothing to do.
int bounded(Buffer b, int16_t size) { return static_cast<int>(std::min<uint32_t>(b.size, size > 0 ? size : 0)); }

// ---- USER ------------------------------------------------------------------------------
void messageBeepFn(uint16_t type) { messageBeep(type); }
// Serves two names in the table, GETTICKCOUNT and GETCURRENTTIME.
uint32_t getTickCountFn() { return getTickCount(); }

// The index values a program passes to GETSYSTEMMETRICS. An index not listed here falls to the
// default case and yields 0.
enum : int16_t {
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CXBORDER = 5, SM_CYBORDER = 6,
  SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
  SM_MOUSEPRESENT = 19, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23,
};

int16_t getSystemMetricsFn(int16_t index) {
  // Asks the display through an information context made for this one question and deleted again
  // at once. If none can be made, the size is 0.
  auto screen = [](int cap) {
    const Hdc ic = createIC("DISPLAY", nullptr, nullptr, nullptr);
    const int v = ic ? getDeviceCaps(ic, cap) : 0;
    if (ic) deleteDC(ic);
    return static_cast<int16_t>(v);
  };
  // Only the screen size is asked of the display; the other answers are constants. One scroll bar
  // size serves for the bar's thickness, its arrows and its thumb.
  switch (index) {
    case SM_CXSCREEN: return screen(HORZRES);
    case SM_CYSCREEN: return screen(VERTRES);
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB: case SM_CYVSCROLL:
    case SM_CXHSCROLL:
      return kScrollBarSize;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_MOUSEPRESENT: return 1;
    // 0 means the mouse buttons are not swapped. An unknown index gives the same 0, so a caller
    // cannot tell the two apart.
    case SM_SWAPBUTTON: return 0;
    default: return 0;
  }
}

int16_t getWindowTextFn(uint16_t hwnd, Buffer text, int16_t size) {
  // The limit includes the NUL, as GetWindowText counts it. With no room, the buffer stays as it
  // was and 0 is returned.
  const int n = bounded(text, size);
  if (n <= 0) return 0;
  return static_cast<int16_t>(getWindowText(hwnd, text.data, n));
}
int16_t getWindowTextLengthFn(uint16_t hwnd) { return static_cast<int16_t>(getWindowTextLength(hwnd)); }
// A missing text becomes an empty one, so the call clears the title.
void setWindowTextFn(uint16_t hwnd, Text text) { setWindowText(hwnd, text.text ? text.text : ""); }
int16_t getClassNameFn(uint16_t hwnd, Buffer name, int16_t size) {
  const int n = bounded(name, size);
  if (n <= 0) return 0;
  return static_cast<int16_t>(getClassName(hwnd, name.data, n));
}
// Missing arguments go on as null instead of being replaced by empty text, because in FindWindow a
// null class or title matches any window while an empty one is a real search value.
uint16_t findWindowFn(Text cls, Text title) { return findWindow(cls.text, title.text); }
int16_t showWindowFn(uint16_t hwnd, int16_t command) { return showWindow(hwnd, command) ? 1 : 0; }
int16_t isWindowFn(uint16_t hwnd) { return isWindow(hwnd) ? 1 : 0; }
int16_t isWindowVisibleFn(uint16_t hwnd) { return isWindowVisible(hwnd) ? 1 : 0; }
int16_t isWindowEnabledFn(uint16_t hwnd) { return isWindowEnabled(hwnd) ? 1 : 0; }
int16_t isIconicFn(uint16_t hwnd) { return isIconic(hwnd) ? 1 : 0; }
int16_t isZoomedFn(uint16_t hwnd) { return isZoomed(hwnd) ? 1 : 0; }
int16_t enableWindowFn(uint16_t hwnd, int16_t enable) { return enableWindow(hwnd, enable != 0) ? 1 : 0; }
// The program's repaint flag is any nonzero number, turned into a bool here; the result goes back
// as 1 or 0.
int16_t moveWindowFn(uint16_t hwnd, int16_t x, int16_t y, int16_t width, int16_t height, int16_t repaint) {
  return moveWindow(hwnd, x, y, width, height, repaint != 0) ? 1 : 0;
}
uint16_t getParentFn(uint16_t hwnd) { return getParent(hwnd); }
uint16_t getFocusFn() { return getFocus(); }
uint16_t setFocusFn(uint16_t hwnd) { return setFocus(hwnd); }
uint16_t getActiveWindowFn() { return getActiveWindow(); }
// Also registered as GETASYNCKEYSTATE, so both names give the same answer.
int16_t getKeyStateFn(int16_t key) { return getKeyState(key); }
// The program holds this context until it gives it back through RELEASEDC with the same window.
uint16_t getDCFn(uint16_t hwnd) { return getDC(hwnd); }
int16_t releaseDCFn(uint16_t hwnd, uint16_t hdc) { return static_cast<int16_t>(releaseDC(hwnd, hdc)); }
int16_t ansiUpperFn(Buffer text) {
  if (!text.data) return 0;
  // Stops at the NUL or at the end of the buffer, whichever comes first, so a buffer without a NUL
  // is not overrun. Each byte is replaced by one byte, so the length never changes.
  for (uint32_t i = 0; i < text.size && text.data[i]; ++i) {
    text.data[i] = static_cast<char>(corvane::charset::ansiUpper(static_cast<uint8_t>(text.data[i])));
  }
  return 1;
}
int16_t ansiLowerFn(Buffer text) {
  if (!text.data) return 0;
  for (uint32_t i = 0; i < text.size && text.data[i]; ++i) {
    text.data[i] = static_cast<char>(corvane::charset::ansiLower(static_cast<uint8_t>(text.data[i])));
  }
  return 1;
}
// Compares by byte value, so "a" (0x61) comes after "B" (0x42); missing text counts as empty. The
// result is reduced to -1, 0 or 1, because strcmp promises only a sign and that could be lost in
// the cut to 16 bits.
int16_t lstrcmpFn(Text a, Text b) {
  const int c = std::strcmp(a.text ? a.text : "", b.text ? b.text : "");
  return static_cast<int16_t>(c < 0 ? -1 : c > 0 ? 1 : 0);
}
// Both texts are raised to upper case as copies, leaving the arguments alone: "abc" and "ABC" give
// 0. Accented letters follow the character tables, not the C locale.
int16_t lstrcmpiFn(Text a, Text b) {
  const std::string x = corvane::charset::ansiUpper(a.text ? a.text : "");
  const std::string y = corvane::charset::ansiUpper(b.text ? b.text : "");
  return static_cast<int16_t>(x < y ? -1 : x > y ? 1 : 0);
}

// ---- GDI -------------------------------------------------------------------------------
int16_t getDeviceCapsFn(uint16_t hdc, int16_t index) { return static_cast<int16_t>(getDeviceCaps(hdc, index)); }
uint32_t getPixelFn(uint16_t hdc, int16_t x, int16_t y) { return getPixel(hdc, x, y); }
uint32_t setPixelFn(uint16_t hdc, int16_t x, int16_t y, uint32_t colour) { return setPixel(hdc, x, y, colour); }
uint32_t getTextColorFn(uint16_t hdc) { return getTextColor(hdc); }
uint32_t getBkColorFn(uint16_t hdc) { return getBkColor(hdc); }

// ---- KERNEL ----------------------------------------------------------------------------
uint32_t getVersionFn() { return QWIN_VERSION; }
uint32_t getWinFlagsFn() { return 0x0429; }  // protected, enhanced mode, a 486 with its coprocessor
// The argument is ignored and the answer is a constant, not a measure of the memory in use.
uint32_t getFreeSpaceFn(uint16_t) { return kGlobalBlockLimit; }
int16_t getProfileStringFn(Text section, Text key, Text fallback, Buffer out, int16_t size) {
  const int n = bounded(out, size);
  if (n <= 0) return 0;
  // Section and fallback are replaced by empty text when missing, but the key is passed on as
  // null: in GetProfileString a null key asks for the names of all keys in the section.
  return static_cast<int16_t>(getProfileString(section.text ? section.text : "", key.text,
                                               fallback.text ? fallback.text : "", out.data, n));
}
int16_t getProfileIntFn(Text section, Text key, int16_t fallback) {
  return static_cast<int16_t>(getProfileInt(section.text ? section.text : "", key.text ? key.text : "", fallback));
}
// A missing name gives 0 without asking the platform.
uint16_t getModuleHandleFn(Text name) { return name.text ? getModuleHandle(name.text) : 0; }
int16_t getModuleFileNameFn(uint16_t instance, Buffer name, int16_t size) {
  const int n = bounded(name, size);
  if (n <= 0) return 0;
  return static_cast<int16_t>(getModuleFileName(instance, name.data, n));
}
// Counts bytes before the NUL; missing text has length 0.
int16_t lstrlenFn(Text text) { return static_cast<int16_t>(text.text ? std::strlen(text.text) : 0); }
int16_t lstrcpyFn(Buffer to, Text from) { return copyText(to, from.text, static_cast<int>(to.size)) >= 0 ? 1 : 0; }
int16_t lstrcatFn(Buffer to, Text from) {
  if (!to.data || to.size == 0) return 0;
  // The search stops one byte short of the end, so at least one byte is always left for the NUL. A
  // buffer of 10 holding "abc" has 7 bytes left and takes 6 more characters; a full one takes
  // none.
  const size_t have = strnlen(to.data, to.size - 1);
  copyText(Buffer{to.data + have, static_cast<uint32_t>(to.size - have)}, from.text, static_cast<int>(to.size - have));
  return 1;
}

// ---- KEYBOARD --------------------------------------------------------------------------
template <uint8_t (*Convert)(uint8_t)>
void convertText(Text from, Buffer to, size_t limit) {
  // The zero size must be ruled out first, since the size - 1 below would wrap round to a huge
  // number.
  if (!from.text || !to.data || to.size == 0) return;
  // The shortest of three limits wins: the text, the buffer less its NUL, and the caller's count.
  // A text of 12 characters, a buffer of 10 and a count of 4 convert 4 characters.
  const size_t n = std::min({std::strlen(from.text), static_cast<size_t>(to.size - 1), limit});
  std::string copy(from.text, n);  // the destination may be the source
  for (size_t i = 0; i < n; ++i) to.data[i] = static_cast<char>(Convert(static_cast<uint8_t>(copy[i])));
  if (n < to.size) to.data[n] = 0;
}
// SIZE_MAX means no count of its own, so only the text and the buffer limit the conversion.
void ansiToOemFn(Text from, Buffer to) { convertText<corvane::charset::ansiToOem>(from, to, SIZE_MAX); }
void oemToAnsiFn(Text from, Buffer to) { convertText<corvane::charset::oemToAnsi>(from, to, SIZE_MAX); }
void ansiToOemBuffFn(Text from, Buffer to, int16_t n) {
  // A negative count would turn into a huge size_t, so it is taken as 0. Nothing is then
  // converted, and the destination becomes an empty string.
  convertText<corvane::charset::ansiToOem>(from, to, n > 0 ? static_cast<size_t>(n) : 0);
}
void oemToAnsiBuffFn(Text from, Buffer to, int16_t n) {
  convertText<corvane::charset::oemToAnsi>(from, to, n > 0 ? static_cast<size_t>(n) : 0);
}
int16_t mapVirtualKeyFn(uint16_t code, int16_t mode) { return static_cast<int16_t>(mapVirtualKey(code, mode)); }
// The question is chosen by number: 0 asks for the keyboard type and 2 for the number of function
// keys. Anything else gets 0.
int16_t getKeyboardTypeFn(int16_t which) {
  switch (which) {
    case 0: return 4;   // an enhanced 101/102-key keyboard
    case 2: return 12;  // function keys
    default: return 0;
  }
}
int16_t vkKeyScanFn(int16_t ch) {
  // A letter's virtual key code is its upper-case character code, so 'a' gives 0x41 with no shift
  // flag and 'A' gives 0x141.
  if (ch >= 'a' && ch <= 'z') return static_cast<int16_t>(ch - 'a' + 'A');
  if ((ch >= 'A' && ch <= 'Z')) return static_cast<int16_t>(0x100 | ch);  // with Shift
  if ((ch >= '0' && ch <= '9') || ch == ' ') return ch;
  // Punctuation, control characters and accented letters have no answer here; -1 says that no key
  // was found.
  return -1;
}

// Wraps one typed function as a plain function with a common signature, so that functions with
// different argument lists fit one table. The function is a template argument, so each has its own
// instance; callWith matches the arguments to its parameters, and its bool goes back unchanged.
template <auto F>
bool invoke(std::span<const QwinArgument> args, int32_t* result) {
  return callWith(F, args, result);
}

// Ties a module and a function name to the wrapper made for fn. It is needed only for the table
// and undefined after it.
#define CORVANE_SYSTEM_FUNCTION(module, name, fn) {module, name, invoke<fn>}

// A new function needs a typed wrapper above, with parameter types that callWith accepts, and an
// entry here. Names are written in upper case, and one wrapper may stand under several names.
constexpr SystemFunction kFunctions[] = {
    CORVANE_SYSTEM_FUNCTION("USER", "MESSAGEBEEP", messageBeepFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETTICKCOUNT", getTickCountFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETCURRENTTIME", getTickCountFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETSYSTEMMETRICS", getSystemMetricsFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETWINDOWTEXT", getWindowTextFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETWINDOWTEXTLENGTH", getWindowTextLengthFn),
    CORVANE_SYSTEM_FUNCTION("USER", "SETWINDOWTEXT", setWindowTextFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETCLASSNAME", getClassNameFn),
    CORVANE_SYSTEM_FUNCTION("USER", "FINDWINDOW", findWindowFn),
    CORVANE_SYSTEM_FUNCTION("USER", "SHOWWINDOW", showWindowFn),
    CORVANE_SYSTEM_FUNCTION("USER", "MOVEWINDOW", moveWindowFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ISWINDOW", isWindowFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ISWINDOWVISIBLE", isWindowVisibleFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ISWINDOWENABLED", isWindowEnabledFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ISICONIC", isIconicFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ISZOOMED", isZoomedFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ENABLEWINDOW", enableWindowFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETPARENT", getParentFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETFOCUS", getFocusFn),
    CORVANE_SYSTEM_FUNCTION("USER", "SETFOCUS", setFocusFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETACTIVEWINDOW", getActiveWindowFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETKEYSTATE", getKeyStateFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETASYNCKEYSTATE", getKeyStateFn),
    CORVANE_SYSTEM_FUNCTION("USER", "GETDC", getDCFn),
    CORVANE_SYSTEM_FUNCTION("USER", "RELEASEDC", releaseDCFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ANSIUPPER", ansiUpperFn),
    CORVANE_SYSTEM_FUNCTION("USER", "ANSILOWER", ansiLowerFn),
    CORVANE_SYSTEM_FUNCTION("USER", "LSTRCMP", lstrcmpFn),
    CORVANE_SYSTEM_FUNCTION("USER", "LSTRCMPI", lstrcmpiFn),
    CORVANE_SYSTEM_FUNCTION("GDI", "GETDEVICECAPS", getDeviceCapsFn),
    CORVANE_SYSTEM_FUNCTION("GDI", "GETPIXEL", getPixelFn),
    CORVANE_SYSTEM_FUNCTION("GDI", "SETPIXEL", setPixelFn),
    CORVANE_SYSTEM_FUNCTION("GDI", "GETTEXTCOLOR", getTextColorFn),
    CORVANE_SYSTEM_FUNCTION("GDI", "GETBKCOLOR", getBkColorFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "GETVERSION", getVersionFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "GETWINFLAGS", getWinFlagsFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "GETFREESPACE", getFreeSpaceFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "GETPROFILESTRING", getProfileStringFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "GETPROFILEINT", getProfileIntFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "GETMODULEHANDLE", getModuleHandleFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "GETMODULEFILENAME", getModuleFileNameFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "LSTRLEN", lstrlenFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "LSTRCPY", lstrcpyFn),
    CORVANE_SYSTEM_FUNCTION("KERNEL", "LSTRCAT", lstrcatFn),
    CORVANE_SYSTEM_FUNCTION("KEYBOARD", "ANSITOOEM", ansiToOemFn),
    CORVANE_SYSTEM_FUNCTION("KEYBOARD", "OEMTOANSI", oemToAnsiFn),
    CORVANE_SYSTEM_FUNCTION("KEYBOARD", "ANSITOOEMBUFF", ansiToOemBuffFn),
    CORVANE_SYSTEM_FUNCTION("KEYBOARD", "OEMTOANSIBUFF", oemToAnsiBuffFn),
    CORVANE_SYSTEM_FUNCTION("KEYBOARD", "MAPVIRTUALKEY", mapVirtualKeyFn),
    CORVANE_SYSTEM_FUNCTION("KEYBOARD", "GETKEYBOARDTYPE", getKeyboardTypeFn),
    CORVANE_SYSTEM_FUNCTION("KEYBOARD", "VKKEYSCAN", vkKeyScanFn),
};

#undef CORVANE_SYSTEM_FUNCTION

}  // namespace

// The span refers to the constant table itself, which lives as long as the program, so callers may
// keep it.
std::span<const SystemFunction> systemFunctions() { return kFunctions; }

}  // namespace qwin
