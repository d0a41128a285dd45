// The dialog manager: templates, making dialogs, the dialog window
// procedure and its default processing, the keyboard interface, dialog
// items and the directory lists of dialogs.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/charset.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/internal.h"
#include "platform/le_words.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

// The order matters: entry k is stored in templates as the byte 0x80 + k, so "EDIT" is 0x81. The
// upper limit 0x85 in parseDialogTemplate and the count 6 in buildDialogTemplate depend on the
// length of this list.
constexpr const char* kClassCodes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// ---- Reading and writing templates ----------------------------------------------------
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  // Once a read runs past the end, ok stays false and every later read gives 0 or an empty string.
  // A parser can therefore read many fields in a row and test ok once at the end.
  bool ok = true;

  // Checks that n bytes remain but does not move the position.
  bool need(size_t n) {
    if (!ok || static_cast<size_t>(end - p) < n) ok = false;
    return ok;
  }
  uint8_t byte() { return need(1) ? *p++ : 0; }
  // Words are signed, so dialogs and controls can have negative positions.
  int word() {
    if (!need(2)) return 0;
    const int v = readLe16Signed(p);
    p += 2;
    return v;
  }
  uint32_t dword() {
    if (!need(4)) return 0;
    const uint32_t v = readLe32(p);
    p += 4;
    return v;
  }
  std::string string() {
    // The string must end with a zero byte inside the template; reaching the end without one fails
    // the whole read.
    const uint8_t* start = p;
    while (need(1) && *p) ++p;
    if (!ok) return {};
    std::string s(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
    ++p;
    return s;
  }
  // A name that may instead be 0xFF and a number (which gives "").
  std::string nameOrNumber() {
    if (need(1) && *p == 0xFF) {
      // The number is read only to move past it, so the next field starts at the right place.
      p += 1;
      word();
      return {};
    }
    return string();
  }
};

// Stores the low 16 bits with the low byte first, as Reader::word expects: -1 becomes FF FF and is
// read back as -1.
void putWord(std::vector<uint8_t>& out, int v) {
  out.resize(out.size() + 2);
  writeLe16(&out[out.size() - 2], static_cast<uint16_t>(v));
}
void putDword(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  writeLe32(&out[out.size() - 4], v);
}
void putString(std::vector<uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// ---- Dialogs ----------------------------------------------------------------------------------
DialogState* dialogState(Hwnd hwnd) {
  // Null for an unknown window as well as for one that is no dialog, so this also serves as the
  // test for a dialog. The state goes away with its window; code that sends messages fetches it
  // again afterwards.
  WindowRec* w = windowRec(hwnd);
  return w ? w->dialog.get() : nullptr;
}

// Points at the live child list. Loops that send messages, as in pickMnemonic and
// checkRadioButton, work on a copy, since a handler can add or destroy controls.
const std::vector<Hwnd>* controlsOf(Hwnd dialog) {
  WindowRec* w = windowRec(dialog);
  return w ? &w->children : nullptr;
}



uint32_t styleOf(Hwnd hwnd) { return static_cast<uint32_t>(getWindowLong(hwnd, GWL_STYLE)); }

// A control the keyboard can reach: shown (its own WS_VISIBLE, so that this
// holds while the dialog itself is still hidden) and enabled.
bool usable(Hwnd hwnd) { return isWindow(hwnd) && (styleOf(hwnd) & WS_VISIBLE) && isWindowEnabled(hwnd); }

// Gives a control the focus as the dialog manager does: an edit control's
// text is then all selected.
void focusControl(Hwnd control) {
  setFocus(control);
  // The range 0 to -1 selects all the text. Controls that do not report DLGC_HASSETSEL are not
  // sent the message.
  if (sendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    sendMessage(control, EM_SETSEL, 0, makeLong(0, -1));
  }
}

// The text of a control marks `ch` as its mnemonic ('&' before it).
bool hasMnemonic(const std::string& text, uint8_t ch) {
  // Only the first single '&' counts, and "&&" is skipped as a literal ampersand. In "Save &&
  // E&xit" the mnemonic is x, matched in either case. The loop stops one short of the end, so a
  // trailing '&' is ignored.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return charset::ansiUpper(static_cast<uint8_t>(text[i + 1])) == charset::ansiUpper(ch);
  }
  return false;
}

