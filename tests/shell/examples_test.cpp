// The event-driven examples, run headless with a script as a user would,
// their screenshots probed where the drawing must be.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// The whole file is read in binary mode so that its line ends reach the program unchanged. A file
// that cannot be opened gives an empty string and no failure here.
std::string example(const std::string& name) {
  std::ifstream in(std::string(CORVANE_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The script goes into the folder before the run, because the command line names it relative to
// that folder. Screenshots named in the script land there too, where shot finds them.
Outcome runExample(const RunFolder& folder, const std::string& name, const std::string& script) {
  folder.write("script.txt", script);
  return folder.run(example(name), "", {"--script", "script.txt", "--timeout", "30"});
}

QImage shot(const RunFolder& folder, const std::string& name) {
  return QImage(QString::fromStdString(folder.path(name)));
}

// The rectangle is half open, so x=250, width 1 is the single column 250, and it must lie inside
// the image. Only exact matches count: a blended edge pixel is neither colour.
int count(const QImage& image, int x, int y, int width, int height, QRgb colour) {
  int n = 0;
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) n += image.pixel(i, j) == colour ? 1 : 0;
  }
  return n;
}

// QRgb is 0xAARRGGBB. The alpha byte must be FF, since pixel() returns it for an opaque picture
// and the comparisons cover all 32 bits.
constexpr QRgb kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kYellow = 0xFFFFFF00,
               kBlue = 0xFF0000FF;

TEST(EventExamples, Sketchpad) {
  RunFolder folder;
  Outcome o = runExample(folder, "sketchpad.bas",
                         "click 100 100\nclick 200 150\nkey 4\nkey +\nkey +\nclick 300 100\n"
                         "click 100 250 right\nclick 200 250\nscreenshot drawn.png\n"
                         "click 5 5 middle\nscreenshot cleared.png\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  QImage drawn = shot(folder, "drawn.png");
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.pixel(150, 125), kBlack) << "the first line, thin and black";
  // The second line runs from (200,150) to (300,100), so its middle is (250,125), inside the
  // probed rows 120 to 130. Cut upright at slope 1/2, a width of 3 covers 3 * sqrt(1.25), about
  // 3.35 pixels, hence 3 or 4.
  EXPECT_GE(count(drawn, 250, 120, 1, 11, kRed), 3) << "then red and three wide";
  EXPECT_LE(count(drawn, 250, 120, 1, 11, kRed), 4);
  EXPECT_EQ(count(drawn, 200, 180, 1, 50, kRed), 0) << "the right button moved without drawing";
  EXPECT_GT(count(drawn, 100, 248, 100, 5, kRed), 200) << "a new line from there";
  QImage cleared = shot(folder, "cleared.png");
  EXPECT_EQ(count(cleared, 0, 40, 400, 300, kWhite), 400 * 300);
  EXPECT_GT(count(cleared, 0, 0, 300, 32, kBlack), 100) << "the help again";
}

TEST(EventExamples, ClockTicksAndDrawsItsFace) {
  RunFolder folder;
  Outcome o = runExample(folder, "clock.bas", "wait 2200\nscreenshot clock.png\n");
  EXPECT_EQ(o.status, 0) << o.err;
  // regex_match must consume the whole output, so one stray character outside the time lines fails
  // the test.
  const std::regex time("([0-2][0-9]:[0-5][0-9]:[0-5][0-9]\n)+");
  EXPECT_TRUE(std::regex_match(o.out, time)) << o.out;
  EXPECT_GE(std::count(o.out.begin(), o.out.end(), '\n'), 2) << "the start and at least one tick";
  QImage image = shot(folder, "clock.png");
  ASSERT_EQ(image.width(), 340);
  // Both rim probes fit a circle of radius 120 about (160,140): its top is at (160,20) and its
  // right edge at (280,140).
  EXPECT_GT(count(image, 159, 18, 3, 5, kBlack), 3) << "the rim at the top";
  EXPECT_GT(count(image, 276, 139, 5, 3, kBlack), 3) << "and at the right";
  EXPECT_EQ(image.pixel(160, 140) == kBlack || image.pixel(160, 140) == kRed, true) << "the hands' centre";
  EXPECT_GT(count(image, 128, 288, 64, 16, kBlack), 40) << "the time under the face";
}

TEST(EventExamples, TreasureHunt) {
  RunFolder folder;
  std::string keys;
  // From the top left cell the three legs end at cells (5,1), (2,6) and (7,7), taking 6 + 8 + 6 =
  // 20 moves.
  for (const char* step : {"ddddds", "aaasssss", "ddddds"}) {
    for (const char* k = step; *k; ++k) keys += std::string("key ") + *k + "\n";
  }
  Outcome o = runExample(folder, "treasure.bas", "key w\nkey a\n" + keys + "key d\nscreenshot won.png\nkey F1\n");
  EXPECT_EQ(o.status, 0) << o.err;
  std::istringstream lines(o.out);
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  // Guards the indexing below, which counts from both ends of the list.
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[0], "Coins: 0   Moves: 0");
  EXPECT_EQ(out[1], "Coins: 0   Moves: 1") << "w and a at the edge are no moves";
  // Counting from the end also shows that the extra d after the win printed no line.
  EXPECT_EQ(out[out.size() - 3], "Coins: 3   Moves: 20");
  EXPECT_EQ(out[out.size() - 2], "All three coins in 20 moves!");
  EXPECT_EQ(out.back(), "Coins: 0   Moves: 0") << "F1: a new game";
  QImage won = shot(folder, "won.png");
  // Cells are 40 pixels wide and the probe leaves a margin of 6 on each side: cell 7 gives pixels
  // 286 to 313.
  EXPECT_EQ(count(won, 7 * 40 + 6, 7 * 40 + 6, 28, 28, kRed), 28 * 28) << "the player on the last coin";
  EXPECT_EQ(count(won, 5 * 40 + 6, 1 * 40 + 6, 28, 28, kYellow), 0) << "the coins are gone";
}

TEST(EventExamples, Primitives) {
  RunFolder folder;
  Outcome o = folder.run(example("primitives.bas"), "", {"--screenshot", "all.png"});
  EXPECT_EQ(o.status, 0) << o.err;
  QImage image = shot(folder, "all.png");
  ASSERT_EQ(image.width(), 620);
  EXPECT_EQ(image.pixel(80, 46), kBlue) << "the line in colour 1";
  EXPECT_GT(count(image, 11, 111, 63, 48, kBlue), 100) << "horizontal hatch in blue";
  EXPECT_EQ(image.pixel(160, 210), kYellow) << "the pie's yellow fill";
  EXPECT_EQ(image.pixel(160, 260), kWhite) << "its open side";
  // 10 / 2.54 * 96 is 377.95, rounded to 378 pixels.
  EXPECT_EQ(count(image, 38, 340, 378, 1, kBlack), 378) << "10 cm at 96 pixels to the inch";
  EXPECT_GT(count(image, 390, 188, 41, 42, kRed), 40) << "the red half circle";
  EXPECT_EQ(count(image, 350, 232, 80, 30, kRed), 0) << "only its upper half";
}

}  // namespace
}  // namespace corvane::testing
