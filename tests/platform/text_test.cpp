// Fonts and text: the system fixed font's cell, tab expansion, the font
// families, OEM fonts and bold weights.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/platform/glyph_art.h"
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
  // The glyphs themselves, pixel for pixel (the X11 test draws the same).
  MemoryCanvas sample(32, 16);
  selectObject(sample.hdc, getStockObject(SYSTEM_FIXED_FONT));
  textOut(sample.hdc, 0, 0, kSystemFontSample, 4);
  EXPECT_EQ(sample.art(0, 0, 32, 16), kSystemFontSampleArt);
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
  int32_t drawn = tabbedTextOut(c.hdc, 10, 0, "a\t", -1, 0, nullptr, 10);
  EXPECT_EQ(loWord(static_cast<uint32_t>(drawn)), 64);
  drawn = tabbedTextOut(c.hdc, 10, 0, "a\t", -1, 0, nullptr, 0);
  EXPECT_EQ(loWord(static_cast<uint32_t>(drawn)), 54);
  // An expanded tab draws nothing; without tab expansion byte 9 is a symbol.
  MemoryCanvas tab(16, 16), plain(16, 16);
  selectObject(tab.hdc, getStockObject(SYSTEM_FIXED_FONT));
  selectObject(plain.hdc, getStockObject(SYSTEM_FIXED_FONT));
  tabbedTextOut(tab.hdc, 0, 0, "\t", 1, 0, nullptr, 0);
  textOut(plain.hdc, 0, 0, "\t", 1);
  EXPECT_EQ(tab.art(0, 0, 16, 16), MemoryCanvas(16, 16).art(0, 0, 16, 16));
  EXPECT_NE(plain.art(0, 0, 8, 16), MemoryCanvas(16, 16).art(0, 0, 8, 16));
}

// A font from LogFont fields, selected into a canvas for the test.
struct Font {
  Font(Hdc dc, int height, int weight, int charSet, int pitchAndFamily, const char* face = "") : hdc(dc) {
    LogFont lf;
    lf.height = height;
    lf.weight = weight;
    lf.charSet = static_cast<uint8_t>(charSet);
    lf.pitchAndFamily = static_cast<uint8_t>(pitchAndFamily);
    std::snprintf(lf.faceName, sizeof lf.faceName, "%s", face);
    font = createFontIndirect(lf);
    old = selectObject(hdc, font);
  }
  ~Font() {
    selectObject(hdc, old);
    deleteObject(font);
  }
  std::string face() const {
    char f[40];
    getTextFace(hdc, sizeof f, f);
    return f;
  }
  TextMetric metrics() const {
    TextMetric tm;
    getTextMetrics(hdc, &tm);
    return tm;
  }
  Hdc hdc;
  Hfont font, old;
};

TEST_F(TextTest, FamiliesMapToNamedFaces) {
  MemoryCanvas c(8, 8);
  struct Case {
    int charSet, family;
    const char* face;
    const char* want;
  } cases[] = {
      {ANSI_CHARSET, FF_ROMAN, "", "Liberation Serif"},
      {ANSI_CHARSET, FF_SWISS, "", "Liberation Sans"},
      {ANSI_CHARSET, FF_MODERN, "", "Liberation Mono"},
      {ANSI_CHARSET, FF_SCRIPT, "", "Dancing Script"},
      {OEM_CHARSET, FF_MODERN, "", "Liberation Mono"},
      {OEM_CHARSET, FF_DONTCARE, "", "Terminus"},
      {ANSI_CHARSET, FF_DONTCARE | FIXED_PITCH, "", "Liberation Mono"},
      {ANSI_CHARSET, FF_DONTCARE, "", "Liberation Sans"},
      {ANSI_CHARSET, FF_SWISS, "Courier", "Liberation Mono"},  // a known face name wins
  };
  for (const Case& k : cases) {
    Font f(c.hdc, 20, FW_NORMAL, k.charSet, k.family, k.face);
    EXPECT_EQ(f.face(), k.want) << k.family << " " << k.face;
    const TextMetric tm = f.metrics();
    EXPECT_LE(tm.height, 20) << k.want << ": a positive height is the cell height";
    EXPECT_GE(tm.height, 17) << k.want;
    EXPECT_GE(tm.externalLeading, 0);
    EXPECT_EQ(tm.charSet, k.charSet);
  }
  // A negative height is the character height: the cell less its internal leading.
  Font f(c.hdc, -20, FW_NORMAL, ANSI_CHARSET, FF_ROMAN);
  const TextMetric tm = f.metrics();
  EXPECT_EQ(tm.height - tm.internalLeading, 20);
}

TEST_F(TextTest, APositiveHeightTakesTheLargestFontWhoseCellFits) {
  // The cell of the font chosen fits the height, and the font one pixel
  // larger would not (or the smallest font is taken).
  MemoryCanvas c(8, 8);
  const std::pair<int, int> faces[] = {{ANSI_CHARSET, FF_ROMAN},  {ANSI_CHARSET, FF_SWISS},
                                       {ANSI_CHARSET, FF_MODERN}, {ANSI_CHARSET, FF_SCRIPT},
                                       {OEM_CHARSET, FF_DONTCARE}};
  for (const auto& [charSet, family] : faces) {
    for (int weight : {FW_NORMAL, FW_BOLD}) {
      for (int height : {1, 2, 7, 12, 13, 16, 20, 25, 33, 48}) {
        TextMetric fits;
        {
          Font font(c.hdc, height, weight, charSet, family);
          fits = font.metrics();
        }
        const int pixels = fits.height - fits.internalLeading;
        Font larger(c.hdc, -(pixels + 1), weight, charSet, family);
        if (fits.height <= height) {
          EXPECT_GT(larger.metrics().height, height) << family << " " << weight << " " << height;
        } else {
          EXPECT_EQ(pixels, 1) << family << " " << weight << " " << height;
        }
      }
    }
  }
}

