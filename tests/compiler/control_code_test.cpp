// Control flow and subroutines: source -> the instructions that decide the
// order of execution (jumps and their targets, frames, calls), the event
// table and the entry point.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/symbol_codes.h"
#include "compiler_harness.h"
#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Program;
using Code = std::vector<std::string>;

Code statementsOf(const Program& p) { return p.code(1, p.codeEnd() - 1); }

TEST(ControlCode, IfElseifElse) {
  Program p("IF A% THEN\nX% = 1\nELSEIF B% THEN\nX% = 2\nELSE\nX% = 3\nENDIF\n");
  ASSERT_TRUE(p.succeeded());
  EXPECT_EQ(statementsOf(p),
            (Code{"xSTO t:1 r:0 4", "JZ t:1 r:0 6", "xSTO t:1 r:0 8191", "LOD t:1 r:0 5", "JMP t:1 r:0 13",
                  "xSTO t:1 r:0 6", "JZ t:1 r:0 11", "xSTO t:1 r:0 8190", "LOD t:1 r:0 5", "JMP t:1 r:0 13",
                  "xSTO t:1 r:0 8189", "LOD t:1 r:0 5"}));
  // A Real condition is converted, as JZ pops one integer word.
  Program r("IF X THEN\nENDIF\nWHILE X# > 1\nWEND\n");
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ(r.code(1, 4), (Code{"xSTO t:3 r:0 4", "RTO t:1 r:0 0", "JZ t:1 r:0 4"}));
}

TEST(ControlCode, SingleLineIfCoversTheRestOfTheLine) {
  Program p("IF A% THEN B% = 1 : C% = 2\nD% = 3\n");
  ASSERT_TRUE(p.succeeded());
  EXPECT_EQ(statementsOf(p), (Code{"xSTO t:1 r:0 4", "JZ t:1 r:0 7", "xSTO t:1 r:0 8191", "LOD t:1 r:0 5",
                                   "xSTO t:1 r:0 8190", "LOD t:1 r:0 6", "xSTO t:1 r:0 8189", "LOD t:1 r:0 7"}));
  EXPECT_EQ(p.c->driver.entryPoint, 1) << "the IF starts the program, not its body";
}

TEST(ControlCode, Loops) {
  struct Case {
    const char* source;
    Code code;
  } cases[] = {
      // Limit and step are evaluated once into tfor%1 and sfor%1; the test
      // comes after the increment, so the body runs at least once.
      {"FOR I% = 1 TO 3\nNEXT",
       {"xSTO t:1 r:0 8191", "LOD t:1 r:0 4", "xSTO t:1 r:0 8190", "LOD t:1 r:0 5", "STO t:1 r:0 8189",
        "LOD t:1 r:0 6", "STO t:1 r:0 4", "STO t:1 r:0 6", "ADD t:1 r:0 0", "LOD t:1 r:0 4", "STO t:1 r:0 4",
        "STO t:1 r:0 5", "GTR t:1 r:0 0", "JZ t:1 r:0 7"}},
      {"FOR X = 5 DOWNTO 1 STEP 2\nENDFOR",
       {"xSTO t:1 r:0 8191", "ITO t:3 r:0 0", "LOD t:3 r:0 4", "xSTO t:1 r:0 8190", "ITO t:3 r:0 0",
        "LOD t:3 r:0 6", "xSTO t:1 r:0 8189", "ITO t:3 r:0 0", "LOD t:3 r:0 8", "STO t:3 r:0 4", "STO t:3 r:0 8",
        "SUB t:3 r:0 0", "LOD t:3 r:0 4", "STO t:3 r:0 4", "STO t:3 r:0 6", "LSS t:3 r:0 0", "JZ t:1 r:0 10"}},
      {"WHILE A%\nA% = 0\nWEND",
       {"xSTO t:1 r:0 4", "JZ t:1 r:0 6", "xSTO t:1 r:0 8191", "LOD t:1 r:0 4", "JMP t:1 r:0 1"}},
      {"REPEAT\nA% = 0\nUNTIL A%", {"xSTO t:1 r:0 8191", "LOD t:1 r:0 4", "xSTO t:1 r:0 4", "JZ t:1 r:0 1"}},
      // BREAK jumps to the end of its own loop.
      {"WHILE 1\nBREAK\nWEND\nREPEAT\nBREAK\nUNTIL 1",
       {"xSTO t:1 r:0 8191", "JZ t:1 r:0 5", "JMP t:1 r:0 5", "JMP t:1 r:0 1", "JMP t:1 r:0 8",
        "xSTO t:1 r:0 8190", "JZ t:1 r:0 5"}},
      {"GOTO L\nA% = 1\nL:\nGOTO L", {"JMP t:1 r:0 4", "xSTO t:1 r:0 8191", "LOD t:1 r:0 4", "JMP t:1 r:0 4"}},
  };
  for (const Case& t : cases) {
    Program p(std::string(t.source) + "\n");
    ASSERT_TRUE(p.succeeded()) << t.source << " " << ::testing::PrintToString(p.errors());
    EXPECT_EQ(statementsOf(p), t.code) << t.source;
  }
}

