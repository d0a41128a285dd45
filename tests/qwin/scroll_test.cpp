// Scroll ranges that follow the content and the client size, scrolling the
// view by each scroll code, and the conversions.
#include "tests/qwin/qwin_fixture.h"

namespace qwin::testing {
namespace {

// Draws content into the fixture's window and checks that scroll ranges, thumb positions and the
// drawing origin agree, both in the window's record, read through rec(), and in the bars
// themselves. A range is the content's extent in pixels less the client size, or 0 when the
// content fits. Content has to be drawn before a scroll code can move anything, so bigContent()
// comes first where a test needs wide ranges.
class ScrollTest : public QwinTest {
 protected:
  // Content of 400 x 300 pixels in the 200 x 100 window: both bars show,
  // the client is 184 x 84 and both maxima are 216.
  void bigContent() {
    QMOVETO(hwnd, 0, 0);
    QRECT(hwnd, 400, 300);
  }
  // Asks the window's bar rather than the record, so a range kept but not passed on would show.
  int barMax(int bar) {
    int lo = 0, hi = 0;
    getScrollRange(hwnd, bar, &lo, &hi);
    return hi;
  }
};

TEST_F(ScrollTest, MaximaFollowTheContentAndTheBarsChangeTheClient) {
  bigContent();
  Rect client;
  getClientRect(hwnd, &client);
  EXPECT_EQ(client.width(), 184);
  EXPECT_EQ(client.height(), 84);
  EXPECT_EQ(rec().hMax, 216);
  EXPECT_EQ(rec().vMax, 216);
  EXPECT_EQ(barMax(SB_HORZ), 216);
  EXPECT_EQ(barMax(SB_VERT), 216);
}

// A line is 32 pixels and a page one client size, with results held within 0 to 216. PAGEUP from
// 100 gives 100 - 84 = 16; horizontal PAGEDOWN from 100 gives 100 + 184 = 284, cut to 216.
// SB_THUMBTRACK and SB_ENDSCROLL leave the position alone.
TEST_F(ScrollTest, EachCodeMovesTheThumbAndTheOrigin) {
  bigContent();
  struct Case {
    uint16_t message, code;
    int from, thumb, want;
  } cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 0, 32},        {WM_VSCROLL, SB_LINEDOWN, 200, 0, 216},
      {WM_VSCROLL, SB_LINEUP, 10, 0, 0},          {WM_VSCROLL, SB_PAGEUP, 100, 0, 16},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 0, 84},        {WM_VSCROLL, SB_PAGEDOWN, 150, 0, 216},
      {WM_VSCROLL, SB_THUMBPOSITION, 0, 100, 100}, {WM_VSCROLL, SB_THUMBPOSITION, 0, 500, 216},
      {WM_VSCROLL, SB_THUMBTRACK, 0, 100, 0},     {WM_VSCROLL, SB_TOP, 100, 0, 0},
      {WM_VSCROLL, SB_BOTTOM, 0, 0, 216},         {WM_VSCROLL, SB_ENDSCROLL, 50, 0, 50},
      {WM_HSCROLL, SB_LINEDOWN, 0, 0, 32},        {WM_HSCROLL, SB_PAGEDOWN, 100, 0, 216},
  };
  for (const Case& k : cases) {
    const bool v = k.message == WM_VSCROLL;
    // The position carries over between rows, so each one first sets its own start.
    QSCROLL(hwnd, k.message, SB_THUMBPOSITION, static_cast<uint32_t>(k.from));
    QSCROLL(hwnd, k.message, k.code, static_cast<uint32_t>(k.thumb));
    const int16_t pos = v ? rec().vPos : rec().hPos;
    EXPECT_EQ(pos, k.want) << "code " << k.code << " from " << k.from;
    EXPECT_EQ(v ? rec().originY : rec().originX, k.want) << "code " << k.code;
    EXPECT_EQ(getScrollPos(hwnd, v ? SB_VERT : SB_HORZ), k.want) << "code " << k.code;
  }
}

