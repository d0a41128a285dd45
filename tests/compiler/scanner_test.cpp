/*
 * Checks how source text is cut into lines and how each line is split into symbols. A harness is
 * given the text by begin, prepareLine loads one line into the shared scan state, and nextSymbol
 * then steps through that line, so the calls must come in this order. Both calls return 0 while
 * they deliver something. Two helpers flatten the symbols and the listed errors into strings,
 * which lets a table row state a whole expected result as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/errors.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"
#include "compiler_harness.h"

namespace corvane::compiler {
namespace {

using testing::Harness;

// "code:text@column" for every symbol of the first line, space-separated.
std::string tokens(Harness& h) {
  std::string out;
  // Draining the line has side effects the tests rely on: scan.symbol is left at the end code, and
  // errors found while scanning are listed only once this loop has run.
  while (nextSymbol(*h.c) == 0) {
    if (!out.empty()) out += ' ';
    out += std::to_string(h.c->scan.symbol) + ":" + std::string(tokenText(*h.c)) + "@" +
           std::to_string(h.c->scan.tokenColumn);
  }
  return out;
}

// "number@column" for every listed error, space-separated.
std::string diagnostics(const Harness& h) {
  // Severity and line number are left out, so a test that cares about them must read the error
  // block itself.
  std::string out;
  for (const auto& e : h.errors()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.number) + "@" + std::to_string(e.column);
  }
  return out;
}

struct TokenCase {
  const char* source;
  const char* tokens;
  const char* diagnostics;
};

// Columns count from 0 in the source text, not in the shortened or upper-cased symbol. In
// "ABCDEFGHIJKLMNOP = 1" the 16-letter name is cut to 15 characters with 2010, yet '=' is still at
// 17. With a suffix the limit includes it: 14 letters and '%' fit without a warning. A malformed
// number stays one symbol, and its error points at the offending character: the second '.' of
// "1.2.3" is at 3.
const TokenCase kTokenCases[] = {
    {"x<>y", "29:X@0 4:<>@1 29:Y@3", ""},
    {"x< >y", "29:X@0 2:<@1 5:>@3 29:Y@4", ""},
    {"x=<y", "29:X@0 7:=@1 2:<@2 29:Y@3", ""},
    {"a>=b<=c", "29:A@0 6:>=@1 29:B@3 3:<=@4 29:C@6", ""},
    {"print ?", "60:PRINT@0 60:?@6", ""},
    {"a% b& c d# e$", "27:A%@0 28:B&@3 29:C@6 30:D#@8 32:E$@11", ""},
    {"LEFT$ LEFT left$", "32:LEFT$@0 29:LEFT@6 32:LEFT$@11", ""},
    {"+-*/(),.:;#", "8:+@0 9:-@1 10:*@2 11:/@3 12:(@4 13:)@5 15:,@6 14:.@7 16::@8 17:;@9 18:#@10", ""},
    {"[^&", "0:[@0 0:^@1 0:&@2", ""},
    {"A\xe4" "B", "29:A@0 0:\xe4@1 29:B@2", ""},
    {"A\tB", "29:A@0 29:B@2", ""},
    {"12AB", "20:12@0 29:AB@2", ""},
    {"12 7L 1.5 2E3 1D-3 1.5! 4e+2", "20:12@0 21:7L@3 22:1.5@6 22:2E3@10 23:1D-3@14 24:1.5!@19 22:4E+2@24", ""},
    {"1E2+3", "22:1E2@0 8:+@3 20:3@4", ""},
    {"1.2.3", "22:1.2.3@0", "2002@3"},
    {"1E2E3", "22:1E2E3@0", "2001@3"},
    {"2D1.5", "22:2D1.5@0", "2002@3"},
    {"1E+-2", "22:1E+@0 9:-@3 20:2@4", ""},
    {"\"it's\" ' a comment", "25:it's@0", ""},
    {"\"\" \"a b\"", "25:@0 25:a b@3", ""},
    {"A$ = \"abc", "32:A$@0 7:=@3 25:abc@5", "2020@9"},
    {"ABCDEFGHIJKLMNOP = 1", "29:ABCDEFGHIJKLMNO@0 7:=@17 20:1@19", "2010@0"},
    {"ABCDEFGHIJKLMN% = 1", "27:ABCDEFGHIJKLMN%@0 7:=@16 20:1@18", ""},
    {"_USER.Message_Beep_With_A_Long_Name(0)",
     "29:_USER@0 14:.@5 29:MESSAGE_BEEP_WITH_A_LONG_NAME@6 12:(@35 20:0@36 13:)@37", ""},
    {"A_B", "29:A@0 29:_B@1", ""},
    {"DBCREATE DBOPEN DBCLOSE DBWRITE DBFIND DBMODE DBDELETE DBBROWSE EDITOR",
     "91:DBCREATE@0 92:DBOPEN@9 93:DBCLOSE@16 94:DBWRITE@24 95:DBFIND@32 96:DBMODE@39 97:DBDELETE@46 "
     "105:DBBROWSE@55 129:EDITOR@64",
     ""},
    {"end stop next endfor", "90:END@0 90:STOP@4 40:NEXT@9 40:ENDFOR@14", ""},
    {"   ", "", ""},
    {"$l3", "", ""},
};

