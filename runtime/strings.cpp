// The string functions and the string-editing statements SET$, INSERT$ and
// DELETE$. Every result gets a temporary of its own; texts are at most 255
// characters; lengths are computed in 32 bits and a negative length counts
// as 0.
#include <algorithm>
#include <string>

#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

constexpr int32_t kMaxText = 255;

// A count argument as a length: negative counts as 0, above 255 as 255.
size_t count(int16_t n) { return static_cast<size_t>(std::clamp<int32_t>(n, 0, kMaxText)); }

void left(Call& c) {
  // Arguments come off the stack last one first: the count, then the text.
  size_t n = count(c.m.popInteger());
  c.stringResult(c.popTextView().substr(0, n));
}

void right(Call& c) {
  size_t n = count(c.m.popInteger());
  const std::string_view s = c.popTextView();
  // Capping n at the length keeps the unsigned subtraction from wrapping: "abc" with 5 starts at 0
  // and gives the whole text.
  c.stringResult(s.substr(s.size() - std::min(n, s.size())));
}

void mid(Call& c) {
  size_t n = count(c.m.popInteger());
  int32_t start = c.m.popInteger();
  const std::string_view s = c.popTextView();
  // Positions count from 1, and substr would throw for a start beyond the end. "hello" with start
  // 2 and count 3 gives "ell"; start 6 gives the empty string.
  if (start < 1 || start > static_cast<int32_t>(s.size())) {
    c.stringResult("");
    return;
  }
  c.stringResult(s.substr(static_cast<size_t>(start - 1), n));
}

void trim(Call& c) {
  std::string s = c.popText();
  // For a text of spaces only, the search returns npos and adding 1 wraps to 0, so everything is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  c.stringResult(s);
}

void leftTrim(Call& c) {
  std::string s = c.popText();
  // Here npos is capped to the length, which also empties a text of spaces only.
  s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
  c.stringResult(s);
}

void instr(Call& c) {
  const std::string_view t = c.popTextView();
  const std::string_view s = c.popTextView();
  // The searched text t was pushed last. An empty t yields the length plus one, 4 for "abc"; no
  // match yields 0.
  size_t at = t.empty() ? s.size() : s.find(t);
  c.integerResult(static_cast<int16_t>(at == std::string_view::npos ? 0 : at + 1));
}

void upper(Call& c) { c.stringResult(ansiUpper(c.rt.qwin, c.popText())); }
void lower(Call& c) { c.stringResult(ansiLower(c.rt.qwin, c.popText())); }
void winToDos(Call& c) { c.stringResult(ansiToOem(c.rt.qwin, c.popText())); }
void dosToWin(Call& c) { c.stringResult(oemToAnsi(c.rt.qwin, c.popText())); }

void asc(Call& c) {
  const std::string_view s = c.popTextView();
  // The unsigned cast keeps characters above 127 positive, as 128 to 255.
  c.integerResult(s.empty() ? 0 : static_cast<uint8_t>(s[0]));
}

void chr(Call& c) {
  // Only the low byte counts: 321 gives the same character as 65. A zero byte gives the empty
  // string.
  auto b = static_cast<char>(c.m.popWord() & 0xFF);
  c.stringResult(b == 0 ? std::string() : std::string(1, b));
}

void len(Call& c) { c.integerResult(static_cast<int16_t>(c.popTextView().size())); }

// SET$ / INSERT$ / DELETE$ target, position, text or count: the result
// register's string variable is edited.
uint16_t edit(Call& c) {
  const int p = procedureNumber(c.ins);
  std::string with;
  int32_t k = 0;
  if (p == PROC_DELETE) k = c.m.popInteger();
  else with = c.popText();
  int32_t position = c.m.popInteger();
  uint16_t oldRef = c.m.popWord();
  // All three arguments are popped before this check, so an early return still leaves the stack
  // balanced.
  if (position < 1) return 0;
  std::string s(c.m.text(oldRef));
  const auto at = static_cast<size_t>(position - 1);
  // A position just past the end is allowed, which lets SET$ and INSERT$ append.
  if (at > s.size()) return 0;
  std::string result;
  switch (p) {
    case PROC_SET:
      // Overwrites in place and may lengthen the text: at position 3, "XY" turns "abcdef" into
      // "abXYef", and "XYZ" turns "abc" into "abXYZ".
      result = s.substr(0, at) + with;
      if (at + with.size() < s.size()) result += s.substr(at + with.size());
      break;
    case PROC_INSERT: result = s.substr(0, at) + with + s.substr(at); break;
    default:
      result = s;
      // A count reaching past the end deletes nothing: "abcde" at position 4 with count 3 has only
      // 2 characters left and stays unchanged.
      if (k >= 1 && s.size() - at >= static_cast<size_t>(k)) result.erase(at, static_cast<size_t>(k));
      break;
  }
  if (result.size() > static_cast<size_t>(kMaxText)) result.resize(kMaxText);
  // An unchanged text keeps its old reference; storeString would release it and allocate another.
  if (result != s) c.storeString(oldRef, result);
  return 0;
}

constexpr FunctionEntry kFunctions[] = {
    {FUN_LEFT, left},   {FUN_RIGHT, right},       {FUN_MID, mid},       {FUN_TRIM, trim},
    {FUN_LTRIM, leftTrim}, {FUN_INSTR, instr},    {FUN_UCASE, upper},   {FUN_LCASE, lower},
    {FUN_ASC, asc},     {FUN_CHR, chr},           {FUN_LEN, len},       {FUN_WINTODOS, winToDos},
    {FUN_DOSTOWIN, dosToWin},
};

constexpr ProcedureEntry kProcedures[] = {
    {PROC_SET, edit},
    {PROC_INSERT, edit},
    {PROC_DELETE, edit},
};

}  // namespace

std::span<const FunctionEntry> stringFunctions() { return kFunctions; }
std::span<const ProcedureEntry> stringProcedures() { return kProcedures; }

}  // namespace corvane::runtime
