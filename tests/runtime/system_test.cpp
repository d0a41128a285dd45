// Files by name, folders, EXEC, and the statements whose parts come later.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

TEST(System, EraseAndRenameKeepWhatExists) {
  RunFolder folder;
  folder.write("a.txt", "A");
  folder.write("b.txt", "B");
  folder.write("dir/x", "x");
  // The second case relies on the first leaving b.txt in place. Its first RENAME names dir/x with
  // a backslash and fails because that file exists; the last fails because b.txt has already
  // become c.txt. Both give 10.
  folder.check({
      {"ERASE deletes files only",
       "ERASE \"a.txt\"\nPRINT ERROR%()\nERASE \"a.txt\"\nPRINT ERROR%()\nERASE \"dir\"\nPRINT ERROR%()\n", "0\n10\n10\n"},
      {"RENAME never replaces a file",
       "RENAME \"b.txt\", \"dir\\x\"\nPRINT ERROR%()\nRENAME \"b.txt\", \"c.txt\"\nPRINT ERROR%()\n"
       "RENAME \"b.txt\", \"d.txt\"\nPRINT ERROR%()\n",
       "10\n0\n10\n"},
  });
  EXPECT_FALSE(folder.exists("a.txt"));
  EXPECT_TRUE(folder.exists("dir/x"));
  EXPECT_EQ(folder.read("dir/x"), "x");
  EXPECT_EQ(folder.read("c.txt"), "B");
}

TEST(System, FoldersAndTheCurrentFolder) {
  RunFolder folder;
  // Steps of 40 characters build a path of at least 300, more than the 255 a string holds, while
  // each single name stays short enough for CHDIR.
  const std::string step(40, 'd');
  std::string deep = step;
  while (folder.path(deep).size() < 300) deep += "/" + step;
  std::filesystem::create_directories(folder.path(deep));
  std::filesystem::create_directories(folder.path("Sub"));
  const std::string here = folder.path();
  // The WHILE loop descends until no further step exists, which leaves ERROR% set; CHDIR "."
  // clears it, so the 6 that follows comes from GETDIR alone. Each case is a new process and
  // starts in the top folder again. The 5000 rounds make even a small leftover per call add up.
  folder.check({
      {"CHDIR finds a folder without regard to case; GETDIR tells where",
       "GETDIR D$\nPRINT D$; ERROR%()\nCHDIR \"sub\"\nPRINT ERROR%()\nGETDIR D$\nPRINT D$\nCHDIR \"nowhere\"\nPRINT ERROR%()\n",
       here + "0\n0\n" + here + "/Sub\n6\n"},
      {"a folder too long for a string",
       "WHILE ERROR%() = 0\nCHDIR \"" + step + "\"\nWEND\nCHDIR \".\"\nPRINT ERROR%()\nD$ = \"x\"\nGETDIR D$\n"
       "PRINT \"[\"; D$; \"]\"; ERROR%()\n",
       "0\n[]6\n"},
      {"both leave the stack as they found it",
       "DIM D$(2)\nFOR I% = 1 TO 5000\nCHDIR \"Sub\"\nGETDIR D$(2)\nCHDIR \"..\"\nNEXT\nPRINT D$(2)\n", here + "/Sub\n"},
  });
}

TEST(System, ExecStartsAProgramWithoutAShell) {
  RunFolder folder;
  // The second argument text splits into three names: two words.txt, held together by its quotes,
  // then $(touch and injected). A shell would instead run the inner command and create a file
  // called injected.
  Outcome o = folder.run(
      "EXEC \"touch\", \"made.txt\", 1\nPRINT ERROR%()\n"
      "EXEC \"touch\", CHR$(34) + \"two words.txt\" + CHR$(34) + \" $(touch injected)\", 1\n"
      "EXEC \"no-such-program-here\", \"\", 1\nPRINT ERROR%()\n");
  EXPECT_EQ(o.out, "0\n2\n");
  EXPECT_EQ(o.err, "");
  // The programs run on their own; give them time to finish.
  for (int i = 0; i < 200 && !(folder.exists("made.txt") && folder.exists("injected)")); ++i) {
    // At most 200 waits of 50 ms, 10 seconds in all; the loop ends early once the last name of the
    // second command exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(folder.exists("made.txt"));
  EXPECT_TRUE(folder.exists("two words.txt"));
  EXPECT_TRUE(folder.exists("$(touch"));
  EXPECT_TRUE(folder.exists("injected)"));
  EXPECT_FALSE(folder.exists("injected"));
}

// The statements whose parts arrive later take their arguments and leave
// the program's values alone.
TEST(System, LaterStatementsTakeTheirArguments) {
  RunFolder folder;
  // The 500 rounds let anything a statement leaves behind pile up. X%, S$ and R.AX% must keep
  // their values although R is passed to INTERRUPT, and T$ and C$ must still be empty after
  // DLGITEM and READCOMM.
  Outcome o = folder.run(
      "RECTYPE REGS\nRECVAR AX%, BX%, CX%, DX%, SI%, DI%, CF%\nENDREC\nRECORD REGS R\nDIM M$(2)\n"
      "X% = 7\nS$ = \"keep\"\nR.AX% = 1234\n"
      "FOR I% = 1 TO 500\n"
      "CLS : LOCATE 1, 2 : COLOUR 4 : MOVETO 1, 2 : LINETO 3, 4, 2 : RECT 5, 6 : ARC 1, 2, 3 : PIE 1, 2, 3, 1\n"
      "ELLIPSE 1, 2, 3, 4 : STYLE 1, 2, 3 : FONT 1, 2, 3, 4, 5 : BITMAP \"b\" : MAPMODE 1 : CURSOR 2\n"
      "SIZE 1, 2, 3, 4 : SHOW 1, \"x\" : TIMER 0 : MOUSE B%, X1%, Y1% : MENU M$ : MENUITEM 1, 2, 3\n"
      "DLGITEM 1, T$ : DLGITEM 1, 2, 3, 4, \"t\" : CLIP GET \"c\"\n"
      "OPENCOMM \"COM1\" : WRITECOMM \"w\" : READCOMM C$ : CLOSECOMM : INTERRUPT 33, R : EDITOR \"e\"\n"
      "TRACE ON : TRACE OFF\n"
      "NEXT\n"
      "PRINT X%; S$; R.AX%; \"[\"; T$; C$; \"]\"\n");
  EXPECT_EQ(o.out, "7keep1234[]\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
}  // namespace corvane::testing
