/*
 * Turns numbers into text in two independent ways: messageFor and messageText search the short
 * message table here, while errorDescription words a compile error from its number and, for two
 * errors, the recorded name. No call leaves state behind for another.
 */
#include "compiler/message_table.h"

#include <charconv>

#include "compiler/error_codes.h"

namespace corvane::compiler {
namespace {

struct Text {
  int number;
  const char* text;
};

// The end row (0) gives the text of every number not listed. 1001, 8000
// and 9030 are reported by the run time.
constexpr Text kMessages[] = {
    {kWarning, " Warning "},
    {kError, " Error "},
    {kFatal, " Fatal Error "},
    {1001, " Can not open file"},
    {8000, " string space overflow"},
    {E_SYMBOL_TABLE_FULL, " too many variables !"},
    {E_DATA_FULL, " out of data memory !"},
    {E_CODE_FULL, " out of code memory !"},
    {9030, " out of array memory !"},
    {E_ARRAY_TABLE_FULL, " too many arrays !"},
    {E_TOO_MANY_EVENT_LABELS, " too many Windows labels !"},
    {0, " undefined message"},
};

}  // namespace

std::string_view messageFor(int number) {
  // The row numbered 0 matches whatever is asked for, so it must stay last; a row placed after it
  // would never be reached. It also means the loop itself always returns.
  for (const Text& t : kMessages) {
    if (t.number == number || t.number == 0) return t.text;
  }
  return {};
}

std::string messageText(std::string_view decimalNumber) {
  if (decimalNumber.empty()) return {};
  int number = 0;
  // Text without a leading number, or with one too large for int, leaves number at 0 and so gives
  // " undefined message"; "1001" gives " Can not open file".
  std::from_chars(decimalNumber.data(), decimalNumber.data() + decimalNumber.size(), number);
  return std::string(messageFor(number));
}

std::string_view severityName(int severity) {
  switch (severity) {
    case kWarning: return "warning";
    case kFatal: return "fatal error";
    default: return "error";
  }
}

std::string errorDescription(int number, std::string_view entryText) {
  // The end-of-compile checks record a name where other errors record the
  // source line.
  bool isName = !entryText.empty();
  // One character outside this set, such as a space or a lower-case letter, makes the text count
  // as a source line: "LOOP1" is put into the sentence, "GOTO LOOP1" is not.
  for (char ch : entryText) {
    bool nameChar = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '%' ||
                    ch == '&' || ch == '#' || ch == '$';
    isName = isName && nameChar;
  }
  if (number == E_UNDEFINED_LABEL && isName)
    return "the label " + std::string(entryText) + " is used but never defined";
  if (number == E_UNDECLARED_SUBROUTINE && isName)
    return "the subroutine " + std::string(entryText) + " is declared but never defined";
  if (const CompileError* e = findCompileError(number)) return std::string(e->description);
  return "unknown error";
}

}  // namespace corvane::compiler
