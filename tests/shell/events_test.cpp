// Event-driven programs run by `corvane run --headless --script`, as a user
// runs them: the script's window actions reach the main window as real
// input, and stdout, stderr, the exit status, files and screenshots show
// what the program did with them.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// A program run with a script; a time limit keeps a mistake from hanging.
Outcome scripted(const RunFolder& folder, const std::string& source, const std::string& script,
                 std::vector<std::string> options = {}) {
  folder.write("script.txt", script);
  options.insert(options.end(), {"--script", "script.txt", "--timeout", "30"});
  return folder.run(source, "", options);
}

TEST(Events, KeysReachTheKeyHandlerWithTheirCodes) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "_KEY:\nK$ = INKEY$()\nPRINT ASC%(K$); \" \"; GETMESSAGE%(); \" [\"; INKEY$(); \"]\"\n",
                       "key F1\nkey shift+F1\nkey F10\nkey shift+F10\nkey a\nkey Z\nkey enter\n");
  EXPECT_EQ(o.out, "187 -300 []\n212 -300 []\n196 -300 []\n221 -300 []\n97 -300 []\n90 -300 []\n13 -300 []\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

TEST(Events, EachTimerStatementGivesOneTick) {
  RunFolder folder;
  Outcome o = scripted(folder, "TIMER 10\n_TIMER:\nT% = T% + 1\nPRINT \"tick\"; T%\n", "wait 300\n");
  EXPECT_EQ(o.out, "tick1\n");
  // A handler that wants more ticks sets the timer again.
  o = scripted(folder, "TIMER 10\n_TIMER:\nT% = T% + 1\nPRINT \"tick\"; T%\nIF T% < 3 THEN TIMER 10\n",
               "wait 500\n");
  EXPECT_EQ(o.out, "tick1\ntick2\ntick3\n");
  EXPECT_EQ(o.status, 0);
}

// After a wait, the next action is delivered at the next statement
// boundary even while a run executes: the handler runs nested inside the
// loop, which then goes on.
TEST(Events, AKeyDuringALongLoopStartsTheHandlerAndTheLoopGoesOn) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "PRINT \"loop\"\nWHILE K% = 0\nN& = N& + 1\nWEND\nPRINT \"after the key\"; K%\n"
                       "_KEY:\nK% = K% + 1\nPRINT \"key\"\n",
                       "wait 20\nkey x\n");
  EXPECT_EQ(o.out, "loop\nkey\nafter the key1\n");
  EXPECT_EQ(o.status, 0);
}

// A handler run is interrupted by a further event like any run.
TEST(Events, AHandlerRunIsInterruptedByAFurtherEvent) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "_KEY:\nPRINT \"key\"\nWHILE M% = 0\nN& = N& + 1\nWEND\nPRINT \"key done\"\n"
                       "_MOUSE:\nM% = 1\nPRINT \"mouse\"\n",
                       "key a\nwait 20\nclick 1 1\n");
  EXPECT_EQ(o.out, "key\nmouse\nkey done\n");
  EXPECT_EQ(o.status, 0);
}

TEST(Events, HandlersStillRunAfterAFloatingPointErrorAbandonedARun) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "PRINT \"before\"\nA = 0\nB = 1 / A\nPRINT \"not here\"\n"
                       "_MOUSE:\nC% = C% + 1\nPRINT \"mouse\"; C%\nIF C% = 1 THEN B = 1 / A\nPRINT \"after\"\n",
                       "answer 1\nclick 5 5\nanswer 1\nclick 6 6\n");
  EXPECT_EQ(o.out, "before\nmouse1\nmouse2\nafter\n");
  EXPECT_EQ(o.err, "message box: corvane: Floating Point Error\nmessage box: corvane: Floating Point Error\n");
  EXPECT_EQ(o.status, 4) << "the main run was abandoned";
}

