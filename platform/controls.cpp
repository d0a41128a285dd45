// The predefined control classes: button, edit, static, list box, combo box
// and scroll bar. Each is a window procedure over the control's record
// (ControlState and the window text); the widget (qt_controls.cpp) shows the
// record and reports what the user does to it.
//
// Where notifications run: a control's procedure that is handed a key
// gives it to the widget, and what the widget then reports is sent to the
// parent at once, as the platform's controls do while they handle a key.
// What the widget reports from Qt's own event handling (a click, a choice
// in a drop-down list) is queued with the input and reaches the parent
// when the program's pump runs next.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/dialog.h"
#include "platform/internal.h"
#include "platform/le_words.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

// Set while a control's procedure hands a key to its widget.
int replaying = 0;

// Null when the window is gone or is not a control, so a late report from a widget can simply be
// dropped.
ControlState* stateOf(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w ? w->control.get() : nullptr;
}

// Reads a message's lParam as a NUL-terminated string; a null pointer counts as empty text.
std::string textArg(LParam lParam) {
  return lParam ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
}

// Copies at most size - 1 bytes and adds a NUL; the count returned leaves the NUL out. "hello"
// into 4 bytes gives "hel" and 3. Without a buffer nothing is written.
int copyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int n = std::min(size - 1, static_cast<int>(text.size()));
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

// Sends or queues a message of the control to its parent (see the top).
void toParent(Hwnd control, uint16_t message, WParam wParam, LParam lParam) {
  const WindowRec* w = windowRec(control);
  if (!w || !w->parent) return;
  // Above 0 the program itself is waiting for the control to finish, and the parent has to hear
  // before that call returns. Otherwise Qt is in the middle of its own event handling, where the
  // parent's code is not run.
  if (replaying > 0) {
    sendMessage(w->parent, message, wParam, lParam);
  } else {
    queueInputMessage(w->parent, message, wParam, lParam);
  }
}

// Sends a notification that the program's own call caused.
void sendToParent(Hwnd control, uint16_t code) {
  // Unlike toParent this sends at once whatever `replaying` says, as the caller is the program and
  // not Qt. The control's handle goes into the low word of lParam and the code into the high word.
  const WindowRec* w = windowRec(control);
  if (w && w->parent) sendMessage(w->parent, WM_COMMAND, w->id, makeLong(control, code));
}

// Hands a key message to the widget.
void replay(WindowRec* w, uint16_t message, WParam wParam) {
  if (!w->controlView) return;
  // A negative key state means that the key is down. The flags are gathered here because the
  // message itself does not carry the modifiers.
  const uint16_t flags = static_cast<uint16_t>((getKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) |
                                               (getKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0) |
                                               (getKeyState(VK_MENU) < 0 ? 0x8000 : 0));
  WidgetCallGuard guard;
  // A counter and not a flag: a parent that is told of the key may send a key to another control,
  // and the inner replay must not end the outer one.
  ++replaying;
  w->controlView->replayKey(message, wParam, flags);
  --replaying;
}

bool isKeyMessage(uint16_t m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP ||
         m == WM_SYSCHAR;
}

// A key the control's procedure got: the widget has it, and the system
// keys go on to the default processing too (Alt and a menu's mnemonic).
LResult keyMessage(WindowRec* w, uint16_t message, WParam wParam, LParam lParam) {
  // Copied first, because what the parent does during the replay may destroy the control and its
  // record. From there on only the handle is used, and isWindow tells whether it still stands.
  const Hwnd hwnd = w->hwnd;
  // WM_SYSCHAR is for the default processing alone; the widget never sees it.
  if (message != WM_SYSCHAR) replay(w, message, wParam);
  if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR) && isWindow(hwnd)) {
    return defWindowProc(hwnd, message, wParam, lParam);
  }
  return 0;
}

// What every control does alike; true when `message` was one of those.
bool commonMessage(WindowRec* w, uint16_t message, WParam wParam, LParam, LResult* result) {
  ControlState& c = *w->control;
  *result = 0;
  switch (message) {
    case WM_SETFONT: {
      // The handle is kept for WM_GETFONT even when no widget exists or no font can be made from
      // it; in the latter case the widget is given null.
      c.font = wParam;
      if (w->controlView) {
        QFont font;
        w->controlView->syncFont(wParam && widgetFontOf(wParam, &font) ? &font : nullptr);
      }
      return true;
    }
    case WM_GETFONT:
      *result = c.font;
      return true;
    case WM_PAINT: {
      // The widget draws the control; the window only has to be validated.
      PaintStruct ps;
      beginPaint(w->hwnd, &ps);
      endPaint(w->hwnd, &ps);
      return true;
    }
    // Answers that the background is done, since the widget paints its own.
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    default:
      return false;
  }
}

// ---- Lists (list boxes and combo boxes) ----------------------------------------------
int compareAnsiNoCase(const std::string& a, const std::string& b) {
  // Compares the upper-case forms byte by byte, so "abc" equals "ABC" and accented letters sort
  // after Z.
  const std::string ua = charset::ansiUpper(a), ub = charset::ansiUpper(b);
  return ua < ub ? -1 : ua > ub ? 1 : 0;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  // Checked first so that the cut below is as long as the prefix. An empty prefix matches every
  // text.
  if (prefix.size() > text.size()) return false;
  return charset::ansiUpper(text.substr(0, prefix.size())) == charset::ansiUpper(prefix);
}

