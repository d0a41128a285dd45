// Mapping modes: logical units to pixels and back on a 96-dpi display.
#include "platform/mapping.h"

#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

class MappingTest : public PlatformTest {};

TEST_F(MappingTest, ConversionsRoundToTheNearestValue) {
  struct Case {
    int mode;
    Point logical;
    Point device;  // logicalToDevice(logical)
    Point back;    // deviceToLogical(device)
  } cases[] = {
      {MM_TEXT, {13, -7}, {13, -7}, {13, -7}},
      {MM_LOMETRIC, {254, -254}, {96, 96}, {254, -254}},       // one inch, y grows upwards
      {MM_LOMETRIC, {100, 100}, {38, -38}, {101, 101}},        // 37.8 rounds to 38
      {MM_LOMETRIC, {-100, 0}, {-38, 0}, {-101, 0}},           // halves and signs symmetric
      {MM_HIMETRIC, {2540, -1270}, {96, 48}, {2540, -1270}},
      {MM_LOENGLISH, {100, -50}, {96, 48}, {100, -50}},
      {MM_LOENGLISH, {1, -1}, {1, 1}, {1, -1}},                // 0.96 rounds to 1
      {MM_HIENGLISH, {1000, 0}, {96, 0}, {1000, 0}},
      {MM_TWIPS, {1440, -15}, {96, 1}, {1440, -15}},
      {MM_TWIPS, {7, 0}, {0, 0}, {0, 0}},                      // 0.47 rounds down
      {MM_TWIPS, {8, 0}, {1, 0}, {15, 0}},                     // 0.53 rounds up
  };
  for (const Case& k : cases) {
    Transform t;
    ASSERT_TRUE(applyMapMode(&t, k.mode, 96, 96));
    EXPECT_EQ(logicalToDevice(t, k.logical), k.device) << "mode " << k.mode << " x " << k.logical.x;
    EXPECT_EQ(deviceToLogical(t, k.device), k.back) << "mode " << k.mode << " x " << k.logical.x;
  }
  Transform t;
  EXPECT_FALSE(applyMapMode(&t, 99, 96, 96));
  EXPECT_EQ(mulDivRound(5, 1, 2), 3);
  EXPECT_EQ(mulDivRound(-5, 1, 2), -3);
  EXPECT_EQ(mulDivRound(5, -1, 2), -3);
  EXPECT_EQ(mulDivRound(7, 3, 0), 0);
}

TEST_F(MappingTest, ContextsConvertAndDrawInTheirMode) {
  MemoryCanvas c(100, 100);
  EXPECT_EQ(setMapMode(c.hdc, MM_LOMETRIC), MM_TEXT);
  EXPECT_EQ(getMapMode(c.hdc), MM_LOMETRIC);
  Point p[2] = {{254, -127}, {0, 0}};
  lpToDp(c.hdc, p, 2);
  EXPECT_EQ(p[0], (Point{96, 48}));
  dpToLp(c.hdc, p, 1);
  EXPECT_EQ(p[0], (Point{254, -127}));
  // A line 0.5 inch long drawn downwards in logical units that grow upwards.
  moveTo(c.hdc, 0, -26);
  lineTo(c.hdc, 127, -26);
  EXPECT_EQ(getPixel(c.hdc, 0, -26), 0u);
  setMapMode(c.hdc, MM_TEXT);
  EXPECT_EQ(getPixel(c.hdc, 47, 10), 0u);
  EXPECT_EQ(getPixel(c.hdc, 48, 10), rgb(255, 255, 255));
  // Text metrics come in logical units: 16 pixels are 42 tenths of a mm.
  setMapMode(c.hdc, MM_LOMETRIC);
  selectObject(c.hdc, getStockObject(SYSTEM_FIXED_FONT));
  TextMetric tm;
  getTextMetrics(c.hdc, &tm);
  EXPECT_EQ(tm.height, 42);
  EXPECT_EQ(tm.aveCharWidth, 21);
  EXPECT_EQ(setMapMode(c.hdc, 42), 0) << "unknown modes are refused";
}

}  // namespace
}  // namespace corvane::win::testing
