// PRINT, LPRINT and WRITE as the console mirror of the main window shows
// them.
#include <gtest/gtest.h>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// A zone is 9 columns wide: after "1" the comma adds 8 spaces to reach column 9, and the ten
// letters of the second line are padded with 8 to reach column 18. A USING format drops leading
// digits that do not fit, so 123.4 in ##.## prints 23.40.
TEST(Output, ZonesUsingAndLineEnds) {
  RunFolder folder;
  folder.check({
      {"a comma moves to the next zone of 9", "PRINT 1, 2\nPRINT \"abcdefghij\", 3\n",
       "1        2\nabcdefghij        3\n"},
      {"; joins, a final ; keeps the line open, PRINT alone ends it",
       "PRINT \"a\"; 1.5;\nPRINT \"b\"\nPRINT\nL& = 70000L\nPRINT -7; L&\n", "a1.500000b\n\n-770000\n"},
      {"USING reshapes numbers until the end of the line, strings stay",
       "PRINT USING \"##.##\"; 3.14159\nPRINT USING \"##.##\"; -3.14159\nPRINT USING \"##.##\"; 123.4\n"
       "PRINT USING \"###\"; 5; \"x\"; 7\nPRINT 7\n",
       " 3.14\n-3.14\n23.40\n  5x  7\n7\n"},
      {"zones count the characters USING wrote", "PRINT USING \"##.##\"; 3.14159, \"x\"\n", " 3.14    x\n"},
      {"a USING format longer than 39 characters",
       "F$ = \"##########\"\nF$ = F$ + F$ + F$ + F$ + F$\nPRINT USING F$; 42\n", std::string(48, ' ') + "42\n"},
  });
}

TEST(Output, TheMirrorShowsWhatTheMainWindowGets) {
  RunFolder folder;
  // The last string of the INPUT row is the program's stdin, not expected output. In the row for
  // file 255, "x1" takes two columns, so the comma adds 7 spaces.
  folder.check({
      {"Windows-1252 becomes UTF-8", "PRINT CHR$(233); CHR$(128)\n", "\xC3\xA9\xE2\x82\xAC\n"},
      {"LPRINT goes to the printer page only", "LPRINT \"paper\"\nLPRINT CHR$(12)\nPRINT \"window\"\n", "window\n"},
      {"file number 255 is the main window", "PRINT #255, \"x\"; 1, 2\nWRITE #255, \"y\", 3\n",
       "x1       2\n\"y\",3\n"},
      {"WRITE without a file number writes to the main window, also after INPUT",
       "WRITE \"a\"; 1.5\nINPUT \"n\", 0, N%\nWRITE N%, \"b\"\n", "\"a\",1.500000\n4,\"b\"\n", "4\n"},
  });
}

TEST(Output, LongNumbersAreCutTo255Characters) {
  RunFolder folder;
  // D# ends near 10^300: 301 digits, or 308 characters with the point and six decimals, so STR$
  // and PRINT both have to cut it.
  Outcome o = folder.run("D# = 10\nFOR I% = 1 TO 299\nD# = D# * 10\nNEXT\nPRINT LEN%(STR$(D#))\nPRINT D#\n");
  EXPECT_EQ(o.status, 0) << o.err;
  // A mismatch ends the test here, because the checks below count from offset 4, just behind this
  // line.
  ASSERT_EQ(o.out.substr(0, 4), "255\n");
  EXPECT_EQ(o.out.size(), 4u + 255u + 1u);
  EXPECT_EQ(o.out.substr(4, 2), "10");
}

}  // namespace
}  // namespace corvane::testing