TEST_F(TextTest, BoldWeightsAndOemBytes) {
  MemoryCanvas c(64, 20);
  auto ink = [&](int from, int to) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = from; x < to; ++x) n += c.at(x, y) == 0;
    return n;
  };
  // Terminus has no bold face: weights from 600 up overstrike, the cell stays.
  {
    Font normal(c.hdc, 16, 599, OEM_CHARSET, FF_DONTCARE);
    textOut(c.hdc, 0, 0, "H", 1);
  }
  {
    Font bold(c.hdc, 16, 600, OEM_CHARSET, FF_DONTCARE);
    EXPECT_EQ(bold.metrics().weight, FW_BOLD);
    EXPECT_EQ(bold.metrics().aveCharWidth, 8);
    textOut(c.hdc, 16, 0, "H", 1);
  }
  EXPECT_GT(ink(16, 32), ink(0, 16));
  // An OEM font draws code page 437: 0xC9 is a box corner there and an E
  // with acute accent in Windows-1252; control bytes show DOS symbols.
  MemoryCanvas oem(16, 16), ansi(16, 16), smiley(16, 16);
  {
    Font f(oem.hdc, 16, FW_NORMAL, OEM_CHARSET, FF_DONTCARE);
    textOut(oem.hdc, 0, 0, "\xC9", 1);
    Font g(smiley.hdc, 16, FW_NORMAL, OEM_CHARSET, FF_DONTCARE);
    textOut(smiley.hdc, 0, 0, "\x01", 1);
  }
  selectObject(ansi.hdc, getStockObject(SYSTEM_FIXED_FONT));
  textOut(ansi.hdc, 0, 0, "\xC9", 1);
  EXPECT_NE(oem.art(0, 0, 8, 16), ansi.art(0, 0, 8, 16));
  // The box corner reaches the right edge of its cell; the letter does not.
  EXPECT_EQ(oem.at(7, 6), 0u);
  EXPECT_EQ(ansi.at(7, 6), rgb(255, 255, 255));
  EXPECT_NE(smiley.art(0, 0, 8, 16), MemoryCanvas(16, 16).art(0, 0, 8, 16)) << "0x01 shows a symbol";
}

TEST_F(TextTest, OpaqueTextFillsItsCellAndTransparentTextDoesNot) {
  MemoryCanvas c(40, 16);
  selectObject(c.hdc, getStockObject(SYSTEM_FIXED_FONT));
  setBkColor(c.hdc, rgb(255, 0, 0));
  tabbedTextOut(c.hdc, 0, 0, "a\t", -1, 0, nullptr, 0);
  EXPECT_EQ(c.at(0, 0), rgb(255, 0, 0)) << "the cell takes the background colour";
  EXPECT_EQ(c.at(39, 15), rgb(255, 0, 0)) << "so does the tab's gap";
  Rect all{0, 0, 40, 16};
  fillRect(c.hdc, all, getStockObject(WHITE_BRUSH));
  setBkMode(c.hdc, TRANSPARENT);
  setTextColor(c.hdc, rgb(0, 0, 255));
  textOut(c.hdc, 0, 0, "W", 1);
  EXPECT_EQ(c.at(0, 0), rgb(255, 255, 255));
  int blue = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) blue += c.at(x, y) == rgb(0, 0, 255);
  EXPECT_GT(blue, 10);
}

TEST_F(TextTest, TextAtTheEdgesDrawsWhatFallsOnTheSurface) {
  // The same text on a small canvas and, shifted, on one large enough to
  // hold all of it: the small one shows exactly its part of the large one,
  // also where the text starts outside it (overhangs included).
  constexpr int kW = 40, kH = 24, kShift = 120;
  struct Style {
    int height, weight, italic, charSet, family;
  } styles[] = {
      {16, FW_NORMAL, 0, OEM_CHARSET, FF_DONTCARE},  // Terminus
      {16, FW_BOLD, 0, OEM_CHARSET, FF_DONTCARE},    // overstruck one pixel to the right
      {40, FW_NORMAL, 1, ANSI_CHARSET, FF_SCRIPT},   // italic script with swashes
      {30, FW_BOLD, 1, ANSI_CHARSET, FF_ROMAN},
  };
  const int xs[] = {-120, -70, -30, -9, -1, 0, 20, 39, 40, 41, 60};
  const int ys[] = {-90, -41, -17, -16, -15, -5, 0, 12, 23, 24, 25, 40, 80};
  for (const Style& st : styles) {
    for (int x : xs) {
      for (int y : ys) {
        MemoryCanvas small(kW, kH), large(kW + 2 * kShift, kH + 2 * kShift);
        for (MemoryCanvas* c : {&small, &large}) {
          LogFont lf;
          lf.height = st.height;
          lf.weight = st.weight;
          lf.italic = static_cast<uint8_t>(st.italic);
          lf.charSet = static_cast<uint8_t>(st.charSet);
          lf.pitchAndFamily = static_cast<uint8_t>(st.family);
          const Hfont font = createFontIndirect(lf);
          const Hgdiobj old = selectObject(c->hdc, font);
          setBkMode(c->hdc, TRANSPARENT);
          const int shift = c == &large ? kShift : 0;
          textOut(c->hdc, x + shift, y + shift, "fgjQ", 4);
          selectObject(c->hdc, old);
          deleteObject(font);
        }
        EXPECT_EQ(small.art(0, 0, kW, kH), large.art(kShift, kShift, kW, kH))
            << "height " << st.height << " at " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::win::testing
