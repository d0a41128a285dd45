/*
 * Operates open dialogs from a script by means of a repeating timer. Each tick goes to the driver
 * started last, looks for the dialog that can take input now, and carries out at most one script
 * action on it. When the script has no fitting action, the dialog is cancelled, first by Escape
 * and on a later tick by force. Waits and dialogs already cancelled are remembered between ticks,
 * because a tick returns at once instead of blocking.
 */
#include "shell/dialog_driver.h"

#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace corvane::shell {

using namespace corvane::win;

namespace {

// How often the driver looks: a timer only fires when nothing else waits.
constexpr uint32_t kTickMillis = 10;

DialogDriver* current = nullptr;

std::string className(Hwnd hwnd) {
  char buffer[32] = {};
  getClassName(hwnd, buffer, sizeof buffer);
  return charset::ansiUpper(std::string(buffer));
}

uint32_t styleOf(Hwnd hwnd) { return static_cast<uint32_t>(getWindowLong(hwnd, GWL_STYLE)); }

// Six digits at most keep the value far below int overflow; the range check then refuses 65536 and
// above. Signs and blanks are refused too.
bool parseId(const std::string& word, int* id) {
  if (word.empty() || word.size() > 6) return false;
  int v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 65535) return false;
  *id = v;
  return true;
}

// "ID" or "ID TEXT": the id and the rest after one blank.
bool splitArgument(const std::string& argument, int* id, std::string* rest) {
  // Without a blank, substr takes the whole argument. "12 a b" gives id 12 and the text "a b", so
  // later blanks stay in the text.
  const size_t blank = argument.find(' ');
  if (!parseId(argument.substr(0, blank), id)) return false;
  *rest = blank == std::string::npos ? std::string() : argument.substr(blank + 1);
  return true;
}

std::string entryText(Hwnd control, bool combo, int index) {
  const uint16_t lengthMessage = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  const uint16_t textMessage = combo ? CB_GETLBTEXT : LB_GETTEXT;
  // The length excludes the closing zero, hence the extra byte in the buffer. A negative length
  // means an error and gives an empty text.
  const LResult length = sendMessage(control, lengthMessage, static_cast<WParam>(index), 0);
  if (length < 0) return {};
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  sendMessage(control, textMessage, static_cast<WParam>(index), reinterpret_cast<LParam>(text.data()));
  return text.data();
}

}  // namespace

DialogDriver::DialogDriver(Script* script, std::ostream& err) : script_(script), err_(err) {}

DialogDriver::~DialogDriver() {
  if (timer_) killTimer(0, timer_);
  if (current == this) current = nullptr;
}

void DialogDriver::start() {
  current = this;
  // A second start keeps the running timer and only makes this driver the current one again.
  if (!timer_) timer_ = setTimer(0, 0, kTickMillis, &DialogDriver::tick);
}

Hwnd DialogDriver::innermostDialog() {
  const Hwnd any = findWindow("#32770", nullptr);
  if (!any) return 0;
  // The walk goes from the top of the window order down. A modal dialog disables its owner, so the
  // enabled test passes over an outer dialog while an inner one is open.
  for (Hwnd h = getWindow(any, GW_HWNDFIRST); h; h = getWindow(h, GW_HWNDNEXT)) {
    if (className(h) == "#32770" && isWindowVisible(h) && isWindowEnabled(h)) return h;
  }
  return 0;
}

void DialogDriver::tick(Hwnd, uint16_t, uint16_t, uint32_t) {
  if (!current) return;
  if (const Hwnd dialog = innermostDialog()) current->serve(dialog);
}

void DialogDriver::problem(const ScriptAction& a, const char* what) {
  err_ << "script: " << a.written() << ": " << what << "\n";
  err_.flush();
}

void DialogDriver::serve(Hwnd dialog) {
  // Handles of closed dialogs are dropped, since a later dialog could be given the same number and
  // would be closed by force at once.
  std::erase_if(defaulted_, [](Hwnd h) { return !isWindow(h); });
  if (waiting_) {
    // The signed difference survives the wrap of the tick counter. With a deadline of 5 just after
    // the wrap and a tick of 0xFFFFFFFB, it is -10, so the wait goes on.
    if (static_cast<int32_t>(getTickCount() - waitUntil_) < 0) return;
    waiting_ = false;
  }
  // This comes before the script is consulted, so a dialog that is being cancelled uses up no
  // further actions.
  if (defaulted_.count(dialog)) {
    // The default did not close it: the system does.
    defaulted_.erase(dialog);
    endDialog(dialog, IDCANCEL);
    return;
  }
  const ScriptAction* next = script_ ? script_->next() : nullptr;
  if (next && next->word == "wait") {
    waiting_ = true;
    waitUntil_ = getTickCount() + static_cast<uint32_t>(next->number);
    script_->take();
    return;
  }
  // The keys and the screenshot of the window actions are the dialog's
  // while it is open.
  if (next && next->word == "key") {
    const ScriptAction a = script_->take();
    if (a.virtualKey) userKey(dialog, a.virtualKey, a.shift);
    else userCharacter(dialog, a.character);
    return;
  }
  if (next && next->word == "screenshot") {
    const ScriptAction a = script_->take();
    updateWindow(dialog);
    if (!saveWindowPicture(dialog, a.argument)) problem(a, "cannot save the screenshot");
    return;
  }
  ScriptAction a;
  // A missing script, an exhausted one and an action of another kind all end in the default.
  if (!script_ || script_->deliver(ActionKind::Dialog, "dialog", err_, &a) != Script::Delivery::Taken) {
    takeDefault(dialog);
    return;
  }
  perform(dialog, a);
}

