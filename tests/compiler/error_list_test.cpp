// Programs -> the error list the driver hands over: line, column (0-based),
// number and severity of each entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/error_codes.h"
#include "compiler/message_table.h"
#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Program;
using Errors = std::vector<std::string>;

struct Case {
  const char* source;
  Errors errors;
};

void expectErrors(const Case* first, const Case* last) {
  for (const Case* t = first; t != last; ++t) {
    Program p(std::string(t->source) + "\n");
    EXPECT_EQ(p.errors(), t->errors) << t->source;
  }
}

TEST(ErrorList, ControlFlowAndSubroutines) {
  static const Case cases[] = {
      {"GOTO PRINT", {"1:5 2015/2"}},
      {"GOTO 10", {"1:5 2080/2"}},
      {"IF X Y = 1", {"1:5 2052/2"}},
      {"IF 1 THEN\nELSEIF 2 X\nENDIF", {"2:9 2052/2"}},
      {"FOR I = 1 UPTO 3\nNEXT", {"1:10 2072/2"}},
      {"FOR I = 1 TO 3 X\nNEXT", {"1:15 2074/2"}},
      {"FOR A$ = 1 TO 2\nNEXT", {"1:4 2076/2"}},
      {"DIM A(3)\nFOR A = 1 TO 2\nNEXT", {"2:4 2076/2"}},
      {"SUBROUTINE S\nSUBROUTINE T\nENDSUB\nENDSUB", {"2:11 2090/2"}},
      {"SUBROUTINE S(A B)\nENDSUB\nX = 1", {"1:15 2094/2"}},
      {"SUBROUTINE S(A(1))\nENDSUB\nX = 1", {"1:15 2097/2"}},
      {"GOSUB NOWHERE()", {"1:6 2100/2"}},
      {"X = 1\nSUBROUTINE S\nENDSUB", {"2:11 2106/2"}},
      {"SUBROUTINE S(A)\nENDSUB\nGOSUB S()", {"3:8 2110/2"}},
      {"SUBROUTINE S(A)\nENDSUB\nGOSUB S(1, 2)", {"3:11 2112/2"}},
      {"SUBROUTINE S\nENDSUB\nGOSUB S(1)", {"3:8 2040/2"}},
      {"SUBROUTINE S\nENDSUB\nGOSUB S", {"3:7 2092/2"}},
      {"SUBROUTINE S(A, A)\nENDSUB", {"1:16 2120/2"}},
      {"SUBROUTINE _S\nENDSUB", {"1:11 2122/2"}},
      {"DECLARE S(A%)\nSUBROUTINE S(B%)\nENDSUB\nX = 1", {"2:13 2124/2"}},
      {"DECLARE S(A%)\nSUBROUTINE S\nENDSUB\nX = 1", {"2:12 2124/2"}},
      {"L:\nL:", {"2:0 2300/1"}},
      {"ENDIF", {"1:0 2400/2"}},
      {"ELSE", {"1:0 2402/2"}},
      {"ELSEIF 1", {"1:0 2402/2"}},
      {"NEXT", {"1:0 2420/2"}},
      {"WEND", {"1:0 2430/2"}},
      {"UNTIL 1", {"1:0 2440/2"}},
      {"WHILE 1\nENDIF", {"2:0 2400/2"}},
      {"IF 1 THEN\nWHILE 1\nENDIF\nWEND", {"3:0 2520/2"}},
      {"FOR I = 1 TO 2\nIF 1 THEN\nNEXT", {"3:4 2500/2"}},
      {"WHILE 1\nFOR I = 1 TO 2\nWEND", {"3:0 2510/2"}},
      {"FOR I = 1 TO 2\nREPEAT\nNEXT", {"3:4 2530/2"}},
      {"BREAK", {"1:0 2600/2"}},
      {"RETURN 1", {"1:0 2610/2"}},
      {"SUBROUTINE S(RECORD NOTYPE R)\nENDSUB", {"1:20 2630/2"}},
      {"RECTYPE T\nRECVAR K%\nENDREC\nSUBROUTINE S(RECORD T R)\nENDSUB\nGOSUB S(X)", {"6:8 2636/2"}},
      {"RECTYPE T\nRECVAR K%\nENDREC\nRECTYPE U\nRECVAR J%\nENDREC\nRECORD U Q\n"
       "SUBROUTINE S(RECORD T R)\nENDSUB\nGOSUB S(Q)",
       {"10:8 2710/2"}},
      {"RECTYPE T\nRECVAR K%\nENDREC\nRECORD T Q\nSUBROUTINE S\nRETURN Q\nENDSUB", {"6:8 2650/2"}},
      {"SUBROUTINE S(VAR A%)\nENDSUB\nGOSUB S(1)", {"3:8 2700/2"}},
      {"SUBROUTINE S(VAR A%)\nENDSUB\nGOSUB S(B)", {"3:8 2710/2"}},
      {"SUBROUTINE S(VAR A%())\nENDSUB\nGOSUB S(B%)", {"3:8 2710/2"}},
      {"SUBROUTINE S%\nRETURN \"x\"\nENDSUB", {"2:10 3001/2"}},
      {"SUBROUTINE S$\nRETURN 1\nENDSUB", {"2:8 3001/2"}},
      {"ENDSUB\nX = 1", {"1:0 2612/2"}},
      {"SUBROUTINE S\nGOTO NOWHERE\nENDSUB", {"2:0 2310/2"}},
  };
  expectErrors(std::begin(cases), std::end(cases));
}

