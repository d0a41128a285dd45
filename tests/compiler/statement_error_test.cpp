// The statements that call standard procedures: source -> the error list
// ("line:column number/severity", the column 0-based).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Program;
using Errors = std::vector<std::string>;

// The whole list is compared, so an unexpected follow-up error fails a case too, and an empty list
// demands that the source compiles without errors.
struct Case {
  std::string source;
  Errors errors;
};

// Each source gets a Program of its own, so no declaration carries over from case to case. EXPECT
// lets the remaining cases run after a mismatch, and the printed source tells which one failed.
void expectErrors(const std::vector<Case>& cases) {
  for (const Case& t : cases) {
    Program p(t.source + "\n");
    EXPECT_EQ(p.errors(), t.errors) << t.source;
  }
}

const std::string kRecord = "RECTYPE T\nRECVAR N$ 3, K%\nENDREC\nRECORD T R\n";

// A missing argument is reported at the end of the line: LOCATE 1 is 8 characters long, hence
// column 8. A wrong type shows only after the expression has been read, so LOCATE "a", 1 gives
// column 10, the comma.
TEST(StatementErrors, ArgumentsAndChannels) {
  expectErrors({
      {"LOCATE 1", {"1:8 2094/2"}},
      {"LOCATE \"a\", 1", {"1:10 3001/2"}},
      {"DIALOG 1, 2", {"1:11 2094/2"}},
      {"RECT 1, 2 3", {"1:10 2060/1"}},
      {"EDITOR 1", {"1:8 2800/2"}},
      {"PRINT USING 5", {"1:13 2800/2"}},
      {"PRINT #1 1", {"1:9 2094/2"}},
      {"CLOSE 1", {"1:6 2820/2"}},
      {"PRINT #X, 1", {"1:7 2802/2"}},
      {"CLOSE #A$", {"1:7 2802/2"}},
      {"DIM F%(2)\nCLOSE #F%", {"2:7 2802/2"}},
      {"CLOSE #ERROR%", {"1:7 2802/2"}},
      {"DBMODE #1, 5", {"1:12 2800/2"}},
  });
}

// INPUT reports a refused target at the target's own column, for example 14 for the 5 in INPUT
// "x", 0, 5. A string value parameter is refused as a target with 2720, by INPUT and GETDIR alike.
TEST(StatementErrors, InputAndFiles) {
  expectErrors({
      {"DIM A(3)\nINPUT \"x\", 0, A(1)", {"2:14 2780/2"}},
      {"DIM A(3)\nLINE INPUT \"x\", 0, A(1)", {"2:19 2780/2"}},
      {"INPUT X, 0, A", {"1:7 2800/2"}},
      {"INPUT \"x\", 0, 5", {"1:14 2080/2"}},
      {"SUBROUTINE S\nENDSUB\nINPUT \"x\", 0, S", {"3:14 2108/2"}},
      {"SUBROUTINE S(A$)\nINPUT \"x\", 0, A$\nENDSUB", {"2:14 2720/2"}},
      // Only the keyboard form is refused after a DIALOG, at the symbol
      // after INPUT.
      {"SUBROUTINE D\nDIALOG\nINPUT \"x\", 0, A\nENDSUB", {"3:6 2230/2"}},
      {"SUBROUTINE D\nDIALOG\nLINE INPUT #1, A$\nLINE INPUT \"x\", 0, A$\nENDSUB", {"4:11 2230/2"}},
      {"INPUT #1, A B", {"1:12 2094/2"}},
      {kRecord + "INPUT \"x\", 0, R", {"5:14 2632/2"}},
      {"OPEN F$, #1, \"x\"", {"1:5 2801/2"}},
      {"OPEN \"R\", #1, \"f\"", {"1:17 2094/2"}},
      {"OPEN \"R\", #1, \"f\", NOTYPE", {"1:19 2804/2"}},
      {kRecord + "GET #1, 1, X", {"5:11 2636/2"}},
      {kRecord + "PUT #1, 1, R.K%", {"5:11 2640/2"}},
      {"SET$ A%, 1, \"x\"", {"1:5 2803/2"}},
      {"SET$ A$, 1, 2", {"1:13 2800/2"}},
      {"GETDIR 1", {"1:7 2803/2"}},
      {"SUBROUTINE S(A$)\nGETDIR A$\nENDSUB", {"2:7 2720/2"}},
      {"DIM S$(2)\nFILES \"a\", \"b\", S$", {"2:18 2092/2"}},
      {"READCOMM A%", {"1:9 2803/2"}},
  });
}

// MENU refuses the scalar A$ and the two-dimensional M$(2, 2) with 2790 but accepts the array
// parameter M$(). In DLGITEM 1, A$ + "x" the error lies at the + in column 14, not at A$ in column
// 11.
TEST(StatementErrors, WindowsDialogsAndDevices) {
  expectErrors({
      {"MOUSE A, B%, C%", {"1:6 2802/2"}},
      {"CLIP \"f\"", {"1:5 3100/2"}},
      {"DIALOG", {"1:0 2220/2"}},
      {"MENU A$", {"1:5 2790/2"}},
      {"MENU A%", {"1:5 2800/2"}},
      {"DIM M$(2, 2)\nMENU M$", {"2:5 2790/2"}},
      {"SUBROUTINE S(M$())\nMENU M$\nENDSUB\nSTOP", {}},
      {"DLGITEM 1, A$ + \"x\"", {"1:14 2780/2"}},
      {"MESSAGEBOX \"a\", \"b\", 1.5, A%", {"1:21 2802/2"}},
      {"MESSAGEBOX \"a\", \"b\", 1, A", {"1:24 2802/2"}},
      {kRecord + "FORM X, \"t\", A%", {"5:5 2640/2"}},
      {kRecord + "FORM R, \"t\", A", {"5:13 2802/2"}},
      {"INTERRUPT 33, X", {"1:14 2640/2"}},
      {"DDE C$, 1", {"1:4 2801/2"}},
      {"DDE \"NOPE\", 1", {"1:4 3400/2"}},
      {"DDE \"INIT\" \"x\", H%", {"1:11 2094/2"}},
      {"DDE \"TERM\", X", {"1:12 2802/2"}},
      {"DDE \"REQ\", C%, \"i\", R", {"1:20 2800/2"}},
      {"DBCREATE \"b\", NOTYPE", {"1:14 2804/2"}},
      {kRecord + "DBWRITE #1, X", {"5:12 2640/2"}},
      {kRecord + "DBFIND #1, \"k\", R.K%", {"5:16 2640/2"}},
      {"DBBROWSE #1, X", {"1:13 2802/2"}},
  });
}

}  // namespace
}  // namespace corvane::compiler