int insertItem(WindowRec* w, int index, const std::string& text, bool sorted) {
  ControlState& c = *w->control;
  const int count = static_cast<int>(c.items.size());
  if (sorted) {
    // The given index is ignored. The text goes before the first item greater than it, so equal
    // ones keep the order in which they came: "apple" into "Apple", "Pear" lands at 1. This
    // expects the list to be in order already.
    index = count;
    for (int i = 0; i < count; ++i) {
      if (compareAnsiNoCase(text, c.items[static_cast<size_t>(i)].text) < 0) {
        index = i;
        break;
      }
    }
  } else if (index < 0 || index > count) {
    // A negative index appends, as does one equal to the count; only one beyond that is an error.
    if (index > count) return LB_ERR;
    index = count;
  }
  c.items.insert(c.items.begin() + index, ListItem{text, 0, false});
  // The selection stays with its item, which moves down when the new one goes in at or before it.
  // With nothing selected, `current` is -1, which is below every index and stays.
  if (c.current >= index) ++c.current;
  if (w->controlView) w->controlView->itemInserted(index);
  return index;
}

// Returns the number of items left. Record and widget are changed at the same index, record first,
// so both keep the same numbering.
int deleteItem(WindowRec* w, int index) {
  ControlState& c = *w->control;
  if (index < 0 || index >= static_cast<int>(c.items.size())) return LB_ERR;
  c.items.erase(c.items.begin() + index);
  // Deleting the selected item leaves none selected. Deleting one before it moves the selection
  // up: with 3 selected, deleting 1 makes it 2.
  if (c.current == index) c.current = -1;
  else if (c.current > index) --c.current;
  if (w->controlView) w->controlView->itemRemoved(index);
  return static_cast<int>(c.items.size());
}

// Clears the record and has the widget take over the whole empty list at once instead of item by
// item.
void resetItems(WindowRec* w) {
  ControlState& c = *w->control;
  c.items.clear();
  c.current = -1;
  c.top = 0;
  if (w->controlView) w->controlView->syncItems();
}

// Searches from the item after `start`, wraps round and looks at `start` itself last: with 5 items
// and start 3 the order is 4, 0, 1, 2, 3. A start outside the list, such as -1, begins at 0. Combo
// boxes use this too and compare with CB_ERR, so LB_ERR must have the same value.
int findItem(const ControlState& c, int start, const std::string& prefix, bool exact) {
  const int count = static_cast<int>(c.items.size());
  if (count == 0) return LB_ERR;
  const int first = start < 0 || start >= count ? 0 : start + 1;
  for (int k = 0; k < count; ++k) {
    const int i = (first + k) % count;
    const std::string& t = c.items[static_cast<size_t>(i)].text;
    if (exact ? compareAnsiNoCase(t, prefix) == 0 : startsWithNoCase(t, prefix)) return i;
  }
  return LB_ERR;
}

bool validIndex(const ControlState& c, int i) { return i >= 0 && i < static_cast<int>(c.items.size()); }

// Shows the record's state in the widget. Without a widget the record alone is kept.
void syncState(WindowRec* w) {
  if (w->controlView) w->controlView->syncState();
}

// ---- Directory listing ------------------------------------------------------------------
QRegularExpression wildcardRegex(const QString& pattern) {
  // The expression covers the whole name, so "*.txt" does not match "a.txt.old"; case is ignored,
  // so "*.TXT" finds "a.txt".
  return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                            QRegularExpression::CaseInsensitiveOption);
}

int addDirectory(WindowRec* w, LParam path, uint16_t attributes, bool sorted) {
  const auto names = listDirectory(textArg(path), attributes, nullptr, nullptr);
  // The folder could not be read. A folder that was read but had no matching names also gives
  // LB_ERR, through the starting value of `last`.
  if (!names) return LB_ERR;
  int last = LB_ERR;
  // Each name goes in by insertItem, so a sorted list mixes folders and files by their text, and
  // the result is the place where the last name landed, not necessarily the end of the list.
  for (const std::string& n : *names) last = insertItem(w, -1, n, sorted);
  return last;
}

