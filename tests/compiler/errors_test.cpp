// The error sink and the error block: the block's layout, the rules of the
// list, and what happens when it is full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/errors.h"
#include "compiler/scanner.h"
#include "compiler_harness.h"
#include "platform/le_words.h"
#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Harness;
using testing::Program;

uint16_t word(const ErrorBlock& b, size_t offset) { return readLe16(b.data() + offset); }

TEST(ErrorSink, BlockLayout) {
  Program p;
  p.block.data()[0] = 0xAB;  // bytes 0..3 belong to the shell
  p.compileAgain("\n\nDIM A()\nX Y");
  ASSERT_EQ(p.block.count(), 2);
  EXPECT_EQ(p.block.data()[0], 0xAB);
  EXPECT_EQ(word(p.block, 4), 2);
  EXPECT_EQ(word(p.block, 6), 2);
  // entry 1 at byte 8: line, column, number, severity
  EXPECT_EQ(word(p.block, 8), 3);
  EXPECT_EQ(word(p.block, 10), 6);
  EXPECT_EQ(word(p.block, 12), 2082);
  EXPECT_EQ(word(p.block, 14), 2);
  EXPECT_EQ(word(p.block, 16), 4);
  EXPECT_EQ(word(p.block, 20), 2030);
  // texts packed from byte 160
  std::string texts(reinterpret_cast<const char*>(p.block.data()) + 160, 12);
  EXPECT_EQ(texts, std::string("DIM A()\0X Y\0", 12));
  EXPECT_EQ(p.block.text(1), "X Y");
  EXPECT_EQ(ErrorBlock(p.block.bytes()), p.block) << "a copy taken from the bytes";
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

// Nineteen warnings fill the list; the error after them is not listed but
// still makes the compile fail, and the block says so.
TEST(ErrorSink, AnUnlistedErrorStillCounts) {
  std::string text;
  for (int i = 0; i < 19; ++i) text += "LOCAL X\n";
  text += "DIM A()\n";
  Program p(text);
  EXPECT_EQ(p.block.count(), 19);
  EXPECT_EQ(p.block.entry(18).number, 2210);
  EXPECT_EQ(p.c->err.unlisted, 1);
  EXPECT_EQ(p.block.highestSeverity(), 2);
  EXPECT_FALSE(p.c->emit.codeGeneration);
  EXPECT_FALSE(p.succeeded());
}

TEST(ErrorSink, LineTextsThatDoNotFitAreNotListed) {
  std::string text;
  std::string longLine = "DIM" + std::string(240, ' ') + "A()";  // 246 characters
  for (int i = 0; i < 6; ++i) text += longLine + "\n";
  Program p(text);
  // 4 texts of 247 bytes fill 988 of the 1024 bytes; the 5th does not fit.
  EXPECT_EQ(p.block.count(), 4);
  EXPECT_EQ(p.c->err.unlisted, 2);
  EXPECT_EQ(p.block.text(3).size(), 246u);

  // The next compile lists its errors normally again.
  p.compileAgain("DIM A()\nDIM B()");
  EXPECT_EQ(p.block.count(), 2);
  EXPECT_EQ(p.c->err.unlisted, 0);
  EXPECT_EQ(p.block.text(0), "DIM A()");
  EXPECT_EQ(p.block.text(1), "DIM B()");
  EXPECT_EQ(p.block.entry(2).number, 0) << "nothing is left from the earlier compile";
}

TEST(ErrorSink, AWarningDoesNotStopCodeGeneration) {
  Program p("ABCDEFGHIJKLMNOPQ = 1\nX = 2");
  EXPECT_EQ(p.errorNumbers(), std::vector<int>{2010});
  EXPECT_EQ(p.block.highestSeverity(), 1);
  EXPECT_TRUE(p.c->emit.codeGeneration);
  EXPECT_TRUE(p.succeeded());
  EXPECT_EQ(p.c->driver.entryPoint, 1);
}

}  // namespace
}  // namespace corvane::compiler
