// Compiled programs run in the interpreter; the results are read from the
// data area afterwards.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Program;

// Compiles and runs; the run must end at an instruction (not abandoned).
void compileAndRun(Program& p) {
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  p.run();
  EXPECT_EQ(p.machine->lastRunEnd(), RunEnd::Instruction);
}

TEST(Run, ArithmeticAndConversions) {
  Program p(
      "A% = 7 / (-2)\n"
      "X = 1 + 2.5\n"
      "L& = 70000L\n"
      "I% = L&\n"
      "T% = -2.7\n"
      "D# = 1 / 3D0 * 3\n"
      "C% = 2 < 3\n"
      "E% = X > 3 AND A% < 0\n"
      "N% = NOT 0\n"
      "U = NEVERSET + 1\n"
      "S$ = \"ab\" + \"cd\" + \"e\"\n"
      "B# = 1.5! * 2 + 1!\n");
  compileAndRun(p);
  EXPECT_EQ(p.integer("A%"), -3);
  EXPECT_FLOAT_EQ(p.real("X"), 3.5f);
  EXPECT_EQ(p.longValue("L&"), 70000);
  EXPECT_EQ(p.integer("I%"), 4464);
  EXPECT_EQ(p.integer("T%"), -2);
  EXPECT_DOUBLE_EQ(p.doubleValue("D#"), 1.0);
  EXPECT_EQ(p.integer("C%"), -1);
  EXPECT_EQ(p.integer("E%"), -1);
  EXPECT_EQ(p.integer("N%"), -1);
  EXPECT_FLOAT_EQ(p.real("U"), 1.0f) << "an undeclared name is a variable holding 0";
  EXPECT_EQ(p.string("S$"), "abcde");
  EXPECT_DOUBLE_EQ(p.doubleValue("B#"), 4.0) << "! constants are double constants";
  EXPECT_EQ(p.machine->sp, MachineState::kStackTop);
}

TEST(Run, ForLoops) {
  struct Case {
    const char* loop;
    int body;  // the loop variable's values as digits
    int after;
  } cases[] = {
      {"FOR I% = 1 TO 3", 123, 4},
      {"FOR I% = 5 TO 1", 5, 6},
      {"FOR I% = 5 DOWNTO 1 STEP 2", 531, -1},
      {"FOR I% = 1 TO 7 STEP 3", 147, 10},
  };
  for (const Case& t : cases) {
    Program p(std::string(t.loop) + "\nS% = S% * 10 + I%\nNEXT\n");
    compileAndRun(p);
    EXPECT_EQ(p.integer("S%"), t.body) << t.loop;
    EXPECT_EQ(p.integer("I%"), t.after) << t.loop;
  }
  // Loops over integers and reals at one depth keep their own limit and step.
  Program mixed(
      "FOR I% = 1 TO 2\nNEXT\nFOR X = 0.5 TO 1.5 STEP 0.5\nN% = N% + 1\nNEXT\n"
      "FOR J% = 1 TO 4\nM% = M% + 1\nNEXT\n");
  compileAndRun(mixed);
  EXPECT_EQ(mixed.integer("N%"), 3);
  EXPECT_EQ(mixed.integer("M%"), 4);
}

TEST(Run, IfBlocksAndSingleLineIf) {
  // Two IF blocks with ELSEIF at the same depth: each jumps to its own end.
  const char* text =
      "IF A% = 1 THEN\nR% = 10\nELSEIF A% = 2 THEN\nR% = 20\nELSE\nR% = 30\nENDIF\n"
      "IF B% = 1 THEN\nQ% = 1\nELSEIF B% = 2\nQ% = 2\nENDIF\n"
      "IF R% = 30 THEN Z% = 1 : W% = 2\n"
      "IF R% = 31 THEN V% = 1 : W% = 3\n";
  Program p(text);
  compileAndRun(p);
  EXPECT_EQ(p.integer("R%"), 30);
  EXPECT_EQ(p.integer("Q%"), 0);
  EXPECT_EQ(p.integer("Z%"), 1);
  EXPECT_EQ(p.integer("V%"), 0) << "a false single-line IF skips all its statements";
  EXPECT_EQ(p.integer("W%"), 2);

  Program q(std::string("A% = 2\nB% = 2\n") + text);
  compileAndRun(q);
  EXPECT_EQ(q.integer("R%"), 20);
  EXPECT_EQ(q.integer("Q%"), 2);
}

