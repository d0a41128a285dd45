// Expressions and assignment: source -> the instructions that decide what
// the statement does, and source -> the errors with their columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Program;
using Code = std::vector<std::string>;

std::string at(const char* format, int operand) { return format + std::to_string(operand); }

// The code of the last line of the text: everything after the code of the
// lines before it, up to the final STOP.
Code lastLineCode(const std::string& declarations, const std::string& statement) {
  Program before(declarations + "STOP\n");
  Program p(declarations + statement + "\n");
  EXPECT_TRUE(p.succeeded()) << statement;
  // `before` ends with its STOP statement's STO "" and PRO 90 and the final STOP.
  return p.code(before.codeEnd() - 3, p.codeEnd() - 1);
}

TEST(ExpressionCode, TypesRiseAndConvert) {
  struct Case {
    const char* source;
    Code code;
  } cases[] = {
      // 1 pushed as integer, raised to real by 2.5 (converted below the
      // top), then converted to the target.
      {"A% = 1 + 2.5",
       {"xSTO t:1 r:0 8191", "xSTO t:3 r:0 8189", "xITO t:3 r:1 0", "xADD t:3 r:0 0", "RTO t:1 r:0 0",
        "LOD t:1 r:0 4"}},
      {"X = 2 * 3 + 4",
       {"xSTO t:1 r:0 8191", "xSTO t:1 r:0 8190", "xMUL t:1 r:0 0", "xSTO t:1 r:0 8189", "xADD t:1 r:0 0",
        "ITO t:3 r:0 0", "LOD t:3 r:0 4"}},
      // Operators of one level associate to the left; a leading minus
      // negates the first term.
      {"X% = -A% * B% / C%",
       {"xSTO t:1 r:0 5", "xSTO t:1 r:0 6", "xMUL t:1 r:0 0", "xSTO t:1 r:0 7", "xDIV t:1 r:0 0",
        "xNEG t:1 r:0 0", "LOD t:1 r:0 4"}},
      // The right side of a comparison starts from the left's type.
      {"I% = D# > J%",
       {"xSTO t:4 r:0 5", "xSTO t:1 r:0 9", "xITO t:4 r:0 0", "xGTR t:4 r:0 0", "LOD t:1 r:0 4"}},
      {"I% = J% < D#",
       {"xSTO t:1 r:0 5", "xSTO t:4 r:0 6", "xITO t:4 r:1 0", "xLSS t:4 r:0 0", "LOD t:1 r:0 4"}},
      // Parentheses keep the expression chained to its end.
      {"X = (A + B) * C",
       {"xSTO t:3 r:0 6", "xSTO t:3 r:0 8", "xADD t:3 r:0 0", "xSTO t:3 r:0 10", "xMUL t:3 r:0 0",
        "LOD t:3 r:0 4"}},
      {"S$ = A$ + \"x\"", {"xSTO t:6 r:0 5", "xSTO t:10 r:0 8191", "xCAT t:6 r:0 0", "LOD t:6 r:0 4"}},
      // The argument is converted to the function's argument type; the
      // result is read from word 0.
      {"X = EXP(1)", {"xSTO t:1 r:0 8191", "xITO t:3 r:0 0", "xFUN t:3 r:0 19", "xSTO t:3 r:0 0", "LOD t:3 r:0 4"}},
      {"X# = LEN%(A$) + 1",
       {"xSTO t:6 r:0 8", "xFUN t:6 r:0 24", "xSTO t:1 r:0 0", "xSTO t:1 r:0 8191", "xADD t:1 r:0 0",
        "ITO t:4 r:0 0", "LOD t:4 r:0 4"}},
      // STR$ takes any type: the FUN's type field says which.
      {"S$ = STR$(D#)", {"xSTO t:4 r:0 5", "xFUN t:4 r:0 13", "xSTO t:6 r:0 0", "LOD t:6 r:0 4"}},
      // Each argument is converted to its own type: MID$ takes a string and
      // two integers.
      {"S$ = MID$(A$, 2.5, N%)",
       {"xSTO t:6 r:0 5", "xSTO t:3 r:0 8190", "xRTO t:1 r:0 0", "xSTO t:1 r:0 6", "xFUN t:1 r:0 5",
        "xSTO t:6 r:0 0", "LOD t:6 r:0 4"}},
      {"E% = ERROR%()", {"xFUN t:1 r:0 2", "xSTO t:1 r:0 0", "LOD t:1 r:0 4"}},
  };
  for (const Case& t : cases) {
    Program p(std::string(t.source) + "\n");
    ASSERT_TRUE(p.succeeded()) << t.source << " " << ::testing::PrintToString(p.errors());
    EXPECT_EQ(p.code(1, p.codeEnd() - 1), t.code) << t.source;
  }
}

