// Message boxes: a dialog the layer lays out itself (icon, lines of text,
// a row of buttons) and runs in its modal loop, unless the answer hook
// answers the box or there is no display to show it on.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/internal.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

// Shows a message box, or decides its answer without showing one. messageBox first asks the
// installed hook; without a hook, and with no visible display, it takes the default answer.
// Otherwise showBox wraps the text, works out the layout in pixels, turns it into a dialog
// template in dialog units and runs it modally with boxProc as its procedure. boxProc gets the
// style through WM_INITDIALOG and keeps it by window handle until WM_DESTROY, so nested boxes find
// their own. Layout and answer checks share the button sets of buttonsOf.
struct AnswerHook {
  MessageBoxHook hook = nullptr;
  void* context = nullptr;
};

AnswerHook& answerHook() {
  static AnswerHook h;
  return h;
}

struct Button {
  int id;
  const char* text;
};

std::vector<Button> buttonsOf(uint16_t style) {
  // The order here is the order in the row from left to right. A type without a case gets a lone
  // OK, and cancelAnswer has to agree with that.
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

bool hasButton(uint16_t style, int id) {
  for (const Button& b : buttonsOf(style)) {
    if (b.id == id) return true;
  }
  return false;
}

// What Escape and the close box answer: Cancel where there is one, OK in
// a box of OK alone, nothing otherwise.
int cancelAnswer(uint16_t style) {
  if (hasButton(style, IDCANCEL)) return IDCANCEL;
  // Types above MB_RETRYCANCEL count as OK boxes, matching the default case of buttonsOf. Yes/No
  // and Abort/Retry/Ignore give 0: a button is the way out.
  return (style & MB_TYPEMASK) == MB_OK || (style & MB_TYPEMASK) > MB_RETRYCANCEL ? IDOK : 0;
}

uint16_t iconOf(uint16_t style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return 0;
  }
}

bool displayShown() {
  if (!qtRunning()) return false;
  const std::string name = platformName();
  // Qt runs on these two platforms but draws nothing a user could see, so a modal box would wait
  // for an answer that cannot come.
  return name != "offscreen" && name != "minimal";
}

// The boxes being shown and their styles (the box's dialog procedure looks
// its style up here).
std::map<Hwnd, uint16_t>& openBoxes() {
  static std::map<Hwnd, uint16_t> boxes;
  return boxes;
}

LResult boxProc(Hwnd box, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // showBox hands the style to makeDialog as the init value, and it arrives here as lParam.
      const auto style = static_cast<uint16_t>(lParam);
      openBoxes()[box] = style;
      const int answer = messageBoxDefaultAnswer(style);
      sendMessage(box, DM_SETDEFID, static_cast<WParam>(answer), 0);
      if (const Hwnd button = getDlgItem(box, answer)) setFocus(button);
      return 0;  // the focus is set
    }
    case WM_COMMAND: {
      // No entry means that WM_INITDIALOG has not come yet or WM_DESTROY already has; a command is
      // ignored then.
      auto it = openBoxes().find(box);
      if (it == openBoxes().end()) return 0;
      int id = wParam;
      // Escape and the close box arrive as IDCANCEL even where there is no Cancel button. An OK
      // box turns it into IDOK; a Yes/No box turns it into 0 and stays open.
      if (id == IDCANCEL && !hasButton(it->second, IDCANCEL)) id = cancelAnswer(it->second);
      if (id && hasButton(it->second, id)) endDialog(box, id);
      return 1;
    }
    case WM_DESTROY:
      openBoxes().erase(box);
      return 0;
    default:
      return 0;
  }
}

// Rounds up so that nothing is cut off: were a unit 4 pixels, 9 pixels would be (9 + 3) / 4 = 3
// units.
int ceilUnits(int pixels) { return (pixels + kDialogUnitPixels - 1) / kDialogUnitPixels; }

// The text's lines, each broken at blanks to fit `maxWidth` pixels.
std::vector<std::string> layoutLines(Hdc dc, const std::string& text, int maxWidth, int* widest) {
  std::vector<std::string> out;
  *widest = 0;
  auto width = [dc](const std::string& s) {
    return static_cast<int>(loWord(getTextExtent(dc, s.c_str(), static_cast<int>(s.size()))));
  };
  size_t start = 0;
  // The `<=` lets empty text give one empty line, and text ending in a newline a last empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Break at the last blank that keeps the line within the width.
    while (width(line) > maxWidth) {
      // `cut` is a length that includes the blank, which is dropped. If 7 characters fit, "aaa bbb
      // ccc" gives cut 8: "aaa bbb" becomes a line and "ccc" is tried next.
      size_t cut = line.size();
      while (cut > 0 && (line[cut - 1] != ' ' || width(line.substr(0, cut - 1)) > maxWidth)) --cut;
      if (cut == 0) break;  // one word wider than the box: it stays whole
      out.push_back(line.substr(0, cut - 1));
      *widest = std::max(*widest, width(out.back()));
      line = line.substr(cut);
    }
    out.push_back(line);
    *widest = std::max(*widest, width(line));
    start = end + 1;
  }
  return out;
}

