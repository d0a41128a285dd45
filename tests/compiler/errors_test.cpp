#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/errors.h"
#include "compiler/scanner.h"
#include "compiler_harness.h"
#include "platform/le_words.h"

namespace corvane::compiler {
namespace {

using testing::Harness;

uint16_t word(const ErrorBlock& b, size_t offset) { return readLe16(b.data() + offset); }

TEST(ErrorSink, BlockLayout) {
  Harness h;
  h.block.data()[0] = 0xAB;  // bytes 0..3 belong to the shell
  h.begin("\n\nDIM A()\nX Y");
  prepareLine(*h.c);
  prepareLine(*h.c);
  prepareLine(*h.c);
  h.compileLine();
  prepareLine(*h.c);
  h.compileLine();
  ASSERT_EQ(h.block.count(), 2);
  EXPECT_EQ(h.block.data()[0], 0xAB);
  EXPECT_EQ(word(h.block, 4), 2);
  EXPECT_EQ(word(h.block, 6), 2);
  // entry 1 at byte 8: line, column, number, severity
  EXPECT_EQ(word(h.block, 8), 3);
  EXPECT_EQ(word(h.block, 10), 6);
  EXPECT_EQ(word(h.block, 12), 2082);
  EXPECT_EQ(word(h.block, 14), 2);
  EXPECT_EQ(word(h.block, 16), 4);
  EXPECT_EQ(word(h.block, 20), 2030);
  // texts packed from byte 160
  std::string texts(reinterpret_cast<const char*>(h.block.data()) + 160, 12);
  EXPECT_EQ(texts, std::string("DIM A()\0X Y\0", 12));
  EXPECT_EQ(h.block.text(1), "X Y");
}

// A statement lists at most one error per rising severity.
TEST(ErrorSink, OneErrorPerRisingSeverity) {
  struct Case {
    std::vector<ErrorCode> reports;  // a warning (2060), errors (2030, 2040), a fatal error (9010)
    std::vector<int> listed;
  } cases[] = {
      {{E_EQUALS_EXPECTED, E_RPAREN_EXPECTED}, {2030}},
      {{E_EXTRA_TEXT, E_EQUALS_EXPECTED}, {2060, 2030}},
      {{E_EQUALS_EXPECTED, E_EXTRA_TEXT}, {2030}},
      {{E_EXTRA_TEXT, E_EQUALS_EXPECTED, E_DATA_FULL}, {2060, 2030, 9010}},
  };
  for (const Case& t : cases) {
    Harness h;
    h.begin("X");
    prepareLine(*h.c);
    for (ErrorCode e : t.reports) reportError(*h.c, e);
    EXPECT_EQ(h.errorNumbers(), t.listed);
    EXPECT_EQ(h.c->err.lastNumber, t.listed.back());
  }
}

TEST(ErrorSink, TwentyErrorsListNineteen) {
  Harness h;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "DIM A" + std::to_string(i) + "()\n";
  h.compile(text);
  EXPECT_EQ(h.block.count(), 19);
  EXPECT_EQ(h.c->err.unlisted, 1);
  EXPECT_EQ(h.block.highestSeverity(), 2);
  EXPECT_EQ(h.block.entry(18).line, 19);
  EXPECT_FALSE(h.c->emit.codeGeneration);
}

// Nineteen warnings fill the list; the error after them is not listed but
// still makes the compile fail, and the block says so.
TEST(ErrorSink, AnUnlistedErrorStillCounts) {
  Harness h;
  std::string text;
  for (int i = 0; i < 19; ++i) text += "LOCAL X\n";
  text += "DIM A()\n";
  h.compile(text);
  EXPECT_EQ(h.block.count(), 19);
  EXPECT_EQ(h.block.entry(18).number, 2210);
  EXPECT_EQ(h.c->err.unlisted, 1);
  EXPECT_EQ(h.block.highestSeverity(), 2);
  EXPECT_FALSE(h.c->emit.codeGeneration);
}

TEST(ErrorSink, LineTextsThatDoNotFitAreNotListed) {
  Harness h;
  std::string text;
  std::string longLine = "DIM" + std::string(240, ' ') + "A()";  // 246 characters
  for (int i = 0; i < 6; ++i) text += longLine + "\n";
  h.compile(text);
  // 4 texts of 247 bytes fill 988 of the 1024 bytes; the 5th does not fit.
  EXPECT_EQ(h.block.count(), 4);
  EXPECT_EQ(h.c->err.unlisted, 2);
  EXPECT_EQ(h.block.text(3).size(), 246u);

  // The next compile lists its errors normally again.
  h.compile("DIM A()\nDIM B()");
  EXPECT_EQ(h.block.count(), 2);
  EXPECT_EQ(h.c->err.unlisted, 0);
  EXPECT_EQ(h.block.text(0), "DIM A()");
  EXPECT_EQ(h.block.text(1), "DIM B()");
  EXPECT_EQ(h.block.entry(2).number, 0) << "nothing is left from the earlier compile";
}

TEST(ErrorSink, ErrorsAfterTheLastLineCarryTheirOwnSite) {
  Harness h;
  h.begin("X");
  prepareLine(*h.c);
  reportErrorSite(*h.c, E_UNDEFINED_LABEL, 7, 0, "LOOP");
  ASSERT_EQ(h.block.count(), 1);
  EXPECT_EQ(h.block.entry(0).line, 7);
  EXPECT_EQ(h.block.entry(0).column, 0);
  EXPECT_EQ(h.block.text(0), "LOOP");
}

TEST(ErrorSink, AWarningDoesNotStopCodeGeneration) {
  Harness h;
  h.compile("ABCDEFGHIJKLMNOPQ = 1\nX = 2");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{2010});
  EXPECT_EQ(h.block.highestSeverity(), 1);
  EXPECT_TRUE(h.c->emit.codeGeneration);
  EXPECT_EQ(h.c->driver.entryPoint, 1);
}

}  // namespace
}  // namespace corvane::compiler