// MOUSE gives the last click, whatever events came after it, and 0, 0, 0
// before the first; it stores through VAR parameters into array elements.
TEST(Events, MouseGivesTheLastClick) {
  RunFolder folder;
  const std::string program =
      "DIM M%(3)\n"
      "SUBROUTINE READM(VAR B%, VAR X%, VAR Y%)\nMOUSE B%, X%, Y%\nENDSUB\n"
      "MOUSE B%, X%, Y%\nPRINT B%; \",\"; X%; \",\"; Y%\n"
      "_MOUSE:\nGOSUB READM(M%(1), M%(2), M%(3))\nPRINT \"m \"; M%(1); \",\"; M%(2); \",\"; M%(3)\n"
      "_KEY:\nMOUSE B%, X%, Y%\nPRINT \"k \"; B%; \",\"; X%; \",\"; Y%\n";
  Outcome o = scripted(folder, program, "click 12 34\nkey a\nclick 5 6 right\nclick 7 8 middle\n");
  EXPECT_EQ(o.out, "0,0,0\nm 1,12,34\nk 1,12,34\nm 2,5,6\nm 3,7,8\n");
  // In a mapping mode the position comes in its units: 96 pixels are an
  // inch, 254 units of MM_LOMETRIC.
  o = scripted(folder, "MAPMODE 2\n_MOUSE:\nMOUSE B%, X%, Y%\nPRINT X%; \",\"; Y%\n", "click 96 48\n");
  EXPECT_EQ(o.out, "254,127\n");
}

TEST(Events, TheCloseHandlerRunsBeforeTheWindowGoesAndCanSave) {
  RunFolder folder;
  const std::string program =
      "OPEN \"O\", #1, \"data.txt\"\nPRINT #1, \"first\"\n"
      "_CLOSE:\nPRINT #1, \"saved by close\"\nCLOSE #1\nPRINT \"closed\"\n";
  Outcome o = scripted(folder, program, "close\nclick 1 1\n");
  EXPECT_EQ(o.out, "closed\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(folder.read("data.txt"), "first\r\nsaved by close\r\n");
  // END in a handler closes the window the same way.
  o = scripted(folder, "_MOUSE:\nPRINT \"bye\"\nEND\nPRINT \"not here\"\n_CLOSE:\nPRINT \"close\"\n",
               "click 1 1\nclick 2 2\n");
  EXPECT_EQ(o.out, "bye\nclose\n");
  EXPECT_EQ(o.err, "");
  // Closed while the main run loops: the handler runs, then the run ends.
  o = scripted(folder, "WHILE 1\nWEND\n_CLOSE:\nPRINT \"close\"\n", "wait 20\nclose\n");
  EXPECT_EQ(o.out, "close\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

// The process ends when the script is done and no handler runs (without
// the close event), or at the time limit, also in the middle of a run.
TEST(Events, TheEndOfTheScriptOrTheTimeLimitEndsTheProcess) {
  RunFolder folder;
  Outcome o = scripted(folder, "PRINT \"up\"\n_MOUSE:\nPRINT \"m\"\n_CLOSE:\nPRINT \"close\"\n", "click 1 1\n");
  EXPECT_EQ(o.out, "up\nm\n");
  EXPECT_EQ(o.status, 0);
  o = folder.run("PRINT \"spin\"\nWHILE 1\nWEND\n_CLOSE:\nPRINT \"close\"\n", "", {"--timeout", "1"});
  EXPECT_EQ(o.out, "spin\n");
  EXPECT_EQ(o.err, "corvane: the time limit of 1 s is up\n");
  EXPECT_EQ(o.status, 0);
  o = folder.run("TIMER 50\n_TIMER:\nTIMER 50\n", "", {"--timeout", "1"});
  EXPECT_EQ(o.err, "corvane: the time limit of 1 s is up\n");
  EXPECT_EQ(o.status, 0);
}

TEST(Events, MenuCommandsReachTheirHandlers) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "_1001:\nPRINT \"open\"; GETMESSAGE%()\n_20005:\nPRINT \"five\"; GETMESSAGE%()\n",
                       "menu 1001\nmenu 5\nmenu 6\n");
  EXPECT_EQ(o.out, "open1001\nfive5\n");
}

TEST(Events, ScriptActionsThatNothingTakes) {
  RunFolder folder;
  Outcome o = scripted(folder, "_MOUSE:\nPRINT \"m\"\n", "answer 1\nclick 1 1\n");
  EXPECT_EQ(o.out, "m\n");
  EXPECT_EQ(o.err, "script: answer 1 does not fit the open main window\n");
  // A box that opens while a wait passes takes the answer after the wait.
  o = scripted(folder, "TIMER 10\n_TIMER:\nMESSAGEBOX \"go?\", \"T\", 4, A%\nPRINT A%\n", "wait 300\nanswer 7\n");
  EXPECT_EQ(o.out, "7\n");
  EXPECT_EQ(o.err, "message box: T: go?\n");
}

TEST(Events, TraceAndBadSubscripts) {
  RunFolder folder;
  const std::string program = "DIM Z%(2)\nTRACE ON\nA% = 1\nZ%(5) = 1\nTRACE OFF\nA% = 2\n";
  Outcome o = folder.run(program, "", {"--lines", "--trace"});
  EXPECT_EQ(o.err, "trace: 3\ntrace: 4\nbad subscript: line 4, dimension 1, subscript 5\ntrace: 5\n");
  o = folder.run(program, "", {"--lines"});
  EXPECT_EQ(o.err, "bad subscript: line 4, dimension 1, subscript 5\n");
  o = folder.run(program, "", {"--trace"});
  EXPECT_EQ(o.err, "") << "no line numbers, nothing to trace";
}

// ---- the window statements, seen in screenshots --------------------------------------

QImage shot(const RunFolder& folder, const std::string& name) { return QImage(QString::fromStdString(folder.path(name))); }

// Counts the pixels of a colour in a box of the picture.
int count(const QImage& image, int x, int y, int width, int height, QRgb colour) {
  int n = 0;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) n += image.pixel(i, j) == colour ? 1 : 0;
  }
  return n;
}