// ---- Buttons -------------------------------------------------------------------------------
bool isCheckKind(uint32_t kind) {
  // The kinds with a check state; for the others BM_GETCHECK gives 0 and BM_SETCHECK does nothing.
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
         kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool isRadioKind(uint32_t kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

uint32_t buttonKind(const WindowRec& w) { return w.style & BS_TYPEMASK; }

// An auto radio button that is clicked unchecks the other radio buttons of
// its group (the controls from the group's WS_GROUP control to the next).
void uncheckGroupMates(WindowRec* w) {
  WindowRec* parent = windowRec(w->parent);
  if (!parent) return;
  const auto& kids = parent->children;
  // Groups follow the order of the parent's children, so the button's own place there is the
  // starting point.
  auto at = std::find(kids.begin(), kids.end(), w->hwnd);
  if (at == kids.end()) return;
  auto first = at;
  // Goes back to the nearest control with WS_GROUP, which may be the button itself, or to the
  // first child if none has it. With children A (group), B, C, D (group) and C clicked, this stops
  // at A.
  while (first != kids.begin()) {
    const WindowRec* k = windowRec(*first);
    if (k && (k->style & WS_GROUP)) break;
    --first;
  }
  for (auto it = first; it != kids.end(); ++it) {
    WindowRec* k = windowRec(*it);
    if (!k) continue;
    // The next WS_GROUP control starts another group. In the example above A and B are looked at,
    // C is passed over as the clicked one, and the loop ends at D.
    if (it != first && (k->style & WS_GROUP)) break;
    if (k == w || !k->control || k->control->kind != ControlKind::Button) continue;
    // Plain radio buttons are left to the program, and a button that is not checked needs no
    // update of its widget.
    if (buttonKind(*k) != BS_AUTORADIOBUTTON || k->control->check == 0) continue;
    k->control->check = 0;
    syncState(k);
  }
}

// A click on a button: the AUTO kinds change their state, every kind tells
// its parent.
void click(WindowRec* w, bool doubleClick) {
  ControlState& c = *w->control;
  switch (buttonKind(*w)) {
    case BS_AUTOCHECKBOX: c.check = c.check ? 0 : 1; break;
    // Goes round 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: c.check = (c.check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      c.check = 1;
      uncheckGroupMates(w);
      break;
    // The other kinds only report the click; changing a plain check box is up to the program.
    default: break;
  }
  // The new state is in the record before the parent is told, so a BM_GETCHECK from its handler
  // sees it.
  syncState(w);
  const Hwnd hwnd = w->hwnd;
  toParent(hwnd, WM_COMMAND, w->id, makeLong(hwnd, doubleClick ? BN_DOUBLECLICKED : BN_CLICKED));
}

// A window without a control record gets the default processing only. Messages that all controls
// share are settled by commonMessage first; the rest change the record and then have the widget
// follow.
LResult buttonProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return defWindowProc(hwnd, message, wParam, lParam);
  ControlState& c = *w->control;
  LResult r;
  if (commonMessage(w, message, wParam, lParam, &r)) return r;
  const uint32_t kind = buttonKind(*w);
  switch (message) {
    case BM_GETCHECK:
      return isCheckKind(kind) ? c.check : 0;
    case BM_SETCHECK:
      if (!isCheckKind(kind)) return 0;
      // Three-state kinds keep 0 to 2 and turn anything larger into 2; for the others every value
      // but 0 counts as 1.
      c.check = (kind == BS_3STATE || kind == BS_AUTO3STATE) ? std::min<int>(wParam, 2) : (wParam ? 1 : 0);
      syncState(w);
      return 0;
    case BM_GETSTATE:
      // The check state takes the two lowest bits, 4 stands for pushed and 8 for the focus: a
      // checked box that has the focus gives 1 + 8 = 9.
      return (isCheckKind(kind) ? c.check : 0) | (c.pushed ? 4 : 0) | (getFocus() == hwnd ? 8 : 0);
    case BM_SETSTATE:
      c.pushed = wParam != 0;
      syncState(w);
      return 0;
    case BM_SETSTYLE:
      // Between push and default push (what the dialog manager needs).
      if ((kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) &&
          ((wParam & BS_TYPEMASK) == BS_PUSHBUTTON || (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
        // Only the type bits change; group, tab stop and other style bits stay.
        w->style = (w->style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK);
        syncState(w);
      }
      return 0;
    case BM_CLICK: {
      ++replaying;  // the program's own click: its notification is sent
      click(w, false);
      --replaying;
      return 0;
    }
    case WM_SETTEXT:
      w->title = textArg(lParam);
      if (w->controlView) w->controlView->syncText();
      return 1;
    case WM_GETDLGCODE:
      // These answers tell the dialog code how to treat the button, for example which one is the
      // default at the moment.
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      if (isRadioKind(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      // Lets the mouse through to the controls that lie inside the group box.
      return kind == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    default:
      if (isKeyMessage(message)) {
        // A group box takes no keys, so the widget is not involved.
        if (kind == BS_GROUPBOX) return defWindowProc(hwnd, message, wParam, lParam);
        return keyMessage(w, message, wParam, lParam);
      }
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---- Edits -----------------------------------------------------------------------------------
bool multiLine(const WindowRec& w) { return (w.style & ES_MULTILINE) != 0; }

// The lines of an edit's text (CR LF between them).
std::vector<std::string> linesOf(const std::string& text) {
  // Always gives at least one line: an empty text is one empty line, and a text ending in CR LF
  // has an empty last line. A CR or LF alone does not split.
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

int lineStart(const std::string& text, int line) {
  size_t pos = 0;
  for (int i = 0; i < line; ++i) {
    pos = text.find("\r\n", pos);
    if (pos == std::string::npos) return -1;
    pos += 2;
  }
  return static_cast<int>(pos);
}

int lineOfChar(const std::string& text, int index) {
  int line = 0;
  size_t pos = 0;
  while (true) {
    const size_t next = text.find("\r\n", pos);
    if (next == std::string::npos || static_cast<int>(next) >= index) return line;
    pos = next + 2;
    ++line;
  }
}

void setEditText(WindowRec* w, std::string text) {
  ControlState& c = *w->control;
  w->title = std::move(text);
  const int n = static_cast<int>(w->title.size());
  // The selection must stay inside the text, because EM_REPLACESEL cuts the text at these places.
  // Callers update the widget themselves, as controlEdited must not: there the text came from the
  // widget.
  c.selStart = std::min(c.selStart, n);
  c.selEnd = std::min(c.selEnd, n);
}

// The character a typed key gives an edit with ES_UPPERCASE, ES_LOWERCASE
// or ES_OEMCONVERT.
uint8_t editChar(const WindowRec& w, uint8_t ch) {
  // Case is settled before the OEM step, so the round trip applies to the character that will
  // really be entered. Going to the OEM set and back leaves only what that set can express.
  if (w.style & ES_UPPERCASE) ch = charset::ansiUpper(ch);
  if (w.style & ES_LOWERCASE) ch = charset::ansiLower(ch);
  if (w.style & ES_OEMCONVERT) ch = charset::oemToAnsi(charset::ansiToOem(ch));
  return ch;
}

// The program's messages work on the record, which holds text, selection and modified flag, and
// are then passed to the widget. Typing goes the other way: the widget gets the key and reports
// the new text through controlEdited.
LResult editProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return defWindowProc(hwnd, message, wParam, lParam);
  ControlState& c = *w->control;
  LResult r;
  if (commonMessage(w, message, wParam, lParam, &r)) return r;
  switch (message) {
    case WM_SETTEXT:
      setEditText(w, textArg(lParam));
      // New text from the program starts with the caret at the front and counts as unmodified.
      c.selStart = c.selEnd = 0;
      c.modified = false;
      if (w->controlView) w->controlView->syncText();
      // Only a single-line edit tells its parent when the program sets the text.
      if (!multiLine(*w)) sendToParent(hwnd, EN_CHANGE);
      return 1;
    case EM_LIMITTEXT:
      // 0 means no limit, as WM_CHAR tests only a positive one.
      c.limit = wParam;
      syncState(w);
      return 0;
    case EM_GETLINECOUNT:
      return multiLine(*w) ? static_cast<LResult>(linesOf(w->title).size()) : 1;
    case EM_GETLINE: {
      auto* buffer = reinterpret_cast<uint8_t*>(lParam);
      if (!buffer) return 0;
      // The caller puts the buffer's size into its first two bytes, so it has to be read before
      // the text overwrites it. The copy gets no NUL: with size 10 the line "hello" fills 5 bytes
      // and 5 is returned.
      const int size = readLe16(buffer);
      const auto lines = linesOf(w->title);
      const size_t line = multiLine(*w) ? wParam : 0;
      if (line >= lines.size()) return 0;
      const int n = std::min(size, static_cast<int>(lines[line].size()));
      std::memcpy(buffer, lines[line].data(), static_cast<size_t>(n));
      return n;
    }
    case EM_LINEINDEX: {
      // -1 asks for the line where the selection starts.
      const int line = static_cast<int16_t>(wParam) < 0 ? lineOfChar(w->title, c.selStart) : wParam;
      return multiLine(*w) ? lineStart(w->title, line) : (line == 0 ? 0 : -1);
    }
    case EM_LINELENGTH: {
      const int index = static_cast<int16_t>(wParam);
      const auto lines = linesOf(w->title);
      // The index names a character and not a line; the length returned is that of the line it
      // stands on, without the CR LF.
      const int line = index < 0 ? lineOfChar(w->title, c.selStart) : lineOfChar(w->title, index);
      return line < static_cast<int>(lines.size()) ? static_cast<LResult>(lines[static_cast<size_t>(line)].size())
                                                    : 0;
    }
    case EM_LINEFROMCHAR: {
      const int index = static_cast<int16_t>(wParam);
      return lineOfChar(w->title, index < 0 ? c.selStart : index);
    }
    case EM_GETSEL:
      return makeLong(c.selStart, c.selEnd);
    case EM_SETSEL: {
      const int n = static_cast<int>(w->title.size());
      // Both ends are signed 16-bit halves of lParam. Low word 0 with high word -1 selects
      // everything: "hello" gets 0 to 5.
      const int start = static_cast<int16_t>(loWord(static_cast<uint32_t>(lParam)));
      const int end = static_cast<int16_t>(hiWord(static_cast<uint32_t>(lParam)));
      if (start < 0) {
        c.selStart = c.selEnd;  // no selection, the caret stays
      } else {
        c.selStart = std::clamp(start, 0, n);
        c.selEnd = end < 0 ? n : std::clamp(end, 0, n);
      }
      syncState(w);
      return 0;
    }
    case EM_REPLACESEL: {
      // The selection may run backwards, so its ends are put in order first. In "hello" with 1 to
      // 3 selected, inserting "XY" gives "hXYlo" and puts the caret at 3.
      const int a = std::min(c.selStart, c.selEnd), b = std::max(c.selStart, c.selEnd);
      const std::string insert = textArg(lParam);
      std::string text = w->title.substr(0, static_cast<size_t>(a)) + insert + w->title.substr(static_cast<size_t>(b));
      setEditText(w, std::move(text));
      // Set after setEditText, which only pulls the old selection into the new text.
      c.selStart = c.selEnd = a + static_cast<int>(insert.size());
      c.modified = true;
      if (w->controlView) w->controlView->syncText();
      sendToParent(hwnd, EN_CHANGE);
      return 0;
    }
    case EM_GETMODIFY:
      return c.modified ? 1 : 0;
    case EM_SETMODIFY:
      c.modified = wParam != 0;
      return 0;
    // There is no undo to offer here, and both messages say so with 0.
    case EM_CANUNDO:
    case EM_UNDO:
      return 0;
    case WM_GETDLGCODE: {
      LResult code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Claims every key, so that Enter makes a new line instead of going to the dialog.
      if (multiLine(*w) && (w->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      sendToParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      sendToParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_CHAR: {
      uint8_t ch = static_cast<uint8_t>(wParam);
      // Control characters such as Backspace skip conversion and limit, so a full edit can still
      // be shortened.
      if (ch >= 0x20) {
        ch = editChar(*w, ch);
        const int selected = std::abs(c.selEnd - c.selStart);
        // Selected text will be replaced and does not count. With limit 5 and five characters, a
        // key is refused with EN_MAXTEXT; with two of them selected only 3 count and it is
        // accepted.
        if (c.limit > 0 && static_cast<int>(w->title.size()) - selected >= c.limit) {
          sendToParent(hwnd, EN_MAXTEXT);
          return 0;
        }
      }
      // The record is not changed here: the converted character goes to the widget, whose report
      // brings the new text back.
      replay(w, message, ch);
      return 0;
    }
    default:
      if (isKeyMessage(message)) return keyMessage(w, message, wParam, lParam);
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---- Statics ---------------------------------------------------------------------------------------
LResult staticProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return defWindowProc(hwnd, message, wParam, lParam);
  LResult r;
  if (commonMessage(w, message, wParam, lParam, &r)) return r;
  switch (message) {
    case WM_SETTEXT:
      w->title = textArg(lParam);
      if (w->controlView) w->controlView->syncText();
      return 1;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // A static never takes the mouse; what lies beneath it gets the click.
      return HTTRANSPARENT;
    default:
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---- List boxes ------------------------------------------------------------------------------------
bool multiSelect(const WindowRec& w) { return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// In a single-selection list `current` alone is the selection. In a multiple-selection list each
// item has its own `selected` flag and `current` serves as the caret.
LResult listProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return defWindowProc(hwnd, message, wParam, lParam);
  ControlState& c = *w->control;
  LResult r;
  if (commonMessage(w, message, wParam, lParam, &r)) return r;
  // Read as signed, so that 0xFFFF arrives as -1, meaning none or all depending on the message.
  const int index = static_cast<int16_t>(wParam);
  switch (message) {
    case LB_ADDSTRING:
      return insertItem(w, -1, textArg(lParam), (w->style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      // Goes where it is told, even in a list with LBS_SORT.
      return insertItem(w, index, textArg(lParam), false);
    case LB_DELETESTRING:
      return deleteItem(w, index);
    case LB_RESETCONTENT:
      resetItems(w);
      return 0;
    case LB_GETCOUNT:
      return static_cast<LResult>(c.items.size());
    case LB_GETTEXT:
      if (!validIndex(c, index)) return LB_ERR;
      // The message carries no buffer size; the caller has to provide room for LB_GETTEXTLEN's
      // count and a NUL.
      return copyOut(c.items[static_cast<size_t>(index)].text, reinterpret_cast<char*>(lParam), 0x7FFF);
    case LB_GETTEXTLEN:
      return validIndex(c, index) ? static_cast<LResult>(c.items[static_cast<size_t>(index)].text.size()) : LB_ERR;
    case LB_SETCURSEL:
      if (multiSelect(*w)) return LB_ERR;
      // An index outside the list, -1 included, clears the selection, and the answer is then
      // LB_ERR even when clearing was intended.
      c.current = validIndex(c, index) ? index : -1;
      syncState(w);
      return c.current < 0 ? LB_ERR : c.current;
    case LB_GETCURSEL:
      return c.current < 0 ? LB_ERR : c.current;
    case LB_SETSEL: {
      if (!multiSelect(*w)) return LB_ERR;
      const int target = static_cast<int16_t>(loWord(static_cast<uint32_t>(lParam)));
      // -1 sets or clears all items at once and leaves the caret where it is; a single item also
      // moves the caret.
      if (target == -1) {
        for (ListItem& item : c.items) item.selected = wParam != 0;
      } else if (validIndex(c, target)) {
        c.items[static_cast<size_t>(target)].selected = wParam != 0;
        c.current = target;
      } else {
        return LB_ERR;
      }
      syncState(w);
      return 0;
    }
    case LB_GETSEL:
      if (!validIndex(c, index)) return LB_ERR;
      return multiSelect(*w) ? (c.items[static_cast<size_t>(index)].selected ? 1 : 0) : (c.current == index ? 1 : 0);
    case LB_GETSELCOUNT: {
      if (!multiSelect(*w)) return LB_ERR;
      return static_cast<LResult>(std::count_if(c.items.begin(), c.items.end(), [](const ListItem& i) { return i.selected; }));
    }
    case LB_GETSELITEMS: {
      if (!multiSelect(*w)) return LB_ERR;
      auto* out = reinterpret_cast<int16_t*>(lParam);
      int n = 0;
      // Stops at the number of entries the caller has room for, given in wParam, so the result may
      // be less than LB_GETSELCOUNT.
      for (size_t i = 0; i < c.items.size() && n < static_cast<int>(wParam); ++i) {
        if (c.items[i].selected && out) out[n++] = static_cast<int16_t>(i);
      }
      return n;
    }
    case LB_FINDSTRING:
      return findItem(c, index, textArg(lParam), false);
    case LB_SELECTSTRING: {
      const int found = findItem(c, index, textArg(lParam), false);
      // Meant for lists with one selection; nothing is changed when no item begins with the text.
      if (found == LB_ERR || multiSelect(*w)) return LB_ERR;
      c.current = found;
      syncState(w);
      return found;
    }
    case LB_DIR:
      return addDirectory(w, lParam, wParam, (w->style & LBS_SORT) != 0);
    case LB_GETTOPINDEX:
      return c.top;
    case LB_SETTOPINDEX:
      if (!validIndex(c, index)) return LB_ERR;
      c.top = index;
      syncState(w);
      return 0;
    case LB_GETITEMDATA:
      return validIndex(c, index) ? static_cast<LResult>(c.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!validIndex(c, index)) return LB_ERR;
      c.items[static_cast<size_t>(index)].data = static_cast<uint32_t>(lParam);
      return 0;
    case LB_SETCARETINDEX:
      if (!validIndex(c, index)) return LB_ERR;
      // Caret and current item share one field, so in a single-selection list this moves the
      // selection too.
      c.current = index;
      syncState(w);
      return 0;
    case LB_GETCARETINDEX:
      // With no current item the caret is taken to be on the first.
      return c.current < 0 ? 0 : c.current;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      // A list box reports to its parent only with LBS_NOTIFY; edits and combo boxes do so without
      // any style.
      if (w->style & LBS_NOTIFY) sendToParent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (w->style & LBS_NOTIFY) sendToParent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_SETTEXT:
      // A list box has no text of its own to set.
      return LB_ERR;
    default:
      if (isKeyMessage(message)) return keyMessage(w, message, wParam, lParam);
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---- Combo boxes ------------------------------------------------------------------------------------
bool editable(const WindowRec& w) { return (w.style & 3) != CBS_DROPDOWNLIST; }

// Keeps index and text in step: the window text becomes that of the chosen item. An index outside
// the list clears both, also in a box with an edit field.
void selectComboItem(WindowRec* w, int index) {
  ControlState& c = *w->control;
  c.current = validIndex(c, index) ? index : -1;
  w->title = c.current >= 0 ? c.items[static_cast<size_t>(c.current)].text : std::string();
  if (w->controlView) {
    w->controlView->syncState();
    w->controlView->syncText();
  }
}

// A list box and an edit in one record: the items work as in listProc, while the window text is
// either what was typed or, for a drop-down list, the text of the chosen item.
LResult comboProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return defWindowProc(hwnd, message, wParam, lParam);
  ControlState& c = *w->control;
  LResult r;
  if (commonMessage(w, message, wParam, lParam, &r)) return r;
  const int index = static_cast<int16_t>(wParam);
  switch (message) {
    case CB_ADDSTRING:
      return insertItem(w, -1, textArg(lParam), (w->style & CBS_SORT) != 0);
    case CB_INSERTSTRING:
      return insertItem(w, index, textArg(lParam), false);
    case CB_DELETESTRING:
      return deleteItem(w, index);
    case CB_RESETCONTENT:
      resetItems(w);
      // A drop-down list's text belongs to an item that is now gone; text typed into an edit field
      // is kept.
      if (!editable(*w)) w->title.clear();
      if (w->controlView) w->controlView->syncText();
      return CB_OKAY;
    case CB_GETCOUNT:
      return static_cast<LResult>(c.items.size());
    case CB_GETCURSEL:
      return c.current < 0 ? CB_ERR : c.current;
    case CB_SETCURSEL:
      selectComboItem(w, index);
      return c.current < 0 ? CB_ERR : c.current;
    case CB_GETLBTEXT:
      if (!validIndex(c, index)) return CB_ERR;
      return copyOut(c.items[static_cast<size_t>(index)].text, reinterpret_cast<char*>(lParam), 0x7FFF);
    case CB_GETLBTEXTLEN:
      return validIndex(c, index) ? static_cast<LResult>(c.items[static_cast<size_t>(index)].text.size()) : CB_ERR;
    case CB_FINDSTRING:
      return findItem(c, index, textArg(lParam), false);
    case CB_SELECTSTRING: {
      const int found = findItem(c, index, textArg(lParam), false);
      if (found == CB_ERR) return CB_ERR;
      selectComboItem(w, found);
      return found;
    }
    case CB_GETITEMDATA:
      return validIndex(c, index) ? static_cast<LResult>(c.items[static_cast<size_t>(index)].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!validIndex(c, index)) return CB_ERR;
      c.items[static_cast<size_t>(index)].data = static_cast<uint32_t>(lParam);
      return CB_OKAY;
    case CB_DIR:
      return addDirectory(w, lParam, wParam, (w->style & CBS_SORT) != 0);
    case CB_LIMITTEXT:
      c.limit = wParam;
      syncState(w);
      return 1;
    case CB_GETEDITSEL:
      return makeLong(c.selStart, c.selEnd);
    case CB_SETEDITSEL: {
      if (!editable(*w)) return CB_ERR;
      const int n = static_cast<int>(w->title.size());
      const int start = static_cast<int16_t>(loWord(static_cast<uint32_t>(lParam)));
      const int end = static_cast<int16_t>(hiWord(static_cast<uint32_t>(lParam)));
      // A negative start or end means the end of the text, so -1 for both puts the caret behind
      // the last character.
      c.selStart = start < 0 ? n : std::clamp(start, 0, n);
      c.selEnd = end < 0 ? n : std::clamp(end, 0, n);
      syncState(w);
      return 1;
    }
    case CB_SHOWDROPDOWN:
      // Recorded before the widget acts. If the widget then reports the change, controlDroppedDown
      // finds nothing new and the parent gets no CBN_DROPDOWN for the program's own call.
      c.dropped = wParam != 0;
      if (w->controlView) w->controlView->showDropDown(c.dropped);
      return 1;
    case WM_SETTEXT:
      if (!editable(*w)) {
        // A drop-down list can only show one of its items, so the text must equal one, apart from
        // case; otherwise the box stays as it is.
        const int found = findItem(c, -1, textArg(lParam), true);
        if (found == CB_ERR) return CB_ERR;
        selectComboItem(w, found);
        return 1;
      }
      // Changes the text only; the current item stays selected in the record.
      w->title = textArg(lParam);
      if (w->controlView) w->controlView->syncText();
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      sendToParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      sendToParent(hwnd, CBN_KILLFOCUS);
      return 0;
    default:
      if (isKeyMessage(message)) return keyMessage(w, message, wParam, lParam);
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---- Scroll bars -------------------------------------------------------------------------------------
LResult scrollBarProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return defWindowProc(hwnd, message, wParam, lParam);
  ScrollBarState& b = w->control->bar;
  LResult r;
  if (commonMessage(w, message, wParam, lParam, &r)) return r;
  switch (message) {
    case SBM_SETPOS:
      // Goes through the general scroll functions with SB_CTL, so message and direct call have the
      // same effect. The position is a signed 16-bit number.
      return setScrollPos(hwnd, SB_CTL, static_cast<int16_t>(wParam), lParam != 0);
    case SBM_GETPOS:
      return b.pos;
    case SBM_SETRANGE:
      setScrollRange(hwnd, SB_CTL, static_cast<int16_t>(wParam), static_cast<int>(lParam), false);
      return 0;
    case SBM_GETRANGE:
      if (auto* min = reinterpret_cast<int*>(static_cast<intptr_t>(wParam))) *min = b.min;
      if (auto* max = reinterpret_cast<int*>(lParam)) *max = b.max;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    default:
      if (isKeyMessage(message)) return keyMessage(w, message, wParam, lParam);
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// One row ties a class name to its procedure and kind. Registration and controlKindOf both read
// the table, so a new control needs only a row here.
struct BuiltIn {
  const char* name;
  WndProc proc;
  ControlKind kind;
};

const BuiltIn kControls[] = {
    {"BUTTON", buttonProc, ControlKind::Button},     {"EDIT", editProc, ControlKind::Edit},
    {"STATIC", staticProc, ControlKind::Static},     {"LISTBOX", listProc, ControlKind::ListBox},
    {"COMBOBOX", comboProc, ControlKind::ComboBox},  {"SCROLLBAR", scrollBarProc, ControlKind::ScrollBar},
};

}  // namespace

void registerBuiltInClasses() {
  for (const BuiltIn& b : kControls) {
    WndClass c;
    c.className = b.name;
    c.wndProc = b.proc;
    // Without this style a window gets no double-click messages.
    c.style = CS_DBLCLKS;
    c.cursor = loadCursor(0, b.kind == ControlKind::Edit ? IDC_IBEAM : IDC_ARROW);
    addBuiltInClass(c);
  }
  // The dialog class is registered apart from the table because it is no control: controlKindOf
  // finds no kind for its procedure.
  WndClass dialog;
  dialog.className = kDialogClass;
  dialog.wndProc = dialogWndProc;
  dialog.cursor = loadCursor(0, IDC_ARROW);
  dialog.background = 5 + 1;  // COLOR_WINDOW + 1: white
  addBuiltInClass(dialog);
}

// Goes by the procedure and not the class name, so another class that uses one of these procedures
// directly has the same kind. Any other procedure gives no value.
std::optional<ControlKind> controlKindOf(WndProc proc) {
  for (const BuiltIn& b : kControls) {
    if (b.proc == proc) return b.kind;
  }
  return std::nullopt;
}

// For what the widget reports: toParent decides whether to send or to queue. Calls made by the
// program use sendToParent.
void notifyParent(Hwnd control, uint16_t code) {
  const WindowRec* w = windowRec(control);
  if (w) toParent(control, WM_COMMAND, w->id, makeLong(control, code));
}

void controlClicked(Hwnd hwnd, bool doubleClick) {
  WindowRec* w = windowRec(hwnd);
  // A report can arrive after the window went or was disabled; then neither the state changes nor
  // the parent hears of it.
  if (!w || !w->control || !isWindowEnabled(hwnd)) return;
  if (w->control->kind == ControlKind::Button) {
    click(w, doubleClick);
  } else if (w->control->kind == ControlKind::ComboBox && doubleClick) {
    notifyParent(hwnd, CBN_DBLCLK);
  }
}

void controlEdited(Hwnd hwnd, const std::string& ansi) {
  WindowRec* w = windowRec(hwnd);
  // Equal text ends here, so text that the program set and the widget reports back does not count
  // as the user's edit.
  if (!w || !w->control || w->title == ansi) return;
  setEditText(w, ansi);
  w->control->modified = true;
  if (w->control->kind == ControlKind::Edit) {
    // EN_UPDATE comes before EN_CHANGE. The parent may run inside either call, so `w` is not used
    // after the first; notifyParent looks the control up by its handle again.
    notifyParent(hwnd, EN_UPDATE);
    notifyParent(hwnd, EN_CHANGE);
  } else if (w->control->kind == ControlKind::ComboBox) {
    notifyParent(hwnd, CBN_EDITCHANGE);
  }
}

// Only records where the selection is now; no notification goes with it. EM_GETSEL and
// CB_GETEDITSEL answer from these values.
void controlSelectionMoved(Hwnd hwnd, int start, int end) {
  ControlState* c = stateOf(hwnd);
  if (!c) return;
  c->selStart = start;
  c->selEnd = end;
}

void controlListChanged(Hwnd hwnd, int current, const std::vector<int>& selected) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return;
  ControlState& c = *w->control;
  // Compared with the record before anything is stored, so a report that merely repeats what the
  // program just set causes no notice.
  bool changed = c.current != current;
  if (w->control->kind == ControlKind::ListBox && multiSelect(*w)) {
    // `selected` is the complete set of chosen indexes: items missing from it are switched off.
    // With flags on 0 and 2 and a report of 2 and 3, item 0 goes off and item 3 on.
    for (size_t i = 0; i < c.items.size(); ++i) {
      const bool on = std::find(selected.begin(), selected.end(), static_cast<int>(i)) != selected.end();
      changed = changed || c.items[i].selected != on;
      c.items[i].selected = on;
    }
  }
  if (!changed) return;
  if (w->control->kind == ControlKind::ComboBox) {
    c.current = validIndex(c, current) ? current : -1;
    // The text follows the choice before the parent is told, so a handler of CBN_SELCHANGE that
    // asks for it gets the new item's.
    w->title = c.current >= 0 ? c.items[static_cast<size_t>(c.current)].text : std::string();
    notifyParent(hwnd, CBN_SELCHANGE);
    return;
  }
  c.current = validIndex(c, current) ? current : -1;
  // The record is up to date in any case; only the notice depends on the style.
  if (w->style & LBS_NOTIFY) notifyParent(hwnd, LBN_SELCHANGE);
}

void controlListActivated(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return;
  if (w->control->kind == ControlKind::ListBox && (w->style & LBS_NOTIFY)) notifyParent(hwnd, LBN_DBLCLK);
}

void controlDroppedDown(Hwnd hwnd, bool shown) {
  ControlState* c = stateOf(hwnd);
  // Only a real change goes on. Closing is recorded but not reported; just opening is.
  if (!c || c->dropped == shown) return;
  c->dropped = shown;
  if (shown) notifyParent(hwnd, CBN_DROPDOWN);
}

void controlScrolled(Hwnd hwnd, uint16_t code, int pos) {
  WindowRec* w = windowRec(hwnd);
  if (!w || !w->control) return;
  const uint16_t message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // Here the handle is in the high word and the position in the low one, the reverse of
  // WM_COMMAND. The record's position is not touched: moving it is up to the program, by
  // SBM_SETPOS for example.
  toParent(hwnd, message, code, makeLong(pos, hwnd));
}

// Splits the path into folder and pattern, reads the folder and returns the names as Windows-1252:
// files first, then folders in brackets. No value means the folder is missing or unreadable; an
// empty list means nothing matched.
std::optional<std::vector<std::string>> listDirectory(const std::string& pathAnsi, uint16_t attributes,
                                                      std::string* folderOut, std::string* patternOut) {
  std::string slashed = pathAnsi;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  QString path = QString::fromStdString(charset::utf8FromAnsi(slashed));
  QString folder, pattern;
  const QFileInfo whole(path.isEmpty() ? QStringLiteral(".") : path);
  // A path that names a folder lists all of it, and an empty one lists the current folder.
  if (path.isEmpty() || whole.isDir()) {
    folder = path.isEmpty() ? QStringLiteral(".") : path;
    pattern = QStringLiteral("*");
  } else {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "docs\*.txt" gives folder "docs" and pattern "*.txt"; "*.txt" alone looks in the current
    // folder, and "/a*" in the root, where cutting before the slash would leave nothing.
    folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    pattern = slash < 0 ? path : path.mid(slash + 1);
    if (pattern.isEmpty()) pattern = QStringLiteral("*");
  }
  QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) return std::nullopt;
  // Handed out before "*.*" is rewritten below, so the caller gets the pattern as it was given.
  if (patternOut) *patternOut = charset::ansiFromUtf8Lossy(pattern.toStdString());
  // "*.*" means every file, as on a DOS file system.
  if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
  const QRegularExpression match = wildcardRegex(pattern);
  const bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
  const bool hidden = (attributes & DDL_HIDDEN) != 0;
  // Ordinary files are always listed unless DDL_EXCLUSIVE is set; then at least one file attribute
  // has to be named. DDL_EXCLUSIVE with only DDL_DIRECTORY therefore gives folders alone.
  const bool files = !exclusive || (attributes & (DDL_READONLY | DDL_ARCHIVE | DDL_HIDDEN | DDL_SYSTEM));
  QDir::Filters filters = QDir::Files | QDir::Dirs | QDir::NoDot;
  if (hidden) filters |= QDir::Hidden;
  std::vector<std::string> out;
  std::vector<std::string> folders;
  const QFileInfoList entries = dir.entryInfoList(filters, QDir::Name | QDir::DirsLast);
  for (const QFileInfo& e : entries) {
    const std::string name = charset::ansiFromUtf8Lossy(e.fileName().toStdString());
    if (e.isDir()) {
      // The pattern applies to files only, so folders appear whatever it says.
      if (!(attributes & DDL_DIRECTORY)) continue;
      // The root has no folder above it, so ".." is left out there. The filter already drops ".".
      if (e.fileName() == QStringLiteral("..") && QDir(dir.absolutePath()).isRoot()) continue;
      folders.push_back("[" + name + "]");
    } else if (files && match.match(e.fileName()).hasMatch()) {
      out.push_back(name);
    }
  }
  out.insert(out.end(), folders.begin(), folders.end());
  // This path is UTF-8, unlike the names and the pattern.
  if (folderOut) *folderOut = dir.absolutePath().toStdString();
  return out;
}

}  // namespace detail
}  // namespace corvane::win
