/*
 * Reads a whole script into a queue of checked actions and hands them out from its front. parse
 * looks up the first word of each line in kActions and lets that entry's check fill in the fields
 * of the action; the first problem empties the queue and fails the script. Later, deliver gives
 * the front action only to a caller that asks for its kind, and leaves a misfit in place for
 * another taker.
 */
#include "shell/script.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/charset.h"
#include "platform/win_defs.h"

namespace corvane::shell {
namespace {

// A check reads the argument into the action or sets *problem.
void anyText(ScriptAction&, std::string*) {}

void buttonValue(ScriptAction& a, std::string* problem) {
  const std::string& s = a.argument;
  if (s.size() == 1 && s[0] >= '1' && s[0] <= '7') a.number = s[0] - '0';
  else *problem = "answer takes a button value from 1 (OK) to 7 (No)";
}

// The pieces are views into s, which must outlive them. Checks that split with words() accept
// extra blanks around the arguments; those that read the argument whole, such as answer, wait and
// menu, refuse them.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while ((at = s.find_first_not_of(" \t", at)) != std::string_view::npos) {
    size_t end = s.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = s.size();
    out.push_back(s.substr(at, end - at));
    at = end;
  }
  return out;
}

// from_chars takes neither a leading blank nor a plus sign, and reports empty or overflowing input
// through ec. The test of end refuses a rest, as in "12x". On failure *out keeps its value.
bool number(std::string_view s, int low, int high, int* out) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return false;
  *out = v;
  return true;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which bytes from 0x80 up would be where char is
    // signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// click X Y [left|right|middle]
void clickPlace(ScriptAction& a, std::string* problem) {
  const auto w = words(a.argument);
  // x may be set already when y turns out bad; that does no harm, as parse drops an action whose
  // check reports a problem. With two words the button keeps its default.
  bool ok = (w.size() == 2 || w.size() == 3) && number(w[0], 0, 32767, &a.x) && number(w[1], 0, 32767, &a.y);
  if (ok && w.size() == 3) {
    if (sameWord(w[2], "left")) a.button = 1;
    else if (sameWord(w[2], "right")) a.button = 2;
    else if (sameWord(w[2], "middle")) a.button = 3;
    else ok = false;
  }
  if (!ok) *problem = "click takes the pixel X Y of the window and left, right or middle";
}

// key C | F1..F10 | shift+F1..shift+F10 | pgup | pgdn (and a few named keys)
void keyName(ScriptAction& a, std::string* problem) {
  using namespace win;
  std::string_view k = a.argument;
  static constexpr struct {
    std::string_view name;
    uint16_t vk;
  } kNamed[] = {{"pgup", VK_PRIOR}, {"pgdn", VK_NEXT},  {"enter", VK_RETURN},  {"tab", VK_TAB},
                {"esc", VK_ESCAPE}, {"space", VK_SPACE}, {"backspace", VK_BACK}};
  // Names are tried before single characters. A lone "F" is too short for a function key and so
  // ends up as the character F.
  for (const auto& n : kNamed) {
    if (sameWord(k, n.name)) {
      a.virtualKey = n.vk;
      return;
    }
  }
  std::string_view f = k;
  if (f.size() > 6 && sameWord(f.substr(0, 6), "shift+")) {
    a.shift = true;
    f.remove_prefix(6);
  }
  int n = 0;
  if (f.size() >= 2 && (f[0] == 'F' || f[0] == 'f') && number(f.substr(1), 1, 10, &n)) {
    // The codes of the function keys follow one another: F3 gives VK_F1 + 2.
    a.virtualKey = static_cast<uint16_t>(VK_F1 + n - 1);
    return;
  }
  // "shift+a" gets here with the flag set although no function key followed. The flag is taken
  // back, and k, which still has the prefix, is too long to pass as one character.
  a.shift = false;
  std::string ansi;
  // The length is tested after the conversion: é is two bytes in the script but the single byte E9
  // in Windows-1252. Control characters and 0x7F are refused.
  if (charset::isValidUtf8(k) && charset::ansiFromUtf8(k, &ansi) && ansi.size() == 1 &&
      static_cast<uint8_t>(ansi[0]) >= 0x20 && static_cast<uint8_t>(ansi[0]) != 0x7F) {
    a.character = static_cast<uint8_t>(ansi[0]);
    return;
  }
  *problem = "key takes one character, F1 to F10, shift+F1 to shift+F10, pgup or pgdn";
}

void milliseconds(ScriptAction& a, std::string* problem) {
  if (!number(a.argument, 0, 3600000, &a.number)) *problem = "wait takes the milliseconds to let pass";
}

void commandId(ScriptAction& a, std::string* problem) {
  if (!number(a.argument, 0, 65535, &a.number)) *problem = "menu takes a command id from 0 to 65535";
}

