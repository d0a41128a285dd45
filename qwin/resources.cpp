// The dialog resources and the name table that finds them.
#include "qwin/resources.h"

#include "platform/charset.h"
#include "platform/dialog.h"

namespace qwin {

using namespace corvane::win;

namespace {

// Adds the two styles the controls share, so callers pass only what differs.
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
  // Two literals, because a hex escape takes in every hex digit after it and the two f's would
  // otherwise join \xD6.
  t.caption = "\xD6" "ffnen";
  // The order matters to the dialog manager: a label's & key moves the focus to the next control
  // that can take it, so the labels stand directly before the edit field and the list. Tab follows
  // the same order.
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

struct Resource {
  const char* name;
  int number;
  std::vector<uint8_t> (*make)();
};

// Names here must be upper case, since the lookup folds only the requested name.
constexpr Resource kResources[] = {
    {"OPENBOX", 1, openBox},
};

}  // namespace

const std::vector<uint8_t>* dialogResource(std::string_view name) {
  static std::vector<uint8_t> made[std::size(kResources)];
  const std::string upper = corvane::charset::ansiUpper(name);
  for (size_t i = 0; i < std::size(kResources); ++i) {
    if (upper != kResources[i].name) continue;
    // Built on the first request and then kept, so later calls return the same pointer. The static
    // array owns the bytes; callers must not free them.
    if (made[i].empty()) made[i] = kResources[i].make();
    return &made[i];
  }
  return nullptr;
}

}  // namespace qwin
