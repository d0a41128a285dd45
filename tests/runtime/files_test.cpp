// Files: OPEN, CLOSE, PRINT #, WRITE #, INPUT #, GET and PUT, and the file
// names programs write.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// Runs small programs in a RunFolder and compares what they print, what reaches the error stream
// and the exact bytes of the files they leave. A program shows the result of a file statement by
// printing ERROR%() after it, so the expected outputs mix values with codes such as 0, 2 or 3. The
// rows of one check write into the same folder, which the test can then inspect. The declarations
// here go in front of programs that need the record variables R, S and G, which take 6, 2 and 6
// bytes in a file.
const std::string kRecords =
    "RECTYPE T\nRECVAR K%, N$ 4\nENDREC\n"
    "RECTYPE SMALL\nRECVAR X%\nENDREC\n"
    "RECTYPE BIG\nRECVAR A%, B%, C%\nENDREC\n"
    "RECORD T R\nRECORD SMALL S\nRECORD BIG G\n";

TEST(Files, TextFilesWriteCrLfAndReadFieldsAndLines) {
  RunFolder folder;
  // The comma pads with blanks and the semicolon adds nothing, so 1 and 2.5 run together as
  // 12.500000. WRITE # quotes its text, which lets INPUT # read x,y back as one field.
  Outcome o = folder.run(
      "OPEN \"O\", #1, \"out.txt\"\n"
      "PRINT #1, \"a\", 1; 2.5\n"
      "WRITE #1, \"x,y\"; 3\n"
      "PRINT #1, CHR$(34) + \"a,b\" + CHR$(34) + \",c\"\n"
      "CLOSE #1\n"
      "PRINT ERROR%()\n"
      "OPEN \"I\", #2, \"out.txt\"\n"
      "LINE INPUT #2, L$\n"
      "PRINT \"[\"; L$; \"]\"\n"
      "INPUT #2, A$, B%\n"
      "PRINT \"[\"; A$; \"][\"; B%; \"]\"\n"
      "INPUT #2, A$, B$\n"
      "PRINT \"[\"; A$; \"][\"; B$; \"]\"; ERROR%()\n"
      "LINE INPUT #2, A$\n"
      "PRINT \"[\"; A$; \"]\"; ERROR%()\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(folder.read("out.txt"), "a        12.500000\r\n\"x,y\",3\r\n\"a,b\",c\r\n");
  EXPECT_EQ(o.out, "0\n[a        12.500000]\n[x,y][3]\n[a,b][c]0\n[]3\n");

  // Lines end with LF or CR LF; the last may have no line end; reading on
  // at the end of the file gives the empty text and 3.
  folder.write("lf.txt", "one\ntwo\r\nthree");
  folder.write("fields.txt", "1,2");
  // An unfinished last line still gives 0 and only the read after it gives 3, while a field cut
  // off by the end of the file gives 3 at once. There 123 is A% = 1, B% = 2 and the code 3.
  folder.check({
      {"line ends", "OPEN \"I\", #1, \"lf.txt\"\nFOR I% = 1 TO 4\nLINE INPUT #1, A$\nPRINT \"[\"; A$; \"]\"; ERROR%()\nNEXT\n",
       "[one]0\n[two]0\n[three]0\n[]3\n"},
      {"the end of the file ends a field with 3", "OPEN \"I\", #1, \"fields.txt\"\nINPUT #1, A%, B%\nPRINT A%; B%; ERROR%()\n",
       "123\n"},
  });
}

TEST(Files, ModesNumbersAndEntries) {
  RunFolder folder;
  // A failed OPEN must leave its number free: the second OPEN of missing.txt gives 2 again, not
  // the 1 of a number in use. The table counts open files, not numbers, so #9 opens once #3 is
  // closed.
  folder.check({
      {"A appends, U and I need the file",
       "OPEN \"A\", #1, \"log.txt\"\nPRINT #1, \"first\"\nCLOSE #1\nOPEN \"a\", #1, \"log.txt\"\nPRINT #1, \"second\"\n"
       "CLOSE #1\nOPEN \"U\", #1, \"missing.txt\"\nPRINT ERROR%()\nOPEN \"I\", #1, \"missing.txt\"\nPRINT ERROR%()\n"
       "OPEN \"I\", #1, \".\"\nPRINT ERROR%()\n",
       "2\n2\n2\n"},
      {"a number in use gives 1 and the first file still works",
       "OPEN \"O\", #1, \"a.txt\"\nOPEN \"O\", #1, \"b.txt\"\nPRINT ERROR%()\nPRINT #1, \"still\"\nCLOSE #1\nPRINT ERROR%()\n",
       "1\n0\n"},
      {"eight files fill the table",
       "FOR I% = 1 TO 8\nOPEN \"O\", #I%, \"f\" + STR$(I%)\nNEXT\nPRINT ERROR%()\nOPEN \"O\", #9, \"g\"\nPRINT ERROR%()\n"
       "CLOSE #3\nOPEN \"O\", #9, \"g\"\nPRINT ERROR%()\n",
       "0\n4\n0\n"},
  });
  EXPECT_EQ(folder.read("log.txt"), "first\r\nsecond\r\n");
  EXPECT_EQ(folder.read("a.txt"), "still\r\n");
  // The number is checked before the file is created, so the refused OPEN leaves no b.txt.
  EXPECT_FALSE(folder.exists("b.txt"));
  EXPECT_FALSE(folder.exists("missing.txt"));
  EXPECT_TRUE(folder.exists("f8"));
}

