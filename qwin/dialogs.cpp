// The dialog builder: dialog blocks and their templates, the dialog
// procedures, the item operations of a running dialog, the one-line input
// dialog and the message-filter hook of scrolling dialogs.
#include "qwin/dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/le_words.h"
#include "platform/win.h"
#include "qwin/file_dialog.h"
#include "qwin/library.h"
#include "qwin/qwin.h"

namespace qwin {

using namespace corvane::win;

namespace {

// Written as the class byte of a template item, in place of a class name.
constexpr uint8_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84,
                  kComboBox = 0x85;
// Longest caption, item text or combo box list taken from a caller, without the NUL.
constexpr size_t kMaxText = 255;
constexpr int kLineStep = 32;  // pixels a scroll-bar arrow moves a scrolling dialog
constexpr int kInputMax = 254;
constexpr int kInputShownMax = 60;  // characters the input field shows at most
// The prompt has another id, so this one finds the edit field when the answer is read.
constexpr int kInputEditId = 3;

// QSETDLGITEM's flags.
constexpr int16_t kFlagFocus = 2;
constexpr int16_t kFlagCheck = 4;
constexpr char kKeepText = 1;  // a text starting with this byte sets no text

// The position is the number a program passes, less one: type 13 is kKinds[12], the default push
// button. takesFocus, setDialogItem and getDialogItem name these numbers directly, so entries must
// not be moved.
constexpr ItemKind kKinds[] = {
    {kButton, BS_CHECKBOX | WS_TABSTOP},                                         // 1
    {kStatic, SS_ICON | WS_BORDER},                                              // 2
    {kStatic, SS_GRAYRECT},                                                      // 3
    {kStatic, SS_BLACKFRAME},                                                    // 4
    {kStatic, SS_LEFT},                                                          // 5
    {kEdit, ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL | WS_BORDER | WS_VSCROLL |
                WS_HSCROLL | WS_TABSTOP},                                        // 6
    {kListBox, LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL},                  // 7
    {kScrollBar, SBS_VERT},                                                      // 8
    {kScrollBar, SBS_HORZ},                                                      // 9
    {kButton, BS_GROUPBOX},                                                      // 10
    {kButton, BS_PUSHBUTTON | WS_TABSTOP},                                       // 11
    {kButton, BS_RADIOBUTTON | WS_TABSTOP},                                      // 12
    {kButton, BS_DEFPUSHBUTTON | WS_TABSTOP},                                    // 13
    {kButton, BS_CHECKBOX | BS_LEFTTEXT | WS_TABSTOP},                           // 14
    {kButton, BS_AUTO3STATE | WS_TABSTOP},                                       // 15
    {kEdit, ES_CENTER | ES_MULTILINE | WS_BORDER | WS_TABSTOP},                  // 16
    {kEdit, ES_RIGHT | WS_BORDER | WS_TABSTOP},                                  // 17
    {kEdit, ES_LEFT | WS_BORDER | WS_TABSTOP},                                   // 18
    {kListBox, LBS_NOTIFY | WS_BORDER | WS_VSCROLL},                             // 19
    {kStatic, SS_CENTER},                                                        // 20
    {kStatic, SS_RIGHT},                                                         // 21
    {kEdit, ES_LEFT | WS_TABSTOP},                                               // 22
    {kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},                            // 23
    {kEdit, ES_RIGHT | WS_TABSTOP},                                              // 24
    {kEdit, ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP},                             // 25
    {kComboBox, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},                     // 26
};
// itemKind checks against a literal 26 before it indexes the table.
static_assert(std::size(kKinds) == 26);

// Null gives an empty string, and a text of 300 characters its first 255. strnlen looks at no more
// than those 255 bytes, so a longer text is not searched for its end.
std::string cut(const char* text) {
  if (!text) return {};
  return std::string(text, strnlen(text, kMaxText));
}

// Low byte first, whatever the host's order. Negative values keep their 16-bit pattern: -10
// becomes 0xFFF6 and is stored as F6 FF.
void putWord(std::vector<uint8_t>& out, int v) {
  uint8_t b[2];
  corvane::writeLe16(b, static_cast<uint16_t>(v));
  out.insert(out.end(), b, b + 2);
}

void putDword(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  corvane::writeLe32(b, v);
  out.insert(out.end(), b, b + 4);
}

// An empty text is still one zero byte, which keeps the fields after it in place.
void putText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// Takes any number, so callers can hand over -1 from a failed search or an unset `current` and
// test only for null.
DialogBlock* blockAt(int slot) {
  if (slot < 0 || slot >= kDialogSlots) return nullptr;
  return dialogTable().blocks[static_cast<size_t>(slot)].get();
}

DialogBlock* currentBlock() { return blockAt(dialogTable().current); }

// Slots are used again after a block is freed, serials are handed out in turn; a remembered serial
// therefore does not lead to a later block that took the same slot.
int slotOfSerial(uint32_t serial) {
  DialogTable& t = dialogTable();
  for (int i = 0; i < kDialogSlots; ++i) {
    if (t.blocks[static_cast<size_t>(i)] && t.blocks[static_cast<size_t>(i)]->serial == serial) return i;
  }
  return -1;
}

// The block of a dialog window; a window the table does not know yet is
// the one being made for the block that is starting.
int slotOfWindow(Hwnd hwnd) {
  DialogTable& t = dialogTable();
  for (int i = 0; i < kDialogSlots; ++i) {
    const DialogBlock* b = t.blocks[static_cast<size_t>(i)].get();
    if (b && b->running && b->window == hwnd) return i;
  }
  // dialogBoxIndirect returns only when the dialog is over, so the handle must be learned from the
  // first message. The test for 0 lets a starting block take just one window.
  if (DialogBlock* b = blockAt(t.starting); b && b->window == 0) {
    b->window = hwnd;
    return t.starting;
  }
  return -1;
}

// The block that holds `hwnd` or one of its controls.
int slotOfWindowOrControl(Hwnd hwnd) {
  DialogTable& t = dialogTable();
  // Begins with the window itself, so a dialog finds its own block and a control that of the
  // dialog around it.
  for (Hwnd h = hwnd; h; h = getParent(h)) {
    for (int i = 0; i < kDialogSlots; ++i) {
      const DialogBlock* b = t.blocks[static_cast<size_t>(i)].get();
      if (b && b->running && b->window == h) return i;
    }
    // The parent of a window without WS_CHILD is its owner. Climbing on from there would take a
    // key in an inner dialog for one of the outer dialog.
    if (!(static_cast<uint32_t>(getWindowLong(h, GWL_STYLE)) & WS_CHILD)) break;
  }
  return -1;
}

// When an id was used twice, the first item added is the one found.
const DialogItem* findItem(const DialogBlock& b, int16_t id) {
  for (const DialogItem& item : b.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// ---- Building --------------------------------------------------------------------------
bool writeHeader(DialogBlock& b, uint32_t style, int x, int y, int width, int height,
                 const std::string& caption) {
  try {
    // Built aside and moved in when complete, so running out of memory leaves the block without a
    // template rather than with half of one.
    std::vector<uint8_t> out;
    // The 16 bytes are the style (4), the item count (1), four words (8), the menu and class bytes
    // (2) and the caption's NUL (1).
    out.reserve(caption.size() + 16);
    putDword(out, style);
    out.push_back(1);  // the item count, written when the dialog runs
    putWord(out, x);
    putWord(out, y);
    putWord(out, width);
    putWord(out, height);
    out.push_back(0);  // no menu
    out.push_back(0);  // the dialog class
    putText(out, caption);
    b.tmpl = std::move(out);
    b.hasTemplate = true;
    return true;
  } catch (const std::bad_alloc&) {
    messageBox(getFocus(), "GlobalAlloc Error", "CDH", MB_OK);
    return false;
  }
}

// Appends one item to the template; false (nothing appended) when memory
// runs out.
bool appendItem(DialogBlock& b, int x, int y, int width, int height, int16_t id, int kind,
                const std::string& text) {
  if (!b.hasTemplate) return false;
  const ItemKind k = itemKind(kind);
  const size_t before = b.tmpl.size();
  try {
    // The 17 bytes are five words (10), the style (4), the class byte, the text's NUL and the byte
    // for no extra data. Reserving them at once makes an allocation fail before anything is
    // appended.
    b.tmpl.reserve(before + text.size() + 17);
    putWord(b.tmpl, x);
    putWord(b.tmpl, y);
    putWord(b.tmpl, width);
    putWord(b.tmpl, height);
    putWord(b.tmpl, static_cast<uint16_t>(id));
    putDword(b.tmpl, k.style | WS_CHILD | WS_VISIBLE);
    b.tmpl.push_back(k.classCode);
    putText(b.tmpl, text);
    b.tmpl.push_back(0);  // no extra bytes
    return true;
  } catch (const std::bad_alloc&) {
    b.tmpl.resize(before);
    return false;
  }
}

// Puts a new block into the first free slot and makes it current, so that the following item calls
// fill it. Returns 0, or -1 when no slot is free or memory for the block runs out.
int16_t beginDialog(Hwnd owner, int x, int y, int width, int height, bool framed, const char* text) {
  DialogTable& t = dialogTable();
  int slot = -1;
  for (int i = 0; i < kDialogSlots && slot < 0; ++i) {
    if (!t.blocks[static_cast<size_t>(i)]) slot = i;
  }
  if (slot < 0) return -1;
  std::unique_ptr<DialogBlock> block;
  try {
    block = std::make_unique<DialogBlock>();
    // addItem stops at kDialogItems, so its push_back never has to allocate after the template has
    // already grown.
    block->items.reserve(kDialogItems);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  DialogBlock& b = *block;
  b.serial = t.nextSerial++;
  b.owner = owner;
  // A negative height asks for a scrolling dialog, but not with a frame: -200 gives a height of
  // 200 and scrolling.
  if (!framed && height < 0) {
    b.scrolling = true;
    height = -height;
  }
  b.x = x;
  b.y = y;
  // Kept as a serial, since the earlier block may be gone and its slot taken by the time this one
  // ends; 0 means there was none.
  b.previous = t.current >= 0 && t.blocks[static_cast<size_t>(t.current)]
                   ? t.blocks[static_cast<size_t>(t.current)]->serial
                   : 0;
  // Without memory for the header the block still opens, but hasTemplate stays false and
  // appendItem refuses every item.
  writeHeader(b, framed ? kFramedDialogStyle : kDialogStyle, x, y, width, height, cut(text));
  b.open = true;
  t.blocks[static_cast<size_t>(slot)] = std::move(block);
  t.current = slot;
  return 0;
}

// Adds to the current block while it is open, that is, before it runs. The result is 0 whether the
// item was added or not.
int16_t addItem(int x, int y, int width, int height, int16_t id, int16_t type, const char* text) {
  DialogBlock* b = currentBlock();
  if (!b || !b->open || b->items.size() >= static_cast<size_t>(kDialogItems)) return 0;
  // The low byte is the kind and the high byte a text limit: 0x1412 is kind 18 with a limit of 20
  // characters. The limit is read as a signed byte, so it reaches 127 at most; from 0x80 on it is
  // negative and stored as 0, no limit.
  const int kind = type & 0xFF;
  const auto limit = static_cast<int8_t>((type >> 8) & 0xFF);
  // Items without an id are numbered by their place: 0 for the first item of the block, -1 for the
  // second, -2 for the third.
  if (id < 0) id = static_cast<int16_t>(-static_cast<int>(b->items.size()));
  // The lowest edge of the items plus a margin of 8, in dialog units until initDialog doubles it.
  b->contentHeight = std::max(b->contentHeight, y + height + 8);
  if (!appendItem(*b, x, y, width, height, id, kind, cut(text))) return 0;
  // The first suitable item wins; later ones leave the choice alone.
  if (takesFocus(kind) && b->focusItem == 0) b->focusItem = id;
  b->items.push_back(DialogItem{id, static_cast<int16_t>(kind), static_cast<int16_t>(limit > 0 ? limit : 0)});
  return 0;
}

// Makes `slot` current again after a run or a command of another block,
// when the block is still there; otherwise the innermost running block.
void restoreCurrent(uint32_t serial) {
  DialogTable& t = dialogTable();
  // A serial of 0 stands for no earlier block and is not looked up.
  const int slot = serial ? slotOfSerial(serial) : -1;
  if (slot >= 0) {
    t.current = slot;
  } else {
    // runDialog appends a slot as its dialog starts, so the last one is the innermost.
    t.current = t.running.empty() ? -1 : t.running.back();
  }
}

// Nested dialogs share one hook: the first run sets it and later ones only count. Each call needs
// its removeHook, or the hook outlives the dialogs.
void installHook() {
  DialogTable& t = dialogTable();
  if (t.hookUsers++ == 0) t.hook = setWindowsHookEx(WH_MSGFILTER, MSGFILTER, lib().instance);
}

void removeHook() {
  DialogTable& t = dialogTable();
  if (t.hookUsers > 0 && --t.hookUsers == 0 && t.hook) {
    unhookWindowsHookEx(t.hook);
    t.hook = 0;
  }
}

// Runs the current block's dialog; *confirmed tells whether an input
// dialog was answered.
int16_t runDialog(bool* confirmed = nullptr) {
  DialogTable& t = dialogTable();
  // Kept in a local, because handlers may make other blocks current before the dialog ends.
  const int slot = t.current;
  DialogBlock* b = blockAt(slot);
  // Clearing `open` below makes a block run just once: a second run, or an item added by a handler
  // while it is current, stops at this test.
  if (!b || !b->open) return 0;
  b->open = false;
  b->running = true;
  // Byte 4 follows the four style bytes and holds the item count, which is known only now.
  if (b->hasTemplate) b->tmpl[4] = static_cast<uint8_t>(b->items.size());
  installHook();
  t.running.push_back(slot);
  // Asked before this dialog enters the modal stack, so that it is owned by the dialog outside it
  // and not by itself.
  const Hwnd screenOwner = modalOwner(b->owner);
  // Must be set before the window is made: slotOfWindow uses it to join the first message to this
  // block.
  t.starting = slot;
  // The dialog reads a copy, so its bytes do not depend on the block while handlers run.
  const std::vector<uint8_t> bytes = b->hasTemplate ? b->tmpl : std::vector<uint8_t>();
  dialogBoxIndirect(lib().instance, bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                    screenOwner, DYNAMICDLG);
  // Still set only when no message reached the block's procedure, for instance because no window
  // was made. Left in place, it could claim an unrelated window.
  if (t.starting == slot) t.starting = -1;
  if (b->window) popModalWindow(b->window);
  removeHook();
  t.running.erase(std::remove(t.running.begin(), t.running.end(), slot), t.running.end());
  // These values must be read before the block is freed below. A dialog ended by killDialog counts
  // as unanswered.
  if (confirmed) *confirmed = b->inputConfirmed && !b->killed;
  const uint32_t previous = b->previous;
  const bool wasCurrent = t.current == slot;
  t.blocks[static_cast<size_t>(slot)].reset();
  // A block that a handler began and left current stays so; the earlier one returns only if this
  // dialog was current or `current` points to nothing.
  if (wasCurrent || t.current < 0 || !t.blocks[static_cast<size_t>(t.current)]) restoreCurrent(previous);
  return 0;
}

// ---- Running ----------------------------------------------------------------------------
// Whether a WM_COMMAND of a dialog reaches the owner: commands without a
// control (the keyboard's Enter and Escape, a command sent to the dialog),
// clicks of buttons, and choices in lists and combo boxes. Edit fields,
// focus changes and the other notifications stay in the dialog.
bool forwarded(LParam lParam) {
  // The low word names the control and the high word says what happened to it.
  const Hwnd control = loWord(static_cast<uint32_t>(lParam));
  const uint16_t code = hiWord(static_cast<uint32_t>(lParam));
  if (control == 0) return true;
  char cls[16] = {};
  getClassName(control, cls, sizeof cls);
  // Upper case makes the comparison independent of how the class name is spelled, "Button" or
  // "BUTTON".
  const std::string name = corvane::charset::ansiUpper(std::string(cls));
  if (name == "BUTTON") return code == BN_CLICKED;
  if (name == "LISTBOX") return code == LBN_SELCHANGE || code == LBN_DBLCLK;
  if (name == "COMBOBOX") return code == CBN_SELCHANGE;
  return false;
}

// Hands command `id` to the block's owner; an answer of 0 ends the dialog.
// The block is current while the owner handles it.
void sendCommand(int slot, uint16_t id) {
  DialogTable& t = dialogTable();
  DialogBlock* b = blockAt(slot);
  // Nothing is sent once the dialog is ending, so the owner gets no commands from a dialog it has
  // already answered with 0.
  if (!b || b->killed || b->ended || !isWindow(b->window)) return;
  const int before = t.current;
  const uint32_t beforeSerial = before >= 0 && t.blocks[static_cast<size_t>(before)]
                                    ? t.blocks[static_cast<size_t>(before)]->serial
                                    : 0;
  // The owner's calls for items, title and focus name no dialog; they reach this one because it is
  // current while the message is handled.
  t.current = slot;
  const uint32_t serial = b->serial;
  const LResult answer = sendMessage(b->owner, WM_COMMAND, id, makeLong(b->window, 0));
  // The block lives until its run returns, which is after this.
  b = blockAt(slot);
  // The handler may itself have ended or killed the dialog, so the state is looked up again before
  // endDialog is called.
  if (b && b->serial == serial && answer == 0 && !b->killed && !b->ended && isWindow(b->window)) {
    b->ended = true;
    endDialog(b->window, 1);
  }
  // A block begun by the handler stays current; otherwise the one before.
  if (t.current == slot) restoreCurrent(beforeSerial);
}

void placeDialog(const DialogBlock& b, Hwnd hwnd) {
  // The position in the template holds when the window belongs to the block's own owner, or when
  // there is none.
  if (getParent(hwnd) == b.owner || !b.owner) return;
  // Owned on screen by an outer dialog: still placed in the owner's client
  // area.
  Rect r;
  getWindowRect(hwnd, &r);
  const Point at = clientToScreen(b.owner, {b.x * kDialogUnitPixels, b.y * kDialogUnitPixels});
  // Only the place changes; width and height are those the window already has.
  moveWindow(hwnd, at.x, at.y, r.width(), r.height(), false);
}

// The fonts and text limits of a dialog's controls.
void prepareControls(const DialogBlock& b, Hwnd hwnd) {
  // inputDialog counts four dialog units for each character, which suits a font of fixed width.
  const Hgdiobj font = getStockObject(SYSTEM_FIXED_FONT);
  for (Hwnd c = getWindow(hwnd, GW_CHILD); c; c = getWindow(c, GW_HWNDNEXT)) {
    sendMessage(c, WM_SETFONT, font, 0);
  }
  for (const DialogItem& item : b.items) {
    if (item.limit > 0) sendDlgItemMessage(hwnd, item.id, EM_LIMITTEXT, static_cast<WParam>(item.limit), 0);
  }
}

// Focuses the control and selects from its start up to `end`. A number beyond the text, such as
// 32767, selects all of it.
void focusItem(Hwnd dialog, int16_t id, int end) {
  const Hwnd item = getDlgItem(dialog, static_cast<uint16_t>(id));
  if (!item) return;
  setFocus(item);
  sendMessage(item, EM_SETSEL, 0, makeLong(0, end));
}

LResult initDialog(int slot, Hwnd hwnd) {
  DialogBlock& b = *blockAt(slot);
  DialogTable& t = dialogTable();
  if (t.starting == slot) t.starting = -1;
  b.window = hwnd;
  // Pushed before the owner hears of the dialog, so a dialog it opens in answer to command 0 is
  // owned by this window.
  pushModalWindow(hwnd);
  placeDialog(b, hwnd);
  Rect client;
  getClientRect(hwnd, &client);
  b.pageHeight = client.height();
  // From dialog units to pixels, two to a unit, to match the client height. An item at y 190 with
  // height 12 gives 210 units, so 420 pixels; in a client area of 300 the range is 0 to 120.
  b.contentHeight *= 2;
  if (b.scrolling) {
    b.scrollPos = 0;
    setScrollRange(hwnd, SB_VERT, 0, std::max(0, b.contentHeight - b.pageHeight), false);
    setScrollPos(hwnd, SB_VERT, 0, true);
  }
  prepareControls(b, hwnd);
  const bool focused = b.focusItem != 0 && getDlgItem(hwnd, static_cast<uint16_t>(b.focusItem));
  if (focused) focusItem(hwnd, b.focusItem, 32767);
  // Command 0 tells the owner that the controls exist and can be filled. It comes last, so the
  // owner's own choice of focus stands. As with other commands, an answer of 0 ends the dialog at
  // once.
  sendCommand(slot, 0);
  // Without a focus item the dialog manager focuses the first tab stop.
  return focused ? 0 : 1;
}

// Works out the new position, kept between 0 and the part of the content that does not fit, then
// moves the content. With a limit of 120, a line down from 100 goes to 120 and not 132, so the
// content moves up by 20.
void scrollDialog(DialogBlock& b, uint16_t code, LParam lParam) {
  const int limit = std::max(0, b.contentHeight - b.pageHeight);
  const int pos = b.scrollPos;
  int next = pos;
  switch (code) {
    case SB_LINEUP: next = std::max(0, pos - kLineStep); break;
    case SB_LINEDOWN: next = std::min(pos + kLineStep, limit); break;
    case SB_PAGEUP: next = std::max(0, pos - b.pageHeight); break;
    case SB_PAGEDOWN: next = std::min(pos + b.pageHeight, limit); break;
    case SB_THUMBPOSITION: next = std::min<int>(loWord(static_cast<uint32_t>(lParam)), limit); break;
    case SB_TOP: next = 0; break;
    // Messages sent while the thumb is dragged end here; the content moves when it is let go.
    default: return;
  }
  b.scrollPos = next;
  // Scrolls by the difference: a position that grows gives a negative distance, which moves the
  // controls up.
  scrollWindow(b.window, 0, pos - next);
  setScrollPos(b.window, SB_VERT, next, true);
  updateWindow(b.window);
}

}  // namespace

ItemKind itemKind(int kind) {
  if (kind >= 1 && kind <= 26) return kKinds[kind - 1];
  // An unknown number becomes left-aligned text, which keeps the index inside the table.
  return {kStatic, SS_LEFT};
}

// Decides only which item gets the first focus. Check boxes, radio buttons and plain push buttons
// have a tab stop but are not chosen here.
bool takesFocus(int kind) { return kind == 13 || kind == 17 || kind == 18 || kind >= 22; }

DialogTable& dialogTable() {
  static DialogTable table;
  return table;
}

void resetDialogs() {
  DialogTable& t = dialogTable();
  // Unhooked first, since the assignment below forgets the handle along with every block.
  if (t.hook) unhookWindowsHookEx(t.hook);
  t = DialogTable{};
}

// The innermost modal window that still exists owns the next dialog; windows already destroyed are
// passed over. With an empty stack the caller's owner is used.
Hwnd modalOwner(Hwnd owner) {
  const std::vector<Hwnd>& stack = dialogTable().modalWindows;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (isWindow(*it)) return *it;
  }
  return owner;
}

void pushModalWindow(Hwnd hwnd) { dialogTable().modalWindows.push_back(hwnd); }

void popModalWindow(Hwnd hwnd) {
  std::vector<Hwnd>& stack = dialogTable().modalWindows;
  // Removes by value and not just the top, so the order in which dialogs end does not matter.
  stack.erase(std::remove(stack.begin(), stack.end(), hwnd), stack.end());
}

// One entry for the whole life of a dialog: begin, add items, run. The low byte of `type` chooses,
// and a number that is none of the three commands adds an item of that kind. Only beginning
// reports failure, with -1.
int16_t makeDialog(Hwnd owner, int16_t x, int16_t y, int16_t width, int16_t height, int16_t id,
                   int16_t type, const char* text) {
  switch (type & 0xFF) {
    case kBeginDialog: return beginDialog(owner, x, y, width, height, false, text);
    case kBeginFramedDialog: return beginDialog(owner, x, y, width, height, true, text);
    case kRunDialog: return runDialog();
    default: return addItem(x, y, width, height, id, type, text);
  }
}

LResult dynamicDialogProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  // This lookup also joins a new window to its block, so it has to come before any use of the
  // block.
  const int slot = slotOfWindow(hwnd);
  DialogBlock* b = blockAt(slot);
  if (!b) return 0;
  if (b->inputMode) return inputDialogProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG:
      return initDialog(slot, hwnd);
    case WM_COMMAND:
      if (forwarded(lParam)) sendCommand(slot, wParam);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system itself and must be masked off
      // before comparing.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
          // The 1 marks the command as handled, so the dialog is neither minimized nor maximized.
          return 1;
        case SC_CLOSE:
          // The close box is the one command 2; nothing else follows it.
          sendCommand(slot, IDCANCEL);
          return 1;
        default:
          return 0;
      }
    case WM_VSCROLL:
      // The dialog's own bar; scroll-bar controls name themselves.
      if (b->scrolling && hiWord(static_cast<uint32_t>(lParam)) == 0) scrollDialog(*b, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

LResult inputDialogProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam) {
  const int slot = slotOfWindow(hwnd);
  DialogBlock* b = blockAt(slot);
  if (!b) return 0;
  switch (message) {
    case WM_INITDIALOG: {
      DialogTable& t = dialogTable();
      // The window is known by now, so the slot no longer waits for one.
      if (t.starting == slot) t.starting = -1;
      b->window = hwnd;
      pushModalWindow(hwnd);
      placeDialog(*b, hwnd);
      prepareControls(*b, hwnd);
      focusItem(hwnd, b->focusItem, 32767);
      b->inputConfirmed = false;
      return 0;
    }
    case WM_RBUTTONDOWN:
      // A right click in the dialog answers it just like OK.
      return inputDialogProc(hwnd, WM_COMMAND, IDOK, 0);
    case WM_COMMAND:
      if (wParam == IDOK) {
        // A second OK while the dialog is closing must not read the field again.
        if (b->ended) return 1;
        b->inputConfirmed = true;
        // Read while the edit field still exists. The buffer belongs to inputDialog's caller,
        // which is waiting inside runDialog, so it is still there.
        if (b->inputBuffer && b->inputSize > 0) getDlgItemText(hwnd, kInputEditId, b->inputBuffer, b->inputSize);
        b->ended = true;
        endDialog(hwnd, 1);
        return 1;
      }
      // The edit field's notifications after the answer was taken.
      if (wParam == kInputEditId && b->inputConfirmed) return 1;
      return 0;
    default:
      // Escape (IDCANCEL) and the close box do not close the input dialog.
      return 0;
  }
}

int16_t killDialog() {
  DialogTable& t = dialogTable();
  int16_t closed = 0;
  // The running dialogs end, the innermost first; each frees its block when
  // its run returns. Blocks never run are freed now.
  for (auto it = t.running.rbegin(); it != t.running.rend(); ++it) {
    DialogBlock* b = blockAt(*it);
    // A dialog already killed is still listed until its run returns; it is not ended twice or
    // counted again.
    if (!b || b->killed) continue;
    b->killed = true;
    b->ended = true;
    // This only asks the dialog to end. Its block must stay, because runDialog reads `killed` and
    // `previous` from it afterwards.
    if (isWindow(b->window)) endDialog(b->window, 0);
    closed = 1;
  }
  for (auto& slot : t.blocks) {
    if (slot && !slot->running) {
      slot.reset();
      closed = 1;
    }
  }
  t.current = -1;
  // An open file dialog has no block in the table, so it is cancelled through its own window.
  if (const Hwnd files = fileDialogState().window; isWindow(files)) {
    sendMessage(files, WM_COMMAND, IDCANCEL, 0);
    closed = 1;
  }
  return closed;
}

void setDialogTitle(const char* text) {
  const DialogBlock* b = currentBlock();
  // Before the dialog runs it has no window, and the call does nothing; the caption then comes
  // from the template.
  if (b && isWindow(b->window)) setWindowText(b->window, cut(text).c_str());
}

namespace {

// Fills a combo box from "entry;entry;...": an entry starting with '@' is
// added without it and selected; text after the last ';' is not added.
void fillComboBox(Hwnd dialog, int16_t id, const std::string& list) {
  const Hwnd combo = getDlgItem(dialog, static_cast<uint16_t>(id));
  if (!combo) return;
  // The new list replaces the old one and does not add to it.
  sendMessage(combo, CB_RESETCONTENT, 0, 0);
  int selected = -1;
  size_t at = 0;
  // "Red;@Green;Blue" adds Red and Green and selects Green; "Blue" has no ';' after it and is left
  // out.
  for (size_t end; (end = list.find(';', at)) != std::string::npos; at = end + 1) {
    std::string entry = list.substr(at, end - at);
    const bool select = !entry.empty() && entry[0] == '@';
    if (select) entry.erase(0, 1);
    const LResult index = sendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LParam>(entry.c_str()));
    // The combo box style has no sorting, so an index stays right while further entries are added.
    // A negative answer means the entry was not added.
    if (select && index >= 0) selected = static_cast<int>(index);
  }
  // The entry itself, not the first one its text begins.
  if (selected >= 0) sendMessage(combo, CB_SETCURSEL, static_cast<WParam>(selected), 0);
}

}  // namespace

// Changes an item of the current block's dialog once its window exists. The result 1 says that the
// item was found, not that its kind took the text or the flags.
int16_t setDialogItem(int16_t id, int16_t first, int16_t last, int16_t flags, const char* text) {
  const DialogBlock* b = currentBlock();
  if (!b || !isWindow(b->window)) return 0;
  const DialogItem* item = findItem(*b, id);
  if (!item) return 0;
  const Hwnd dialog = b->window;
  // Null or a first byte of 1 leaves the text alone, while an empty text clears it.
  const bool useText = text && text[0] != kKeepText;
  // For a combo box the limit of 255 characters covers the whole list, not each entry.
  const std::string value = useText ? cut(text) : std::string();
  const auto uid = static_cast<uint16_t>(id);
  switch (item->kind) {
    case 1:
      // The check mark is set on every call: without the flag the box is cleared, even if only the
      // text was to change.
      checkDlgButton(dialog, uid, (flags & kFlagCheck) ? 1 : 0);
      if (useText) setDlgItemText(dialog, uid, value.c_str());
      break;
    case 12:
      // Checks this button and clears the others from `first` to `last`. Without the flag or the
      // range, the group stays as it is.
      if (first && last && (flags & kFlagCheck)) checkRadioButton(dialog, first, last, uid);
      if (useText) setDlgItemText(dialog, uid, value.c_str());
      break;
    case 5:
    case 11:
    case 13:
    case 18:
      if (useText) setDlgItemText(dialog, uid, value.c_str());
      break;
    case 26:
      if (useText) fillComboBox(dialog, id, value);
      break;
    default:
      break;
  }
  if (flags & kFlagFocus) {
    if (const Hwnd control = getDlgItem(dialog, uid)) setFocus(control);
  }
  return 1;
}

// A check box answers in the result, 1 for checked; the third state counts as 0. Edit fields and
// the combo box answer in the buffer and return 0, which is also the result for an unknown item.
int16_t getDialogItem(int16_t id, char* buffer, int16_t size) {
  const DialogBlock* b = currentBlock();
  if (!b || !isWindow(b->window)) return 0;
  const DialogItem* item = findItem(*b, id);
  if (!item) return 0;
  const Hwnd dialog = b->window;
  const auto uid = static_cast<uint16_t>(id);
  switch (item->kind) {
    case 1:
      return static_cast<int16_t>(isDlgButtonChecked(dialog, uid) == 1 ? 1 : 0);
    case 17:
    case 18:
      if (buffer && size > 0) getDlgItemText(dialog, uid, buffer, size);
      return 0;
    case 26: {
      if (!buffer || size <= 0) return 0;
      // Emptied first, so that a combo box without a selection gives an empty text and not what
      // the buffer held before.
      buffer[0] = 0;
      const LResult index = sendDlgItemMessage(dialog, uid, CB_GETCURSEL, 0, 0);
      if (index < 0) return 0;
      const LResult length = sendDlgItemMessage(dialog, uid, CB_GETLBTEXTLEN, static_cast<WParam>(index), 0);
      if (length < 0) return 0;
      // The entry may be longer than the caller's buffer, so it is fetched whole, with room for
      // its NUL, and then cut: "Letter" with a size of 5 becomes "Lett" and a NUL.
      std::string text(static_cast<size_t>(length) + 1, '\0');
      sendDlgItemMessage(dialog, uid, CB_GETLBTEXT, static_cast<WParam>(index), reinterpret_cast<LParam>(text.data()));
      const size_t n = std::min(strnlen(text.c_str(), text.size()), static_cast<size_t>(size - 1));
      std::memcpy(buffer, text.data(), n);
      buffer[n] = 0;
      return 0;
    }
    default:
      return 0;
  }
}

// Works on the window it is given and not on the current block, so the control need not be in the
// table.
int16_t enableDialogItem(Hwnd dialog, int16_t id, int16_t enable) {
  const Hwnd control = getDlgItem(dialog, static_cast<uint16_t>(id));
  if (!control) return 0;
  return enableWindow(control, enable != 0) ? 1 : 0;
}

int16_t setDialogFocus(int16_t id) {
  const DialogBlock* b = currentBlock();
  if (!b || !isWindow(b->window) || !getDlgItem(b->window, static_cast<uint16_t>(id))) return 0;
  // Selects at most the first 80 characters, where the first focus of a dialog selects everything.
  focusItem(b->window, id, 80);
  return 1;
}

int16_t inputDialog(Hwnd owner, const char* prompt, char* buffer, int16_t size, int16_t length, int16_t x,
                    int16_t y) {
  // The smallest usable buffer holds one character and the NUL.
  if (!buffer || size < 2) return 0;
  int max = length <= 0 ? kInputMax : std::min<int>(length, kInputMax);
  // The smallest of the three limits wins: a size of 20 and a length of 50 allow 19 characters.
  max = std::min(max, size - 1);
  // Ends the initial text within the buffer even when the caller did not, and cuts one that is
  // longer than the limit.
  buffer[max] = 0;
  const std::string initial(buffer, strnlen(buffer, static_cast<size_t>(max)));
  const std::string promptText = cut(prompt);
  if (x == -1 && y == -1) x = y = 20;
  const int promptLength = static_cast<int>(promptText.size());
  const int shown = std::min(max, kInputShownMax);
  // Four units to a character: a prompt of 10 and a field of 60 characters give (60 + 10 + 4) * 4
  // = 296 units. The field then starts at 44, is 244 wide and ends at 288.
  if (beginDialog(owner, x, y, static_cast<int16_t>((shown + promptLength + 4) * 4), 16, false, "") != 0) return 0;
  DialogBlock* b = currentBlock();
  b->inputMode = true;
  b->inputBuffer = buffer;
  // Counts the NUL as well, so it never exceeds the size the caller gave.
  b->inputSize = max + 1;
  b->focusItem = kInputEditId;
  addItem(2, 4, promptLength * 4, 8, -1, 5, promptText.c_str());
  addItem((promptLength + 1) * 4, 2, (shown + 1) * 4, 12, kInputEditId, 18, initial.c_str());
  b->focusItem = kInputEditId;
  for (DialogItem& item : b->items) {
    // Set here because the limit in the high byte of `type` ends at 127, while this field may take
    // 254.
    if (item.id == kInputEditId) item.limit = static_cast<int16_t>(max);
  }
  bool confirmed = false;
  // Returns when the dialog is over. The answer is written to the caller's buffer only when OK is
  // taken.
  runDialog(&confirmed);
  return confirmed ? 1 : 0;
}

LResult messageFilter(int code, WParam wParam, LParam lParam) {
  DialogTable& t = dialogTable();
  if (code < 0) {
    callNextHookEx(t.hook, code, wParam, lParam);
    return 0;
  }
  const auto* msg = reinterpret_cast<const Msg*>(lParam);
  if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN) {
    // The key goes to the focused control, so the dialog is found by climbing from there. Windows
    // of other dialogs give no block and are passed on.
    const DialogBlock* b = blockAt(slotOfWindowOrControl(msg->hwnd));
    if (b && isWindow(b->window)) {
      if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
        // Enter is OK and Escape Cancel, whatever control has the focus
        // (a multi-line edit that wants Enter keeps it).
        const auto style = static_cast<uint32_t>(getWindowLong(msg->hwnd, GWL_STYLE));
        char cls[16] = {};
        getClassName(msg->hwnd, cls, sizeof cls);
        const bool wantsReturn = corvane::charset::ansiUpper(std::string(cls)) == "EDIT" &&
                                 (style & ES_MULTILINE) && (style & ES_WANTRETURN);
        if (msg->wParam == VK_RETURN && wantsReturn) return callNextHookEx(t.hook, code, wParam, lParam);
        const uint16_t id = msg->wParam == VK_RETURN ? IDOK : IDCANCEL;
        const Hwnd button = getDlgItem(b->window, id);
        // A disabled button swallows the key without a command. When there is no such button, the
        // command is sent all the same, with a control of 0, which `forwarded` lets through.
        if (!button || isWindowEnabled(button)) {
          sendMessage(b->window, WM_COMMAND, id, makeLong(button, BN_CLICKED));
        }
        // The 1 keeps the key from the dialog manager, which would otherwise act on it a second
        // time.
        return 1;
      }
      // The scan code lies in bits 16 to 23; paging is decided by the key it maps to and not by
      // wParam.
      const auto scan = static_cast<uint16_t>((static_cast<uint32_t>(msg->lParam) >> 16) & 0xFF);
      const uint16_t key = mapVirtualKey(scan, 1);
      if ((key == VK_NEXT || key == VK_PRIOR) && b->scrolling) {
        // An lParam of 0 names no control, so dynamicDialogProc takes this for the dialog's own
        // bar. The key itself still goes on to the next hook.
        sendMessage(b->window, WM_VSCROLL, key == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP, 0);
      }
    }
  }
  return t.hook ? callNextHookEx(t.hook, code, wParam, lParam) : 0;
}

}  // namespace qwin
