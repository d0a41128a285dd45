/*
 * Turns source text into lines and lines into symbols, with all of its state in c.scan.
 * prepareLine fetches a line through readLine, separates its comment and resets the scan position.
 * nextSymbol then reads that buffer through getChar and picks a scan function by the first
 * character, which leaves the code in symbol and the text in token. Each nextSymbol first saves
 * the state it replaces, and pushBack restores it. setUpScannerTables has to run before the first
 * scan, because operators are looked up in singleChar and keywords up to keywordEnd.
 */
#include "compiler/scanner.h"

#include <cstring>

#include "compiler/errors.h"
#include "compiler/keywords.h"
#include "compiler/listing.h"
#include "compiler/symbol_codes.h"

namespace corvane::compiler {
namespace {

constexpr bool isUpperLetter(int ch) { return ch >= 'A' && ch <= 'Z'; }
constexpr bool isLetter(int ch) { return isUpperLetter(ch) || (ch >= 'a' && ch <= 'z'); }
constexpr bool isDigit(int ch) { return ch >= '0' && ch <= '9'; }

// The line buffer's character at pos; 0 at and beyond the terminator, so the
// scanner may read past the end of a line without leaving the buffer.
int charAt(const ScannerState& s, int pos) {
  if (pos < 0 || pos >= s.lineLength) return 0;
  return static_cast<unsigned char>(s.line[static_cast<size_t>(pos)]);
}

// Builds the token text; characters beyond kTokenMax are dropped.
class TokenWriter {
 public:
  explicit TokenWriter(ScannerState& s) : s_(s) {}
  void add(int ch) {
    if (length_ < kTokenMax) s_.token[static_cast<size_t>(length_++)] = static_cast<char>(ch);
  }
  void restart() { length_ = 0; }
  int length() const { return length_; }
  void cut(int n) { if (length_ > n) length_ = n; }
  // The closing 0 goes to index length_, which add lets grow to kTokenMax at most, so the token
  // buffer must hold kTokenMax + 1 characters.
  void finish() { s_.token[static_cast<size_t>(length_)] = 0; }