// The client is 84 high, so scrolling by 32 uncovers rows 52 to 83. The line at 100 lands on 68,
// inside that strip, and can only come from the recorded drawing.
TEST_F(ScrollTest, ScrollingMovesThePictureAndRepaintsTheStrip) {
  bigContent();
  QMOVETO(hwnd, 0, 40);
  QLINETO(hwnd, 150, 40);
  QMOVETO(hwnd, 0, 100);
  QLINETO(hwnd, 150, 100);  // below the client area
  QSCROLL(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(pixel(50, 8), kBlack);    // moved up by 32
  EXPECT_EQ(pixel(50, 40), kWhite);
  EXPECT_EQ(pixel(50, 68), kBlack);   // painted into the uncovered strip
}

TEST_F(ScrollTest, ContentThatFitsDoesNotScroll) {
  QMOVETO(hwnd, 0, 0);
  QRECT(hwnd, 100, 50);
  EXPECT_EQ(rec().vMax, 0);
  for (uint16_t code : {SB_PAGEDOWN, SB_LINEDOWN, SB_BOTTOM}) {
    QSCROLL(hwnd, WM_VSCROLL, code, 0);
    EXPECT_EQ(rec().vPos, 0);
    EXPECT_EQ(rec().originY, 0);
  }
}

TEST_F(ScrollTest, OriginInAModeWithUnitsOfATenthMillimetre) {
  QMAPMODE(hwnd, MM_LOMETRIC);
  QMOVETO(hwnd, 0, 0);
  // The width fits, so no horizontal bar takes height and the range is 378 - 100 = 278. One line
  // down is 32 * 254 / 96 = 84.67 units, rounded to 85.
  QRECT(hwnd, 100, 1000);  // 378 pixels tall
  EXPECT_EQ(rec().extentY, 1000);
  EXPECT_EQ(rec().vMax, 278);
  QSCROLL(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(rec().vPos, 32);
  EXPECT_EQ(rec().originY, 85);  // 32 pixels, positive downwards
}

TEST_F(ScrollTest, ShrinkingValidatesFirstGrowingKeepsThePendingRepaint) {
  bigContent();
  const Rect corner{0, 0, 10, 10};
  invalidateRect(hwnd, &corner, false);
  // The client becomes 134 x 84, hence 400 - 134 = 266; the later growth to 234 x 134 gives 166
  // both ways.
  moveWindow(hwnd, 0, 0, 150, 100, false);
  EXPECT_EQ(rec().hMax, 266);
  Rect pending;
  EXPECT_FALSE(getUpdateRect(hwnd, &pending, false));
  invalidateRect(hwnd, &corner, false);
  moveWindow(hwnd, 0, 0, 250, 150, false);
  EXPECT_EQ(rec().hMax, 166);
  EXPECT_EQ(rec().vMax, 166);
  ASSERT_TRUE(getUpdateRect(hwnd, &pending, false));
  EXPECT_EQ(pending.left, 0);
  EXPECT_EQ(pending.top, 0);
}

TEST_F(ScrollTest, MinimisedRangesFreezeUntilRestoredAndXorNeverGrows) {
  QSIZE(hwnd, SIZE_MINIMIZED, 0);
  bigContent();
  EXPECT_EQ(rec().extentX, 400);
  EXPECT_EQ(rec().hMax, 0);
  QSIZE(hwnd, SIZE_RESTORED, static_cast<uint32_t>(makeLong(200, 100)));
  EXPECT_EQ(rec().hMax, 216);
  // Brings the extent back to 0, so growth from the XOR drawing would show.
  QCLEARWINDOW(hwnd);
  QDRAWMODE(1);
  bigContent();
  QDRAWMODE(0);
  EXPECT_EQ(rec().extentX, 0);
  EXPECT_EQ(rec().hMax, 0);
}

TEST_F(ScrollTest, ConvertUsesTheCurrentWindowsMode) {
  int16_t x = 10, y = 96;
  EXPECT_EQ(CONVERT1(hwnd, &x, &y, 2), 96);  // MM_TEXT: unchanged
  EXPECT_EQ(x, 10);
  QMAPMODE(hwnd, MM_LOMETRIC);
  // Both values are rewritten in place: 10 pixels are 26.46 units, stored as 26, which convert
  // back to 9.83, rounded to 10.
  EXPECT_EQ(CONVERT1(hwnd, &x, &y, 2), 254);  // an inch down: 254 units, positive
  EXPECT_EQ(x, 26);
  EXPECT_EQ(CONVERT1(hwnd, &x, &y, 1), 96);
  EXPECT_EQ(x, 10);
  // The mode comes from the window of the last call, not from the handle.
  QMAPMODE(0x7001, MM_TEXT);
  EXPECT_EQ(CONVERT1(hwnd, &x, &y, 2), 96);
}

TEST_F(ScrollTest, ScreenDataCountsRowsColumnsAndTheLineUnderAPoint) {
  bigContent();
  QSCROLL(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
  int16_t rows = 0, columns = 0;
  int32_t line = 0;
  QGETSCREENDATA(hwnd, 0, 40, &rows, &line, &columns);
  EXPECT_EQ(rows, 84 / 16);
  EXPECT_EQ(columns, 184 / 8);
  EXPECT_EQ(line, (32 + 40) / 16);
  // Any pointer may be null.
  QGETSCREENDATA(hwnd, 0, 0, nullptr, &line, nullptr);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(QGETSCREENDATA(hwnd, 0, 0, nullptr, nullptr, nullptr), 1);
  int16_t h = -1, v = -1;
  QGETSCROLL(hwnd, &h, &v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 32);
}

}  // namespace
}  // namespace qwin::testing
