// The editor's pieces without widgets: file encodings, highlighting and
// the rows of the error list.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "compiler/errors.h"
#include "compiler/keywords.h"
#include "compiler/message_table.h"
#include "qedit/basic_lexer.h"
#include "qedit/error_rows.h"
#include "qedit/file_text.h"
#include "vm/image.h"

namespace corvane::qedit {
namespace {

// ---- File encodings ---------------------------------------------------------------

TEST(FileTextTest, FilesComeBackByteForByteInTheEncodingTheyWereReadIn) {
  struct Case {
    std::string bytes;
    FileEncoding encoding;
    std::string utf8;
  };
  // A leading UTF-8 mark is kept in the encoding and not in the text, and encodeFile() puts it
  // back. The undefined bytes become the code points of the same value, so 0x81 turns into U+0081,
  // C2 81 in UTF-8. The strings with a NUL need their lengths, 14 and 20, because a plain literal
  // would end at the NUL.
  const Case cases[] = {
      {"PRINT \"Gr\xC3\xBC\xC3\x9F" "e\"\r\n", FileEncoding::Utf8, "PRINT \"Gr\xC3\xBC\xC3\x9F" "e\"\r\n"},
      {"\xEF\xBB\xBFX = 1\n", FileEncoding::Utf8WithMark, "X = 1\n"},
      {"PRINT \"\x80 \xE9t\xE9\"\n", FileEncoding::Windows1252, "PRINT \"\xE2\x82\xAC \xC3\xA9t\xC3\xA9\"\n"},
      // The five bytes Windows-1252 leaves undefined, a NUL, and a mark
      // that heads a file that is not UTF-8 after all.
      {std::string("A$ = \"\x81\x8D\x8F\x90\x9D\"\0\xFF", 14), FileEncoding::Windows1252,
       std::string("A$ = \"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\"\0\xC3\xBF", 20)},
      {"\xEF\xBB\xBF\xE9", FileEncoding::Windows1252, "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9"},
      {"", FileEncoding::Utf8, ""},
  };
  for (const Case& c : cases) {
    FileText file = decodeFile(c.bytes);
    EXPECT_EQ(file.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(file.utf8, c.utf8) << c.bytes;
    std::string back;
    EncodingProblem problem;
    // The way back starts from the decoded text and the detected encoding alone, so nothing of the
    // original bytes may get lost in either.
    ASSERT_TRUE(encodeFile(file.utf8, file.encoding, &back, &problem)) << c.bytes;
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(FileTextTest, ACharacterWithoutWindows1252FormIsPlacedNotDropped) {
  struct Case {
    std::string utf8;
    uint32_t line, column;
    char32_t character;
  };
  // Lines and columns count from 1, and columns count characters. The check mark follows seven
  // characters, PRINT, a space and a quote, so it is in column 8.
  const Case cases[] = {
      {"X = 1\nPRINT \"\xE2\x9C\x93\"\n", 2, 8, 0x2713},
      {"\xEF\xBB\xBFX = 1", 1, 1, 0xFEFF},  // a U+FEFF typed into the text is a character
  };
  for (const Case& c : cases) {
    std::string bytes = "unchanged";
    EncodingProblem problem;
    EXPECT_FALSE(encodeFile(c.utf8, FileEncoding::Windows1252, &bytes, &problem));
    // A failed call leaves the output as it was, so a caller cannot mistake half a text for the
    // result.
    EXPECT_EQ(bytes, "unchanged");
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.column, c.column);
    EXPECT_EQ(problem.character, c.character);
    std::string ansi;
    EXPECT_FALSE(textToAnsi(c.utf8, &ansi, &problem));
    // UTF-8 holds every character.
    EXPECT_TRUE(encodeFile(c.utf8, FileEncoding::Utf8, &bytes, &problem));
    EXPECT_EQ(bytes, c.utf8);
  }
}

TEST(FileTextTest, NewLinesEndLikeTheFirstLineOfTheFile) {
  // In a file with mixed line ends the first one decides. A text without a line end gets LF.
  EXPECT_EQ(firstLineEnd("A\r\nB\n"), LineEnd::CrLf);
  EXPECT_EQ(firstLineEnd("A\nB\r\n"), LineEnd::Lf);
  EXPECT_EQ(firstLineEnd("A\rB"), LineEnd::Cr);
  EXPECT_EQ(firstLineEnd("A"), LineEnd::Lf);
}

// ---- Highlighting -------------------------------------------------------------------

// One letter a byte: ' ' default, c comment, s string, n number, K keyword,
// F function, E event label, $ directive, x type suffix, o operator, i name,
// L library call.
std::string styles(std::string_view line) {
  // Indexed by the style number, so the order of the letters must follow the order of the style
  // constants. The assertion catches a changed count, not a changed order; the 1 taken off is the
  // closing NUL.
  static const char kLetters[] = " csnKFE$xoiL";
  static_assert(sizeof kLetters - 1 == kStyleCount);
  std::string out;
  // Each run is written out as its letter repeated over its length, so a gap or an overlap between
  // runs shows as a string of the wrong length.
  for (const StyleRun& r : styleLine(line)) out.append(static_cast<size_t>(r.length), kLetters[r.style]);
  return out;
}

TEST(BasicLexerTest, StylesFollowTheCompilersReading) {
  struct Case {
    std::string line, expect;
  };
  // Similar spellings are set against each other. LEFT$ with its suffix is a function and plain
  // left a name; REM starts a comment but REMARK is a name; an apostrophe inside a string starts
  // none. In 12AB the number ends at the first letter and a name begins. The space after a
  // directive takes the directive's style.
  const Case cases[] = {
      {"PRINT A$ ' shown", "KKKKK ix ccccccc"},
      {"print left$(a$, 2) + left", "KKKKK FFFFFoixo no o iiii"},
      {"? LEN%(\"it's\") ' c", "K FFFFosssssso ccc"},
      {"A$ = \"open", "ix o sssss"},
      {"REM PRINT \"x\"", "ccccccccccccc"},
      {"X = 1 : REM no \"", "i o n o cccccccc"},
      {"IF A THEN REM x", "KK i KKKK ccccc"},
      {"X = REMARK", "i o iiiiii"},
      {"$l3 ' listing", "$$$$ccccccccc"},
      {"_MOUSE :", "EEEEEE o"},
      {"_USER.Message_Beep(0)", "LLLLLoLLLLLLLLLLLLono"},
      {"X# = 1.5E-3 + 7L + 2D2 + 1.5!", "ix o nnnnnn o nn o nnn o nnnn"},
      {"A%=B&<>C", "ixoixooi"},
      {"12AB", "nnii"},
      {"\xC3\xA9 = 1", "   o n"},  // not a name: each byte stands for itself
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(styles(c.line), c.expect) << c.line;
}

TEST(BasicLexerTest, EveryKeywordOfTheCompilerIsHighlighted) {
  for (const compiler::KeywordRow& row : compiler::kKeywordTable) {
    std::string_view word(row.text);
    // Skips rows without a text and the entry that marks the end of the table; neither is a word
    // to highlight.
    if (word.empty() || word == compiler::kKeywordEndText) continue;
    if (word == "REM") continue;  // a comment
    // The whole word must have one style, with a closing $ or % included: a function such as LEFT$
    // gives FFFFF, not FFFF and a suffix.
    std::string expect(word.size(), row.function ? 'F' : 'K');
    EXPECT_EQ(styles(word), expect) << word;
  }
}

// ---- Error rows ---------------------------------------------------------------------

compiler::ErrorBlock compile(std::string_view text) {
  auto image = std::make_unique<ProgramImage>();
  compiler::ErrorBlock block;
  // The image and the block are declared first because the compiler refers to both while it works.
  auto c = std::make_unique<compiler::Compiler>(*image, block);
  compiler::compileProgram(*c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return block;
}

TEST(ErrorRowsTest, RowsSayWhatTheCommandLineSays) {
  compiler::ErrorBlock block = compile("X = 1\nPRINT 1 PRINT 2\nY = \"a\" + 1\n");
  std::vector<ErrorRow> rows = compileRows(block);
  ASSERT_EQ(rows.size(), 2u);
  struct Expect {
    int line, column, number, severity;
  };
  // In a row the line counts from 1 but the column from 0. The second PRINT is at index 8, and
  // columnText() adds one to show 9. Severity 1 is the warning, 2 the error.
  const Expect expect[] = {{2, 8, 2060, 1}, {3, 10, 3001, 2}};
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].kind, ErrorRow::Kind::Compile);
    EXPECT_EQ(rows[k].line, expect[k].line);
    EXPECT_EQ(rows[k].column, expect[k].column);
    EXPECT_EQ(rows[k].number, expect[k].number);
    EXPECT_EQ(rows[k].severity, expect[k].severity);
    EXPECT_EQ(rows[k].description, compiler::errorDescription(expect[k].number));
    EXPECT_TRUE(rows[k].name.empty());
  }
  EXPECT_EQ(lineText(rows[0]), "2");
  EXPECT_EQ(columnText(rows[0]), "9");  // counted from 1, as corvane compile prints it
  EXPECT_EQ(numberText(rows[0]), "2060");
}

TEST(ErrorRowsTest, AnUndefinedLabelCarriesItsNameToFindOnTheLine) {
  std::vector<ErrorRow> rows = compileRows(compile("X = 1\nGOTO NOWHERE\n"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].number, 2310);
  EXPECT_EQ(rows[0].line, 2);
  // The name is kept apart from the description so that the editor can look for it on the line and
  // mark it there.
  EXPECT_EQ(rows[0].name, "NOWHERE");
  EXPECT_NE(rows[0].description.find("NOWHERE"), std::string::npos);
}

TEST(ErrorRowsTest, AFullListEndsWithANote) {
  std::string text;
  for (int k = 0; k < 25; ++k) text += "X = )\n";
  std::vector<ErrorRow> rows = compileRows(compile(text));
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[18].line, 19);
  EXPECT_EQ(rows.back().kind, ErrorRow::Kind::Note);
  EXPECT_FALSE(rows.back().pointsAtLine());
  EXPECT_EQ(lineText(rows.back()), "");
}

TEST(ErrorRowsTest, ReportsOfTheRunAndOfTheText) {
  // The subscript comes as 16 bits and is read as signed, so 0xFFFF is reported as -1. A running
  // program gives no column and no error number, so both texts are empty.
  ErrorRow bad = badSubscriptRow(7, 2, 0xFFFF);
  EXPECT_EQ(bad.line, 7);
  EXPECT_EQ(columnText(bad), "");
  EXPECT_EQ(numberText(bad), "");
  EXPECT_EQ(bad.description, "subscript -1 of dimension 2 is out of range (while the program ran)");

  // The encoding problem counts its column from 1 and the row from 0, so 5 becomes 4. The line, 3,
  // is the same in both.
  ErrorRow enc = encodingRow({3, 5, 0x2713});
  EXPECT_EQ(enc.line, 3);
  EXPECT_EQ(enc.column, 4);
  EXPECT_EQ(enc.description, "the character U+2713 has no Windows-1252 form; the program is not compiled");
}

}  // namespace
}  // namespace corvane::qedit