// The condition of IF and ELSEIF is converted to integer like WHILE's: a
// Real, Long or Double condition tested 5000 times leaves no word behind.
TEST(Run, IfConditionsOfOtherTypesLeaveNothingOnTheStack) {
  Program p(
      "X = 2.5 : L& = 1 : D# = 0\n"
      "FOR I% = 1 TO 5000\n"
      "IF X THEN N% = N% + 1\n"
      "IF D# THEN\nM% = M% + 1\nELSEIF L& THEN\nK% = K% + 1\nENDIF\n"
      "NEXT\n");
  compileAndRun(p);
  EXPECT_EQ(p.integer("N%"), 5000);
  EXPECT_EQ(p.integer("M%"), 0);
  EXPECT_EQ(p.integer("K%"), 5000);
  EXPECT_EQ(p.machine->sp, MachineState::kStackTop);
}

TEST(Run, WhileRepeatBreakGoto) {
  Program p(
      "WHILE I% < 5\nI% = I% + 1\nWEND\n"
      "REPEAT\nJ% = J% + 2\nUNTIL J% >= 7\n"
      // Two loops with BREAK at one depth: each BREAK leaves its own loop.
      "WHILE 1\nA% = A% + 1\nIF A% = 3 THEN BREAK\nWEND\n"
      "REPEAT\nB% = B% + 1\nFOR K% = 1 TO 10\nIF K% = 2 THEN BREAK\nNEXT\nIF B% = 4 THEN BREAK\nUNTIL 0\n"
      "GOTO SKIP\nC% = 99\nSKIP:\nD% = 1\n"
      "BACK:\nE% = E% + 1\nIF E% < 3 THEN GOTO BACK\n");
  compileAndRun(p);
  EXPECT_EQ(p.integer("I%"), 5);
  EXPECT_EQ(p.integer("J%"), 8);
  EXPECT_EQ(p.integer("A%"), 3);
  EXPECT_EQ(p.integer("B%"), 4);
  EXPECT_EQ(p.integer("K%"), 2);
  EXPECT_EQ(p.integer("C%"), 0);
  EXPECT_EQ(p.integer("D%"), 1);
  EXPECT_EQ(p.integer("E%"), 3);
}

TEST(Run, ArraysAndRecords) {
  Program p(
      "RECTYPE T\nRECVAR N$ 3, K%, V\nENDREC\nRECORD T R, S\n"
      "DIM A%(3, 4), B$(2)\n"
      "FOR I% = 1 TO 3\nFOR J% = 1 TO 4\nA%(I%, J%) = I% * 10 + J%\nNEXT\nNEXT\n"
      "X% = A%(2, 3)\n"
      "B$(2) = \"two\"\n"
      "R.N$ = \"abcdef\" : R.K% = 7 : R.V = 1.5\n"
      "S = R\n"
      "Y$ = S.N$ + \"|\"\n"
      "Z% = S.K%\n"
      "R = NIL\n");
  compileAndRun(p);
  EXPECT_EQ(p.integer("X%"), 23);
  EXPECT_EQ(p.integerElement("A%", 4 * 1 + 2), 23);
  EXPECT_EQ(p.string("Y$"), "abc|");
  EXPECT_EQ(p.integer("Z%"), 7);
  EXPECT_FLOAT_EQ(p.image->data.real(static_cast<uint16_t>(p.address("S") + 3)), 1.5f);
  EXPECT_EQ(p.image->data[p.address("R") + 2], 0) << "NIL cleared R";
}

// Whole-record assignments in a loop leave nothing on the stack, and NIL
// of a fixed-string field clears exactly that field.
TEST(Run, RecordAssignmentAndNilKeepTheStack) {
  Program p(
      "RECTYPE T\nRECVAR K%, N$ 3, M%\nENDREC\nRECORD T R, S\n"
      "R.K% = 5 : R.N$ = \"xyz\" : R.M% = 6\n"
      "FOR I% = 1 TO 5000\nS = R\nNEXT\n"
      "S.N$ = NIL\n");
  compileAndRun(p);
  uint16_t s = p.address("S");
  EXPECT_EQ(p.image->data[s], 5);
  EXPECT_EQ(p.image->data[s + 1], 0);
  EXPECT_EQ(p.image->data[s + 2], 0) << "the field and its filler byte";
  EXPECT_EQ(p.image->data[s + 3], 6);
  EXPECT_EQ(p.machine->sp, MachineState::kStackTop);
}

