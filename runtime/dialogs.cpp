// The dialog, menu and clipboard statements: MENU, MESSAGEBOX, FILES,
// DIALOG, MENUITEM, DLGITEM, CLIP and TRACE's variable watch, and the
// keyboard INPUT's dialog on a display. Each pops what runtime/procedures.h
// lists and works through qwin's exports on the main window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "runtime/file_names.h"
#include "runtime/format.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

constexpr size_t kMaxText = 255;

std::string cut(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

uint16_t mainWindow(const Call& c) { return c.rt.host.mainWindow(); }

// The box style of MESSAGEBOX's type: hundreds the icon, tens the default
// button, units the buttons. A negative type is 0.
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

// MENU array$(): the main window's menu bar afresh, one entry per element
// up to the first empty one (or the last element).
uint16_t menu(Call& c) {
  const uint16_t handle = c.m.popWord();
  uint32_t words = 0;
  const uint16_t* elements = c.m.image.arrays.block(handle, &words);
  const QwinExports& q = c.rt.qwin;
  q.windowMenu(mainWindow(c), "");
  for (uint32_t i = 0; elements && i < words; ++i) {
    const std::string text(c.m.text(elements[i]));
    if (text.empty()) break;
    q.windowMenu(mainWindow(c), text.c_str());
  }
  q.windowMenu(mainWindow(c), "#");
  return 0;
}

// MENUITEM id, enable, check.
uint16_t menuItem(Call& c) {
  const int16_t check = c.m.popInteger();
  const int16_t enable = c.m.popInteger();
  const int16_t id = c.m.popInteger();
  c.rt.qwin.menuItem(mainWindow(c), id, enable, check);
  return 0;
}

// FILES directory, filter, name$: the file-open dialog on directory and
// filter (no directory: the current one); name$ receives the folder the
// dialog ended in and the chosen name (the folder alone after Abbruch).
uint16_t files(Call& c) {
  const uint16_t oldRef = c.m.popWord();
  const std::string filter = c.popText();
  std::string path = c.popText();
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += filter;
  std::vector<char> pathBuffer(std::max<size_t>(path.size() + 1, kMaxText + 1), '\0');
  std::memcpy(pathBuffer.data(), path.data(), path.size());
  std::vector<char> nameBuffer(kMaxText + 1, '\0');
  const std::string old(c.m.text(oldRef));
  std::memcpy(nameBuffer.data(), old.data(), std::min(old.size(), kMaxText));
  c.rt.qwin.files(mainWindow(c), pathBuffer.data(), static_cast<int16_t>(pathBuffer.size()), nameBuffer.data(),
                  static_cast<int16_t>(nameBuffer.size()));
  c.storeString(oldRef, cut(std::string(pathBuffer.data()) + nameBuffer.data()));
  return 0;
}

// DIALOG x, y, width, height, id, type, text (variant 0); DIALOG (27: the
// window number); DIALOG @ (28).
uint16_t dialog(Call& c) {
  switch (c.variant()) {
    case PV_DIALOG_ITEM: {
      const std::string text = c.popText();
      const int16_t type = c.m.popInteger();
      const int16_t id = c.m.popInteger();
      const int16_t height = c.m.popInteger();
      const int16_t width = c.m.popInteger();
      const int16_t y = c.m.popInteger();
      const int16_t x = c.m.popInteger();
      c.rt.qwin.makeDialog(mainWindow(c), x, y, width, height, id, type, text.c_str());
      return 0;
    }
    case PV_DIALOG_RUN: {
      const int16_t window = c.m.popInteger();
      runDialog(c, [&](CommandRouting& r) {
        r.currentDialog = window;
        r.dialogEnded = false;
        r.form = nullptr;
        r.browser = nullptr;
        r.watchDialogOpen = false;
      });
      return 0;
    }
    case PV_DIALOG_CLOSE:
      c.rt.host.commandRouting().dialogEnded = true;
      return 0;
    default:
      return 0;
  }
}

// DLGITEM id, s$ (29): the item's text, or the text of the read before for
// an item without one. DLGITEM id, first, last, flags, text (30).
uint16_t dialogItem(Call& c) {
  if (c.variant() == PV_DLGITEM_READ) {
    const int16_t id = c.m.popInteger();
    auto& buffer = c.rt.itemText;
    c.rt.qwin.getDlgItem(id, buffer.data(), static_cast<int16_t>(buffer.size()));
    buffer.back() = 0;
    c.m.pushWord(c.m.newTemp(buffer.data()));
    return 0;
  }
  const std::string text = c.popText();
  const int16_t flags = c.m.popInteger();
  const int16_t last = c.m.popInteger();
  const int16_t first = c.m.popInteger();
  const int16_t id = c.m.popInteger();
  c.rt.qwin.setDlgItem(id, first, last, flags, text.c_str());
  return 0;
}

// CLIP GET name: the clipboard's text (else its SYLK, else its DIF data)
// into the file, without the trailing NULs. CLIP PUT name: the file's text
// up to its first NUL onto the clipboard as text.
uint16_t clip(Call& c) {
  const std::string name = hostPath(c.popText());
  const QwinExports& q = c.rt.qwin;
  if (c.variant() == PV_CLIP_GET) {
    uint16_t block = 0;
    for (uint16_t format : {win::CF_TEXT, win::CF_SYLK, win::CF_DIF}) {
      if ((block = q.clipboard(mainWindow(c), 1, nullptr, format))) break;
    }
    if (!block) return 0;
    // The block is the caller's.
    const auto* data = static_cast<const char*>(win::globalLock(block));
    size_t size = data ? win::globalSize(block) : 0;
    if (data) {
      while (size > 1 && data[size - 1] == 0) --size;
      if (FILE* f = std::fopen(name.c_str(), "w+b")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
      }
      win::globalUnlock(block);
    }
    win::globalFree(block);
    return 0;
  }
  if (c.variant() == PV_CLIP_PUT) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return 0;
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
    q.clipboard(mainWindow(c), 2, text.c_str(), win::CF_TEXT);
  }
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_MENU, menu},         {PROC_MESSAGEBOX, messageBox}, {PROC_FILES, files},
    {PROC_DIALOG, dialog},     {PROC_MENUITEM, menuItem},     {PROC_DLGITEM, dialogItem},
    {PROC_CLIP, clip},
};

}  // namespace

