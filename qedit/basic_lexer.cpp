/*
 * Cuts a line of program text into styled runs and hands them to the editor component. styleText
 * finds the lines a request touches and passes each to styleLine, where a LineStyler walks it from
 * left to right: codeEnd fixes where the comment begins, token picks a rule by the first
 * character, and put records the run and moves the position on. A few flags carry context from one
 * token to the next, such as whether a statement may start here. No state passes between lines.
 */
#include "qedit/basic_lexer.h"

#include "qedit/qsci.h"

#include <QColor>
#include <QFont>
#include <string>

#include "compiler/keywords.h"

namespace corvane::qedit {
namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isSuffix(char c) { return c == '%' || c == '&' || c == '#' || c == '$'; }
bool isOperator(char c) {
  // A string_view leaves out the terminator, so a NUL byte in the text is not taken for an
  // operator.
  return std::string_view("=<>+-*/().,:;#").find(c) != std::string_view::npos;
}

// The keyword row of a name (upper case, suffix included), or -1.
const compiler::KeywordRow* keywordRow(const std::string& text) {
  // Looked up at the first call and kept, since this function runs for each name that is styled.
  // The result points into the keyword table; null means the text is no keyword.
  static const int endRow = compiler::findKeywordEnd();
  int row = compiler::findKeyword(text, endRow);
  return row < 0 ? nullptr : &compiler::kKeywordTable[static_cast<size_t>(row)];
}

class LineStyler {
 public:
  explicit LineStyler(std::string_view line) : s_(line) {}

  std::vector<StyleRun> run() {
    size_t code = codeEnd();
    // Only a $ in the very first column makes a directive line; after a blank it goes through
    // token like other text.
    if (!s_.empty() && s_[0] == '$') {
      put(code, kStyleDirective);
    } else {
      while (i_ < code && !stopped_) token(code);
    }
    put(s_.size(), kStyleComment);  // the comment, and a REM statement's rest
    return std::move(runs_);
  }

 private:
  // Where the comment starts: the first ' outside a string constant.
  size_t codeEnd() const {
    // A doubled quote inside a constant flips the flag twice, so the scan stays inside: in "a""'b"
    // the apostrophe is text.
    bool inString = false;
    for (size_t k = 0; k < s_.size(); ++k) {
      if (s_[k] == '"') inString = !inString;
      else if (s_[k] == '\'' && !inString) return k;
    }
    return s_.size();
  }

  // Styles the bytes from i_ up to `end`.
  void put(size_t end, int style) {
    // An empty range adds nothing, so callers may pass an end equal to the position, as name does
    // when there is no suffix.
    if (end <= i_) return;
    int length = static_cast<int>(end - i_);
    if (!runs_.empty() && runs_.back().style == style) runs_.back().length += length;
    else runs_.push_back({length, style});
    i_ = end;
  }

  void token(size_t end) {
    char c = s_[i_];
    if (isLetter(c) || c == '_') return name(end);
    if (isDigit(c)) return number(end);
    size_t k = i_ + 1;
    if (c == '"') {
      while (k < end && s_[k] != '"') ++k;
      put(k < end ? k + 1 : end, kStyleString);
      statementStart_ = false;
      return;
    }
    if (c == '?') {
      put(k, kStyleKeyword);
      statementStart_ = false;
      return;
    }
    if (isOperator(c)) {
      put(k, kStyleOperator);
      if (c == ':') statementStart_ = true;
      return;
    }
    // statementStart_ is left as it was, so an indented REM, or one after a colon and blanks,
    // still starts a statement.
    put(k, kStyleDefault);  // blanks, and characters no statement understands
  }

  // A name: letters and digits, '_' only in the name after a library name
  // (the function of `_LIB.Function`), and a type suffix.
  void name(size_t end) {
    size_t start = i_;
    // Takes the flag the previous name left, then sets it for the next one: _USER.MessageBeep is
    // read as _USER, which sets it, the point, and MessageBeep, which may then hold underscores.
    bool allowUnderscore = leadingUnderscore_;
    leadingUnderscore_ = s_[i_] == '_';
    size_t k = i_ + 1;
    while (k < end && (isLetter(s_[k]) || isDigit(s_[k]) || (s_[k] == '_' && allowUnderscore))) ++k;
    size_t stem = k;
    if (k < end && isSuffix(s_[k])) ++k;
    std::string text;
    for (size_t j = start; j < k; ++j) text += upper(s_[j]);
    bool atStatementStart = statementStart_;
    statementStart_ = false;

    if (const compiler::KeywordRow* row = keywordRow(text)) {
      if (text == "REM" && atStatementStart) {
        // The position stays on the R, so run() leaves its loop and styles REM and what follows as
        // one comment.
        stopped_ = true;  // the rest of the line is not compiled
        return;
      }
      put(k, row->function ? kStyleFunction : kStyleKeyword);
      // After THEN and ELSE a statement follows on the same line.
      if (text == "THEN" || text == "ELSE") statementStart_ = true;
      return;
    }
    if (leadingUnderscore_) {
      size_t after = k;
      while (after < end && s_[after] == ' ') ++after;
      bool label = after < end && s_[after] == ':';
      put(k, label ? kStyleEventLabel : kStyleLibraryCall);
      return;
    }
    if (allowUnderscore) {
      put(k, kStyleLibraryCall);
      return;
    }
    put(stem, kStyleName);
    put(k, kStyleTypeSuffix);
  }