// Alt+letter or a letter the focused control does not take: the control
// with that mnemonic is clicked (a button) or passes the focus on (a
// static, to the next control that can take it).
bool pickMnemonic(Hwnd dialog, uint8_t ch) {
  const auto* kids = controlsOf(dialog);
  if (!kids) return false;
  // A copy, because moving the focus sends messages that may change the child list.
  const std::vector<Hwnd> controls = *kids;
  for (size_t i = 0; i < controls.size(); ++i) {
    const Hwnd c = controls[i];
    if (!usable(c)) continue;
    const WindowRec* w = windowRec(c);
    if (!w || !w->control) continue;
    // A group box is a button by class but acts as a label: its mnemonic moves the focus to the
    // next control instead of clicking it.
    const bool isStatic = w->control->kind == ControlKind::Static ||
                          (w->control->kind == ControlKind::Button && (w->style & BS_TYPEMASK) == BS_GROUPBOX);
    if (w->control->kind != ControlKind::Button && !isStatic) continue;
    // SS_NOPREFIX is tested only for real statics, as the same style bits mean something else on a
    // button.
    if (isStatic && (w->style & SS_NOPREFIX) && w->control->kind == ControlKind::Static) continue;
    if (!hasMnemonic(w->title, ch)) continue;
    if (isStatic) {
      // The search runs forward only and does not wrap round. The key counts as used even when no
      // control after the label can take the focus.
      for (size_t j = i + 1; j < controls.size(); ++j) {
        if (usable(controls[j]) && (styleOf(controls[j]) & WS_TABSTOP)) {
          focusControl(controls[j]);
          return true;
        }
      }
      return true;
    }
    focusControl(c);
    sendMessage(c, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// The dialog manager's keys; true when it consumed the message.
bool dialogKeys(Hwnd dialog, Msg* msg) {
  // An Alt combination goes straight to the mnemonics, without asking the focused control which
  // keys it wants.
  if (msg->message == WM_SYSCHAR) return pickMnemonic(dialog, static_cast<uint8_t>(msg->wParam));
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return false;
  const Hwnd target = msg->hwnd;
  // Asks the focused control which keys it keeps for itself. The message is passed along so the
  // answer can depend on the key. The dialog window itself claims none.
  const LResult code = target == dialog ? 0 : sendMessage(target, WM_GETDLGCODE, msg->wParam,
                                                             reinterpret_cast<LParam>(msg));
  if (msg->message == WM_CHAR) {
    const uint8_t ch = static_cast<uint8_t>(msg->wParam);
    // Space and control characters are never mnemonics, and a control that wants characters, such
    // as one for typing, gets its letters.
    if (ch <= ' ' || (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) return false;
    return pickMnemonic(dialog, ch);
  }
  if (code & DLGC_WANTALLKEYS) return false;
  // A negative key state means the key is down.
  const bool shift = getKeyState(VK_SHIFT) < 0;
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      // When the focus is not on a control, 0 makes getNextDlgTabItem start from the first
      // control, or from the last with Shift held.
      const Hwnd from = isDescendant(dialog, target) && target != dialog ? target : 0;
      if (const Hwnd next = getNextDlgTabItem(dialog, from, shift)) focusControl(next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      if (target == dialog) return true;
      const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
      const Hwnd next = getNextDlgGroupItem(dialog, target, back);
      if (next && next != target) {
        focusControl(next);
        // Arrow keys both move to a radio button and click it, so the choice follows the focus
        // within the group.
        if (sendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) sendMessage(next, BM_CLICK, 0, 0);
      }
      return true;
    }
    case VK_RETURN: {
      DialogState* d = dialogState(dialog);
      int id = d ? d->defId : IDOK;
      // A focused push button takes Return for itself; otherwise the default id is used.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) id = getDlgCtrlID(target);
      const Hwnd button = getDlgItem(dialog, id);
      // Return is swallowed when its button is disabled. If no control has the id, the command is
      // still sent, with a button handle of 0.
      if (button && !isWindowEnabled(button)) return true;
      sendMessage(dialog, WM_COMMAND, static_cast<WParam>(id), makeLong(button, BN_CLICKED));
      return true;
    }
    case VK_ESCAPE: {
      // Escape works with or without a Cancel button; only a disabled one blocks it.
      const Hwnd cancel = getDlgItem(dialog, IDCANCEL);
      if (cancel && !isWindowEnabled(cancel)) return true;
      sendMessage(dialog, WM_COMMAND, IDCANCEL, makeLong(cancel, BN_CLICKED));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Creates the dialog hidden, attaches its state, adds the controls, then sends WM_INITDIALOG.
// Showing it is left to the caller. Returns 0 if the window or any control cannot be made, or if
// the dialog was destroyed on the way.
Hwnd makeDialog(Hinstance instance, const DialogTemplate& t, Hwnd owner, DlgProc proc, LParam initParam,
                bool modal, int filterCode) {
  const bool child = (t.style & WS_CHILD) != 0;
  Point at{t.x * kDialogUnitPixels, t.y * kDialogUnitPixels};
  // A popup's position is given relative to its owner's client area and is turned into screen
  // coordinates. A child's position stays relative to its parent, and DS_ABSALIGN marks one that
  // is already absolute.
  if (owner && !child && !(t.style & DS_ABSALIGN)) at = clientToScreen(owner, at);
  const std::string cls = t.className.empty() ? std::string(kDialogClass) : t.className;
  // WS_VISIBLE is held back so that nothing shows before the controls exist and WM_INITDIALOG has
  // run.
  const Hwnd dialog = createWindow(cls.c_str(), t.caption.c_str(), t.style & ~WS_VISIBLE, at.x, at.y,
                                   t.width * kDialogUnitPixels, t.height * kDialogUnitPixels, owner, 0, instance);
  if (!dialog) return 0;
  WindowRec* w = windowRec(dialog);
  // Attached only after createWindow returns. Messages sent during creation find no state, so
  // dialogWndProc does not call the dialog procedure for them.
  w->dialog = std::make_unique<DialogState>();
  w->dialog->proc = proc;
  w->dialog->modal = modal;
  w->dialog->filterCode = filterCode;
  if ((t.style & DS_SETFONT) && t.pointSize > 0) {
    // Points to pixels at 96 dots per inch, with 36 added to round: 8 points give (768 + 36) / 72
    // = 11. The minus sign asks for a character height rather than a cell height. The state owns
    // the font, and WM_DESTROY deletes it.
    w->dialog->font = createFont(-(t.pointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                                 0, 0, t.faceName.c_str());
  }
  for (const DialogItemTemplate& item : t.items) {
    const Hwnd c = createWindow(item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                item.x * kDialogUnitPixels, item.y * kDialogUnitPixels,
                                item.width * kDialogUnitPixels, item.height * kDialogUnitPixels, dialog, item.id,
                                instance, item.extra.empty() ? nullptr : item.extra.data());
    // One control that fails abandons the whole dialog. Making a control runs window procedures,
    // so the dialog itself may be gone by now.
    if (!c || !isWindow(dialog)) {
      destroyWindow(dialog);
      return 0;
    }
    // The state is looked up for each control, because a pointer kept from before could be stale
    // after messages have run.
    if (DialogState* d = dialogState(dialog); d && d->font) sendMessage(c, WM_SETFONT, d->font, 0);
  }
  const Hwnd first = getNextDlgTabItem(dialog, 0, false);
  // A nonzero answer asks for the default focus on the first tab stop; 0 means the dialog
  // procedure has set the focus itself. The handler may also have destroyed that control or the
  // whole dialog, hence the checks here and below.
  if (sendMessage(dialog, WM_INITDIALOG, first, initParam) && first && isWindow(first)) focusControl(first);
  if (!isWindow(dialog)) return 0;
  if (DialogState* d = dialogState(dialog)) {
    // Remembers the focus chosen during WM_INITDIALOG, so it can be set again once the dialog is
    // shown or activated.
    const Hwnd focus = getFocus();
    if (focus && isDescendant(dialog, focus)) d->focusOnActivate = focus;
  }
  return dialog;
}

namespace {

Hwnd createFromBytes(Hinstance instance, const void* tmpl, size_t size, Hwnd owner, DlgProc proc,
                     LParam initParam, bool modal, int filterCode, bool* visible) {
  DialogTemplate t;
  if (!tmpl || !parseDialogTemplate(static_cast<const uint8_t*>(tmpl), size, &t)) return 0;
  // makeDialog strips WS_VISIBLE, so the template's wish is reported here. It is left unwritten
  // when the template cannot be parsed, so the caller has to initialise it.
  if (visible) *visible = (t.style & WS_VISIBLE) != 0;
  return makeDialog(instance, t, owner, proc, initParam, modal, filterCode);
}

// Reads a template out of a memory block for the length of a call.
template <class F>
auto withBlock(Hglobal block, F f) {
  // A block that cannot be locked reaches f as a null pointer with size 0, which createFromBytes
  // turns into 0. Otherwise the pointer is valid only during f, so the result must not refer to
  // the block.
  const void* p = globalLock(block);
  const size_t size = p ? globalSize(block) : 0;
  auto result = f(p, size);
  if (p) globalUnlock(block);
  return result;
}

}  // namespace

// Finds the nearest dialog at or above a window by following the parents.
Hwnd dialogOf(Hwnd hwnd) {
  for (WindowRec* w = windowRec(hwnd); w; w = windowRec(w->parent)) {
    if (w->dialog) return w->hwnd;
    // Tested after the dialog check, so a popup dialog still finds itself. Stopping here keeps an
    // owned popup from being taken for part of its owner's dialog.
    if (!(w->style & WS_CHILD)) break;
  }
  return 0;
}

int runModalDialog(Hwnd dialog) {
  // Read now, because the dialog may no longer exist when the loop returns.
  Hwnd owner = getParent(dialog);
  // An owner that was already disabled, by an outer modal dialog for example, must not be enabled
  // when this one ends.
  const bool ownerWasEnabled = owner && isWindowEnabled(owner);
  if (ownerWasEnabled) enableWindow(owner, false);
  showWindow(dialog, SW_SHOWNORMAL);
  if (DialogState* d = dialogState(dialog); d && d->focusOnActivate && isWindow(d->focusOnActivate)) {
    setFocus(d->focusOnActivate);
  }
  const int result = runModalLoop(dialog);
  // The owner is enabled before the dialog is destroyed, so it can take activation and focus again
  // as the dialog goes.
  if (owner && ownerWasEnabled && isWindow(owner)) enableWindow(owner, true);
  if (isWindow(dialog)) destroyWindow(dialog);
  if (owner && isWindow(owner)) {
    setActiveWindow(owner);
    // Activating the owner may already have put the focus on one of its controls; it is moved to
    // the owner only if nothing has it.
    if (!getFocus()) setFocus(owner);
  }
  return result;
}

// A dialog that no longer exists counts as ended, and result is then not written, so the caller
// has to give it a value first.
bool dialogEnded(Hwnd dialog, int* result) {
  DialogState* d = dialogState(dialog);
  if (!d) return true;
  if (result) *result = d->result;
  return d->ended;
}

bool handleDialogKeys(Hwnd dialog, Msg* msg) { return dialogKeys(dialog, msg); }

LResult dialogWndProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  DialogState* d = dialogState(hwnd);
  if (d && d->proc) {
    // A nonzero return means the message was handled and becomes its result; 0 passes the message
    // on to defDlgProc. That function looks the state up again, since the procedure may have
    // destroyed the dialog.
    const LResult r = d->proc(hwnd, message, wParam, lParam);
    if (r) return r;
    // The dialog procedure set the focus itself.
    if (message == WM_INITDIALOG) return 0;
  }
  // Reached when there is no dialog procedure; 1 makes makeDialog set the default focus.
  if (message == WM_INITDIALOG) return 1;
  return defDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace detail

using namespace detail;

// ---- Dialog units and templates ---------------------------------------------------------
bool mapDialogRect(Hwnd dialog, Rect* rect) {
  // Converts in place, with the same factor for both axes. It fails for a window that is not a
  // dialog.
  if (!rect || !dialogState(dialog)) return false;
  rect->left *= kDialogUnitPixels;
  rect->right *= kDialogUnitPixels;
  rect->top *= kDialogUnitPixels;
  rect->bottom *= kDialogUnitPixels;
  return true;
}

// Fills a local template and hands it over only on full success, so a failed parse leaves out
// untouched. The fields are read in the order buildDialogTemplate writes them; a change to one
// must be made in both.
bool parseDialogTemplate(const uint8_t* bytes, size_t size, DialogTemplate* out) {
  if (!bytes || !out) return false;
  Reader r{bytes, bytes + size};
  DialogTemplate t;
  t.style = r.dword();
  // The count is a single byte, so a template holds at most 255 controls.
  const int count = r.byte();
  t.x = r.word();
  t.y = r.word();
  t.width = r.word();
  t.height = r.word();
  t.menuName = r.nameOrNumber();
  t.className = r.nameOrNumber();
  t.caption = r.string();
  // The font fields are present only with this style bit; without it the first control starts
  // right here.
  if (t.style & DS_SETFONT) {
    t.pointSize = r.word();
    t.faceName = r.string();
  }
  for (int i = 0; i < count && r.ok; ++i) {
    DialogItemTemplate item;
    item.x = r.word();
    item.y = r.word();
    item.width = r.word();
    item.height = r.word();
    // The id is taken as unsigned, so stored bytes FF FF give 65535, which is also what getDlgItem
    // compares with when asked for -1.
    item.id = static_cast<uint16_t>(r.word());
    item.style = r.dword();
    // The class is either one byte with the top bit set, an index into kClassCodes, or a
    // zero-terminated name. Codes above 0x85 and empty names reject the template.
    if (r.need(1) && (*r.p & 0x80)) {
      const uint8_t code = r.byte();
      if (code < 0x80 || code > 0x85) return false;
      item.className = kClassCodes[code - 0x80];
    } else {
      item.className = r.string();
      if (item.className.empty()) return false;
    }
    item.text = r.nameOrNumber();
    const int extra = r.byte();
    // Creation data follows its length byte. The length is checked before the copy, so a false
    // count cannot read past the end.
    if (r.need(static_cast<size_t>(extra))) {
      item.extra.assign(r.p, r.p + extra);
      r.p += extra;
    }
    t.items.push_back(std::move(item));
  }
  // One test covers all the reads above, because ok never becomes true again.
  if (!r.ok) return false;
  *out = std::move(t);
  return true;
}

std::vector<uint8_t> buildDialogTemplate(const DialogTemplate& t) {
  std::vector<uint8_t> out;
  // Controls beyond 255 are left out, since the count has to fit in one byte. Creation data is cut
  // to 255 bytes below for the same reason.
  const size_t count = std::min<size_t>(t.items.size(), 255);
  putDword(out, t.style);
  out.push_back(static_cast<uint8_t>(count));
  putWord(out, t.x);
  putWord(out, t.y);
  putWord(out, t.width);
  putWord(out, t.height);
  putString(out, t.menuName);
  putString(out, t.className);
  putString(out, t.caption);
  if (t.style & DS_SETFONT) {
    putWord(out, t.pointSize);
    putString(out, t.faceName);
  }
  for (size_t i = 0; i < count; ++i) {
    const DialogItemTemplate& item = t.items[i];
    putWord(out, item.x);
    putWord(out, item.y);
    putWord(out, item.width);
    putWord(out, item.height);
    putWord(out, item.id);
    putDword(out, item.style);
    const std::string upper = charset::ansiUpper(item.className);
    int code = -1;
    // Known classes are stored as a code whatever their letter case: "Button" becomes 0x80, while
    // an unlisted class is written out by name.
    for (int k = 0; k < 6; ++k) {
      if (upper == kClassCodes[k]) code = k;
    }
    if (code >= 0) {
      out.push_back(static_cast<uint8_t>(0x80 + code));
    } else {
      putString(out, item.className);
    }
    putString(out, item.text);
    const size_t extra = std::min<size_t>(item.extra.size(), 255);
    out.push_back(static_cast<uint8_t>(extra));
    out.insert(out.end(), item.extra.begin(), item.extra.begin() + static_cast<std::ptrdiff_t>(extra));
  }
  return out;
}

// ---- Dialogs ---------------------------------------------------------------------------------
Hwnd createDialogIndirect(Hinstance instance, const void* tmpl, size_t size, Hwnd owner, DlgProc proc,
                          LParam initParam) {
  bool visible = false;
  const Hwnd dialog = createFromBytes(instance, tmpl, size, owner, proc, initParam, false, MSGF_DIALOGBOX, &visible);
  if (dialog && visible) showWindow(dialog, SW_SHOWNORMAL);
  // The focus is set after the dialog is shown, on the control remembered in makeDialog. The state
  // is fetched again because showing sends messages.
  if (dialog && visible) {
    if (DialogState* d = dialogState(dialog); d && d->focusOnActivate && isWindow(d->focusOnActivate)) {
      setFocus(d->focusOnActivate);
    }
  }
  // Handlers that ran while the dialog was being shown may have destroyed it; the caller then gets
  // 0, not a dead handle.
  return isWindow(dialog) ? dialog : 0;
}

Hwnd createDialogIndirect(Hinstance instance, Hglobal tmpl, Hwnd owner, DlgProc proc, LParam initParam) {
  return withBlock(tmpl, [&](const void* p, size_t size) {
    return createDialogIndirect(instance, p, size, owner, proc, initParam);
  });
}

int dialogBoxIndirect(Hinstance instance, const void* tmpl, size_t size, Hwnd owner, DlgProc proc,
                      LParam initParam) {
  // No visible flag is asked for, as runModalDialog shows the dialog in any case. A dialog that
  // cannot be made gives -1.
  const Hwnd dialog = createFromBytes(instance, tmpl, size, owner, proc, initParam, true, MSGF_DIALOGBOX, nullptr);
  if (!dialog) return -1;
  return runModalDialog(dialog);
}

int dialogBoxIndirect(Hinstance instance, Hglobal tmpl, Hwnd owner, DlgProc proc, LParam initParam) {
  // The block is read while the dialog is made; the loop runs without it.
  const Hwnd dialog = withBlock(tmpl, [&](const void* p, size_t size) {
    return createFromBytes(instance, p, size, owner, proc, initParam, true, MSGF_DIALOGBOX, nullptr);
  });
  if (!dialog) return -1;
  return runModalDialog(dialog);
}

bool isModalDialog(Hwnd dialog) {
  const DialogState* d = dialogState(dialog);
  return d && d->modal;
}

// Only marks the dialog as ended and keeps the result. A modal dialog is destroyed by
// runModalDialog after its loop; a modeless one is hidden here but still exists, and its program
// has to destroy it.
bool endDialog(Hwnd dialog, int result) {
  DialogState* d = dialogState(dialog);
  if (!d) return false;
  d->ended = true;
  d->result = result;
  noteQueued();
  if (!d->modal) showWindow(dialog, SW_HIDE);
  return true;
}

LResult defDlgProc(Hwnd dialog, uint16_t message, WParam wParam, LParam lParam) {
  DialogState* d = dialogState(dialog);
  switch (message) {
    case WM_CLOSE: {
      const Hwnd cancel = getDlgItem(dialog, IDCANCEL);
      if (cancel && !isWindowEnabled(cancel)) return 0;
      // Closing is treated as pressing Cancel, and the command is posted, so it is handled after
      // the current message. A disabled Cancel button blocks closing as well.
      postMessage(dialog, WM_COMMAND, IDCANCEL, makeLong(cancel, BN_CLICKED));
      return 0;
    }
    case DM_GETDEFID:
      // The id is in the low word and the DC_HASDEFID mark in the high word, so an answer of 0
      // means there is no dialog state.
      return d ? makeLong(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (d) d->defId = wParam;
      return 1;
    case WM_NEXTDLGCTL: {
      const Hwnd focus = getFocus();
      // With lParam set, wParam is the control to go to. Otherwise wParam gives the direction from
      // the current focus: 0 for the next tab stop, anything else for the previous one.
      const Hwnd next = lParam ? static_cast<Hwnd>(wParam)
                               : getNextDlgTabItem(dialog, focus && isDescendant(dialog, focus) ? focus : 0,
                                                   wParam != 0);
      if (next && isDescendant(dialog, next)) focusControl(next);
      return 0;
    }
    case WM_ACTIVATE:
      if (!d) break;
      if (wParam == 0) {
        const Hwnd focus = getFocus();
        // On deactivation the focused control is remembered, so that the next activation returns
        // to it.
        if (focus && focus != dialog && isDescendant(dialog, focus)) d->focusOnActivate = focus;
      } else {
        const Hwnd focus = getFocus();
        // A focus already inside the dialog is left alone. Otherwise it goes to the remembered
        // control or, if that is gone, to the first tab stop.
        if (!focus || !isDescendant(dialog, focus)) {
          Hwnd to = d->focusOnActivate && isWindow(d->focusOnActivate) ? d->focusOnActivate
                                                                       : getNextDlgTabItem(dialog, 0, false);
          if (to) setFocus(to);
        }
      }
      return 0;
    case WM_SETFOCUS: {
      // The dialog itself got the focus: it goes on to a control.
      Hwnd to = d && d->focusOnActivate && isWindow(d->focusOnActivate) ? d->focusOnActivate
                                                                         : getNextDlgTabItem(dialog, 0, false);
      if (to) setFocus(to);
      return 0;
    }
    case WM_DESTROY:
      if (d && d->font) {
        deleteObject(d->font);
        // Zeroed so the handle cannot be deleted a second time.
        d->font = 0;
      }
      return 0;
    default:
      break;
  }
  return defWindowProc(dialog, message, wParam, lParam);
}

// True means the message is dealt with, including its dispatch, so the caller's loop must not
// dispatch it again. False means it does not belong to this dialog.
bool isDialogMessage(Hwnd dialog, Msg* msg) {
  if (!msg || !dialogState(dialog)) return false;
  if (msg->hwnd != dialog && !isDescendant(dialog, msg->hwnd)) return false;
  // The message filter sees the message before the dialog's own keys and can swallow it.
  if (callMsgFilter(msg, MSGF_DIALOGBOX)) return true;
  if (!dialogKeys(dialog, msg)) {
    translateMessage(*msg);
    dispatchMessage(*msg);
  }
  return true;
}

bool isAnyDialogMessage(Msg* msg) {
  if (!msg) return false;
  const Hwnd dialog = dialogOf(msg->hwnd);
  return dialog && isDialogMessage(dialog, msg);
}

// ---- Dialog items --------------------------------------------------------------------------
Hwnd getDlgItem(Hwnd dialog, int id) {
  const auto* kids = controlsOf(dialog);
  if (!kids) return 0;
  for (Hwnd c : *kids) {
    const WindowRec* w = windowRec(c);
    // Ids are compared as 16-bit values. If several controls share one, the first in the child
    // list is found; controls being destroyed are passed over. Only direct children are searched.
    if (w && !w->destroying && w->id == static_cast<uint16_t>(id)) return c;
  }
  return 0;
}

int getDlgCtrlID(Hwnd control) {
  const WindowRec* w = windowRec(control);
  return w && (w->style & WS_CHILD) ? w->id : 0;
}

LResult sendDlgItemMessage(Hwnd dialog, int id, uint16_t message, WParam wParam, LParam lParam) {
  const Hwnd c = getDlgItem(dialog, id);
  return c ? sendMessage(c, message, wParam, lParam) : 0;
}

bool setDlgItemText(Hwnd dialog, int id, const char* text) {
  const Hwnd c = getDlgItem(dialog, id);
  return c && setWindowText(c, text);
}

int getDlgItemText(Hwnd dialog, int id, char* buffer, int size) {
  const Hwnd c = getDlgItem(dialog, id);
  if (!c) {
    // A missing control still leaves a valid empty string in the buffer.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return getWindowText(c, buffer, size);
}

bool setDlgItemInt(Hwnd dialog, int id, int value, bool isSigned) {
  // The value is cut to 16 bits first: 65535 is written as "-1" when signed, and -1 as "65535"
  // when unsigned.
  const std::string text = isSigned ? std::to_string(static_cast<int16_t>(value))
                                    : std::to_string(static_cast<uint16_t>(value));
  return setDlgItemText(dialog, id, text.c_str());
}

int getDlgItemInt(Hwnd dialog, int id, bool* translated, bool isSigned) {
  // Set to false first and to true only at the end, which lets the caller tell a failure from a
  // control that really holds 0.
  if (translated) *translated = false;
  char text[64];
  if (!getDlgItemText(dialog, id, text, sizeof text)) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  if (!*p || (!isSigned && *p == '-')) return 0;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  while (end && *end == ' ') ++end;
  // Spaces around the number are allowed, anything else is not: " 12 " gives 12, while "12a" and
  // "abc" fail.
  if (end == p || (end && *end)) return 0;
  // The number must fit in 16 bits: 40000 is accepted as unsigned but refused as signed.
  if (isSigned ? (v < -32768 || v > 32767) : (v < 0 || v > 65535)) return 0;
  if (translated) *translated = true;
  return static_cast<int>(v);
}

bool checkDlgButton(Hwnd dialog, int id, int check) {
  const Hwnd c = getDlgItem(dialog, id);
  if (!c) return false;
  sendMessage(c, BM_SETCHECK, static_cast<WParam>(check), 0);
  return true;
}

bool checkRadioButton(Hwnd dialog, int first, int last, int check) {
  const auto* kids = controlsOf(dialog);
  if (!kids) return false;
  // Goes by the id range, not by WS_GROUP: each control from first to last is cleared except the
  // one equal to check. The list is copied because the messages may change it.
  for (Hwnd c : std::vector<Hwnd>(*kids)) {
    const int id = getDlgCtrlID(c);
    if (id >= first && id <= last) sendMessage(c, BM_SETCHECK, id == check ? 1 : 0, 0);
  }
  return true;
}

int isDlgButtonChecked(Hwnd dialog, int id) {
  const Hwnd c = getDlgItem(dialog, id);
  return c ? static_cast<int>(sendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

Hwnd getNextDlgTabItem(Hwnd dialog, Hwnd control, bool previous) {
  const auto* kids = controlsOf(dialog);
  if (!kids || kids->empty()) return 0;
  const int n = static_cast<int>(kids->size());
  auto at = std::find(kids->begin(), kids->end(), control);
  // For a control not in the list, the start is chosen so that the first step lands on an end.
  // With four controls, forward starts at 3 and looks at 0 first; backward starts at 0 and looks
  // at 3 first.
  int start = at == kids->end() ? (previous ? 0 : n - 1) : static_cast<int>(at - kids->begin());
  for (int k = 1; k <= n; ++k) {
    // Adding n * 2 keeps the value positive, as start - k can go down to -n. The last step, k = n,
    // returns to the starting control, so a single tab stop finds itself.
    const int i = previous ? (start - k + n * 2) % n : (start + k) % n;
    const Hwnd c = (*kids)[static_cast<size_t>(i)];
    if (usable(c) && (styleOf(c) & WS_TABSTOP)) return c;
  }
  return 0;
}

Hwnd getNextDlgGroupItem(Hwnd dialog, Hwnd control, bool previous) {
  const auto* kids = controlsOf(dialog);
  if (!kids) return 0;
  auto at = std::find(kids->begin(), kids->end(), control);
  // A window that is not a direct child of this dialog has no group.
  if (at == kids->end()) return 0;
  // The group runs from its WS_GROUP control (or the first control) to the
  // control before the next WS_GROUP control.
  auto first = at;
  while (first != kids->begin() && !(styleOf(*first) & WS_GROUP)) --first;
  // Starts after the control itself, so a control that carries WS_GROUP does not end its own group
  // at once.
  auto last = std::next(at);
  while (last != kids->end() && !(styleOf(*last) & WS_GROUP)) ++last;
  std::vector<Hwnd> group(first, last);
  const int n = static_cast<int>(group.size());
  const int start = static_cast<int>(at - first);
  for (int k = 1; k <= n; ++k) {
    // Wraps round within the group: in a group of three, the step forward from index 2 goes to 0.
    const int i = previous ? (start - k + n * 2) % n : (start + k) % n;
    if (usable(group[static_cast<size_t>(i)])) return group[static_cast<size_t>(i)];
  }
  // With nothing usable in the group the control itself is returned; dialogKeys compares for that
  // and leaves the focus alone.
  return control;
}

// pathSpec is input and output: the pattern is written back into it, so the buffer needs room for
// 128 bytes whatever the length of the text passed in.
int dlgDirList(Hwnd dialog, char* pathSpec, int listId, int staticId, uint16_t attributes) {
  if (!pathSpec) return 0;
  std::string folder, pattern;
  const auto names = listDirectory(pathSpec, attributes, &folder, &pattern);
  if (!names) return 0;
  // Changes the current directory of the whole process, so relative paths used afterwards start
  // from the listed folder. This happens even when the dialog has no control with listId.
  QDir::setCurrent(QString::fromStdString(folder));
  if (const Hwnd list = getDlgItem(dialog, listId)) {
    const WindowRec* lw = windowRec(list);
    // List boxes and combo boxes use different messages for the same two steps, so the kind of
    // control decides which are sent.
    const bool combo = lw && lw->control && lw->control->kind == ControlKind::ComboBox;
    sendMessage(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::string& n : *names) {
      sendMessage(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LParam>(n.c_str()));
    }
  }
  if (staticId) setDlgItemText(dialog, staticId, charset::ansiFromUtf8Lossy(folder).c_str());
  // What stays in pathSpec is the pattern alone.
  std::snprintf(pathSpec, 128, "%s", pattern.c_str());
  return 1;
}

bool dlgDirSelect(Hwnd dialog, char* buffer, int size, int listId) {
  if (!buffer || size <= 0) return false;
  // Emptied first, so every early return leaves a valid empty string. False is returned both for a
  // file and for no selection; the buffer tells the two apart.
  buffer[0] = 0;
  const Hwnd list = getDlgItem(dialog, listId);
  const WindowRec* w = windowRec(list);
  if (!w || !w->control) return false;
  const ControlState& c = *w->control;
  if (c.current < 0 || c.current >= static_cast<int>(c.items.size())) return false;
  std::string text = c.items[static_cast<size_t>(c.current)].text;
  // Folders are listed in square brackets: "[SUB]" comes back as "SUB/" with true, ready to have a
  // pattern added. Other entries are copied as they are.
  const bool folder = text.size() >= 2 && text.front() == '[' && text.back() == ']';
  if (folder) text = text.substr(1, text.size() - 2) + "/";
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
  return folder;
}

}  // namespace corvane::win
