// The rows of the error list: what a compile's error block says, one row an
// entry, in the words `corvane compile` prints; the reports of a running
// program (a subscript out of range); and the editor's own report of a
// character the compiler cannot take. No Qt in this module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/errors.h"
#include "shell/editor.h"

namespace corvane::qedit {

struct ErrorRow {
  enum class Kind : uint8_t {
    Compile,       // an entry of the error block
    BadSubscript,  // reported while the program ran
    Encoding,      // a character without a Windows-1252 form
    Note,          // a line of text that points nowhere
  };
  Kind kind = Kind::Note;
  int severity = 0;          // 1 warning, 2 error, 3 fatal error; 0 for a note
  int line = 0;              // from 1; 0 when the row points at no line
  int column = -1;           // from 0, in characters; -1 when none is known
  int number = 0;            // the error number, 0 when there is none
  std::string description;   // UTF-8
  std::string name;          // UTF-8: the name to find on the line (labels, subroutines)

  bool pointsAtLine() const { return line > 0; }
};

// The rows of an error block, in entry order. A full list (19 entries)
// ends with a note that further errors may not be listed.
std::vector<ErrorRow> compileRows(const compiler::ErrorBlock& block);

ErrorRow badSubscriptRow(uint16_t line, uint16_t dimension, uint16_t subscript);
ErrorRow encodingRow(const EncodingProblem& problem);

// "Line", "Column" and "Number" as the list shows them: line and column
// count from 1, and nothing is shown for what the row does not have.
std::string lineText(const ErrorRow& row);
std::string columnText(const ErrorRow& row);
std::string numberText(const ErrorRow& row);

}  // namespace corvane::qedit
