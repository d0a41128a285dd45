// PRINT, LPRINT, WRITE and PRINT # (one item, the end of the line, the
// comma, the USING format) and the keyboard INPUT.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/format.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

constexpr int kZoneWidth = 9;
constexpr size_t kMaxText = 255;
constexpr size_t kWriteStringMax = 253;  // WRITE's quotes make it 255
constexpr int kInputMax = 254;           // the input buffer holds 254 characters and a NUL
constexpr char kFormFeed = 12;

bool isNumeric(uint8_t t) { return t >= T_INTEGER && t <= T_DOUBLE; }
bool isString(uint8_t t) { return t == T_STRING || t == T_STRINGCONST || t == T_FIXEDSTRING; }

// Writes text to an entry's target; false when a file write failed (the
// error value says so).
bool writeText(Call& c, FileEntry& e, std::string_view text) {
  RuntimeState& rt = c.rt;
  if (e.kind == FileEntry::Kind::File) {
    FileTable::beforeWrite(e);
    if (text.empty()) return true;
    if (std::fwrite(text.data(), 1, text.size(), e.stream) != text.size()) {
      c.m.errorValue = kWriteFailed;
      return false;
    }
    return true;
  }
  std::string s(text);
  if (e.kind == FileEntry::Kind::MainWindow) {
    rt.qwin.print(rt.host.mainWindow(), s.c_str());
    rt.host.mirror(s);
  } else {
    rt.qwin.print(rt.printTarget, s.c_str());
  }
  return true;
}

// The entry an item of procedure p goes to, or null (a failed selection).
FileEntry* target(Call& c) {
  FileTable& files = c.rt.files;
  switch (procedureNumber(c.ins)) {
    case PROC_PRINT: return &files.at(0);
    case PROC_LPRINT: return &files.at(1);
    default:
      // WRITE without a file number writes to the main window, as PRINT.
      if (files.selection() == FileTable::Selection::None) return &files.at(0);
      return files.selected();
  }
}

void item(Call& c, FileEntry* e) {
  const uint8_t t = c.type();
  uint16_t words[4] = {};
  c.m.popValue(t, words);
  if (!e) return;
  std::string text;
  if (isNumeric(t)) {
    text = formatValue(t, words);
    if (!c.rt.usingFormat.empty()) text = applyUsing(text, c.rt.usingFormat);
  } else if (isString(t)) {
    text = c.m.text(words[0]);
    if (e->kind == FileEntry::Kind::PrintTarget && !text.empty() && text[0] == kFormFeed) {
      // A form feed to the print target prints its page, which then starts
      // empty; a page that could not be printed stays as it is.
      c.m.errorValue = c.rt.qwin.printPage(c.rt.host.mainWindow()) ? kOk : kNotPrinted;
      return;
    }
    if (procedureNumber(c.ins) == PROC_WRITE) text = "\"" + text.substr(0, kWriteStringMax) + "\"";
  } else {
    return;  // other types print nothing
  }
  if (text.size() > kMaxText) text.resize(kMaxText);
  if (writeText(c, *e, text)) e->column = static_cast<uint16_t>(e->column + text.size());
}

void endLine(Call& c, FileEntry* e) {
  c.rt.usingFormat.clear();
  if (!e) return;
  writeText(c, *e, e->isWindow() ? "\n" : "\r\n");
  e->column = 0;
}

void comma(Call& c, FileEntry* e) {
  if (!e) return;
  if (procedureNumber(c.ins) == PROC_WRITE) {
    if (writeText(c, *e, ",")) ++e->column;
    return;
  }
  int next = (e->column / kZoneWidth + 1) * kZoneWidth;
  if (writeText(c, *e, std::string(static_cast<size_t>(next - e->column), ' '))) {
    e->column = static_cast<uint16_t>(next);
  }
}

// Variant 3 of 80-84: the file number's entry becomes the statement's.
uint16_t selectFile(Call& c) {
  FileEntry* e = c.rt.files.find(c.m.popInteger());
  c.rt.files.select(e);
  c.m.errorValue = e ? kOk : kCannotOpen;
  return 0;
}

uint16_t printProcedure(Call& c) {
  switch (c.variant()) {
    case PV_SELECT_FILE:
      if (procedureNumber(c.ins) == PROC_WRITE || procedureNumber(c.ins) == PROC_PRINT_FILE) {
        selectFile(c);
      }
      break;
    case PV_ITEM: item(c, target(c)); break;
    case PV_NEW_LINE: endLine(c, target(c)); break;
    case PV_COMMA: comma(c, target(c)); break;
    case PV_USING: c.rt.usingFormat = c.popText(); break;
    default: break;
  }
  // The last instruction of a statement is the one without the chained bit.
  if (!c.ins.chained()) c.rt.files.endStatement();
  return 0;
}

// INPUT prompt, max, target: the dialog shows the target's value to edit.
uint16_t keyboardInput(Call& c) {
  const uint8_t t = c.type();
  uint16_t old[4] = {};
  c.m.popValue(t, old);
  int max = c.m.popInteger();
  std::string prompt = c.popText();
  if (max <= 0 || max > kInputMax) max = kInputMax;
  std::string text = isString(t) ? std::string(c.m.text(old[0])) : formatValue(t, old);
  if (text.size() > static_cast<size_t>(kInputMax)) text.resize(kInputMax);
  if (!c.rt.host.input(c.m, prompt, &text, max) || c.m.abandoned()) {
    c.m.pushValue(t, old);
    return 0;
  }
  if (text.size() > static_cast<size_t>(max)) text.resize(static_cast<size_t>(max));
  uint16_t value[4] = {};
  switch (t) {
    case T_INTEGER: value[0] = static_cast<uint16_t>(parseInteger(text)); break;
    case T_LONG: { int32_t v = parseLong(text); std::memcpy(value, &v, sizeof v); break; }
    case T_REAL: { float v = parseReal(text); std::memcpy(value, &v, sizeof v); break; }
    case T_DOUBLE: { double v = parseDouble(text); std::memcpy(value, &v, sizeof v); break; }
    default:
      if (isString(t)) value[0] = c.m.newTemp(text);
      break;
  }
  c.m.pushValue(t, value);
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_PRINT, printProcedure},
    {PROC_LPRINT, printProcedure},
    {PROC_WRITE, printProcedure},
    {PROC_PRINT_FILE, printProcedure},
    {PROC_INPUT, keyboardInput},
};

}  // namespace

std::span<const ProcedureEntry> printProcedures() { return kTable; }

}  // namespace corvane::runtime
