// Compiled statements run against a run-time library that pops exactly what
// each procedure takes (procedure_recorder.h): the calls must see their
// arguments in source order, the results must land in the variables, and
// the stack must be as it was when the program started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "procedure_recorder.h"
#include "program.h"

namespace corvane::compiler {
namespace {

using testing::ProcedureRecorder;
using testing::Program;
using Calls = std::vector<std::string>;

// Compiles and runs with the recorder; the run must end at its last STOP
// with the stack balanced.
void run(Program& p, ProcedureRecorder& r) {
  // ASSERT leaves only this helper, not the calling test, whose own checks still execute after a
  // failed compilation.
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  p.run(&r);
  EXPECT_EQ(p.machine->lastRunEnd(), RunEnd::Instruction);
  // The two stack checks complement each other: this one is for a procedure that takes more than
  // was pushed, the next for words that are left over.
  EXPECT_FALSE(r.underflow);
  EXPECT_TRUE(ProcedureRecorder::balanced(*p.machine)) << "stack pointer " << p.machine->sp;
}

// K% comes first, so integer("R") reads K%, the first word of the record. The recorder adds 1
// there when GET, FORM or DBFIND gets the record, while PUT and DBWRITE leave it alone; tests use
// it to prove that the right words were reached.
const std::string kRecord = "RECTYPE T\nRECVAR K%, N$ 4\nENDREC\nRECORD T R\n";

TEST(StatementRun, OutputAndInput) {
  Program p(
      "A = 1.5 : B% = 2 : S$ = \"s\"\n"
      "PRINT \"a\", A; B%\n"
      "PRINT USING \"##\"; B%,\n"
      "LPRINT\n"
      "WRITE #1, A; S$\n"
      "PRINT #2, S$ + \"x\";\n"
      "INPUT \"n\", 5, N%\n"
      "LINE INPUT \"l\", 0, L$\n"
      "INPUT #1, X, Y$\n"
      "LINE INPUT #1, Z$\n");
  ProcedureRecorder r;
  run(p, r);
  // An entry is the procedure number, a slash, a sub-number and then the arguments. One statement
  // gives several calls: PRINT "a", A; B% sends each item with 60/0, the comma as 60/2 and the
  // line end as 60/1, while its semicolon sends nothing. A trailing comma or semicolon suppresses
  // the line end. WRITE differs, as its semicolon gives 80/2.
  EXPECT_EQ(r.calls, (Calls{"60/0 \"a\"", "60/2", "60/0 1.500000", "60/0 2", "60/1",
                            "60/103 \"##\"", "60/0 2", "60/2",
                            "61/1",
                            "80/3 1", "80/0 1.500000", "80/2", "80/0 \"s\"", "80/1",
                            "81/3 2", "81/0 \"sx\"",
                            "62/0 \"n\" 5 old=0",
                            "62/0 \"l\" 0 old=\"\" line",
                            "82/3 1", "82/0", "82/0",
                            "82/3 1", "82/0 line"}));
  // The recorder answers input with 42 for numbers and "typed" for strings, so these values prove
  // that each result was stored in the variable named, converted to real for X.
  EXPECT_EQ(p.integer("N%"), 42);
  EXPECT_EQ(p.string("L$"), "typed");
  EXPECT_FLOAT_EQ(p.real("X"), 42.0f);
  EXPECT_EQ(p.string("Y$"), "typed");
  EXPECT_EQ(p.string("Z$"), "typed");
}

TEST(StatementRun, FilesAndStringEditing) {
  Program p(kRecord +
            "OPEN \"r\", #1, \"a\"\n"
            "OPEN \"R\", #2, \"b\", T\n"
            "GET #2, 3, R\n"
            "PUT #2, 4, R\n"
            "CLOSE #2\n"
            "ERASE \"a\" : RENAME \"a\", \"b\" : CHDIR \"x\" : EXEC \"p\", \"-x\", 1\n"
            "FILES \"C:\\\", \"*.*\", F$\n"
            "GETDIR D$\n"
            "S$ = \"abcd\"\n"
            "SET$ S$, 2, \"XY\"\n"
            "INSERT$ S$, 1, \"-\"\n"
            "DELETE$ S$, 1, 1\n");
  ProcedureRecorder r;
  run(p, r);
  // GET and PUT pass just the address of the record, shown as @; the calls shown as rec= in other
  // tests also identify the variable.
  std::string rec = "@" + std::to_string(p.address("R"));
  // The length 6 is 2 bytes for K% plus 4 for N$. The old= values follow S$ through the edits,
  // with positions counted from 1: "abcd" becomes "aXYd", then "-aXYd", and deleting one character
  // at 1 gives "aXYd" again.
  EXPECT_EQ(r.calls, (Calls{// the record length travels only with an upper-case R
                            "77/0 \"r\" 1 \"a\" reclen=0", "77/0 \"R\" 2 \"b\" reclen=6",
                            "83/3 2", "83/4 3", "83/0 " + rec, "84/3 2", "84/4 4", "84/0 " + rec, "78/0 2",
                            "107/0 \"a\"", "108/0 \"a\" \"b\"", "144/0 \"x\"", "109/0 \"p\" \"-x\" 1",
                            "106/0 \"C:\\\" \"*.*\" old=\"\"", "143/0 old=\"\"",
                            "85/0 old=\"abcd\" 2 \"XY\"", "86/0 old=\"aXYd\" 1 \"-\"", "87/0 old=\"-aXYd\" 1 1"}));
  EXPECT_EQ(p.integer("R"), 1) << "GET reached the record";
  EXPECT_EQ(p.string("F$"), "C:\\F.TXT");
  EXPECT_EQ(p.string("D$"), "C:\\");
  EXPECT_EQ(p.string("S$"), "aXYd");
}

TEST(StatementRun, WindowsAndGraphics) {
  Program p(
      "CLS : CLS 4 : LOCATE 1, 2 : COLOUR 4 : COLOUR 4, 7\n"
      "MOVETO 1, 2 : LINETO 3, 4, 2 : ARC 5, 0, 90 : PIE 5, 0, 90, 3 : RECT 1, 2 : RECT 1, 2, 3\n"
      "ELLIPSE 8, 4, 0, 360 : STYLE 1, 2, 3 : FONT 1, 2, 3, 4, 5, 2 : BITMAP \"b\" : MAPMODE 1, 2\n"
      "CURSOR 2 : SIZE 1, 2, 3, 4 : SHOW 0, \"app\" : TIMER 100\n"
      "MOUSE B%, X%, Y% : CLIP GET \"f\" : CLIP PUT \"g\"\n");
  ProcedureRecorder r;
  run(p, r);
  // MOUSE receives the addresses of its three variables and stores into them itself, so the
  // expected entry has to be built from where the compiler placed them.
  std::string mouse = "112/0 @" + std::to_string(p.address("B%")) + " @" + std::to_string(p.address("X%")) + " @" +
                      std::to_string(p.address("Y%"));
  // Omitted arguments show up in three ways: as a default value (CLS passes -1, COLOUR 4 adds
  // -32000), as an empty string (SIZE), or as another sub-number (RECT 1, 2 calls 120/1, with a
  // third argument 120/0). CLIP GET and CLIP PUT use 83 and 84 as sub-numbers, the procedure
  // numbers of GET and PUT.
  EXPECT_EQ(r.calls, (Calls{"88/0 -1", "88/0 4", "89/0 1 2", "99/0 4 -32000", "99/0 4 7",
                            "116/1 1 2", "117/0 3 4 2", "118/1 5 0 90", "119/0 5 0 90 3", "120/1 1 2", "120/0 1 2 3",
                            "135/1 8 4 0 360", "121/1 1 2 3", "122/0 1 2 3 4 5 2", "130/1 \"b\"", "131/0 1 2",
                            "123/0 2", "126/0 1 2 3 4 \"\"", "127/0 0 \"app\"", "133/0 100",
                            mouse, "128/83 \"f\"", "128/84 \"g\""}));
  EXPECT_EQ(p.integer("B%"), 1);
  EXPECT_EQ(p.integer("X%"), 10);
  EXPECT_EQ(p.integer("Y%"), 20);
}

TEST(StatementRun, DialogsAndTrace) {
  Program p(kRecord +
            "DIM M$(3)\n"
            "MESSAGEBOX \"t\", \"c\", 213, A%\n"
            "MENU M$\n"
            "MENUITEM 101, 0, 1\n"
            "DLGITEM 5, T$\n"
            "DLGITEM 5, 1, 2, 6, \"x\"\n"
            "FORM R, \"P;N;\", F%\n"
            "FORM R, \"P;\", G%, 2, 4\n"
            "TRACE ON : TRACE OFF\n"
            "TRACE A%, \"s\"; 2.5\n");
  ProcedureRecorder r;
  run(p, r);
  std::string rec = "rec=" + std::to_string(p.address("R")) + ":R";
  // Read after the run on purpose: the first descriptor word is 0 in a freshly compiled image and
  // holds the block number only once DIM has executed.
  std::string menu = "100/0 " + std::to_string(p.image->data[p.address("M$")]);
  // FORM without its last two arguments passes 1 and 3. DLGITEM chooses its sub-number by form: 29
  // to fetch into a variable, 30 with position and text. TRACE pushes the values, then one string
  // with the source text of the items, then their count 3; A% is already 6 there because
  // MESSAGEBOX stored its answer earlier.
  EXPECT_EQ(r.calls, (Calls{"101/0 \"t\" \"c\" 213 old=0", menu, "124/0 101 0 1", "125/29 5", "125/30 5 1 2 6 \"x\"",
                            "98/0 " + rec + " \"P;N;\" old=0 1 3", "98/0 " + rec + " \"P;\" old=0 2 4",
                            "132/113", "132/114",
                            "132/0 6 \"s\" 2.500000 \"1: A%;6: \"s\";3: 2.5;\" 3"}));
  EXPECT_NE(p.image->data[p.address("M$")], 0) << "the menu got the array's block";
  EXPECT_EQ(p.integer("A%"), 6);
  EXPECT_EQ(p.string("T$"), "typed");
  EXPECT_EQ(p.integer("F%"), 6);
  EXPECT_EQ(p.integer("G%"), 6);
  EXPECT_EQ(p.integer("R"), 2) << "both FORMs reached the record";
}

TEST(StatementRun, DevicesDdeAndDatabase) {
  Program p(kRecord +
            "RECTYPE REGS\nRECVAR AX%, BX%, CX%, DX%, SI%, DI%, CF%\nENDREC\nRECORD REGS RG\n"
            "OPENCOMM \"COM1\" : CLOSECOMM : WRITECOMM \"w\" : READCOMM S$\n"
            "INTERRUPT 33, RG\n"
            "DDE \"INIT\", \"a|b\", H%\n"
            "DDE \"INFO\", K%, W%, E$\n"
            "DDE \"ACK\", 1 : DDE \"TERM\", H% : DDE \"REQ\", H%, \"i\", Q$\n"
            "DDE \"DATA\", H%, \"i\", \"t\" : DDE \"ADVISE\", H%, \"i\", 1 : DDE \"UNADVISE\", H%, \"i\", 0\n"
            "DBCREATE \"p\", T : DBOPEN #1, \"p\" : DBOPEN #2, \"q\", 1 : DBCLOSE #2\n"
            "DBWRITE #1, R : DBFIND #1, \"^\", R : DBMODE #1, * : DBMODE #1, - : DBDELETE #1\n"
            "DBBROWSE #1, A% : DBBROWSE #1, B%, \"k\", \"f\", 2, 5, 9\n"
            "EDITOR : EDITOR \"e\"\n");
  ProcedureRecorder r;
  run(p, r);
  std::string rec = "rec=" + std::to_string(p.address("R")) + ":R";
  // The word after DDE selects the sub-number, from 0 for INIT to 7 for UNADVISE. INIT's result 42
  // must be in H% before the later calls, which pass it on. DBMODE turns * into 2 and - into -1,
  // and the short DBBROWSE fills in two empty strings and 1 3 18.
  EXPECT_EQ(r.calls, (Calls{"138/0 \"COM1\"", "139/0", "141/0 \"w\"", "140/0",
                            "104/0 33 rec=" + std::to_string(p.address("RG")),
                            "142/0 \"a|b\"", "142/1", "142/2 1", "142/3 42", "142/4 42 \"i\"", "142/5 42 \"i\" \"t\"",
                            "142/6 42 \"i\" 1", "142/7 42 \"i\" 0",
                            "91/0 \"p\" type=T", "92/0 1 \"p\" 0", "92/0 2 \"q\" 1", "93/0 2",
                            "94/0 1 " + rec, "95/0 1 \"^\" " + rec, "96/0 1 2", "96/0 1 -1", "97/0 1",
                            "105/0 1 old=0 \"\" \"\" 1 3 18", "105/0 1 old=0 \"k\" \"f\" 2 5 9",
                            "129/0 \"\"", "129/0 \"e\""}));
  EXPECT_EQ(p.string("S$"), "typed");
  EXPECT_EQ(p.integer("H%"), 42);
  // INFO leaves three results on the stack, which have to be stored in the order K%, W%, E$; the
  // distinct values 5 and 9 would reveal a swap.
  EXPECT_EQ(p.integer("K%"), 5) << "the kind lies on top";
  EXPECT_EQ(p.integer("W%"), 9);
  EXPECT_EQ(p.string("E$"), "typed");
  EXPECT_EQ(p.string("Q$"), "typed");
  EXPECT_EQ(p.integer("A%"), 6);
  EXPECT_EQ(p.integer("B%"), 6);
}

// Record arguments are right for the main program's record, a record
// parameter and a record parameter passed on: the word index is the
// record's, the entry is the variable's own and links to its type.
TEST(StatementRun, RecordArgumentsInEveryScope) {
  // R travels as P into OUTER and from there as Q into INNER, so INNER works on the main program's
  // record through two parameter bindings.
  Program p(kRecord +
            "SUBROUTINE INNER(RECORD T Q)\nFORM Q, \"t;\", A%\nDBFIND #1, \"k\", Q\nINPUT \"n\", 0, Q.N$\nENDSUB\n"
            "SUBROUTINE OUTER(RECORD T P)\nGET #1, 1, P\nGOSUB INNER(P)\nDBWRITE #1, P\nENDSUB\n"
            "FORM R, \"t;\", A%\nGOSUB OUTER(R)\nN$ = R.N$\n");
  ProcedureRecorder r;
  run(p, r);
  std::string at = std::to_string(p.address("R"));
  // The address stays that of R throughout, while the name after the colon changes from R to Q to
  // P with the variable used. The second FORM shows old=6 because A% is a global that the first
  // FORM has already set.
  EXPECT_EQ(r.calls, (Calls{"98/0 rec=" + at + ":R \"t;\" old=0 1 3", "83/3 1", "83/4 1", "83/0 @" + at,
                            "98/0 rec=" + at + ":Q \"t;\" old=6 1 3", "95/0 1 \"k\" rec=" + at + ":Q",
                            "62/0 \"n\" 0 old=\"\"", "94/0 1 rec=" + at + ":P"}));
  EXPECT_EQ(p.integer("R"), 4) << "FORM, GET, FORM and DBFIND all reached R";
  // N$ holds 4 characters, so "typed" is cut to "type".
  EXPECT_EQ(p.string("N$"), "type") << "INPUT reached a field at an offset through two frames";
}

// Results reach variables wherever they live: locals, value and VAR
// parameters, array elements.
TEST(StatementRun, ResultsInFramesAndElements) {
  // Locals and value parameters vanish with the frame, so S copies them to the globals GL%, GP%,
  // GI% and GX% for the checks after the run.
  Program p(
      "DIM E%(3), D$(2)\n"
      "SUBROUTINE S(VAR V%, P%)\n"
      "LOCAL L%, X%\n"
      "MOUSE L%, P%, V%\n"
      "GL% = L% : GP% = P%\n"
      "INPUT \"x\", 0, L%\n"
      "MESSAGEBOX \"t\", \"c\", 0, X%\n"
      "GI% = L% : GX% = X%\n"
      "ENDSUB\n"
      "SUBROUTINE T(VAR W%)\nMESSAGEBOX \"a\", \"b\", 0, W%\nENDSUB\n"
      "GOSUB S(E%(2), 0)\n"
      "GOSUB T(Z%)\n"
      "GETDIR D$(2)\n"
      "READCOMM D$(1)\n");
  ProcedureRecorder r;
  run(p, r);
  // MOUSE delivers 1, 10 and 20 in argument order, here to a local, a value parameter and a VAR
  // parameter. L% is copied before INPUT overwrites it with 42.
  EXPECT_EQ(p.integer("GL%"), 1);
  EXPECT_EQ(p.integer("GP%"), 10);
  // The element index here counts from 0, so 1 stands for E%(2).
  EXPECT_EQ(p.integerElement("E%", 1), 20) << "MOUSE through a VAR parameter bound to an element";
  EXPECT_EQ(p.integer("GI%"), 42);
  EXPECT_EQ(p.integer("GX%"), 6);
  EXPECT_EQ(p.integer("Z%"), 6);
  // String elements are reached in two steps: the descriptor's first word gives the block, and
  // each word in that block designates a string to be looked up in the string storage.
  uint16_t block = p.image->data[p.address("D$")];
  uint16_t* elements = p.image->arrays.block(block, nullptr);
  ASSERT_NE(elements, nullptr);
  EXPECT_EQ(p.image->strings.text(elements[0]), "typed");
  EXPECT_EQ(p.image->strings.text(elements[1]), "C:\\");
}

// Every DIALOG of a subroutine jumps past its handlers to its end.
TEST(StatementRun, DialogsJumpToTheEndOfTheirSubroutine) {
  // D(1) takes the THEN branch and D(2) the ELSE branch, so two different DIALOG statements have
  // to find the same end.
  Program p(
      "SUBROUTINE D(N%)\n"
      "IF N% = 1 THEN\nDIALOG\nELSE\nDIALOG\nENDIF\n"
      "_1:\nDIALOG @\n"
      "ENDSUB\n"
      "GOSUB D(1)\nA% = 1\nGOSUB D(2)\nB% = 2\n");
  ProcedureRecorder r;
  run(p, r);
  // Two entries, one for each GOSUB: falling through into _1 would reach DIALOG @ as well. The
  // assignments after the GOSUBs then prove that D returned both times.
  EXPECT_EQ(r.calls, (Calls{"111/27 1", "111/27 1"}));
  EXPECT_EQ(p.integer("A%"), 1);
  EXPECT_EQ(p.integer("B%"), 2);
}

}  // namespace
}  // namespace corvane::compiler
