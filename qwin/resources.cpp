// The dialog resources and the name table that finds them.
#include "qwin/resources.h"

#include "platform/charset.h"
#include "platform/dialog.h"

namespace qwin {

using namespace corvane::win;

namespace {

DialogItemTemplate item(uint16_t id, const char* cls, uint32_t style, const char* text, int x, int y, int width,
                        int height) {
  DialogItemTemplate t;
  t.id = id;
  t.className = cls;
  t.style = style | WS_CHILD | WS_VISIBLE;
  t.text = text;
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = height;
  return t;
}

// Dialog 1, the file-open dialog (texts in Windows-1252).
std::vector<uint8_t> openBox() {
  DialogTemplate t;
  t.style = WS_CAPTION | DS_MODALFRAME;
  t.x = 10;
  t.y = 20;
  t.width = 148;
  t.height = 112;
  t.caption = "\xD6" "ffnen";
  t.items = {
      item(kOpenNameLabel, "STATIC", SS_LEFT | WS_GROUP, "D&atei:", 4, 4, 100, 10),
      item(kOpenName, "EDIT", ES_AUTOHSCROLL | ES_OEMCONVERT | WS_BORDER | WS_TABSTOP, "", 4, 16, 100, 12),
      item(kOpenListLabel, "STATIC", SS_LEFT | WS_GROUP, "&Dateien in:", 4, 40, 52, 10),
      item(kOpenList, "LISTBOX", LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, "", 4, 52, 70, 56),
      item(kOpenFolder, "STATIC", SS_LEFT | SS_NOPREFIX | WS_GROUP, "", 60, 40, 80, 10),
      item(IDOK, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, "&OK", 87, 60, 50, 14),
      item(IDCANCEL, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, "&Abbruch", 87, 80, 50, 14),
  };
  return buildDialogTemplate(t);
}

// Dialog 2, the Stop dialog of a print job.
std::vector<uint8_t> printDialogBox() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  t.x = 40;
  t.y = 40;
  t.width = 120;
  t.height = 40;
  t.items = {
      item(0xFFFF, "STATIC", SS_CENTER | WS_GROUP, "Druck Beenden", 4, 6, 120, 12),
      item(2, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "Stop", 44, 22, 32, 14),
  };
  return buildDialogTemplate(t);
}

// Dialog 3, the serial port's settings: a group box and auto radio buttons
// for each setting, the XON/XOFF check box, OK and Cancel.
std::vector<uint8_t> settingsDialog() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.x = 20;
  t.y = 20;
  t.width = 200;
  t.height = 132;
  t.caption = "Serial Port";
  auto group = [&](const char* title, int x, int y, int width, int height) {
    t.items.push_back(item(0xFFFF, "BUTTON", BS_GROUPBOX, title, x, y, width, height));
  };
  auto radios = [&](uint16_t firstId, std::initializer_list<const char*> texts, int x, int y) {
    uint16_t id = firstId;
    for (const char* text : texts) {
      const uint32_t style = BS_AUTORADIOBUTTON | (id == firstId ? WS_GROUP | WS_TABSTOP : 0);
      t.items.push_back(item(id++, "BUTTON", style, text, x, y, 48, 10));
      y += 12;
    }
  };
  group("Port", 4, 2, 60, 40);
  radios(501, {"COM&1", "COM&2"}, 10, 14);
  group("Baud rate", 70, 2, 60, 64);
  radios(101, {"300", "1200", "2400", "9600"}, 76, 14);
  group("Data bits", 136, 2, 60, 40);
  radios(201, {"&7", "&8"}, 142, 14);
  group("Stop bits", 4, 46, 60, 40);
  radios(301, {"One", "Two"}, 10, 58);
  group("Parity", 136, 46, 60, 52);
  radios(401, {"&Even", "&Odd", "&None"}, 142, 58);
  t.items.push_back(item(600, "BUTTON", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, "&XON/XOFF", 70, 74, 60, 10));
  t.items.push_back(item(IDOK, "BUTTON", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "OK", 92, 110, 48, 16));
  t.items.push_back(item(IDCANCEL, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 146, 110, 48, 16));
  return buildDialogTemplate(t);
}

struct Resource {
  const char* name;
  int number;
  std::vector<uint8_t> (*make)();
};

constexpr Resource kResources[] = {
    {"OPENBOX", 1, openBox},
    {"PRINTDLGBOX", 2, printDialogBox},
    {"SETTINGSDLG", 3, settingsDialog},
};

}  // namespace

const std::vector<uint8_t>* dialogResource(std::string_view name) {
  static std::vector<uint8_t> made[std::size(kResources)];
  const std::string upper = corvane::charset::ansiUpper(name);
  for (size_t i = 0; i < std::size(kResources); ++i) {
    if (upper != kResources[i].name) continue;
    if (made[i].empty()) made[i] = kResources[i].make();
    return &made[i];
  }
  return nullptr;
}

}  // namespace qwin