TEST(ControlCode, SubroutinesAndCalls) {
  Program p(
      "DECLARE LATER(N%)\n"
      "SUBROUTINE S(A%, VAR B)\nLOCAL L#\nIF A% THEN RETURN\nGOSUB LATER(A%)\nENDSUB\n"
      "SUBROUTINE LATER(N%)\nENDSUB\n"
      "GOSUB S(1, X)\n");
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  EXPECT_EQ(p.c->driver.entryPoint, 13) << "the DECLARE is not the program's start";
  uint16_t x = p.address("X");
  EXPECT_EQ(statementsOf(p),
            (Code{// S: the locals reserved and released on both ways out
                  "SP t:0 r:0 -4", "xSTO t:1 r:4 3", "JZ t:1 r:0 6", "SP t:0 r:0 4", "RET t:0 r:0 2",
                  // the forward call, resolved after the last line
                  "xSTO t:1 r:4 3", "xSTO t:8 r:0 8191", "xCALL t:0 r:0 11", "SP t:0 r:0 4", "RET t:0 r:0 2",
                  "SP t:0 r:0 0", "RET t:0 r:0 1",
                  // the main program: a global passed to a VAR parameter is
                  // a constant word holding its index
                  "xSTO t:1 r:0 8190", "xSTO t:8 r:0 8189", "xSTO t:8 r:0 8188", "xCALL t:0 r:0 1"}));
  EXPECT_EQ(p.image->data[8191], 9) << "return instruction";
  EXPECT_EQ(p.image->data[8189], x);
  EXPECT_EQ(p.image->data[8188], 17);
}

TEST(ControlCode, EventLabels) {
  Program p(
      "SUBROUTINE A\nENDSUB\nSUBROUTINE B\nENDSUB\n"
      "SUBROUTINE C\n_INIT:\n_7:\n_OTHER:\nENDSUB\n"
      "_TIMER:\nX% = 1\n_MOUSE:\n_101:\n_NAME:\n",
      true);
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  const EventTable& events = p.image->events;
  std::vector<std::pair<int, int>> table;
  for (int i = 0; i < events.count(); ++i) table.emplace_back(events.code(i), events.handler(i));
  // Each handler is preceded by a STOP that took the place of its label
  // line's LINE instruction.
  EXPECT_EQ(table, (std::vector<std::pair<int, int>>{
                       {20300, 12}, {20307, 12}, {20299, 12}, {-250, 16}, {-200, 20}, {101, 20}, {-1, 20}}));
  EXPECT_EQ(p.c->driver.entryPoint, 15) << "the STOP before the first handler";
  EXPECT_EQ(p.code(9, 20), (Code{"LINE t:0 r:0 5", "SP t:0 r:0 0", "STOP t:0 r:0 0", "LINE t:0 r:0 9",
                                 "STOP t:0 r:0 0", "RET t:0 r:0 0", "STOP t:0 r:0 0", "LINE t:0 r:0 11",
                                 "xSTO t:1 r:0 8191", "LOD t:1 r:0 4", "STOP t:0 r:0 0"}));
}

// Everything a compile produces depends on the text alone: compiling a
// program again, after a larger one, gives the same image, error list,
// listing and dump.
TEST(ControlCode, CompilingAgainGivesTheSameResult) {
  const std::string a =
      "$l3\nDECLARE G$(A$)\nSUBROUTINE F(X)\nLOCAL L\nWHILE 1\nBREAK\nWEND\nRETURN G$(\"a\") = \"b\"\nENDSUB\n"
      "SUBROUTINE G$(A$)\nRETURN A$\nENDSUB\n"
      "IF F(1) THEN\nELSEIF 2 THEN\nENDIF\nS$ = G$(T$)\n_MOUSE:\nGOTO END1\nEND1:\n";
  const std::string b = a + "FOR I = 1 TO 3\nNEXT\nDIM Z(9)\nRECTYPE R\nRECVAR Q$ 4\nENDREC\nX = 1 +\n";
  Program p(a);
  p.c->options.codeDumpRequested = true;
  p.c->options.programName = testing::outputFolder() + "/AGAIN";
  struct Snapshot {
    std::vector<std::string> code;
    std::vector<uint16_t> data;
    std::vector<uint8_t> block;
    std::string listing, dump;
    bool operator==(const Snapshot&) const = default;
  };
  auto snapshot = [&] {
    Snapshot s{p.code(0), {}, {}, {}, {}};
    s.data.assign(p.image->data.at(0), p.image->data.at(0) + DataArea::kImageWords);
    s.block.assign(p.block.data(), p.block.data() + ErrorBlock::kSize);
    s.listing = testing::readFile(testing::outputFolder() + "/AGAIN.lst");
    s.dump = testing::readFile(testing::outputFolder() + "/AGAIN.cod");
    return s;
  };
  p.compileAgain(a);
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  Snapshot first = snapshot();
  p.compileAgain(b);
  EXPECT_FALSE(p.succeeded());
  p.compileAgain(a);
  EXPECT_TRUE(first == snapshot());
  EXPECT_FALSE(first.dump.empty());
}

}  // namespace
}  // namespace corvane::compiler