int showBox(Hwnd owner, const std::string& text, const std::string& caption, uint16_t style) {
  // The box's font: measured here and drawn by its controls the same way.
  const Hfont font = createFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                                "Liberation Sans");
  const Hdc dc = createCompatibleDC(0);
  const Hgdiobj oldFont = selectObject(dc, font);
  TextMetric tm;
  getTextMetrics(dc, &tm);
  int textWidth = 0;
  const std::vector<std::string> lines = layoutLines(dc, text, 420, &textWidth);
  // The DC gives up the font before it is deleted. The font itself lives on for the box's controls
  // until the modal loop is over.
  selectObject(dc, oldFont);
  deleteDC(dc);

  // Pixels, rounded up to whole dialog units.
  constexpr int kMargin = 12, kIcon = 32, kButtonWidth = 80, kButtonHeight = 28, kGap = 8;
  const uint16_t icon = iconOf(style);
  const std::vector<Button> buttons = buttonsOf(style);
  const int lineHeight = tm.height + tm.externalLeading;
  const int textX = kMargin + (icon ? kIcon + kMargin : 0);
  const int textHeight = static_cast<int>(lines.size()) * lineHeight;
  // Text lower than the icon is centred beside it: one line of 15 pixels starts at 12 + (32 - 15)
  // / 2 = 20.
  const int top = kMargin + std::max(0, (icon ? kIcon : 0) - textHeight) / 2;
  // Three buttons take 3 * 88 - 8 = 256 pixels, as there is no gap after the last.
  const int rowWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
  const int width = std::max(textX + textWidth + kMargin, rowWidth + 2 * kMargin);
  const int buttonsY = kMargin + std::max(textHeight, icon ? kIcon : 0) + 2 * kGap;
  const int height = buttonsY + kButtonHeight + kMargin;

  DialogTemplate t;
  // A box that Escape cannot answer gets no close box either.
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_ABSALIGN | (cancelAnswer(style) ? WS_SYSMENU : 0);
  t.caption = caption;
  t.width = ceilUnits(width);
  t.height = ceilUnits(height);
  // Centred on the owner, or on the screen.
  Rect area{0, 0, 0, 0};
  if (!owner || !getWindowRect(owner, &area)) {
    const Hdc ic = createIC("DISPLAY", nullptr, nullptr);
    area = {0, 0, getDeviceCaps(ic, HORZRES), getDeviceCaps(ic, VERTRES)};
    deleteDC(ic);
  }
  // A small owner near the screen's edge could give a negative position, which would put the
  // caption out of reach.
  t.x = ceilUnits(std::max(0, area.left + (area.width() - width) / 2));
  t.y = ceilUnits(std::max(0, area.top + (area.height() - height) / 2));
  if (icon) {
    t.items.push_back({ceilUnits(kMargin), ceilUnits(kMargin), ceilUnits(kIcon), ceilUnits(kIcon), 0xFFFF,
                       SS_ICON | WS_VISIBLE, "STATIC", "#" + std::to_string(icon), {}});
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    // The lines are already wrapped, so the control must not wrap them again, and an '&' in the
    // text must show as itself.
    t.items.push_back({ceilUnits(textX), ceilUnits(top + static_cast<int>(i) * lineHeight), ceilUnits(textWidth),
                       ceilUnits(lineHeight), 0xFFFF, SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_VISIBLE, "STATIC",
                       lines[i], {}});
  }
  const int defaultAnswer = messageBoxDefaultAnswer(style);
  int x = (width - rowWidth) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    uint32_t s = (buttons[i].id == defaultAnswer ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_VISIBLE;
    // The first button opens a group for the whole row, so the arrow keys move among the buttons.
    if (i == 0) s |= WS_GROUP;
    t.items.push_back({ceilUnits(x), ceilUnits(buttonsY), ceilUnits(kButtonWidth), ceilUnits(kButtonHeight),
                       static_cast<uint16_t>(buttons[i].id), s, "BUTTON", buttons[i].text, {}});
    x += kButtonWidth + kGap;
  }
  const Hwnd box = makeDialog(0, t, owner, boxProc, style, true, MSGF_MESSAGEBOX);
  // This stays the answer when the box cannot be made.
  int answer = defaultAnswer;
  if (box) {
    // The controls need the font the text was measured in, or lines could be wider than their
    // rectangles.
    for (Hwnd c : windowRec(box)->children) sendMessage(c, WM_SETFONT, font, 0);
    answer = runModalDialog(box);
    if (answer <= 0) answer = defaultAnswer;
  }
  deleteObject(font);
  return answer;
}

}  // namespace
}  // namespace detail

using namespace detail;

int messageBox(Hwnd owner, const char* text, const char* caption, uint16_t style) {
  MessageBoxRequest box;
  box.owner = isWindow(owner) ? owner : 0;
  box.caption = caption ? caption : "Error";
  box.text = text ? text : "";
  box.style = style;
  // A copy, so the hook may install another one while it runs.
  const AnswerHook h = answerHook();
  if (h.hook) {
    const int answer = h.hook(h.context, box);
    // A 0 from the hook leaves the box to be shown. An id the box has no button for becomes the
    // default answer.
    if (answer != 0) return hasButton(style, answer) ? answer : messageBoxDefaultAnswer(style);
  } else if (!displayShown()) {
    return messageBoxDefaultAnswer(style);
  }
  return showBox(box.owner, box.text, box.caption, style);
}

void setMessageBoxHook(MessageBoxHook hook, void* context) { answerHook() = {hook, context}; }

}  // namespace corvane::win
