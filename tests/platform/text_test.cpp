// Fonts and text: the system fixed font's cell, tab expansion, the font
// families, OEM fonts and bold weights.
#include <cstring>

#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

class TextTest : public PlatformTest {};

TEST_F(TextTest, SystemFixedFontIsAnEightBySixteenCell) {
  MemoryCanvas c(64, 32);
  selectObject(c.hdc, getStockObject(SYSTEM_FIXED_FONT));
  TextMetric tm;
  ASSERT_TRUE(getTextMetrics(c.hdc, &tm));
  EXPECT_EQ(tm.height, 16);
  EXPECT_EQ(tm.aveCharWidth, 8);
  EXPECT_EQ(tm.maxCharWidth, 8);
  EXPECT_EQ(tm.externalLeading, 0);
  EXPECT_EQ(tm.ascent + tm.descent, 16);
  // Every byte, ANSI and OEM alike, takes one cell.
  for (int b = 1; b < 256; ++b) {
    char s[2] = {static_cast<char>(b), 0};
    EXPECT_EQ(loWord(getTextExtent(c.hdc, s, 1)), 8) << b;
  }
  char face[40];
  getTextFace(c.hdc, sizeof face, face);
  EXPECT_STREQ(face, "Terminus");
}

TEST_F(TextTest, TabsExpandToEightAverageWidths) {
  MemoryCanvas c(8, 8);
  selectObject(c.hdc, getStockObject(SYSTEM_FIXED_FONT));
  struct Case {
    const char* text;
    int tabCount;
    int stops[2];
    int width;
  } cases[] = {
      {"\t", 0, {}, 64},
      {"abc\t", 0, {}, 64},
      {"abcdefgh\t", 0, {}, 128},     // a tab at a stop moves to the next one
      {"a\tb", 0, {}, 72},
      {"a\t", 1, {20}, 20},           // one value: stops every 20 pixels
      {"abc\t", 1, {20}, 40},
      {"a\tb\tc", 2, {30, 50}, 58},   // explicit stops
  };
  for (const Case& k : cases) {
    uint32_t ext = getTabbedTextExtent(c.hdc, k.text, -1, k.tabCount, k.tabCount ? k.stops : nullptr);
    EXPECT_EQ(loWord(ext), k.width) << k.text;
    EXPECT_EQ(hiWord(ext), 16) << k.text;
  }
  // The tab origin shifts the stops.
  Rect all{0, 0, 8, 8};
  (void)all;
  int32_t drawn = tabbedTextOut(c.hdc, 10, 0, "a\t", -1, 0, nullptr, 10);
  EXPECT_EQ(loWord(static_cast<uint32_t>(drawn)), 64);
  drawn = tabbedTextOut(c.hdc, 10, 0, "a\t", -1, 0, nullptr, 0);
  EXPECT_EQ(loWord(static_cast<uint32_t>(drawn)), 54);
}

}  // namespace
}  // namespace corvane::win::testing