// TRACE values: a dialog "Trace" of the values' texts (cut to 12) and
// values, with OK; while it is open its commands reach no handler, and
// Enter or OK close it.
uint16_t traceDisplay(Call& c) {
  const QwinExports& q = c.rt.qwin;
  const bool begun = q.makeDialog(mainWindow(c), 50, 50, 200, 100, 0, 0, "Trace") == 0;
  int n = c.m.popInteger();
  if (n <= 0) n = 0;
  const std::string description = n > 0 ? c.popText() : std::string();
  struct Entry {
    uint8_t type;
    std::string text;
  };
  std::vector<Entry> entries;
  for (size_t at = 0; at < description.size() && entries.size() < static_cast<size_t>(n);) {
    Entry e;
    e.type = static_cast<uint8_t>(std::atoi(description.c_str() + at));
    size_t end = description.find(';', at);
    if (end == std::string::npos) end = description.size();
    size_t colon = description.find(':', at);
    if (colon == std::string::npos || colon > end) colon = at - 1;
    size_t from = description.find_first_not_of(' ', colon + 1);
    if (from == std::string::npos || from > end) from = end;
    e.text = description.substr(from, end - from).substr(0, kTraceTextMax);
    entries.push_back(std::move(e));
    at = end + 1;
  }
  // The values lie last first.
  std::vector<std::string> values(entries.size());
  for (size_t k = entries.size(); k-- > 0;) {
    uint16_t words[4] = {};
    const uint8_t t = entries[k].type;
    c.m.popValue(t, words);
    values[k] = t == T_STRING || t == T_STRINGCONST || t == T_FIXEDSTRING ? std::string(c.m.text(words[0]))
                                                                          : formatValue(t, words);
  }
  if (!begun) return 0;  // no dialog block: nothing is shown
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto y = static_cast<int16_t>(12 * i + 2);
    q.makeDialog(mainWindow(c), 4, y, 52, 10, -1, kTextItem, entries[i].text.c_str());
    q.makeDialog(mainWindow(c), 56, y, 140, 10, -1, kTextItem, cut(values[i]).c_str());
  }
  q.makeDialog(mainWindow(c), 10, 84, 40, 10, 3, kDefaultButtonItem, "OK");
  runDialog(c, [](CommandRouting& r) { r.watchDialogOpen = true; });
  return 0;
}

bool inputDialog(const QwinExports& qwin, uint16_t owner, MachineState& m, std::string_view prompt,
                 std::string* text, int maxLength) {
  char buffer[kMaxText + 1] = {};
  std::memcpy(buffer, text->data(), std::min(text->size(), kMaxText));
  const std::string promptText(prompt.substr(0, kMaxText));
  const bool answered =
      qwin.input(owner, promptText.c_str(), buffer, sizeof buffer, static_cast<int16_t>(maxLength), 40, 20) != 0;
  if (!answered || m.abandoned()) return false;
  *text = buffer;
  return true;
}

std::span<const ProcedureEntry> dialogProcedures() { return kTable; }

}  // namespace corvane::runtime
