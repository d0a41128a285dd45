#include "qwin/resources.h"

#include <string>

#include "platform/charset.h"
#include "platform/dialog.h"

namespace qwin {
namespace {

using namespace corvane::win;

DialogItemTemplate item(const char* cls, uint16_t id, const char* text, uint32_t style, int x, int y,
                        int width, int height) {
  DialogItemTemplate i;
  i.className = cls;
  i.id = id;
  i.text = text;
  i.style = style | WS_VISIBLE;
  i.x = x;
  i.y = y;
  i.width = width;
  i.height = height;
  return i;
}

constexpr uint16_t kNoId = 0xFFFF;

DialogTemplate printDialog() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  t.x = 40;
  t.y = 40;
  t.width = 120;
  t.height = 40;
  t.items.push_back(item("STATIC", kNoId, "Druck Beenden", SS_CENTER | WS_GROUP, 4, 6, 120, 12));
  t.items.push_back(item("BUTTON", 2, "Stop", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 44, 22, 32, 14));
  return t;
}

DialogTemplate settingsDialog() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.x = 20;
  t.y = 20;
  t.width = 200;
  t.height = 132;
  t.caption = "Serial Port";
  auto group = [&](const char* title, int x, int y, int width, int height) {
    t.items.push_back(item("BUTTON", kNoId, title, BS_GROUPBOX, x, y, width, height));
  };
  auto radios = [&](uint16_t firstId, std::initializer_list<const char*> texts, int x, int y) {
    uint16_t id = firstId;
    for (const char* text : texts) {
      const uint32_t style = BS_AUTORADIOBUTTON | (id == firstId ? WS_GROUP | WS_TABSTOP : 0);
      t.items.push_back(item("BUTTON", id++, text, style, x, y, 48, 10));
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
  t.items.push_back(item("BUTTON", 600, "&XON/XOFF", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 70, 74, 60, 10));
  t.items.push_back(item("BUTTON", 1, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 92, 110, 48, 16));
  t.items.push_back(item("BUTTON", 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 146, 110, 48, 16));
  return t;
}

}  // namespace

std::vector<uint8_t> dialogResource(std::string_view name) {
  const std::string n = corvane::charset::ansiUpper(std::string(name));
  if (n == "PRINTDLGBOX") return buildDialogTemplate(printDialog());
  if (n == "SETTINGSDLG") return buildDialogTemplate(settingsDialog());
  return {};
}

}  // namespace qwin
