#include "shell/script.h"

#include <fstream>
#include <sstream>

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

struct ActionSpec {
  std::string_view word;
  ActionKind kind;
  void (*check)(ScriptAction& action, std::string* problem);
};

constexpr ActionSpec kActions[] = {
    {"type", ActionKind::InputDialog, anyText},  // type TEXT: the input dialog's answer
    {"answer", ActionKind::MessageBox, buttonValue},  // answer N: a message box's button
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
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    size_t blank = line.find_first_of(" \t");
    ScriptAction a;
    a.word = std::string(line.substr(0, blank));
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

Script::Delivery Script::deliver(ActionKind kind, std::string_view boxName, std::ostream& err,
                                 ScriptAction* out) {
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