// The error list's rules: one entry per rising severity in a statement;
// after the first error no code is generated but entries keep being
// collected; a statement that ends its line draws 2060 for what follows.
TEST(ErrorList, CollectingErrors) {
  static const Case cases[] = {
      // an error, then a warning in the same statement: one entry
      {"X = (1 + \"a\") ABCDEFGHIJKLMNOPQ", {"1:9 3001/2"}},
      // a warning, then an error: two entries
      {"ABCDEFGHIJKLMNOPQ = \"a\"", {"1:0 2010/1", "1:18 3001/2"}},
      {"X = 1 : Y = (2 : Z = \"a\"", {"1:15 2040/2"}},
      {"X = 1 : Y = 2 Z = 3", {"1:14 2060/1"}},
      {"FOR I = 1 TO 3 : X = I\nNEXT", {"1:15 2060/1"}},
      {"FOR I = 1 TO 3\nNEXT I", {"2:5 2060/1"}},
      {"L1: X = 1\nGOTO L1", {"1:4 2060/1"}},
      {"IF 1 THEN\nELSE X = 1\nENDIF", {"2:5 2060/1"}},
      {"X = 1 : REM anything \" here\nY = 2", {}},
      // code generation is off after line 1; lines 2 and 3 still report
      {"X = (\nY = \"a\" + 1\nZ = 1 +", {"1:5 2045/2", "2:10 3001/2", "3:7 2045/2"}},
      {"PRINT 1 : PRINT 2", {}},
      {"PRINT 1 PRINT 2", {"1:8 2060/1"}},
      {"LINE X", {"1:5 2810/2"}},
      {"1 = X", {"1:0 2099/2"}},
      {"THEN", {"1:0 2099/2"}},
      {"RECTYPE T\nX = 1\nENDREC", {"2:0 2622/2"}},
  };
  expectErrors(std::begin(cases), std::end(cases));
}

// Block ends met while code generation is off neither go below an empty
// block nor raise errors later: the correct blocks after them compile
// without complaint.
TEST(ErrorList, BlockEndsWithoutCodeGenerationAddNoErrors) {
  Program p(
      "X = (\n"
      "NEXT\nENDIF\nWEND\nUNTIL 1\nENDIF\n"
      "IF 1 THEN\nELSE\nENDIF\n"
      "WHILE 1\nBREAK\nWEND\n"
      "FOR I = 1 TO 2\nNEXT\n");
  EXPECT_EQ(p.errors(), Errors{"1:5 2045/2"});
  EXPECT_EQ(p.c->flow.ifDepth, 0);
  EXPECT_EQ(p.c->flow.loopDepth, 0);
}

