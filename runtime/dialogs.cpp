// The dialog, menu and clipboard statements. MESSAGEBOX shows its box; the
// others take their arguments (and push what the compiled code stores) and
// do nothing until the dialogs arrive.
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

void drop(MachineState& m, int words) {
  for (int i = 0; i < words; ++i) m.popWord();
}

template <int kWords>
uint16_t later(Call& c) {
  drop(c.m, kWords);
  return 0;
}

// The box style of MESSAGEBOX's type: hundreds the icon, tens the default
// button, units the buttons.
uint16_t messageBoxStyle(int type) {
  using namespace win;
  uint16_t style = 0;
  if (type < 0) type = 0;
  static constexpr uint16_t kIcons[] = {0, MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION,
                                        MB_ICONASTERISK};
  if (type / 100 < 5) style |= kIcons[type / 100];
  type %= 100;
  if (type / 10 == 1) style |= MB_DEFBUTTON2;
  else if (type / 10 == 2) style |= MB_DEFBUTTON3;
  type %= 10;
  style |= static_cast<uint16_t>(type <= 5 ? type : MB_OK);
  return style;
}

// MESSAGEBOX text, caption, type, answer%.
uint16_t messageBox(Call& c) {
  c.m.popWord();  // the answer variable's old value
  int type = c.m.popInteger();
  std::string caption = c.popText();
  std::string text = c.popText();
  int answer = c.m.boxes().show(caption, text, messageBoxStyle(type));
  if (c.m.abandoned()) return 0;
  *c.m.resultWords() = static_cast<uint16_t>(answer);
  return 0;
}

uint16_t dialog(Call& c) {
  if (c.variant() == PV_DIALOG_ITEM) drop(c.m, 7);  // six numbers and the text
  else if (c.variant() == PV_DIALOG_RUN) drop(c.m, 1);
  return 0;
}

uint16_t dialogItem(Call& c) {
  if (c.variant() == PV_DLGITEM_READ) {
    drop(c.m, 1);
    c.m.pushWord(0);  // the item's text: none
  } else {
    drop(c.m, 5);
  }
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_MENU, later<1>},        // the array
    {PROC_MESSAGEBOX, messageBox},
    {PROC_FILES, later<3>},       // directory, filter, the variable's old text
    {PROC_DIALOG, dialog},
    {PROC_MENUITEM, later<3>},
    {PROC_DLGITEM, dialogItem},
    {PROC_CLIP, later<1>},        // file name
};

}  // namespace

// TRACE values: the count, the description, then the values last first,
// each by the type its entry of the description names.
uint16_t traceDisplay(Call& c) {
  int n = c.m.popInteger();
  if (n <= 0) return 0;
  std::string description = c.popText();
  std::vector<uint8_t> types;
  for (size_t at = 0; at < description.size();) {
    types.push_back(static_cast<uint8_t>(std::atoi(description.c_str() + at)));
    size_t end = description.find(';', at);
    at = end == std::string::npos ? description.size() : end + 1;
  }
  for (int k = std::min<int>(n, static_cast<int>(types.size())) - 1; k >= 0; --k) {
    dropValue(c.m, types[static_cast<size_t>(k)]);
  }
  return 0;
}

std::span<const ProcedureEntry> dialogProcedures() { return kTable; }

}  // namespace corvane::runtime