  // A number as the compiler reads it: digits, one point, one exponent
  // letter E or D with its sign, and the L and ! marks.
  void number(size_t end) {
    size_t k = i_;
    // For 2E-3 the digit, then E with its sign, then the 3 are taken. A sign elsewhere ends the
    // number, so 2-3 gives two numbers with an operator between them.
    while (k < end) {
      char c = upper(s_[k]);
      if (isDigit(c) || c == '.' || c == '!' || c == 'L') {
        ++k;
      } else if (c == 'E' || c == 'D') {
        ++k;
        if (k < end && (s_[k] == '+' || s_[k] == '-')) ++k;
      } else {
        break;
      }
    }
    put(k, kStyleNumber);
    statementStart_ = false;
  }

  std::string_view s_;
  size_t i_ = 0;
  std::vector<StyleRun> runs_;
  bool statementStart_ = true;
  bool leadingUnderscore_ = false;
  bool stopped_ = false;
};

}  // namespace

std::vector<StyleRun> styleLine(std::string_view line) { return LineStyler(line).run(); }

BasicLexer::BasicLexer(QObject* parent) : QsciLexerCustom(parent) {
  setAutoIndentStyle(QsciScintilla::AiMaintain);
}

QString BasicLexer::description(int style) const {
  switch (style) {
    case kStyleDefault: return QStringLiteral("Default");
    case kStyleComment: return QStringLiteral("Comment");
    case kStyleString: return QStringLiteral("String constant");
    case kStyleNumber: return QStringLiteral("Number");
    case kStyleKeyword: return QStringLiteral("Keyword");
    case kStyleFunction: return QStringLiteral("Built-in function");
    case kStyleEventLabel: return QStringLiteral("Event label");
    case kStyleDirective: return QStringLiteral("Directive line");
    case kStyleTypeSuffix: return QStringLiteral("Type suffix");
    case kStyleOperator: return QStringLiteral("Operator");
    case kStyleName: return QStringLiteral("Name");
    case kStyleLibraryCall: return QStringLiteral("Library call");
    default: return QString();
  }
}

QColor BasicLexer::defaultColor(int style) const {
  switch (style) {
    case kStyleComment: return QColor(0x2E, 0x7D, 0x32);
    case kStyleString: return QColor(0xA3, 0x15, 0x15);
    case kStyleNumber: return QColor(0x09, 0x86, 0x58);
    case kStyleKeyword: return QColor(0x00, 0x33, 0xB3);
    case kStyleFunction: return QColor(0x00, 0x70, 0x8A);
    case kStyleEventLabel: return QColor(0x87, 0x10, 0x94);
    case kStyleDirective: return QColor(0x80, 0x60, 0x00);
    case kStyleTypeSuffix: return QColor(0x6A, 0x6A, 0x6A);
    case kStyleLibraryCall: return QColor(0x5C, 0x3C, 0x9C);
    default: return QColor(0x1E, 0x1E, 0x1E);
  }
}

QFont BasicLexer::defaultFont(int style) const {
  QFont font(QStringLiteral("Liberation Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setPointSize(pointSize_);
  if (style == kStyleKeyword || style == kStyleEventLabel) font.setBold(true);
  if (style == kStyleComment) font.setItalic(true);
  return font;
}

QColor BasicLexer::defaultPaper(int style) const {
  return style == kStyleDirective ? QColor(0xFA, 0xF4, 0xE0) : QColor(Qt::white);
}

const char* BasicLexer::wordCharacters() const {
  return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_%&#$";
}

void BasicLexer::setPointSize(int points) {
  pointSize_ = points;
  // The fonts already set were made from the old size, so each style gets a fresh one; changing
  // pointSize_ alone would not reach them.
  for (int style = 0; style < kStyleCount; ++style) setFont(defaultFont(style), style);
}

void BasicLexer::styleText(int start, int end) {
  QsciScintilla* e = editor();
  if (!e || end <= start) return;
  int firstLine = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
  int lastLine = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
  // The work is widened to whole lines, because a style depends on what stands before it on the
  // line, such as an open quote.
  int lineStart = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
  startStyling(lineStart);
  // The pointer lasts until the text is changed; styling leaves the text alone, so it holds for
  // the whole loop.
  const auto* text = reinterpret_cast<const char*>(e->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
  const int length = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_GETLENGTH));
  const int lines = e->lines();
  for (int line = firstLine; line <= lastLine && line < lines; ++line) {
    int from = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
    int to = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line));
    int next = line + 1 < lines
                   ? static_cast<int>(e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1))
                   : length;
    for (const StyleRun& r : styleLine(std::string_view(text + from, static_cast<size_t>(to - from)))) {
      setStyling(r.length, r.style);
    }
    // The runs stop before the line end, so its bytes need a style too, or the next line's styles
    // would land at shifted positions: 2 bytes for CR LF, none on the last line.
    if (next > to) setStyling(next - to, kStyleDefault);  // the line end
  }
}

}  // namespace corvane::qedit