// AND, OR and NOT work on integers: other numbers are converted first, so
// that the one-word operators never meet a two-word value.
TEST(ExpressionCode, LogicalOperatorsTakeIntegers) {
  Program p("I% = X AND NOT Y OR J%\n");
  ASSERT_TRUE(p.succeeded());
  EXPECT_EQ(p.code(1, p.codeEnd() - 1),
            (Code{"xSTO t:3 r:0 5", "xRTO t:1 r:0 0", "xSTO t:3 r:0 7", "xRTO t:1 r:0 0", "xNOT t:1 r:0 0",
                  "xAND t:1 r:0 0", "xSTO t:1 r:0 9", "xOR t:1 r:0 0", "LOD t:1 r:0 4"}));
}

TEST(ExpressionCode, LibraryCalls) {
  // The name, the argument, the argument words, PRO 134; the Long result
  // converted for the target.
  Program p("X = _USER.MessageBeep(0)\n");
  ASSERT_TRUE(p.succeeded());
  EXPECT_EQ(p.code(1, p.codeEnd() - 1), (Code{"xSTO t:10 r:0 8191", "xSTO t:1 r:0 8190", "xSTO t:1 r:0 8189",
                                              "xPRO t:2 r:0 134", "LTO t:3 r:0 0", "LOD t:3 r:0 4"}));
  EXPECT_EQ(p.image->strings.text(p.image->data[8191]), "USER.MESSAGEBEEP");
  EXPECT_EQ(p.image->data[8189], 1);

  // VAR passes a variable's word index for the run time to turn into a
  // pointer (137/1 for an array); a string argument is passed as a
  // pointer, two words. WINDOWS functions go by their name alone.
  Program q("DIM B%(4)\nL& = _WINDOWS.Get_Thing(VAR N%, VAR B%, \"t\", 2.5)\n");
  ASSERT_TRUE(q.succeeded()) << ::testing::PrintToString(q.errors());
  uint16_t n = q.address("N%");
  EXPECT_EQ(q.code(1, q.codeEnd() - 1),
            (Code{"xSTO t:10 r:0 8187", "xSTO t:1 r:0 8186", "xPRO t:1 r:0 137", "xSTO t:1 r:0 8185",
                  "xPRO t:1 r:0 393", "xSTO t:10 r:0 8184", "xPRO t:6 r:0 137", "xSTO t:3 r:0 8182",
                  "xSTO t:1 r:0 8181", "xPRO t:2 r:0 134", "LOD t:2 r:0 4"}));
  EXPECT_EQ(q.image->strings.text(q.image->data[8187]), "GET_THING");
  EXPECT_EQ(q.image->data[8186], n);
  EXPECT_EQ(q.image->data[8185], q.address("B%"));
  EXPECT_EQ(q.image->data[8181], 2 + 2 + 2 + 2) << "argument words";
}

TEST(ExpressionCode, Records) {
  const std::string records =
      "RECTYPE T\nRECVAR N$ 3, K%\nENDREC\nRECORD T R, S\n"
      "SUBROUTINE P(RECORD T Q)\nQ = R\nQ.N$ = NIL\nQ.K% = 1\nENDSUB\n";
  Program p(records + "STOP\n");
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  const int r = p.address("R");
  const int s = p.address("S");
  struct Case {
    const char* statement;
    Code code;
  } cases[] = {
      // A whole record is copied from the word index on the stack; the
      // target's index is not pushed (MOV would never pop it).
      {"S = R", {"xSTO t:9 r:0 " + std::to_string(r), at("MOV t:9 r:0 ", s), "PAR t:1 r:0 6"}},
      {"R = NIL", {at("NLL t:9 r:0 ", r), "PAR t:1 r:0 6"}},
      // A field: its word offset pushed by REC and added by the record flag.
      {"R.K% = 7", {"REC t:1 r:0 8188", "xSTO t:1 r:0 8187", at("LOD t:1 r:8 ", r)}},
      {"R.N$ = \"ab\"", {"xSTO t:10 r:0 8188", at("LOD t:7 r:0 ", r), "PAR t:1 r:0 3"}},
      {"X$ = R.N$", {at("xSTO t:7 r:0 ", r), "xPAR t:1 r:0 3", "xITO t:6 r:0 0", "LOD t:6 r:0 14"}},
      // NIL clears exactly the field (with its filler byte): no REC, whose
      // offset NLL would not take.
      {"S.N$ = NIL", {at("NLL t:7 r:0 ", s), "PAR t:1 r:0 4"}},
  };
  for (const Case& t : cases) EXPECT_EQ(lastLineCode(records, t.statement), t.code) << t.statement;

  // A record parameter lives behind a frame word: MOV would apply its flags
  // to the source as well, so the record is copied in chunks through a
  // scratch word, and NIL of a field at an offset stores zero words.
  Program sub(records + "STOP\n");
  EXPECT_EQ(sub.code(2, 13),
            (Code{at("xSTO t:9 r:0 ", r), "LOD t:1 r:0 1", "STO t:2 r:1 1", "LOD t:2 r:5 2", "REC t:1 r:0 8191",
                  "REC t:1 r:0 8191", "STO t:1 r:9 1", "LOD t:1 r:13 2", "NLL t:7 r:5 2", "PAR t:1 r:0 4",
                  "REC t:1 r:0 8190"}));
}