TEST(ErrorList, EndOfProgramChecks) {
  static const Case cases[] = {
      // comments and declarations only: no executable statement
      {"REM nothing\nDIM A(3)\nRECTYPE T\nRECVAR K%\nENDREC\nDECLARE S", {"6:0 3200/2"}},
      // the first open block only, in the order IF, FOR, WHILE, REPEAT
      {"FOR I = 1 TO 2\nIF 1 THEN\nREPEAT", {"3:0 2410/2"}},
      {"REPEAT\nWHILE 1", {"2:0 2432/2"}},
      {"REPEAT", {"1:0 2442/2"}},
      // blocks a subroutine leaves open count at the end of the program
      // only, after the check for a main program, and nothing outside the
      // subroutine closes them
      {"SUBROUTINE S\nIF X THEN\nENDSUB\nREM end", {"4:0 3200/2"}},
      {"SUBROUTINE S\nFOR I = 1 TO 2\nENDSUB\nX = 1", {"4:0 2422/2"}},
      {"SUBROUTINE S\nWHILE 1\nENDSUB\nIF 1 THEN", {"4:0 2410/2"}},
      {"SUBROUTINE S\nIF X THEN\nENDSUB\nENDIF", {"4:0 2400/2"}},
      {"SUBROUTINE S\nFOR I = 1 TO 2\nENDSUB\nNEXT", {"4:0 2420/2"}},
      // no executable statement and an open block: the first error only
      {"DECLARE S\nX", {"2:1 2030/2"}},
      // undefined labels at their first use, then undefined subroutines;
      // at most the first of them is listed
      {"X = 1\nGOTO FAR\nGOTO FAR", {"2:0 2310/2"}},
      {"DECLARE NEVER\nX = 1", {"2:0 2100/2"}},
  };
  expectErrors(std::begin(cases), std::end(cases));

  Program label("X = 1\n\nGOTO FAR\n");
  EXPECT_EQ(label.block.text(0), "FAR") << "an undefined label lists its name";
  Program never("DECLARE NEVER(A)\nX = 1\n");
  EXPECT_EQ(never.block.text(0), "NEVER");
}

TEST(ErrorList, TwentyErrorsListNineteenAndTheCompileFails) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "X = \"a\" + " + std::to_string(i) + "\n";
  Program p(text);
  EXPECT_EQ(p.block.count(), 19);
  EXPECT_EQ(p.block.entry(18).line, 19);
  EXPECT_EQ(p.c->err.unlisted, 1);
  EXPECT_EQ(p.block.highestSeverity(), 2);
  EXPECT_FALSE(p.c->emit.codeGeneration);
  EXPECT_FALSE(p.succeeded());
}

TEST(ErrorList, LimitsOfTheBlockStacksAndTheEventTable) {
  std::string deep;
  for (int i = 0; i < 33; ++i) deep += "IF 1 THEN\n";
  Program p(deep);
  EXPECT_EQ(p.errors(), Errors{"33:9 8010/2"});

  std::string events = "X = 1\n";
  for (int i = 1; i <= 101; ++i) events += "_" + std::to_string(i) + ":\n";
  Program q(events);
  EXPECT_EQ(q.errors(), Errors{"102:0 9050/3"});
}

TEST(ErrorList, MessagesAndDescriptions) {
  EXPECT_EQ(messageFor(3), " Fatal Error ");
  EXPECT_EQ(messageText("9010"), " out of data memory !");
  EXPECT_EQ(messageText("4242"), " undefined message");
  EXPECT_EQ(messageText(""), "");
  // Every error of the table is found by its number, with its own text.
  for (const CompileError& e : kCompileErrors) {
    EXPECT_EQ(errorDescription(e.code), e.description) << e.code;
    EXPECT_EQ(findCompileError(e.code), &e);
    EXPECT_FALSE(e.description.empty() || e.description.back() == '.') << e.code;
    EXPECT_TRUE(e.severity >= kWarning && e.severity <= kFatal) << e.code;
  }
  EXPECT_EQ(errorDescription(4242), "unknown error");
  EXPECT_EQ(findCompileError(4242), nullptr);
  EXPECT_EQ(errorDescription(2310, "FAR"), "the label FAR is used but never defined");
  EXPECT_EQ(errorDescription(2100, "GOSUB F()"), errorDescription(2100)) << "a line is not a name";
}

}  // namespace
}  // namespace corvane::compiler
