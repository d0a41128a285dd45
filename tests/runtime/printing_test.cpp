// LPRINT into a PDF printer, in programs run by `corvane run`: a form feed
// prints the page (read back with pdftotext), and a page that cannot be
// printed sets ERROR% to 50.
#include <gtest/gtest.h>

#include "tests/platform/pdf_probe.h"
#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

TEST(Printing, AFormFeedPrintsThePage) {
  RunFolder folder;
  folder.write("win.ini", "[windows]\ndevice=Office,PDF," + folder.path("out.pdf") + ",Letter\n");
  const Outcome o = folder.run(
      "LPRINT \"alpha\"\n"
      "LPRINT \"beta\", \"gamma\"\n"
      "FOR I% = 1 TO 3\n"
      "  LPRINT \"line\"; I%\n"
      "NEXT\n"
      "MOVETO 20, 200, 2\n"
      "RECT 300, 100, 2\n"
      "LPRINT CHR$(12);\n"
      "PRINT ERROR%()\n"
      "LPRINT \"page two\"\n"
      "LPRINT CHR$(12) + \"the rest of a form feed is not printed\"\n"
      "PRINT ERROR%()\n",
      {}, {}, {{"CORVANE_CONFIG", folder.path()}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "0\n0\n");
  PdfProbe first(folder.path("out.pdf"));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.pages(), 1);
  EXPECT_NEAR(first.pageSize().width(), 612, 1) << "the paper of the device entry";
  EXPECT_EQ(first.text(), "alpha\nbeta    gamma\nline1\nline2\nline3\n\f") << "in order, the zone kept";
  EXPECT_NE(first.contents().find(" m\n"), std::string::npos) << "the rectangle is a path";
  EXPECT_EQ(first.images(), 0);
  PdfProbe second(folder.path("out-2.pdf"));
  ASSERT_TRUE(second.ok()) << "the next job went to the next file";
  EXPECT_NE(second.text().find("page two"), std::string::npos);
  EXPECT_EQ(second.text().find("rest"), std::string::npos);
}

TEST(Printing, APageThatCannotBePrintedSetsTheErrorValue) {
  RunFolder folder;
  folder.write("win.ini", "[windows]\n");
  const Outcome o = folder.run("LPRINT \"kept\"\nLPRINT CHR$(12);\nPRINT ERROR%()\n", {}, {},
                               {{"CORVANE_CONFIG", folder.path()}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "50\n");
  EXPECT_EQ(o.err, "");
}

// The script's `dialog 2` presses Stop in the job's dialog. The job runs
// inside LPRINT; its abort procedure lets a timer handler run, long enough
// for the script's turn to come while the Stop dialog is open.
TEST(Printing, TheScriptCanPressStop) {
  RunFolder folder;
  folder.write("win.ini", "[windows]\ndevice=Office,PDF," + folder.path("out.pdf") + "\n");
  folder.write("stop.txt", "dialog 2\n");
  const Outcome o = folder.run(
      // A page that takes its job longer than the timer's millisecond,
      // so that the tick and its handler come while the job prints.
      "FOR I% = 1 TO 300\n"
      "  LPRINT \"the page\"\n"
      "NEXT\n"
      "TIMER 1\n"
      "LPRINT CHR$(12);\n"
      "PRINT \"stopped \"; ERROR%()\n"
      "LPRINT CHR$(12);\n"
      "PRINT \"printed \"; ERROR%()\n"
      "_TIMER:\n"
      "FOR I% = 1 TO 30000\n"
      "  FOR J% = 1 TO 100\n"
      "  NEXT\n"
      "NEXT\n",
      {}, {"--script", folder.path("stop.txt")}, {{"CORVANE_CONFIG", folder.path()}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "stopped 50\nprinted 0\n");
  EXPECT_EQ(o.err, "");
  // The stopped job left no file; the page stayed and came out next.
  EXPECT_FALSE(folder.exists("out-2.pdf"));
  PdfProbe pdf(folder.path("out.pdf"));
  EXPECT_NE(pdf.text().find("the page"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