TEST(Files, RecordsOfRandomAccessFiles) {
  RunFolder folder;
  // PUT to record 3 of an empty file gives 3 and writes nothing, so no gap arises. In the output,
  // 07abcd is the code 0, K% = 7 and N$; 39 is the code 3 and the untouched K% = 9.
  Outcome o = folder.run(kRecords +
                         "OPEN \"R\", #3, \"rec.dat\", T\n"
                         "PUT #3, 3, R\nPRINT ERROR%()\n"
                         "R.K% = 7\nR.N$ = \"abcd\"\n"
                         "PUT #3, 1, R\nPRINT ERROR%()\n"
                         "GET #3, 2, R\nPRINT ERROR%()\n"
                         "R.K% = 0\nR.N$ = \"\"\n"
                         "GET #3, 1, R\nPRINT ERROR%(); R.K%; R.N$\n"
                         // A record number below 1 touches nothing.
                         "R.K% = 9\nPUT #3, 0, R\nPRINT ERROR%()\nGET #3, -1, R\nPRINT ERROR%(); R.K%\n"
                         "CLOSE #3\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "3\n0\n3\n07abcd\n3\n39\n");
  // The literal is split because \x00 would otherwise take the hex digits a to d into the escape.
  // The length 6 is needed because of the zero byte.
  EXPECT_EQ(folder.read("rec.dat"), std::string("\x07\x00" "abcd", 6));
}

TEST(Files, RecordsCopyNoMoreThanTheVariableHolds) {
  RunFolder folder;
  // G is declared right after S and must keep 10, 20, 30 when a 6-byte record is read into the
  // 2-byte S. In the other direction the rest is zeroed: reading the 2-byte record into G gives 5,
  // 0, 0.
  Outcome o = folder.run(kRecords +
                         "OPEN \"R\", #1, \"big.dat\", BIG\n"
                         "G.A% = 1\nG.B% = 2\nG.C% = 3\nPUT #1, 1, G\n"
                         "G.A% = 10\nG.B% = 20\nG.C% = 30\n"
                         "GET #1, 1, S\nPRINT S.X%; G.A%; G.B%; G.C%\n"
                         "S.X% = 4\nPUT #1, 2, S\nPRINT S.X%; ERROR%()\n"
                         "OPEN \"R\", #2, \"small.dat\", SMALL\n"
                         "S.X% = 5\nPUT #2, 1, S\nPUT #2, 2, G\n"
                         "GET #2, 1, G\nPRINT G.A%; G.B%; G.C%\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "1102030\n40\n500\n");
  // Record 2 is the word 4 from S, filled with zeros to the record length of 6.
  EXPECT_EQ(folder.read("big.dat"), std::string("\1\0\2\0\3\0\4\0\0\0\0\0", 12));
  EXPECT_EQ(folder.read("small.dat"), std::string("\5\0\x0A\0", 4));
}

TEST(Files, OnlyOpenFilesAndNoWindowsAreRead) {
  RunFolder folder;
  folder.check({
      {"file number -1 names no free entry",
       kRecords + "F% = -1\nPRINT #F%, \"x\"\nPRINT ERROR%()\nINPUT #F%, A$\nPRINT ERROR%()\nCLOSE #F%\nPRINT ERROR%()\n"
                  "GET #F%, 1, R\nPRINT ERROR%()\nPUT #F%, 1, R\nPRINT ERROR%()\nCLOSE #7\nPRINT ERROR%()\n",
       "2\n2\n2\n2\n2\n2\n"},
      {"INPUT # of the windows gives 2 and keeps the target",
       "A$ = \"keep\"\nN% = 5\nDIM B$(2)\nB$(2) = \"elem\"\nINPUT #255, A$\nPRINT ERROR%(); A$\n"
       "INPUT #254, N%\nPRINT ERROR%(); N%\nINPUT #255, B$(2)\nPRINT B$(2); ERROR%()\n",
       "2keep\n25\nelem2\n"},
  });
}

TEST(Files, CloseFreesTheEntryAndReportsAFailedWrite) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  RunFolder folder;
  // Linux accepts the open of /dev/full and refuses the data, so the failure shows as 7 when CLOSE
  // writes the buffer out. The second OPEN of #1 proves that the entry is freed all the same.
  folder.check({
      {"the data cannot be written when the file closes",
       "OPEN \"O\", #1, \"/dev/full\"\nPRINT ERROR%()\nPRINT #1, \"x\"\nCLOSE #1\nPRINT ERROR%()\n"
       "OPEN \"O\", #1, \"ok.txt\"\nPRINT ERROR%()\n",
       "0\n7\n0\n"},
  });
}

TEST(Files, DosNamesAndWindowsCharacters) {
  RunFolder folder;
  folder.write("Data/Words.TXT", "hello\r\n");
  // The drive letter goes, backslashes become slashes and existing names match in any case; a new
  // file keeps its spelling inside the matched folder.
  Outcome o = folder.run(
      "OPEN \"I\", #1, \"C:DATA\\words.txt\"\nLINE INPUT #1, A$\nPRINT A$; ERROR%()\n"
      "OPEN \"O\", #2, \"data\\New.txt\"\nPRINT #2, \"n\"\nCLOSE #2\n"
      "OPEN \"O\", #3, \"caf\" + CHR$(233) + \".txt\"\nCLOSE #3\n");
  EXPECT_EQ(o.out, "hello0\n");
  EXPECT_EQ(folder.read("Data/New.txt"), "n\r\n");
  EXPECT_TRUE(folder.exists("caf\xC3\xA9.txt"));
}

}  // namespace
}  // namespace corvane::testing