constexpr QRgb kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000;

TEST(WindowStatements, TargetsChooseTheMainWindowThePrinterPageOrNothing) {
  RunFolder folder;
  struct Case {
    const char* source;
    bool drawn;
  } cases[] = {
      {"MOVETO 10, 10\nRECT 100, 50\n", true},
      {"MOVETO 10, 10\nRECT 100, 50, 1\n", true},
      {"MOVETO 10, 10\nRECT 100, 50, 2\n", false},
      {"MOVETO 10, 10\nRECT 100, 50, 0\n", false},
      {"MOVETO 10, 10, 0\nRECT 100, 50\n", false},  // the move went nowhere: drawn at 0, 0
  };
  for (const Case& c : cases) {
    Outcome o = folder.run(c.source, "", {"--screenshot", "s.png"});
    ASSERT_EQ(o.status, 0) << o.err;
    QImage image = shot(folder, "s.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(10, 30) == kBlack, c.drawn) << c.source;   // the left edge
    EXPECT_EQ(image.pixel(109, 30) == kBlack, c.drawn) << c.source;  // the right edge
    EXPECT_EQ(image.pixel(60, 30), kWhite) << c.source;
  }
}

TEST(WindowStatements, ColoursStylesAndTheBackground) {
  RunFolder folder;
  // COLOUR 4: a red pen; the solid fill of a rectangle takes the background.
  Outcome o = folder.run("COLOUR 4\nMOVETO 10, 10\nLINETO 110, 10\nSTYLE 0, 0, 5\nMOVETO 10, 40\nLINETO 110, 40\n",
                         "", {"--screenshot", "s.png"});
  QImage image = shot(folder, "s.png");
  EXPECT_EQ(image.pixel(50, 10), kRed);
  EXPECT_EQ(count(image, 50, 36, 1, 10, kRed), 5) << "a pen 5 wide";
  // CLS 4: cleared, and the background is the black brush from now on.
  o = folder.run("PRINT \"gone\"\nCLS 4\n", "", {"--screenshot", "s.png"});
  image = shot(folder, "s.png");
  EXPECT_EQ(count(image, 0, 0, 200, 100, kBlack), 200 * 100);
  // CLS alone keeps the background.
  o = folder.run("PRINT \"gone\"\nCLS\n", "", {"--screenshot", "s.png"});
  image = shot(folder, "s.png");
  EXPECT_EQ(count(image, 0, 0, 200, 100, kWhite), 200 * 100);
}

TEST(WindowStatements, ArcsPiesEllipsesAndTheTextPosition) {
  RunFolder folder;
  // About (100, 100): an arc of radius 50 from 0 (down) to 90 degrees
  // (right) is the lower right quarter; the ellipse is whole.
  Outcome o = folder.run(
      "MOVETO 100, 100\nARC 50, 0, 90\nMOVETO 300, 100\nELLIPSE 80, 40, 0, 360\n"
      "MOVETO 100, 300\nPIE 40, 0, 90\nLOCATE 40, 20\nPRINT \"X\"\n",
      "", {"--screenshot", "s.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  QImage image = shot(folder, "s.png");
  EXPECT_GT(count(image, 100, 100, 52, 52, kBlack), 50) << "the lower right quarter";
  EXPECT_EQ(count(image, 48, 48, 52, 52, kBlack), 0) << "not the upper left";
  EXPECT_EQ(image.pixel(300 + 80 - 1, 100), kBlack) << "the ellipse's right end";
  EXPECT_EQ(image.pixel(300 - 80, 100), kBlack) << "its left end";
  EXPECT_EQ(image.pixel(300, 100 + 40 - 1), kBlack) << "its bottom";
  EXPECT_GT(count(image, 100, 301, 40, 40, kBlack), 60) << "the wedge's edges";
  EXPECT_GT(count(image, 320, 320, 8, 16, kBlack), 5) << "column 40, row 20 in the 8 x 16 font";
}

TEST(WindowStatements, FontsBitmapsAndMappingModes) {
  RunFolder folder;
  // A 4 x 2 raw bitmap, one plane and one bit a pixel: black (0) bits.
  std::string bitmap = {0, 0, 4, 0, 2, 0, 2, 0, 1, 1, 0, 0, 0, 0};
  bitmap += std::string(4, '\0');
  folder.write("dot.bmp", bitmap);
  Outcome o = folder.run(
      "MOVETO 50, 50\nBITMAP \"dot.bmp\"\nFONT 40, 0, 700, 0, 2\nMOVETO 0, 100\nPRINT \"W\"\n"
      "MAPMODE 2\nMOVETO 254, 508\nLINETO 508, 508\n",
      "", {"--screenshot", "s.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  QImage image = shot(folder, "s.png");
  EXPECT_EQ(count(image, 50, 50, 4, 2, kBlack), 8) << "the bitmap at the position";
  EXPECT_EQ(image.pixel(54, 50), kWhite);
  EXPECT_GT(count(image, 0, 100, 40, 40, kBlack), 100) << "a tall bold W";
  // One and two inches: 96 and 192 pixels.
  EXPECT_EQ(count(image, 96, 192, 96, 1, kBlack), 96);
}

// While minimised the window shows its icon file, also in a screenshot.
TEST(WindowStatements, AMinimisedWindowShowsItsIconFile) {
  RunFolder folder;
  std::string icon = {0, 0, 16, 0, 16, 0, 2, 0, 1, 1, 0, 0, 0, 0};
  icon += std::string(32, '\0');  // black
  folder.write("prog.ico", icon);
  Outcome o = scripted(folder, "PRINT \"text\"\nSHOW 6\n_MOUSE:\n", "screenshot min.png\n");
  ASSERT_EQ(o.status, 0) << o.err;
  QImage image = shot(folder, "min.png");
  EXPECT_EQ(count(image, 0, 0, 16, 16, kBlack), 256);
  EXPECT_EQ(count(image, 16, 0, 24, 16, kWhite), 24 * 16);
}

}  // namespace
}  // namespace corvane::testing
