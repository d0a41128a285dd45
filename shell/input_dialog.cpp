/*
 * Asks the user of a running program for one line of text. runInputDialog builds a dialog template
 * in memory, sized to the prompt and the answer, and stays in the modal loop until inputProc ends
 * the dialog. Each call keeps its state on its own stack and lists a pointer to it meanwhile,
 * which is how inputProc finds the state that belongs to a window. Result 1 means that the answer
 * was copied out before the dialog ended; a timer watches for an abandoned run and ends the dialog
 * with 0.
 */
#include "shell/input_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/dialog.h"
#include "platform/user.h"
#include "vm/machine.h"

namespace corvane::shell {

using namespace corvane::win;

namespace {

constexpr uint16_t kEditId = 3;
constexpr uint16_t kWatchTimer = 1;
constexpr uint32_t kWatchMillis = 50;  // how soon an abandoned run ends the dialog
constexpr int kUnitsPerCharacter = 4;  // the system fixed font's width in dialog units
constexpr int kWidestEdit = 48;        // characters shown; longer answers scroll
constexpr int kMaxText = 255;

struct Open {
  Hwnd dialog = 0;
  MachineState* machine = nullptr;
  std::string answer;
  const std::string* initial = nullptr;
};

// The dialogs open now, innermost last: a handler run started while one
// waits may open another.
std::vector<Open*>& openDialogs() {
  static std::vector<Open*> open;
  return open;
}

// Null until WM_INITDIALOG has stored the window's handle; inputProc reports such early messages
// as not handled.
Open* openOf(Hwnd dialog) {
  for (Open* o : openDialogs()) {
    if (o->dialog == dialog) return o;
  }
  return nullptr;
}

void confirm(Hwnd dialog, Open& o) {
  char buffer[kMaxText + 1] = {};
  getDlgItemText(dialog, kEditId, buffer, sizeof buffer);
  o.answer = buffer;
  endDialog(dialog, 1);
}

LResult inputProc(Hwnd dialog, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_INITDIALOG) {
    Open* o = reinterpret_cast<Open*>(lParam);
    o->dialog = dialog;
    setDlgItemText(dialog, kEditId, o->initial->c_str());
    // Start 0 and end -1 select the whole old value, so the first typed character replaces it.
    sendDlgItemMessage(dialog, kEditId, EM_SETSEL, 0, makeLong(0, -1));
    setFocus(getDlgItem(dialog, kEditId));
    setTimer(dialog, kWatchTimer, kWatchMillis);
    return 0;  // the focus is set
  }
  Open* o = openOf(dialog);
  if (!o) return 0;
  switch (message) {
    case WM_TIMER:
      if (o->machine->abandoned()) endDialog(dialog, 0);
      return 1;
    case WM_RBUTTONDOWN:
      confirm(dialog, *o);
      return 1;
    case WM_COMMAND:
      if (wParam == IDOK) confirm(dialog, *o);
      return wParam == IDOK || wParam == IDCANCEL ? 1 : 0;  // Escape keeps the dialog
    default:
      return 0;
  }
}

}  // namespace

bool runInputDialog(Hwnd owner, MachineState& m, std::string_view prompt, std::string* text, int maxLength) {
  const std::string promptText(prompt.substr(0, kMaxText));
  const std::string initial(text->substr(0, kMaxText));
  const int promptChars = static_cast<int>(promptText.size());
  const int editChars = std::clamp(maxLength, 1, kWidestEdit) + 1;
  constexpr int kButtonWidth = 40;

  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.x = 20;
  t.y = 20;
  t.caption = "Input";
  // A prompt of 5 characters puts the field at 4 + 6 * 4 = 28. With maxLength 10 the field is 11 *
  // 4 = 44 wide and the dialog 28 + 44 + 6 + 40 + 4 = 122.
  const int editX = 4 + (promptChars ? (promptChars + 1) * kUnitsPerCharacter : 0);
  const int editWidth = editChars * kUnitsPerCharacter;
  t.width = editX + editWidth + 6 + kButtonWidth + 4;
  t.height = 20;
  if (promptChars) {
    t.items.push_back({4, 6, promptChars * kUnitsPerCharacter, 8, 0xFFFF, SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_VISIBLE,
                       "STATIC", promptText, {}});
  }
  t.items.push_back({editX, 4, editWidth, 12, kEditId, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
                     "EDIT", "", {}});
  t.items.push_back({editX + editWidth + 6, 3, kButtonWidth, 14, IDOK,
                     BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, "BUTTON", "OK", {}});
  const std::vector<uint8_t> bytes = buildDialogTemplate(t);

  Open o;
  o.machine = &m;
  o.initial = &initial;
  openDialogs().push_back(&o);
  const int result =
      dialogBoxIndirect(programInstance(), bytes.data(), bytes.size(), owner, &inputProc, reinterpret_cast<LParam>(&o));
  // The list holds the address of a local, so the entry must go before this function returns.
  openDialogs().erase(std::find(openDialogs().begin(), openDialogs().end(), &o));
  // A run can be abandoned between two timer ticks while OK is pressed, so the flag is asked again
  // even after result 1.
  if (result != 1 || m.abandoned()) return false;
  *text = o.answer;
  return true;
}

}  // namespace corvane::shell