TEST(Scanner, TokenStreams) {
  for (const TokenCase& t : kTokenCases) {
    // A new harness for each row keeps errors and scan state from leaking into the next one.
    Harness h;
    h.begin(t.source);
    ASSERT_EQ(prepareLine(*h.c), 0) << t.source;
    EXPECT_EQ(tokens(h), t.tokens) << t.source;
    EXPECT_EQ(diagnostics(h), t.diagnostics) << t.source;
    // Shows that the loop in tokens stopped at the end of the line and not at a symbol that
    // failed.
    EXPECT_EQ(h.c->scan.symbol, S_EOL) << t.source;
  }
}

TEST(Scanner, PushBackDeliversTheTokenAgain) {
  Harness h;
  h.begin("L1: X");
  prepareLine(*h.c);
  nextSymbol(*h.c);
  nextSymbol(*h.c);
  ASSERT_EQ(h.c->scan.symbol, S_COLON);
  // Stepping back restores the previous symbol and its text as current; the next nextSymbol
  // delivers the colon again, with its original column 2, before going on to X.
  pushBack(*h.c);
  EXPECT_EQ(h.c->scan.symbol, S_REAL_NAME);
  EXPECT_EQ(tokenText(*h.c), "L1");
  nextSymbol(*h.c);
  EXPECT_EQ(h.c->scan.symbol, S_COLON);
  EXPECT_EQ(h.c->scan.tokenColumn, 2);
  nextSymbol(*h.c);
  EXPECT_EQ(tokenText(*h.c), "X");
}

// Source text -> the lines prepareLine delivers, with the comment of each.
TEST(Scanner, LinesAndLineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"A", {"A"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},
      {"A\r\r\nB", {"A", "B"}},
      {"A\n\rB", {"A", "", "B"}},
      {"A\n\n", {"A", ""}},
      {"PRINT 1 ' note", {"PRINT 1 "}},
      {"\"\xe4\" ' \xe4", {"\"\xe4\" "}},
      {"A\x0c\nB", {"A", "B"}},
      {"$l3\n$L3\nX", {"", "", "X"}},
      {std::string("A\0B\nC", 5), {"A", "C"}},
  };
  // A final line end opens no further line, so "A\n\n" gives two lines, not three. A zero byte
  // drops the rest of its line but not the lines after it.
  for (const Case& t : cases) {
    Harness h;
    h.begin(t.text);
    std::vector<std::string> lines;
    while (prepareLine(*h.c) == 0) lines.emplace_back(lineText(*h.c));
    EXPECT_EQ(lines, t.lines) << t.text;
    // Empty lines and directive lines count too. This check comes before the extra prepareLine
    // below, which starts over.
    EXPECT_EQ(h.c->scan.lineNumber, t.lines.size()) << t.text;
    EXPECT_EQ(prepareLine(*h.c) == 0, !t.lines.empty()) << "the next compile starts at the beginning";
  }
}