// dialog ID, check ID: an item of the open dialog.
void itemId(ScriptAction& a, std::string* problem) {
  const auto w = words(a.argument);
  if (w.size() != 1 || !number(w[0], 0, 65535, &a.number)) *problem = a.word + " takes an item id from 0 to 65535";
}

// edit ID TEXT, select ID TEXT: an item and the text after one blank.
void itemAndText(ScriptAction& a, std::string* problem) {
  const std::string_view s = a.argument;
  const size_t blank = s.find(' ');
  // Only the id is checked; the text stays in the argument for whoever performs the action.
  // Without a blank, substr takes the whole argument, so "edit 5" passes with no text.
  if (!number(s.substr(0, blank), 0, 65535, &a.number)) *problem = a.word + " takes an item id and a text";
}

void nothing(ScriptAction& a, std::string* problem) {
  if (!words(a.argument).empty()) *problem = a.word + " takes no argument";
}

void fileName(ScriptAction& a, std::string* problem) {
  if (a.argument.empty()) *problem = a.word + " takes the name of a PNG file";
}

struct ActionSpec {
  std::string_view word;
  ActionKind kind;
  void (*check)(ScriptAction& action, std::string* problem);
};

// The word must match exactly, case included, unlike key and button names. The kind decides which
// caller of deliver can get the action.
constexpr ActionSpec kActions[] = {
    {"type", ActionKind::InputDialog, anyText},  // type TEXT: the input dialog's answer
    {"answer", ActionKind::MessageBox, buttonValue},  // answer N: a message box's button
    {"click", ActionKind::Window, clickPlace},     // click X Y [left|right|middle]
    {"key", ActionKind::Window, keyName},          // key C, F1..F10, shift+F1.., pgup, pgdn
    {"menu", ActionKind::Window, commandId},       // menu ID: a command to the main window
    {"close", ActionKind::Window, nothing},        // the close command of the system menu
    {"screenshot", ActionKind::Window, fileName},  // screenshot FILE.png: the client area now
    {"wait", ActionKind::Window, milliseconds},    // wait MS: the time passes, timers fire
    {"dialog", ActionKind::Dialog, itemId},        // dialog ID: presses item ID of the open dialog
    {"edit", ActionKind::Dialog, itemAndText},     // edit ID TEXT: types TEXT into edit field ID
    {"check", ActionKind::Dialog, itemId},         // check ID: toggles check box ID
    {"select", ActionKind::Dialog, itemAndText},   // select ID TEXT: chooses entry TEXT of a list
};

}  // namespace

bool Script::parse(std::string_view text, std::string_view name, std::string* error) {
  actions_.clear();
  int lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Steps over the newline. After a last line without one, at lies past the end of the text and
    // the loop stops.
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    // Blank lines and comments are skipped after they were counted, so reported line numbers agree
    // with the file.
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    size_t blank = line.find_first_of(" \t");
    ScriptAction a;
    a.word = std::string(line.substr(0, blank));
    // Just one blank after the word is dropped. Further blanks belong to the argument, so "type"
    // can give an answer that starts or ends with spaces.
    a.argument = blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
    a.line = lineNumber;
    const ActionSpec* spec = nullptr;
    for (const ActionSpec& s : kActions) {
      if (s.word == a.word) spec = &s;
    }
    std::string problem;
    if (spec) {
      a.kind = spec->kind;
      spec->check(a, &problem);
    } else {
      problem = "unknown action '" + a.word + "'";
    }
    if (!problem.empty()) {
      *error = std::string(name) + ":" + std::to_string(lineNumber) + ": " + problem;
      actions_.clear();
      return false;
    }
    actions_.push_back(std::move(a));
  }
  return true;
}

bool Script::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the script " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, error);
}

// The queue must not be empty: front() of an empty container is undefined.
ScriptAction Script::take() {
  ScriptAction a = std::move(actions_.front());
  actions_.pop_front();
  return a;
}

Script::Delivery Script::deliver(ActionKind kind, std::string_view boxName, std::ostream& err,
                                 ScriptAction* out) {
  // Exhausted and Mismatch leave *out as it was; only Taken fills it and shortens the queue.
  if (actions_.empty()) return Delivery::Exhausted;
  if (actions_.front().kind != kind) {
    err << "script: " << actions_.front().written() << " does not fit the open " << boxName << "\n";
    err.flush();
    return Delivery::Mismatch;
  }
  *out = std::move(actions_.front());
  actions_.pop_front();
  return Delivery::Taken;
}

bool boxHasButton(uint16_t style, int answer) {
  using namespace win;
  // The mask strips the icon and default-button bits, so a yes/no box with an icon still matches
  // MB_YESNO: it has 7 (No) but not 2 (Cancel). A type not listed here counts as having OK alone.
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    default: return answer == IDOK;
  }
}

}  // namespace corvane::shell
