// Highlighting of Corvane BASIC. The words come from the compiler's own
// keyword table, and the text is cut up by the compiler's own rules
// (comments, directive lines, string constants, numbers, names with their
// type suffix), so that what the editor colours as a keyword is one.
//
// Every construct of the language ends with its line, so each line is
// styled on its own.
#pragma once

#include "qedit/qsci.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::qedit {

enum BasicStyle : int {
  kStyleDefault = 0,
  kStyleComment,      // ' to the end of the line, and REM statements
  kStyleString,       // "..." (to the end of the line when not closed)
  kStyleNumber,       // 12  1.5  2E3  1D-3  7L  1.5!
  kStyleKeyword,      // statements, clauses and operator words; ?
  kStyleFunction,     // built-in functions (LEFT$, LEN%, SIN ...)
  kStyleEventLabel,   // _MOUSE:  _101:
  kStyleDirective,    // a line that begins with $
  kStyleTypeSuffix,   // the % & # $ that ends a name
  kStyleOperator,     // = < > + - * / ( ) . , : ; #
  kStyleName,         // variables, labels, subroutines
  kStyleLibraryCall,  // _USER.MessageBeep
  kStyleCount
};

// One run of equally styled bytes.
struct StyleRun {
  int length;
  int style;
  bool operator==(const StyleRun&) const = default;
};

// The styles of one line (UTF-8 or Windows-1252 bytes, without its line
// end), as runs that cover it from its first byte to its last. Adjacent
// runs of the same style are joined.
std::vector<StyleRun> styleLine(std::string_view line);

class BasicLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  explicit BasicLexer(QObject* parent = nullptr);

  const char* language() const override { return "Corvane BASIC"; }
  QString description(int style) const override;
  void styleText(int start, int end) override;

  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  QColor defaultPaper(int style) const override;
  int braceStyle() const override { return kStyleOperator; }
  const char* wordCharacters() const override;
  bool caseSensitive() const override { return false; }

  // The editor's font at this point size, in every style.
  void setPointSize(int points);
  int pointSize() const { return pointSize_; }

 private:
  int pointSize_ = 10;
};

}  // namespace corvane::qedit
