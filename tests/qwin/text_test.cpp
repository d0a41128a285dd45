// Text output and its records, positions and extents; the cursor; the
// in-place line operations; clearing; the window table through the exports.
#include <algorithm>
#include <functional>

#include "tests/qwin/qwin_fixture.h"

namespace qwin::testing {
namespace {

using Words = std::vector<uint16_t>;

Words textRecord(int x, int y, const std::string& text) {
  Words w = {kTextRecord, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
             static_cast<uint16_t>(text.size())};
  for (uint16_t t : textWords(text)) w.push_back(t);
  return w;
}

class TextTest : public QwinTest {};

TEST_F(TextTest, PrintRecordsTextAndMovesThePosition) {
  struct Case {
    const char* text;
    Words words;  // appended
    int x, y;     // position afterwards, from (0, 0)
  } cases[] = {
      {"", {}, 0, 0},
      {"AB", textRecord(0, 0, "AB"), 16, 0},
      {"\n", {}, 0, 16},  // a line feed alone: next line, no record
      {"ABC\n", textRecord(0, 0, "ABC"), 0, 16},
      // Only one final line feed is a new line; the one before is a character.
      {"A\n\n", textRecord(0, 0, "A\n"), 0, 16},
      // Tabs stop every eight character widths; other controls are characters.
      {"A\tB", textRecord(0, 0, "A\tB"), 72, 0},
      {"\r", textRecord(0, 0, "\r"), 8, 0},
  };
  for (const Case& k : cases) {
    QCLEARWINDOW(hwnd);
    newWords();
    QWINPRINT(hwnd, k.text);
    EXPECT_EQ(newWords(), k.words) << k.text;
    EXPECT_EQ(rec().curX, k.x) << k.text;
    EXPECT_EQ(rec().curY, k.y) << k.text;
  }
}

TEST_F(TextTest, TextFollowsTheLastPositionAndGrowsTheExtent) {
  QWINPRINT(hwnd, "one ");
  QWINPRINT(hwnd, "two\n");
  QWINPRINT(0, "three");  // handle 0: the window of the previous call
  Words want = textRecord(0, 0, "one ");
  for (uint16_t w : textRecord(32, 0, "two")) want.push_back(w);
  for (uint16_t w : textRecord(0, 16, "three")) want.push_back(w);
  EXPECT_EQ(newWords(), want);
  EXPECT_EQ(rec().extentX, 56);
  EXPECT_EQ(rec().extentY, 32);  // the bottom of the last line
}

TEST_F(TextTest, XorTextIsDrawnAndAdvancesButIsNotRecorded) {
  QDRAWMODE(1);
  QWINPRINT(hwnd, "Ghost");
  QDRAWMODE(0);
  EXPECT_TRUE(newWords().empty());
  EXPECT_EQ(rec().curX, 40);
  EXPECT_EQ(rec().extentX, 0);
  EXPECT_EQ(rec().extentY, 0);
  EXPECT_TRUE(inked(0, 0, 40, 16)) << "the text is on the screen";
}

TEST_F(TextTest, MinimisedWindowRecordsAndMeasuresWithoutDrawing) {
  const std::vector<ColorRef> before = snapshot();
  QSIZE(hwnd, SIZE_MINIMIZED, 0);
  QWINPRINT(hwnd, "Hidden");
  EXPECT_EQ(newWords(), textRecord(0, 0, "Hidden"));
  EXPECT_EQ(rec().curX, 48);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(TextTest, LocateMovesToACharacterCell) {
  EXPECT_EQ(QLOCATE(hwnd, 0, 0), 0);
  EXPECT_EQ(rec().curX, 0);
  EXPECT_EQ(QLOCATE(hwnd, 3, 2), 32);
  EXPECT_EQ(rec().curX, 24);
  QWINPRINT(hwnd, "x");
  EXPECT_EQ(newWords(), textRecord(24, 32, "x"));
  // In a mode whose y grows upwards the stored row is negated.
  QMAPMODE(hwnd, MM_LOMETRIC);
  EXPECT_EQ(QLOCATE(hwnd, 1, 2), -32);
  EXPECT_EQ(rec().curY, -32);
}

TEST_F(TextTest, LineFeedInAnotherModeStepsTheLineHeightAsPixels) {
  QMAPMODE(hwnd, MM_LOMETRIC);
  QWINPRINT(hwnd, "a\n");
  // 16 pixels are 42 units of 0.1 mm; stored y grows upwards.
  EXPECT_EQ(rec().curY, -42);
  EXPECT_EQ(rec().curX, 0);
}

TEST_F(TextTest, UpdateTextLineOverwritesEveryRecordOfTheLineThatHasRoom) {
  QWINPRINT(hwnd, "Hello ");
  QWINPRINT(hwnd, "World\n");
  QWINPRINT(hwnd, "Hi\n");
  EXPECT_EQ(UPDATETEXTLINE(hwnd, 0, "Ab"), 2);
  EXPECT_EQ(UPDATETEXTLINE(hwnd, 1, "Longer"), 0);  // "Hi" has no room
  Words want = {kTextRecord, 0, 0, 6};
  for (uint16_t w : textWords(std::string("Ab\0lo ", 6))) want.push_back(w);
  for (uint16_t w : Words{kTextRecord, 48, 0, 5}) want.push_back(w);
  for (uint16_t w : textWords(std::string("Ab\0ld", 5))) want.push_back(w);
  for (uint16_t w : textRecord(0, 16, "Hi")) want.push_back(w);
  EXPECT_EQ(newWords(), want);
  // The stored count is kept: a repaint still draws the old tail.
  QCLEARWINDOW(hwnd);
  QWINPRINT(hwnd, "Hello");
  UPDATETEXTLINE(hwnd, 0, "Ab");
  repaintAll();
  EXPECT_TRUE(inked(24, 0, 16, 16)) << "the characters after the new NUL";
}

TEST_F(TextTest, ClearBufferEmptiesTheListOnly) {
  QMOVETO(hwnd, 5, 6);
  QRECT(hwnd, 300, 10);
  ASSERT_GT(rec().hMax, 0);
  paints = 0;
  QCLEARBUFFER(hwnd, 1);
  EXPECT_EQ(rec().list.length(), 0u);
  EXPECT_EQ(rec().extentX, 0);
  EXPECT_EQ(rec().hMax, 0);  // brought up to date with the flag
  EXPECT_EQ(rec().curX, 5);  // positions stay
  EXPECT_EQ(paints, 1);
  // An empty list: nothing at all, not even a repaint.
  QCLEARBUFFER(hwnd, 1);
  EXPECT_EQ(paints, 1);
}

TEST_F(TextTest, ClearWindowResetsToAnEmptyPageAndErasesIt) {
  QWINPRINT(hwnd, "Stale text");
  QRECT(hwnd, 10, 400);
  QSCROLL(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(rec().originY, 0);
  INVERTLINE(hwnd, 2, "");
  QMAPMODE(hwnd, MM_LOMETRIC);
  QMOVETO(hwnd, 50, 50);
  QCLEARWINDOW(hwnd);
  const OutputWindow& w = rec();
  EXPECT_EQ(w.list.length(), 0u);
  EXPECT_EQ(w.curX, 0);
  EXPECT_EQ(w.curY, 0);
  EXPECT_EQ(w.originY, 0);
  EXPECT_EQ(w.vPos, 0);
  EXPECT_EQ(w.mapMode, MM_TEXT);
  EXPECT_EQ(w.invertedLine, -1);
  EXPECT_EQ(w.vMax, 0);
  const std::vector<ColorRef> pixels = snapshot();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](ColorRef c) { return c == kWhite; }));
}

TEST_F(TextTest, NinthWindowIsRefusedWhileTheEightKeepWorking) {
  // Slot 0 is the test window, slot 1 the printer page; six more handles fit.
  for (uint16_t h = 0x7001; h <= 0x7006; ++h) EXPECT_EQ(QMAPMODE(h, MM_TEXT), MM_TEXT) << h;
  EXPECT_EQ(QMAPMODE(0x7007, MM_LOMETRIC), 0);
  EXPECT_EQ(QLOCATE(0x7007, 1, 1), 0);
  int16_t hp = 5, vp = 5;
  QGETSCROLL(0x7007, &hp, &vp);
  EXPECT_EQ(hp, 0);
  EXPECT_EQ(vp, 0);
  QWINPRINT(0x7007, "lost");
  // After a failed lookup there is no current window either.
  EXPECT_EQ(QMAPMODE(0, MM_LOMETRIC), 0);
  EXPECT_EQ(lib().windows.find(0x7007), nullptr);
  EXPECT_EQ(QMAPMODE(hwnd, MM_TEXT), MM_TEXT);
  EXPECT_EQ(QMAPMODE(0x7003, MM_HIMETRIC), MM_HIMETRIC);
  // A freed slot takes the next handle; a deleted window is not current.
  QDELETEWINDOW(0x7003);
  EXPECT_EQ(QMAPMODE(0, MM_TEXT), 0);
  EXPECT_EQ(QMAPMODE(0x7007, MM_TEXT), MM_TEXT);
  EXPECT_EQ(lib().windows.slotNumber(lib().windows.find(0x7007)), 4);
}

TEST_F(TextTest, AdoptingAFirstWindowAgainFreesTheOtherSlots) {
  QMAPMODE(0x7001, MM_TEXT);
  QDELETEWINDOW(hwnd);
  EXPECT_EQ(lib().windows.find(hwnd), nullptr);
  // Slot 0 is taken again: the printer page and 0x7001 lose their slots.
  EXPECT_EQ(QCREATEWINDOW(hwnd, -1, 0, 0, 0), 2);
  EXPECT_EQ(lib().windows.slotNumber(lib().windows.find(hwnd)), 0);
  EXPECT_EQ(lib().windows.find(0x7001), nullptr);
}

TEST_F(TextTest, CreatedWindowPaintsSizesAndScrollsItself) {
  const int16_t slot = QCREATEWINDOW(programInstance(), 30, 40, 160, 120);
  ASSERT_EQ(slot, 3);
  const Hwnd created = lib().windows.slot(2).hwnd;
  ASSERT_TRUE(isWindow(created));
  EXPECT_TRUE(isWindowVisible(created));
  char title[32];
  getWindowText(created, title, sizeof title);
  EXPECT_STREQ(title, "Application");
  QFONT(created, 0, 0, 400, 0, 6);
  for (int i = 0; i < 20; ++i) QWINPRINT(created, "a line of text\n");
  EXPECT_GT(rec(created).vMax, 0);
  sendMessage(created, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(rec(created).vPos, 32);
  EXPECT_EQ(rec(created).originY, 32);
  // Painted from its list: the text reappears after the window is wiped.
  const Hdc hdc = getDC(created);
  Rect all{0, 0, 160, 120};
  fillRect(hdc, all, getStockObject(WHITE_BRUSH));
  invalidateRect(created, nullptr, false);
  updateWindow(created);
  bool ink = false;
  for (int x = 0; x < 100 && !ink; ++x) ink = getPixel(hdc, x, 8) != kWhite;
  releaseDC(created, hdc);
  EXPECT_TRUE(ink);
  // Destroying it gives the slot back.
  destroyWindow(created);
  EXPECT_EQ(lib().windows.slot(2).hwnd, 0);
}

TEST_F(TextTest, ANewWindowMeasuresItsLinesWithANewContextsFont) {
  // Until a FONT, lines and cells take the measures of a new context's
  // default font, whichever call needs them first.
  const Hdc probe = getDC(hwnd);
  TextMetric tm;
  ASSERT_TRUE(getTextMetrics(probe, &tm));
  releaseDC(hwnd, probe);
  const int line = tm.height + tm.externalLeading, cell = tm.aveCharWidth;
  ASSERT_NE(cell, 8) << "the default font differs from the window's own";
  const auto current = [] { return lib().windows.current(); };
  struct Case {
    const char* what;
    std::function<int()> measure;
    int want;
  } cases[] = {
      {"LOCATE", [&] { QLOCATE(0, 3, 2); return current()->curX + 100 * current()->curY; }, 3 * cell + 200 * line},
      {"a line feed", [&] { QWINPRINT(0, "\n"); return int{current()->curY}; }, line},
      {"text and a line feed", [&] { QWINPRINT(0, "ab\n"); return int{current()->curY}; }, line},
      {"the screen's columns", [&] {
         int16_t columns = 0;
         QGETSCREENDATA(0, 0, 0, nullptr, nullptr, &columns);
         Rect client;
         getClientRect(current()->hwnd, &client);
         return columns - client.width() / cell;
       }, 0},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(QCREATEWINDOW(programInstance(), 0, 0, 160, 120), 3) << k.what;
    const Hwnd created = lib().windows.slot(2).hwnd;
    EXPECT_EQ(k.measure(), k.want) << k.what;
    QFONT(created, 0, 0, 400, 0, 6);
    QLOCATE(created, 1, 1);
    EXPECT_EQ(rec(created).curX, 8) << k.what << ": a FONT measures its own";
    destroyWindow(created);
  }
}

TEST_F(TextTest, CreateFormNeedsAFreeSlot) {
  for (uint16_t h = 0x7001; h <= 0x7006; ++h) QMAPMODE(h, MM_TEXT);
  EXPECT_EQ(QCREATEWINDOW(programInstance(), 0, 0, 100, 100), 0);
  EXPECT_EQ(topLevelWindowCount(), 1);
}

}  // namespace
}  // namespace qwin::testing