TEST(ExpressionCode, NilOnAFieldBehindAFrameAtAnOffset) {
  Program p("RECTYPE T\nRECVAR K%, N$ 5\nENDREC\nSUBROUTINE P(RECORD T Q)\nQ.N$ = NIL\nENDSUB\nSTOP\n");
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  // Field N$ at byte 2, six bytes with its filler: words 1 to 3 of the record.
  EXPECT_EQ(p.code(2, 7), (Code{"REC t:1 r:0 8187", "STO t:2 r:0 8188", "LOD t:2 r:13 2", "REC t:1 r:0 8186",
                                "STO t:1 r:0 8188"}));
  EXPECT_EQ(p.image->data[8187], 1);
  EXPECT_EQ(p.image->data[8186], 3);
}

TEST(ExpressionCode, Arrays) {
  Program p("DIM A%(3, 4)\nA%(2, I%) = A%(1, 1) * 2\n");
  ASSERT_TRUE(p.succeeded());
  uint16_t a = p.address("A%");
  EXPECT_EQ(p.code(1, p.codeEnd() - 1),
            (Code{"xSTO t:1 r:0 8186", at("xSTO t:1 r:0 ", p.address("I%")), at("ARR t:2 r:0 ", a),
                  "xSTO t:1 r:0 8185", "xSTO t:1 r:0 8184", at("xARR t:2 r:0 ", a), at("xSTO t:1 r:2 ", a),
                  "xSTO t:1 r:0 8183", "xMUL t:1 r:0 0", at("LOD t:1 r:2 ", a)}));
}

TEST(ExpressionCode, Errors) {
  struct Case {
    const char* source;
    std::vector<std::string> errors;
  } cases[] = {
      {"IF A$ = 5 THEN", {"1:8 3001/2"}},  // the right side starts as a string
      {"IF 5 = (A$) THEN", {"1:5 3004/2"}},
      {"X$ = \"x\" - \"y\"", {"1:9 3002/2"}},
      {"C$ = 1", {"1:3 3001/2"}},  // at the '='
      {"X = 2^2", {"1:5 2060/1"}},
      {"X = _A.F() * 2", {"1:11 2060/1"}},
      {"X = LEFT$(\"abc\")", {"1:15 2110/2"}},
      {"X$ = LEFT$(\"abc\", 1, 2)", {"1:21 2112/2"}},
      {"X = LEN% + 1", {"1:9 2092/2"}},
      {"X = (1 + 2", {"1:10 2040/2"}},
      {"X = * 2", {"1:4 2045/2"}},
      {"X = Y(1)", {"1:5 2140/2"}},
      {"X = Y.Z", {"1:5 2636/2"}},
      {"X = 1 Y", {"1:6 2060/1"}},
      {"X 1", {"1:2 2030/2"}},
      {"I% = A% NOT B%", {"1:8 2047/2"}},
      {"X = _K32", {"1:8 2045/2"}},
      {"X = A$(1) = 2", {"1:6 2140/2"}},
      {"LEN% = 1", {"1:0 2015/2"}},
      {"DIM A(2)\nA(1, 2) = 0", {"2:3 2112/2"}},
      {"DIM A(2, 2)\nA(1) = 0", {"2:3 2110/2"}},
      {"DIM A(2)\nA(\"x\") = 0", {"2:5 3001/2"}},
      {"RECTYPE T\nRECVAR K%\nENDREC\nRECORD T R\nR.Q = 1", {"5:2 2634/2"}},
      {"RECTYPE T\nRECVAR K%\nENDREC\nRECORD T R\nX = R + 1", {"5:8 3001/2"}},
      {"RECTYPE T\nRECVAR K%\nENDREC\nRECORD T R\nR = X", {"5:2 2632/2"}},
      {"RECTYPE T\nRECVAR K%\nENDREC\nRECORD T R\nR.K% = NIL", {"5:7 2644/2"}},
      {"X = NIL", {"1:4 2644/2"}},
      {"SUBROUTINE S\nENDSUB\nS = 1", {"3:2 2108/2"}},  // at the symbol after the name
      {"SUBROUTINE S(A$)\nA$ = \"x\"\nENDSUB", {"2:3 2720/2"}},
      {"SUBROUTINE S\nLOCAL L\nX = _K.F(VAR L)\nENDSUB", {"3:13 2204/2"}},
      {"SUBROUTINE S(VAR P)\nX = _K.F(VAR P)\nENDSUB", {"2:13 2204/2"}},
  };
  for (const Case& t : cases) {
    Program p(std::string(t.source) + "\n");
    EXPECT_EQ(p.errors(), t.errors) << t.source;
  }
}

}  // namespace
}  // namespace corvane::compiler