TEST(Scanner, CommentsAndDirectives) {
  Harness h;
  // The first apostrophe is inside a string constant and must not start the comment; the second
  // one does.
  h.begin("PRINT \"a'b\" ' note\n$l3\n$L2\n$l");
  prepareLine(*h.c);
  EXPECT_EQ(lineText(*h.c), "PRINT \"a'b\" ");
  EXPECT_STREQ(h.c->scan.comment.data(), " note");
  prepareLine(*h.c);
  EXPECT_EQ(h.c->out.listingLevel, 3);
  EXPECT_EQ(lineText(*h.c), "");
  prepareLine(*h.c);
  EXPECT_EQ(h.c->out.listingLevel, 3) << "only a lower-case l sets the level";
  prepareLine(*h.c);
  EXPECT_EQ(h.c->out.listingLevel, -48) << "the terminator's value minus '0'";
  EXPECT_STREQ(h.c->scan.comment.data(), "");
}

TEST(Scanner, LongLinesAreCutWithWarning2011) {
  Harness h;
  // Of the 300 characters, 255 are kept: X, '=', the quote and 252 letters. The other 45 are
  // dropped, not delivered as a line of their own, so the next prepareLine yields Y.
  std::string longLine(300, 'A');
  longLine[0] = 'X';
  longLine[1] = '=';
  longLine[2] = '"';
  h.begin(longLine + "\nY");
  ASSERT_EQ(prepareLine(*h.c), 0);
  EXPECT_EQ(lineText(*h.c).size(), 255u);
  ASSERT_EQ(h.block.count(), 1);
  auto e = h.block.entry(0);
  EXPECT_EQ(e.number, 2011);
  EXPECT_EQ(e.severity, 1);
  EXPECT_EQ(e.column, 255);
  EXPECT_EQ(e.line, 1);
  EXPECT_EQ(h.block.text(0).size(), 255u);

  // The string constant runs to the end of the full line: the closing quote
  // the scanner adds still fits, and nothing is written past the buffers.
  resetStatementErrors(*h.c);
  EXPECT_EQ(tokens(h), "29:X@0 7:=@1 25:" + std::string(252, 'A') + "@2");
  EXPECT_EQ(h.block.count(), 2);
  EXPECT_EQ(h.block.entry(1).number, 2020);
  EXPECT_EQ(h.block.entry(1).column, 255);
  EXPECT_EQ(h.c->scan.lineLength, 256);

  ASSERT_EQ(prepareLine(*h.c), 0);
  EXPECT_EQ(lineText(*h.c), "Y");
}

TEST(Scanner, InsertCharNeverOverflowsTheLine) {
  Harness h;
  h.begin(std::string(255, 'A'));
  prepareLine(*h.c);
  // The line starts with 255 characters, so the first insertion fills it to 256 and the second
  // finds no room. The length must then stay put, and scanPos does not move past the inserted
  // character.
  h.c->scan.scanPos = 10;
  insertChar(*h.c, '"', false);
  EXPECT_EQ(h.c->scan.lineLength, 256);
  insertChar(*h.c, '"', true);
  EXPECT_EQ(h.c->scan.lineLength, 256);
  EXPECT_EQ(h.c->scan.scanPos, 10);
  EXPECT_EQ(h.c->scan.line[10], '"');
}

TEST(Scanner, ScanningPastTheEndOfTheLineStaysAtTheEnd) {
  Harness h;
  h.begin("A");
  prepareLine(*h.c);
  // The first call delivers A; the other four must keep reporting the end without moving on.
  for (int i = 0; i < 5; ++i) nextSymbol(*h.c);
  EXPECT_EQ(h.c->scan.symbol, S_EOL);
  EXPECT_EQ(getChar(*h.c), 0);
}

TEST(Scanner, ReadingDoesNotChangeTheText) {
  Harness h;
  // The lower-case name and the unclosed string both make the scanner alter its working line, by
  // upper-casing and by adding a quote. Neither change may reach the caller's text.
  std::string text = "a = \"x\n";
  h.begin(text);
  prepareLine(*h.c);
  tokens(h);
  EXPECT_EQ(h.source, text);
}

}  // namespace
}  // namespace corvane::compiler