void DialogDriver::takeDefault(Hwnd dialog) {
  // The dialog is marked before the key is sent, so the next tick that finds it still open ends
  // it.
  defaulted_.insert(dialog);
  if (!userKey(dialog, VK_ESCAPE, false)) postMessage(dialog, WM_COMMAND, IDCANCEL, 0);
}

void DialogDriver::perform(Hwnd dialog, const ScriptAction& a) {
  int id = 0;
  std::string text;
  if (!splitArgument(a.argument, &id, &text)) {
    problem(a, "the item is a number from 0 to 65535");
    return;
  }
  const Hwnd control = getDlgItem(dialog, id);
  const std::string cls = control ? className(control) : std::string();
  if (a.word == "dialog") {
    if (cls == "BUTTON") {
      // The click is posted, not sent, so its handler runs after this tick has returned, even if
      // it opens another dialog.
      postMessage(control, BM_CLICK, 0, 0);
    } else if (id == IDOK || id == IDCANCEL) {
      // OK and Cancel work without a button of that id: Enter and Escape stand in for them.
      userKey(dialog, id == IDOK ? VK_RETURN : VK_ESCAPE, false);
    } else {
      postMessage(dialog, WM_COMMAND, static_cast<WParam>(id), 0);
    }
    return;
  }
  if (a.word == "edit") {
    // The low two style bits hold the combo box kind; a drop-down list has no field to type into.
    if (cls != "EDIT" && !(cls == "COMBOBOX" && (styleOf(control) & 3) != CBS_DROPDOWNLIST)) {
      problem(a, "the open dialog has no such edit field");
      return;
    }
    setFocus(control);
    // Start 0 and end -1 select the whole text, so the first character typed replaces it.
    sendMessage(control, EM_SETSEL, 0, makeLong(0, -1));
    const std::string ansi = charset::ansiFromUtf8Lossy(text);
    bool typed = true;
    // No character would replace the selection when the new text is empty, so Backspace deletes
    // it.
    if (ansi.empty()) typed = userKey(dialog, VK_BACK, false);
    // After the first refused character the rest are skipped, and the whole text is set below
    // instead.
    for (char c : ansi) typed = typed && userCharacter(dialog, static_cast<uint8_t>(c));
    // Without a view to type into, the text is set.
    if (!typed) setWindowText(control, ansi.c_str());
    return;
  }
  if (a.word == "check") {
    const uint32_t type = styleOf(control) & BS_TYPEMASK;
    const bool checkBox = cls == "BUTTON" && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                                              type == BS_3STATE || type == BS_AUTO3STATE);
    if (!checkBox) {
      problem(a, "the open dialog has no such check box");
      return;
    }
    const LResult state = sendMessage(control, BM_GETCHECK, 0, 0);
    const bool three = type == BS_3STATE || type == BS_AUTO3STATE;
    // A three-state box goes 0, 1, 2 and back to 0; other boxes switch between 0 and 1.
    sendMessage(control, BM_SETCHECK, static_cast<WParam>(three ? (state + 1) % 3 : (state ? 0 : 1)), 0);
    // Setting the check by message does not notify the dialog, so the click notice is posted
    // separately.
    postMessage(dialog, WM_COMMAND, static_cast<WParam>(id), makeLong(control, BN_CLICKED));
    return;
  }
  if (a.word == "select") {
    const bool combo = cls == "COMBOBOX";
    if (!combo && cls != "LISTBOX") {
      problem(a, "the open dialog has no such list");
      return;
    }
    const std::string wanted = charset::ansiFromUtf8Lossy(text);
    const int count = static_cast<int>(sendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // The whole entry must match, including case; of equal entries the first is selected.
      if (entryText(control, combo, i) != wanted) continue;
      sendMessage(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WParam>(i), 0);
      // Selecting by message sends no notice either. A list box gets one only if its style asks
      // for it, as it would for a user's choice.
      if (combo || (styleOf(control) & LBS_NOTIFY)) {
        postMessage(dialog, WM_COMMAND, static_cast<WParam>(id),
                    makeLong(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE));
      }
      return;
    }
    problem(a, "the list has no such entry");
  }
}

}  // namespace corvane::shell