TEST(Run, RecordParameters) {
  const std::string types = "RECTYPE T\nRECVAR K%, N$ 3, M%\nENDREC\nRECORD T R, S\n";
  const std::string rest =
      "SUBROUTINE FILL(RECORD T P)\nP = R\nP.M% = P.K% + 1\nENDSUB\n"
      "SUBROUTINE CLEAR(RECORD T P)\nP.N$ = NIL\nGOSUB FILL2(P)\nENDSUB\n"
      "SUBROUTINE FILL2(RECORD T P)\nP.K% = 42\nENDSUB\n"
      "R.K% = 5 : R.N$ = \"abc\"\n"
      "GOSUB FILL(S)\n"
      "GOSUB CLEAR(R)\n";
  // CLEAR calls FILL2 before its definition: it needs a DECLARE.
  Program p(types + rest);
  Program declared(types + "DECLARE FILL2(RECORD T P)\n" + rest);
  EXPECT_EQ(p.errors(), std::vector<std::string>{"11:6 2100/2"});
  compileAndRun(declared);
  uint16_t r = declared.address("R");
  uint16_t s = declared.address("S");
  EXPECT_EQ(declared.image->data[s], 5);
  EXPECT_EQ(declared.image->data[s + 3], 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(declared.image->data.at(static_cast<uint16_t>(s + 1))), 3),
            "abc");
  EXPECT_EQ(declared.image->data[r], 42);
  EXPECT_EQ(declared.image->data[r + 1], 0);
  EXPECT_EQ(declared.machine->sp, MachineState::kStackTop);
}

// A VAR parameter passed on to another VAR parameter, a local variable, a
// value parameter and an array element passed to a VAR parameter: the
// subroutine reads and writes the variable itself.
TEST(Run, VarParameters) {
  Program q(
      "SUBROUTINE INC(VAR X%)\nX% = X% + 1\nENDSUB\n"
      "SUBROUTINE TWICE(VAR Y%)\nGOSUB INC(Y%)\nGOSUB INC(Y%)\nENDSUB\n"
      "SUBROUTINE LOCALS(V%)\nLOCAL L%\nL% = 5\nGOSUB INC(L%)\nGOSUB TWICE(L%)\nGOSUB INC(V%)\n"
      "R1% = L%\nR2% = V%\nENDSUB\n"
      "SUBROUTINE ALL(B%())\nGOSUB INC(B%(1))\nGOSUB TWICE(B%(3))\nENDSUB\n"
      "DIM A%(3)\n"
      "G% = 10\n"
      "GOSUB TWICE(G%)\n"
      "GOSUB LOCALS(100)\n"
      "GOSUB INC(A%(2))\nGOSUB TWICE(A%(2))\n"
      "GOSUB ALL(A%)\n");
  compileAndRun(q);
  EXPECT_EQ(q.integer("G%"), 12);
  EXPECT_EQ(q.integer("R1%"), 8);
  EXPECT_EQ(q.integer("R2%"), 101);
  EXPECT_EQ(q.integerElement("A%", 0), 1);
  EXPECT_EQ(q.integerElement("A%", 1), 3);
  EXPECT_EQ(q.integerElement("A%", 2), 2);
  EXPECT_EQ(q.machine->sp, MachineState::kStackTop);
}

// A string passed by value keeps its text for the whole call: a
// temporary result survives the subroutine's own temporaries, and a
// variable passed by value is not changed by assigning to the variable.
TEST(Run, ValueStringParametersKeepTheirText) {
  Program p(
      "SUBROUTINE S(A$)\nT$ = \"q\" + \"r\"\nU$ = T$ + \"s\" + T$\nR$ = A$\nENDSUB\n"
      "SUBROUTINE W(A$)\nG$ = \"zzz\"\nQ$ = A$\nENDSUB\n"
      "G$ = \"abc\"\n"
      "GOSUB S(G$ + \"1\")\n"
      "GOSUB W(G$)\n");
  compileAndRun(p);
  EXPECT_EQ(p.string("R$"), "abc1");
  EXPECT_EQ(p.string("Q$"), "abc");
  EXPECT_EQ(p.string("G$"), "zzz");
}

