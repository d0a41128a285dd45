/*
 * Brings three sources of trouble into one row form: a compile's error block, a subscript reported
 * at run time, and a character that cannot be converted. Rows count lines from 1 and columns from
 * 0, whatever the source counts from, and the text functions at the end turn them into what the
 * list shows. Text from the compiler is converted to UTF-8 on the way in.
 */
#include "qedit/error_rows.h"

#include <algorithm>
#include <cstdio>

#include "compiler/message_table.h"
#include "platform/charset.h"

namespace corvane::qedit {
namespace {

using compiler::ErrorBlock;

// Errors whose recorded text is a name rather than the source line.
bool textIsName(int number) { return number == 2310 || number == 2100; }

}  // namespace

std::vector<ErrorRow> compileRows(const ErrorBlock& block) {
  std::vector<ErrorRow> rows;
  // The cap keeps entry() and text() within the block's table even if its count is larger.
  int count = std::min<int>(block.count(), ErrorBlock::kMaxEntries);
  for (int k = 0; k < count; ++k) {
    ErrorBlock::Entry e = block.entry(k);
    ErrorRow row;
    row.kind = ErrorRow::Kind::Compile;
    row.severity = e.severity;
    row.line = e.line;
    row.column = e.column;
    row.number = e.number;
    std::string_view text = block.text(k);
    row.description = charset::utf8FromAnsi(compiler::errorDescription(e.number, text));
    if (textIsName(e.number)) row.name = charset::utf8FromAnsi(text);
    rows.push_back(std::move(row));
  }
  // A full block cannot tell whether more errors followed, so exactly 19 entries also get the
  // note, as a 20th row without line, column or number.
  if (count == ErrorBlock::kMaxEntries) {
    ErrorRow note;
    note.description = "The list holds " + std::to_string(ErrorBlock::kMaxEntries) +
                       " entries; further errors may not be listed";
    rows.push_back(std::move(note));
  }
  return rows;
}

ErrorRow badSubscriptRow(uint16_t line, uint16_t dimension, uint16_t subscript) {
  ErrorRow row;
  row.kind = ErrorRow::Kind::BadSubscript;
  row.severity = compiler::kError;
  row.line = line;
  // The program's subscript is a signed integer: -1 reads better than 65535.
  row.description = "subscript " + std::to_string(static_cast<int16_t>(subscript)) + " of dimension " +
                    std::to_string(dimension) + " is out of range (while the program ran)";
  return row;
}

ErrorRow encodingRow(const EncodingProblem& problem) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(problem.character));
  ErrorRow row;
  row.kind = ErrorRow::Kind::Encoding;
  row.severity = compiler::kError;
  row.line = static_cast<int>(problem.line);
  // The problem counts columns from 1, the row from 0: column 5 is stored as 4 and shown as 5
  // again.
  row.column = static_cast<int>(problem.column) - 1;
  row.description = std::string("the character ") + code +
                    " has no Windows-1252 form; the program is not compiled";
  return row;
}

std::string lineText(const ErrorRow& row) { return row.line > 0 ? std::to_string(row.line) : std::string(); }
// Column 0 is a real place and shows as 1; only -1 leaves the cell empty, unlike line and number,
// where 0 means none.
std::string columnText(const ErrorRow& row) {
  return row.column >= 0 ? std::to_string(row.column + 1) : std::string();
}
std::string numberText(const ErrorRow& row) {
  return row.number > 0 ? std::to_string(row.number) : std::string();
}

}  // namespace corvane::qedit