 private:
  ScannerState& s_;
  int length_ = 0;
};

// The first character is already in the token. The suffix gives a provisional name code, which a
// keyword match replaces at the end.
void scanIdentifier(Compiler& c, TokenWriter& token, int first) {
  ScannerState& s = c.scan;
  s.leadingUnderscore = first == '_';
  int ch = getChar(c);
  while (isLetter(ch) || isDigit(ch) || (ch == '_' && s.underscoresAllowed)) {
    token.add(ch);
    ch = getChar(c);
  }
  switch (ch) {
    case '%': s.symbol = S_INT_NAME; token.add(ch); break;
    case '&': s.symbol = S_LONG_NAME; token.add(ch); break;
    case '#': s.symbol = S_DOUBLE_NAME; token.add(ch); break;
    case '$': s.symbol = S_STRING_NAME; token.add(ch); break;
    default: s.symbol = S_REAL_NAME; ungetChar(c); break;
  }
  // The length counts the suffix, so the cut may remove it from the text; the type is not lost,
  // because symbol was set from the suffix above.
  if (!s.underscoresAllowed && token.length() > kNameMax) {
    reportError(c, E_NAME_TOO_LONG);
    token.cut(kNameMax);
  }
  // findKeyword reads the token as 0-terminated text, so it must be finished here and not only at
  // the end of nextSymbol.
  token.finish();
  int row = findKeyword(tokenText(c), s.keywordEnd);
  if (row >= 0) {
    s.symbol = kKeywordTable[static_cast<size_t>(row)].symbol;
    // For a plain name the row stays -1, which is how the statement compilers tell a name from a
    // keyword.
    s.keywordRow = row;
  }
}

// A number: digits, at most one '.', one exponent letter (E real, D double)
// with an optional sign right after it, L (long) and ! (type 5). The code
// set last decides the constant's type.
void scanNumber(Compiler& c, TokenWriter& token) {
  ScannerState& s = c.scan;
  s.symbol = S_INT_CONST;
  bool point = false;
  bool exponent = false;
  int previous = 0;
  for (;;) {
    int ch = getChar(c);
    if (isDigit(ch)) {
      // continues
    } else if (ch == '.') {
      s.symbol = S_REAL_CONST;
      // getChar has already moved past the point, so its own column is one less. The scan goes on
      // after the error and the extra point stays in the token.
      if (exponent || point) reportErrorAt(c, E_MISPLACED_POINT, s.column - 1);
      else point = true;
    } else if (ch == 'E' || ch == 'D') {
      s.symbol = ch == 'E' ? S_REAL_CONST : S_DOUBLE_CONST;
      if (exponent) reportErrorAt(c, E_SECOND_EXPONENT, s.column - 1);
      else exponent = true;
    } else if ((ch == '+' || ch == '-') && (previous == 'E' || previous == 'D')) {
      // the exponent's sign
    } else if (ch == '!') {
      s.symbol = S_BANG_CONST;
    } else if (ch == 'L') {
      s.symbol = S_LONG_CONST;
    } else {
      ungetChar(c);
      break;
    }
    token.add(ch);
    previous = ch;
  }
}

void scanString(Compiler& c, TokenWriter& token) {
  ScannerState& s = c.scan;
  token.restart();  // the opening quote is not kept
  // String text keeps its case; the switch must be on again before the next symbol is read.
  s.upperCase = false;
  for (;;) {
    int ch = getChar(c);
    if (ch == '"') break;
    if (ch == 0) {
      // Close the constant at the end of the line.
      ungetChar(c);
      // With the terminator given back, the quote is inserted exactly at the end of the line. For
      // a line of 3 characters it goes to position 3 and the scan continues at 4, where getChar
      // returns 0. Since the quote is now part of the line, scanning the constant again after
      // pushBack finds it closed and does not repeat the warning.
      reportErrorAt(c, E_OPEN_STRING, s.column);
      insertChar(c, '"', true);
      break;
    }
    token.add(ch);
  }
  s.upperCase = true;
  s.symbol = S_STRING_CONST;
}

void scanOperator(Compiler& c, TokenWriter& token, int first) {
  ScannerState& s = c.scan;
  if (first == '>' || first == '<') {
    int ch = getChar(c);
    if (ch == '=') {
      s.symbol = first == '>' ? S_GE : S_LE;
      token.add(ch);
    } else if (first == '<' && ch == '>') {
      s.symbol = S_NE;
      token.add(ch);
    } else {
      s.symbol = first == '>' ? S_GT : S_LT;
      // The character after a lone < or > belongs to the next symbol.
      ungetChar(c);
    }
  } else if (first == '?') {
    s.symbol = S_PRINT;
  } else {
    // Characters arrive as 0 to 255; those from 128 up bypass the table.
    s.symbol = first < 128 ? s.singleChar[static_cast<size_t>(first)] : int16_t{S_OTHER};
  }
}

}  // namespace

// --- reader ------------------------------------------------------------------

int readLine(Compiler& c) {
  ScannerState& s = c.scan;
  if (!s.readStarted) {
    s.readStarted = true;
    s.readPos = 0;
  }
  // Clearing readStarted makes the next call start over at position 0. A null text counts as an
  // empty one.
  if (s.text == nullptr || s.readPos >= s.length) {
    s.readStarted = false;
    return 0;
  }
  int n = 0;
  s.lineCut = false;
  while (s.readPos < s.length) {
    uint8_t b = s.text[s.readPos];
    if (b == '\r' || b == '\n') break;
    ++s.readPos;
    // Characters beyond kLineMax are still consumed, so the rest of a long line is not taken for a
    // new line.
    if (n < kLineMax) s.line[static_cast<size_t>(n++)] = b == '\t' ? ' ' : static_cast<char>(b);
    else s.lineCut = true;
  }
  s.line[static_cast<size_t>(n)] = 0;
  // A 0 byte in the text ends the line's text there.
  s.lineLength = static_cast<int>(strnlen(s.line.data(), static_cast<size_t>(n)));
  while (s.readPos < s.length && s.text[s.readPos] == '\r') ++s.readPos;
  // At most one '\n' is taken, so two in a row give an empty line, while a run of '\r' before it
  // belongs to the same line end.
  if (s.readPos < s.length && s.text[s.readPos] == '\n') ++s.readPos;
  return 1;
}

int prepareLine(Compiler& c) {
  ScannerState& s = c.scan;
  resetStatementErrors(c);
  // At the end of the text the line number stays that of the last line.
  if (!readLine(c)) return -2;
  ++s.lineNumber;

  auto at = [&s](int i) -> char& { return s.line[static_cast<size_t>(i)]; };
  if (s.lineLength > 0 && static_cast<unsigned char>(at(s.lineLength - 1)) < 0x20) {
    at(--s.lineLength) = 0;
  }

  // The first single quote outside a string constant starts the comment.
  s.comment[0] = 0;
  bool inString = false;
  // In PRINT "it's" 'note the first single quote lies between double quotes and is skipped; the
  // second one ends the line there, and "note" becomes the comment. The search stops at the first
  // control character.
  for (int i = 0; i < s.lineLength && static_cast<unsigned char>(at(i)) >= 0x20; ++i) {
    if (at(i) == '"') {
      inString = !inString;
    } else if (at(i) == '\'' && !inString) {
      size_t rest = static_cast<size_t>(s.lineLength - i - 1);
      std::memcpy(s.comment.data(), s.line.data() + i + 1, rest);
      s.comment[rest] = 0;
      at(i) = 0;
      s.lineLength = i;
      break;
    }
  }

  // The comment is already split off here, so a directive line may carry one. "$l2" sets level 2.
  if (at(0) == '$') {
    if (at(1) == 'l') c.out.listingLevel = static_cast<int16_t>(static_cast<unsigned char>(at(2)) - '0');
    at(0) = 0;
    s.lineLength = 0;
    openOutputFiles(c);
  }

  if (s.lineCut) reportErrorAt(c, E_LINE_TOO_LONG, kLineMax);

  s.scanPos = 0;
  s.column = 0;
  return 0;
}

// --- characters -----------------------------------------------------------------

int getChar(Compiler& c) {
  ScannerState& s = c.scan;
  int ch = charAt(s, s.scanPos);
  // The position advances even at the end of the line, so that one ungetChar undoes any getChar.
  ++s.scanPos;
  ++s.column;
  if (s.upperCase && ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  return ch;
}

void ungetChar(Compiler& c) {
  ScannerState& s = c.scan;
  if (s.column > 0 && s.scanPos > 0) {
    --s.scanPos;
    --s.column;
  }
}

void insertChar(Compiler& c, char ch, bool advance) {
  ScannerState& s = c.scan;
  if (s.lineLength + 1 >= static_cast<int>(s.line.size())) return;
  int pos = s.scanPos < 0 ? 0 : (s.scanPos > s.lineLength ? s.lineLength : s.scanPos);
  // The moved part includes the terminating 0: inserting X at position 1 of "AB" moves "B" and the
  // 0, giving "AXB". The size check above keeps room for it.
  std::memmove(s.line.data() + pos + 1, s.line.data() + pos, static_cast<size_t>(s.lineLength - pos + 1));
  s.line[static_cast<size_t>(pos)] = ch;
  ++s.lineLength;
  if (advance) {
    s.scanPos = pos + 1;
    ++s.column;
  }
}

// --- symbols ------------------------------------------------------------------------

int nextSymbol(Compiler& c) {
  ScannerState& s = c.scan;
  s.previousToken = s.token;
  s.previousTokenColumn = s.tokenColumn;
  s.previousKeywordRow = s.keywordRow;
  s.savedSymbol = s.symbol;
  s.previousSymbol = s.symbol;
  s.symbol = S_OTHER;
  s.token[0] = 0;
  s.keywordRow = -1;
  s.upperCase = true;

  int ch = getChar(c);
  while (ch == ' ') ch = getChar(c);
  // This is the column of the symbol's first character, or of the line's end for S_EOL; pushBack
  // returns the scan to it.
  s.tokenColumn = static_cast<int16_t>(s.column - 1);
  if (ch == 0) {
    s.symbol = S_EOL;
    return -1;
  }

  TokenWriter token(s);
  token.add(ch);
  // This must be read before scanIdentifier overwrites leadingUnderscore, since it concerns the
  // previous identifier. Numbers and operators in between leave it unchanged.
  s.underscoresAllowed = s.leadingUnderscore;
  if (isUpperLetter(ch) || ch == '_') {
    scanIdentifier(c, token, ch);
  } else if (isDigit(ch)) {
    scanNumber(c, token);
  } else if (ch == '"') {
    scanString(c, token);
  } else {
    scanOperator(c, token, ch);
  }
  token.finish();
  return 0;
}

// One column serves for both scanPos and column because getChar and ungetChar move them in step.
// Only one earlier state is kept: a second call without a nextSymbol between would move the
// position back again but restore the same symbol and token.
void pushBack(Compiler& c) {
  ScannerState& s = c.scan;
  s.scanPos = s.tokenColumn;
  s.column = s.tokenColumn;
  s.symbol = s.savedSymbol;
  s.token = s.previousToken;
  s.tokenColumn = s.previousTokenColumn;
  s.keywordRow = s.previousKeywordRow;
}

void setUpScannerTables(Compiler& c) {
  ScannerState& s = c.scan;
  // Characters without an entry below must yield S_OTHER, so the table is filled first.
  s.singleChar.fill(S_OTHER);
  const struct {
    char ch;
    int16_t code;
  } singles[] = {
      {'<', S_LT},     {'>', S_GT},     {'=', S_EQ},     {'+', S_PLUS},   {'-', S_MINUS},
      {'*', S_TIMES},  {'/', S_SLASH},  {'(', S_LPAREN}, {')', S_RPAREN}, {'.', S_PERIOD},
      {',', S_COMMA},  {':', S_COLON},  {';', S_SEMICOLON}, {'#', S_HASH},
  };
  for (const auto& e : singles) s.singleChar[static_cast<size_t>(e.ch)] = e.code;
  s.keywordEnd = findKeywordEnd();
}

}  // namespace corvane::compiler