TEST(Run, FunctionsAndRecursion) {
  Program p(
      "SUBROUTINE F%(N%)\nIF N% < 2 THEN RETURN 1\nRETURN N% * F%(N% - 1)\nENDSUB\n"
      "SUBROUTINE J$(A$)\nRETURN A$ + \"!\"\nENDSUB\n"
      "SUBROUTINE SUM#(N%)\nLOCAL K%, T#\nFOR K% = 1 TO N%\nT# = T# + K%\nNEXT\nRETURN T#\nENDSUB\n"
      "SUBROUTINE H(X)\nIF X < 0 THEN RETURN 0\nLOCAL Y\nY = X * 2\nRETURN Y\nENDSUB\n");
  EXPECT_EQ(p.errors(), std::vector<std::string>{"20:0 2614/2"}) << "LOCAL after a RETURN without locals";

  Program q(
      "SUBROUTINE F%(N%)\nIF N% < 2 THEN RETURN 1\nRETURN N% * F%(N% - 1)\nENDSUB\n"
      "SUBROUTINE J$(A$)\nRETURN A$ + \"!\"\nENDSUB\n"
      "SUBROUTINE SUM#(N%)\nLOCAL K%, T#\nFOR K% = 1 TO N%\nT# = T# + K%\nNEXT\nRETURN T#\nENDSUB\n"
      "SUBROUTINE H(X)\nLOCAL Y\nIF X < 0 THEN RETURN 0\nY = X * 2\nLOCAL Z\nZ = Y + 1\nRETURN Z\nENDSUB\n"
      "A% = F%(6)\n"
      "B$ = J$(\"hi\") + J$(\"yo\")\n"
      "C# = SUM#(100) + 0.5\n"
      "D = H(-1) + H(4)\n");
  compileAndRun(q);
  EXPECT_EQ(q.integer("A%"), 720);
  EXPECT_EQ(q.string("B$"), "hi!yo!");
  EXPECT_DOUBLE_EQ(q.doubleValue("C#"), 5050.5);
  EXPECT_FLOAT_EQ(q.real("D"), 9.0f);
  EXPECT_EQ(q.machine->sp, MachineState::kStackTop);
}

TEST(Run, EventHandlers) {
  Program p(
      "SUBROUTINE DLG\n_INIT:\nI% = I% + 1\nENDSUB\n"
      "X% = 1\n"
      "_MOUSE:\nY% = Y% + 1\n"
      "_101:\nZ% = 7\n");
  compileAndRun(p);
  EXPECT_EQ(p.integer("X%"), 1);
  EXPECT_EQ(p.integer("Y%"), 0) << "a STOP ends the code above a handler";
  EXPECT_TRUE(dispatchEvent(*p.machine, -200, 0));
  EXPECT_TRUE(dispatchEvent(*p.machine, -200, 0));
  EXPECT_EQ(p.integer("Y%"), 2);
  EXPECT_EQ(p.integer("Z%"), 0);
  EXPECT_TRUE(dispatchEvent(*p.machine, 101, 0));
  EXPECT_EQ(p.integer("Z%"), 7);
  EXPECT_TRUE(dispatchEvent(*p.machine, 20100, 0));
  EXPECT_EQ(p.integer("I%"), 1);
  EXPECT_EQ(p.machine->sp, MachineState::kStackTop);
}

TEST(Run, AFailedCompileNeverRuns) {
  // Nineteen warnings fill the list, the error after them is not listed:
  // the compile still fails and its image ends at once.
  std::string text = "X% = 1\n";
  for (int i = 0; i < 19; ++i) text += "ABCDEFGHIJKLMNOPQ" + std::to_string(i) + " = 1\n";
  text += "Y% = \"s\"\nZ% = 2\n";
  Program p(text);
  EXPECT_EQ(p.block.count(), 19);
  EXPECT_EQ(p.c->err.unlisted, 1);
  EXPECT_EQ(p.block.highestSeverity(), 2);
  EXPECT_FALSE(p.succeeded());
  p.run();
  EXPECT_EQ(p.integer("X%"), 0);
  EXPECT_EQ(p.code(0), std::vector<std::string>{}) << "the image is its end mark";
}

TEST(Run, WarningsDoNotStopAProgram) {
  Program p("ABCDEFGHIJKLMNOPQ = 3\nX = ABCDEFGHIJKLMNOZ * 2\n");
  ASSERT_EQ(p.errors(), (std::vector<std::string>{"1:0 2010/1", "2:4 2010/1"}));
  compileAndRun(p);
  EXPECT_FLOAT_EQ(p.real("X"), 6.0f);
}

}  // namespace
}  // namespace corvane::compiler
