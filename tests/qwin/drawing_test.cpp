// Drawing: the records of each primitive word by word, the style and font
// operations, pixels of the primitives on the window, XOR drawing, the
// repaint that reproduces the picture, bitmap files and the printer page.
#include <algorithm>

#include "tests/qwin/qwin_fixture.h"

namespace qwin::testing {
namespace {

using Words = std::vector<uint16_t>;
using corvane::win::testing::MemoryCanvas;

// Keeps the low 16 bits, so -3 becomes 65533, the word a negative field is stored as. It also lets
// a negative value stand in a braced Words list, where the compiler refuses the narrowing.
uint16_t u(int v) { return static_cast<uint16_t>(v); }

// The tests draw through the exported calls and then look at three things: the words recorded
// since the last newWords(), the state in rec(), and the pixels. Because newWords() hands out only
// what is new, a test can call it merely to drop the records of its own set-up.
class DrawingTest : public QwinTest {
 protected:
  // A 16 x 8 monochrome bitmap: the left half black, the right half white.
  std::string halfBlackBitmap() {
    const std::string path = tempPath("half.bmp");
    std::vector<uint8_t> bits;
    // One row of 16 one-bit pixels is two bytes: 0x00 gives the eight black ones, 0xFF the eight
    // white ones. All rows are alike, so the order in which the file stores them does not matter.
    for (int row = 0; row < 8; ++row) bits.insert(bits.end(), {0x00, 0xFF});
    writeBitmapFile(path, 16, 8, 2, 1, 1, bits);
    return path;
  }
};

TEST_F(DrawingTest, EachPrimitiveRecordsItsFieldsWordByWord) {
  QMOVETO(hwnd, 10, 20);
  QLINETO(hwnd, 30, 40);
  QRECT(hwnd, 5, 6);
  QARC(hwnd, 7, 8, 0, 90);
  QPIE(hwnd, 9, 180, 270);
  QSTYLE(hwnd, 4, -3, 2, 5, 3);
  QFONT(hwnd, 20, 0, 700, 1, 2);
  QFONT(hwnd, 20, 0, 400, 0, 9);  // no such family: the system fixed font
  QDRAWBITMAP(hwnd, "missing.bmp");
  // Each record opens with its code: 4 move, 5 line, 6 rectangle, 7 arc, 8 pie, 9 style, 2 font,
  // 10 bitmap. Shapes carry the current position before their own fields, so the rectangle is 6,
  // 30, 40, 5, 6. Font family 2 is stored as 0x0020, and the unknown family 9 loses its height of
  // 20 and is stored as 0. The closing 11 is the length of "missing.bmp", whose packed characters
  // follow.
  Words want = {4, 10, 20, 5, 30, 40, 6, 30, 40, 5, 6, 7, 30, 40, 7, 8, 0, 90,
                8, 30, 40, 9, 180, 270, 9, 4, u(-3), 2, 5, 3, 2, 20, 0, 700, 1, 0x0020,
                2, 0, 0, 400, 0, 0, 10, 30, 40, 11};
  for (uint16_t w : textWords("missing.bmp")) want.push_back(w);
  EXPECT_EQ(newWords(), want);
  // Only moves and lines move the position.
  EXPECT_EQ(rec().curX, 30);
  EXPECT_EQ(rec().curY, 40);
  EXPECT_EQ(rec().lineHeight, 16);  // the stock font measured again
}

TEST_F(DrawingTest, InAnotherModeYAndHeightsAreStoredNegated) {
  EXPECT_EQ(QMAPMODE(hwnd, MM_LOMETRIC), MM_LOMETRIC);
  QMOVETO(hwnd, 10, 20);
  QLINETO(hwnd, 30, 40);
  QRECT(hwnd, 5, 6);
  QARC(hwnd, 7, 8, 0, 90);
  // The rectangle's height of 6 is negated along with every y, but the arc's 7 and 8 are stored as
  // given.
  EXPECT_EQ(newWords(), (Words{4, 10, u(-20), 5, 30, u(-40), 6, 30, u(-40), 5, u(-6), 7, 30, u(-40), 7, 8, 0, 90}));
  // The arc reaches furthest down, from y 40 by its 8; the rectangle ends at 46.
  EXPECT_EQ(rec().extentY, 40 + 8);  // extents stay positive downwards
}

TEST_F(DrawingTest, StyleClampsKeepsAndSetsTheTextBackgroundMode) {
  // Colours are limited to a magnitude of 7, so 12 becomes 7 and -9 becomes -7. The three -1
  // arguments keep the current values, which here are still the initial 0, 0 and 1.
  QSTYLE(hwnd, 12, -9, -1, -1, -1);
  EXPECT_EQ(newWords(), (Words{9, 7, u(-7), 0, 0, 1}));
  // The record in the list keeps the sign, while the state holds the bare colour; the sign shows
  // only in the text background mode.
  EXPECT_EQ(rec().background, 7);
  EXPECT_EQ(lib().bkMode, TRANSPARENT);
  // A negative foreground loses its sign: -32000 is taken as 32000 and then limited to 7.
  QSTYLE(hwnd, -32000, 0, 2, 5, 3);
  EXPECT_EQ(newWords(), (Words{9, 7, 0, 2, 5, 3}));
  EXPECT_EQ(lib().bkMode, OPAQUE);  // a background of 0 is never transparent
  // Only 1 is seen to switch to XOR in these tests; 2 leaves the ordinary copy mode in force.
  QDRAWMODE(2);
  EXPECT_EQ(lib().drawMode, R2_COPYPEN);
}

TEST_F(DrawingTest, FontsOfTheFamiliesAreMeasured) {
  QFONT(hwnd, 32, 0, 400, 0, 1);
  // The bound is loose because the line height of a face need not equal the size asked for.
  EXPECT_GT(rec().lineHeight, 24);
  for (int code : {6, 0, 8}) {
    // Starts from a tall font each time, so the 16 and 8 below must come from the call under test
    // and not from an earlier measurement.
    QFONT(hwnd, 32, 0, 400, 0, 1);
    QFONT(hwnd, 32, 0, 400, 0, code);
    EXPECT_EQ(rec().lineHeight, 16) << code;
    EXPECT_EQ(rec().charWidth, 8) << code;
  }
  QFONT(hwnd, 0, 0, 400, 0, 2);  // height 0
  EXPECT_EQ(rec().lineHeight, 16);
}

TEST_F(DrawingTest, OemFamiliesDrawDosCharacters) {
  // The pixels of one character cell in family `code`.
  const auto cell = [&](int code, const char* text) {
    QCLEARWINDOW(hwnd);
    QFONT(hwnd, 16, 0, 400, 0, code);
    QWINPRINT(hwnd, text);
    std::vector<ColorRef> pixels;
    for (int y = 0; y < rec().lineHeight; ++y) {
      for (int x = 0; x < rec().charWidth; ++x) pixels.push_back(pixel(x, y));
    }
    return pixels;
  };
  // OEM modern and OEM roman take the faces of modern and roman with the DOS
  // character set: 0x84 is a with diaeresis there, 0xE4 in Windows-1252.
  for (auto [oem, ansi] : {std::pair{3, 7}, std::pair{5, 1}}) {
    EXPECT_EQ(cell(oem, "\x84"), cell(ansi, "\xE4")) << oem;
    // The same byte 0x84 is a low quotation mark in Windows-1252, so a differing picture shows
    // that the OEM family really changes the character set and not just the face.
    EXPECT_NE(cell(oem, "\x84"), cell(ansi, "\x84")) << oem;
  }
}

TEST_F(DrawingTest, MinimisedLinesRecordWithoutGrowingOtherShapesGrow) {
  QSIZE(hwnd, SIZE_MINIMIZED, 0);
  QLINETO(hwnd, 300, 300);
  EXPECT_EQ(newWords(), (Words{5, 300, 300}));
  // The line is in the list but has not widened the extent, although it ends at 300.
  EXPECT_EQ(rec().extentX, 0);
  QRECT(hwnd, 10, 10);
  // The line did move the position to 300, and the rectangle adds its width of 10.
  EXPECT_EQ(rec().extentX, 310);
  QMOVETO(hwnd, 0, 0);
  QPIE(hwnd, 50, 0, 90);
  // The pie reaches only 50 from the origin. Extents are a running maximum, so the 310 left by the
  // rectangle stays.
  EXPECT_EQ(rec().extentY, 310);
  QARC(hwnd, 400, 20, 0, 90);
  EXPECT_EQ(rec().extentX, 400);
}

TEST_F(DrawingTest, PixelsOfThePrimitives) {
  struct Probe {
    int x, y;
    ColorRef want;
  };
  // The draw lambdas capture nothing, which is what lets them convert to plain function pointers;
  // the window has to come in as their argument.
  struct Case {
    const char* name;
    void (*draw)(Hwnd);
    std::vector<Probe> probes;
  } cases[] = {
      {"line stops before its end",
       [](Hwnd h) { QMOVETO(h, 10, 10); QLINETO(h, 50, 10); },
       {{10, 10, kBlack}, {49, 10, kBlack}, {50, 10, kWhite}, {30, 11, kWhite}}},
      {"rectangle: red pen, green fill, right and bottom edges excluded",
       [](Hwnd h) { QSTYLE(h, 4, 2, 0, 0, 1); QMOVETO(h, 60, 10); QRECT(h, 20, 10); },
       {{60, 10, kRed}, {79, 19, kRed}, {65, 15, kGreen}, {80, 15, kWhite}, {70, 20, kWhite}}},
      {"negative width draws to the left",
       [](Hwnd h) { QMOVETO(h, 100, 20); QRECT(h, -30, 10); },
       {{70, 20, kBlack}, {99, 25, kBlack}, {69, 25, kWhite}, {100, 25, kWhite}}},
      {"horizontal hatch on rows 0, 8, 16 ...",
       [](Hwnd h) { QSTYLE(h, 0, 7, 0, 1, 1); QMOVETO(h, 10, 30); QRECT(h, 40, 30); },
       {{20, 32, kBlack}, {20, 33, kWhite}, {20, 40, kBlack}, {20, 47, kWhite}}},
      {"blue cross hatch",
       [](Hwnd h) { QSTYLE(h, 1, 7, 0, 5, 1); QMOVETO(h, 10, 30); QRECT(h, 40, 30); },
       {{24, 33, kBlue}, {21, 40, kBlue}, {21, 33, kWhite}}},
      {"thick pen",
       [](Hwnd h) { QSTYLE(h, 0, 7, 0, 0, 5); QMOVETO(h, 10, 50); QLINETO(h, 100, 50); },
       {{50, 48, kBlack}, {50, 52, kBlack}, {50, 54, kWhite}}},
      {"arc from 0 (down) to 90 degrees (right), counter-clockwise",
       [](Hwnd h) { QMOVETO(h, 100, 50); QARC(h, 20, 20, 0, 90); },
       {{100, 50, kWhite}, {100, 69, kBlack}, {119, 50, kBlack}, {86, 36, kWhite}}},
      {"pie wedge filled with the background colour",
       [](Hwnd h) { QSTYLE(h, 0, 4, 0, 0, 1); QMOVETO(h, 100, 50); QPIE(h, 20, 0, 90); },
       {{108, 58, kRed}, {92, 42, kWhite}, {92, 58, kWhite}}},
      {"text in colours",
       [](Hwnd h) { QSTYLE(h, 4, 6, -1, -1, -1); QWINPRINT(h, "#"); },
       {{0, 0, kYellow}, {7, 15, kYellow}, {8, 0, kWhite}}},
  };
  // Probes sit on both sides of an edge. The rectangle at (60, 10) of 20 x 10 covers 60 to 79 and
  // 10 to 19, so 79 is red and 80 white. A pen 5 wide on y 50 covers 48 to 52. Hatch rows count
  // from the window's origin, not from the shape: the rectangle starting at y 30 has its first
  // stripe at 32, a multiple of 8.
  for (const Case& k : cases) {
    QCLEARWINDOW(hwnd);
    // Puts back the black pen, white background, no hatch and width 1, since the case before may
    // have left other colours or a thick pen.
    QSTYLE(hwnd, 0, 7, 0, 0, 1);
    k.draw(hwnd);
    for (const Probe& p : k.probes) {
      EXPECT_EQ(pixel(p.x, p.y), p.want) << k.name << " at " << p.x << "," << p.y;
    }
  }
  // The "#" has red strokes on its yellow cell.
  QCLEARWINDOW(hwnd);
  QSTYLE(hwnd, 4, 6, -1, -1, -1);
  QWINPRINT(hwnd, "#");
  // Where the strokes fall depends on the glyph, so any red pixel within the 8 x 16 cell will do.
  bool red = false;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) red = red || pixel(x, y) == kRed;
  }
  EXPECT_TRUE(red);
  // A transparent background leaves the cell white.
  QCLEARWINDOW(hwnd);
  QSTYLE(hwnd, 4, -6, -1, -1, -1);
  QWINPRINT(hwnd, "#");
  // This corner was yellow with background 6; with -6 nothing is painted behind the strokes.
  EXPECT_EQ(pixel(0, 0), kWhite);
}

TEST_F(DrawingTest, XorLineIsNotRecordedAndGoneAfterARepaint) {
  QDRAWMODE(1);
  QMOVETO(hwnd, 10, 50);
  QLINETO(hwnd, 150, 50);
  EXPECT_EQ(pixel(20, 50), kBlack);
  QDRAWMODE(0);
  // The move was made in XOR mode as well, and it is missing from the list just like the line.
  EXPECT_EQ(newWords(), (Words{}));
  EXPECT_EQ(rec().extentX, 0);
  // The position still follows the line, so further XOR lines can be chained from its end.
  EXPECT_EQ(rec().curX, 150);
  repaintAll();
  EXPECT_EQ(pixel(20, 50), kWhite);
}

TEST_F(DrawingTest, InvertedLineIsDrawnWhiteOnBlueOnRepaint) {
  QWINPRINT(hwnd, "top\n");
  QWINPRINT(hwnd, "second\n");
  QWINPRINT(hwnd, "third");
  EXPECT_EQ(INVERTLINE(hwnd, 1, "x"), 0);  // written at the position, not recorded
  EXPECT_EQ(newWords().size(), 3u * 7);
  EXPECT_EQ(rec().invertedLine, 16);
  // The "x" stands right after "third", five characters of 8 pixels along on the third line, which
  // begins at y 32.
  EXPECT_TRUE(inked(40, 32, 8, 16));
  repaintAll();
  EXPECT_EQ(pixel(0, 16), kBlue);
  bool white = false;
  // Scans the middle row of the line, 16 + 8, over the six characters of "second", 48 pixels wide.
  for (int x = 0; x < 48; ++x) white = white || pixel(x, 24) == kWhite;
  EXPECT_TRUE(white);
  EXPECT_EQ(pixel(0, 0), kWhite);  // the lines around it as they were
  EXPECT_EQ(pixel(0, 32), kWhite);
  EXPECT_FALSE(inked(40, 32, 8, 16)) << "the unrecorded text is gone";
}

TEST_F(DrawingTest, RepaintReproducesThePicturePixelForPixel) {
  const std::string bitmap = halfBlackBitmap();
  struct Case {
    const char* name;
    int mode;
    bool scrolled;
  } cases[] = {{"pixels", MM_TEXT, false},
               {"pixels, scrolled", MM_TEXT, true},
               {"tenths of a millimetre, scrolled", MM_LOMETRIC, true}};
  for (const Case& k : cases) {
    QCLEARWINDOW(hwnd);
    QMAPMODE(hwnd, k.mode);
    // At 48 pixels to 127 units a pixel is about 2.6 units, so a factor of 3 keeps the layout near
    // its size in pixels: 10 * 3 = 30 units is about 11 pixels.
    const int s = k.mode == MM_TEXT ? 1 : 3;  // about pixels
    QFONT(hwnd, 0, 0, 400, 0, 6);
    QSTYLE(hwnd, 1, 7, 0, 0, 1);
    if (k.scrolled) {
      // The rectangle pushes the extents beyond the window; without that there would be no range
      // to scroll through. The position then goes back to the origin for the text.
      QRECT(hwnd, 1000, 1000);  // room to scroll
      QMOVETO(hwnd, 0, 0);
    }
    QWINPRINT(hwnd, "Line one\tand a tab\n");
    QSTYLE(hwnd, 4, 6, 0, 3, 1);
    QFONT(hwnd, 20, 0, 700, 1, 2);
    QWINPRINT(hwnd, "Swiss bold italic\n");
    QSTYLE(hwnd, 2, -7, 1, 5, 1);
    QFONT(hwnd, 16, 0, 400, 0, 1);
    QWINPRINT(hwnd, "Roman, transparent");
    QMOVETO(hwnd, 10 * s, 70 * s);
    QRECT(hwnd, 60 * s, 20 * s);
    QMOVETO(hwnd, 120 * s, 60 * s);
    QPIE(hwnd, 25 * s, 30, 250);
    QSTYLE(hwnd, 5, 7, 2, 0, 1);
    QARC(hwnd, 40 * s, 15 * s, 90, 0);
    QLINETO(hwnd, 190 * s, 140 * s);
    QMOVETO(hwnd, 150 * s, 10 * s);
    QDRAWBITMAP(hwnd, bitmap.c_str());
    if (k.scrolled) {
      // 48 pixels: whole hatch cells (hatches keep to the device origin) and
      // exactly 127 units of 0.1 mm (the moved picture and the repaint agree).
      QSCROLL(hwnd, WM_VSCROLL, SB_THUMBPOSITION, 48);
      QSCROLL(hwnd, WM_HSCROLL, SB_THUMBPOSITION, 48);
      // If the scrolling stopped short of 48, the hatches and the 0.1 mm units would no longer
      // line up and the comparison below would mean nothing.
      ASSERT_EQ(rec().vPos, 48);
      ASSERT_EQ(rec().hPos, 48);
      // Drawn at once into the scrolled view.
      QSTYLE(hwnd, 0, 7, 0, 2, 3);
      QMOVETO(hwnd, 30 * s, 90 * s);
      QRECT(hwnd, 50 * s, 25 * s);
      QWINPRINT(hwnd, "after scrolling");
    }
    // Has to be taken before the repaint, as it holds what the calls themselves drew and what
    // scrolling moved.
    const std::vector<ColorRef> drawn = snapshot();
    repaintAll();
    const std::vector<ColorRef> repainted = snapshot();
    // Stops on a difference in size, because the loop below indexes both pictures with one
    // counter.
    ASSERT_EQ(drawn.size(), repainted.size()) << k.name;
    size_t differ = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differ += drawn[i] != repainted[i];
    EXPECT_EQ(differ, 0u) << k.name;
    // Two blank windows would also be equal, so the picture must hold more than 300 pixels that
    // are not white.
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](ColorRef c) { return c != kWhite; }), 300)
        << k.name << ": a picture worth comparing";
  }
}

TEST_F(DrawingTest, BitmapFilesAreDrawnAtThePositionAndRecordedEitherWay) {
  const std::string path = halfBlackBitmap();
  QMOVETO(hwnd, 40, 30);
  // Drops the record of the move, so that the bitmap's record is the first one read below.
  newWords();
  QDRAWBITMAP(hwnd, path.c_str());
  // The 16 x 8 picture covers x 40 to 55 and y 30 to 37, with the change from black to white at x
  // 48.
  EXPECT_EQ(pixel(42, 32), kBlack);
  EXPECT_EQ(pixel(52, 32), kWhite);
  EXPECT_EQ(pixel(42, 38), kWhite);  // 8 rows only
  const Words words = newWords();
  // Guards the fixed indexes: four words come before the packed path, the last of them its length.
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(words[0], kBitmapRecord);
  EXPECT_EQ(words[3], path.size());
  EXPECT_EQ(rec().extentX, 56);
  EXPECT_EQ(rec().extentY, 38);
  // A missing file still counts the window as painted.
  invalidateRect(hwnd, nullptr, false);
  EXPECT_EQ(QDRAWBITMAP1(hwnd, 0, 0, 0, tempPath("none.bmp").c_str()), 0);
  Rect pending;
  // The failed call returned 0 and still cleared the pending update, so the window is not asked to
  // paint again and again for a file that is not there.
  EXPECT_FALSE(getUpdateRect(hwnd, &pending, false));
  // A file too short for its header draws nothing.
  writeBitmapFile(tempPath("short.bmp"), 0, 0, 0, 0, 0, {});
  EXPECT_EQ(QDRAWBITMAP1(hwnd, 0, 0, 0, tempPath("short.bmp").c_str()), 0);
}

TEST_F(DrawingTest, BitmapBeyond64KIsDrawnWhole) {
  // 8 bits a pixel, 300 x 250: 75000 bytes, every pixel colour 12 (red).
  const std::vector<uint8_t> bits(300 * 250, 12);
  writeBitmapFile(tempPath("big.bmp"), 300, 250, 300, 1, 8, bits);
  MemoryCanvas canvas(300, 250);
  EXPECT_EQ(QDRAWBITMAP1(hwnd, canvas.hdc, 0, 0, tempPath("big.bmp").c_str()), 1);
  EXPECT_EQ(canvas.at(0, 0), kRed);
  // One of the two corners comes from the end of the data, past byte 65535, whichever way up the
  // rows are stored.
  EXPECT_EQ(canvas.at(299, 249), kRed);
}

TEST_F(DrawingTest, WithoutColoursStylesBecomeBlackOnWhiteOrWhiteOnBlack) {
  QSTYLE(hwnd, 4, 2, -1, -1, -1);
  QWINPRINT(hwnd, "#");
  QSTYLE(hwnd, 4, 0, -1, -1, -1);
  QWINPRINT(hwnd, "#");
  // With 1 the page is replayed in colour, with 0 in black and white. The first "#" has a green
  // background and fills x 0 to 7; the second has a black one and fills x 8 to 15.
  for (int flag : {1, 0}) {
    MemoryCanvas canvas(32, 16);
    QPAINT(hwnd, canvas.hdc, static_cast<int16_t>(flag));
    // Without colours the green background turns white, while the black one of the second cell
    // stays black and its red strokes turn white.
    EXPECT_EQ(canvas.at(0, 0), flag ? kGreen : kWhite) << flag;
    EXPECT_EQ(canvas.at(8, 0), flag ? kBlack : kBlack) << flag;
    bool strokes = false;
    for (int y = 0; y < 16; ++y) {
      for (int x = 8; x < 16; ++x) strokes = strokes || canvas.at(x, y) == (flag ? kRed : kWhite);
    }
    EXPECT_TRUE(strokes) << flag;
  }
}

TEST_F(DrawingTest, PrinterPageRecordsWithThePrintersMetricsAndNeverDraws) {
  // No printer configured: no context, so text and lines do nothing, while
  // moves and pies (which need none) record.
  QWINPRINT(QWIN_PRINTER_PAGE, "lost");
  QLINETO(QWIN_PRINTER_PAGE, 5, 5);
  EXPECT_EQ(rec(QWIN_PRINTER_PAGE).list.length(), 0u);
  EXPECT_EQ(rec(QWIN_PRINTER_PAGE).curX, 0);
  QMOVETO(QWIN_PRINTER_PAGE, 1, 2);
  QPIE(QWIN_PRINTER_PAGE, 3, 0, 90);
  EXPECT_EQ(newWords(QWIN_PRINTER_PAGE), (Words{4, 1, 2, 8, 1, 2, 3, 0, 90}));
  // Back to the origin, so the text printed below is recorded at 0, 0.
  QMOVETO(QWIN_PRINTER_PAGE, 0, 0);
  usePrinter(true);
  QFONT(QWIN_PRINTER_PAGE, 0, 0, 400, 0, 6);
  // One page unit is four printer dots here, and 69 / 4 is cut to 17.
  EXPECT_EQ(rec(QWIN_PRINTER_PAGE).lineHeight, 17);  // 64 + 5 printer dots
  EXPECT_EQ(rec(QWIN_PRINTER_PAGE).charWidth, 8);
  newWords(QWIN_PRINTER_PAGE);
  const std::vector<ColorRef> before = snapshot();
  QWINPRINT(QWIN_PRINTER_PAGE, "ABC");
  Words want = {kTextRecord, 0, 0, 3};
  for (uint16_t w : textWords("ABC")) want.push_back(w);
  EXPECT_EQ(newWords(QWIN_PRINTER_PAGE), want);
  // Three characters of width 8.
  EXPECT_EQ(rec(QWIN_PRINTER_PAGE).curX, 24);  // in page units, as the line height
  QFONT(QWIN_PRINTER_PAGE, 20, 10, 400, 0, 2);
  // Height and width are recorded in printer dots, 20 * 4 and 10 * 4, although the position above
  // is kept in page units.
  EXPECT_EQ(newWords(QWIN_PRINTER_PAGE), (Words{kFontRecord, 80, 40, 400, 0, 0x0020}));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DrawingTest, PrintingInPixelsScalesEverythingAndPutsBitmapsAt100) {
  usePrinter(true);
  const uint16_t page = QWIN_PRINTER_PAGE;
  QFONT(page, 0, 0, 400, 0, 6);
  QMOVETO(page, 10, 10);
  QRECT(page, 5, 5);
  QMOVETO(page, 40, 5);
  // The line runs from y 5 to 20, which is 20 to 80 in dots; its end is left out, so 79 is the
  // last black row at x 160.
  QLINETO(page, 40, 20);
  writeBitmapFile(tempPath("b.bmp"), 4, 4, 2, 1, 1, std::vector<uint8_t>(8, 0));
  // Times 4 this would be (240, 240), outside the canvas. The bitmap is found at (100, 100)
  // instead, so only its size is scaled, 4 * 4 = 16 dots each way.
  QMOVETO(page, 60, 60);
  QDRAWBITMAP(page, tempPath("b.bmp").c_str());
  MemoryCanvas canvas(200, 200);
  QPAINT(page, canvas.hdc, 1);
  EXPECT_EQ(canvas.at(40, 40), kBlack);  // (10, 10) times 4
  EXPECT_EQ(canvas.at(59, 59), kBlack);
  EXPECT_EQ(canvas.at(60, 60), kWhite);
  EXPECT_EQ(canvas.at(39, 39), kWhite);
  EXPECT_EQ(canvas.at(160, 40), kBlack);
  EXPECT_EQ(canvas.at(160, 79), kBlack);
  EXPECT_EQ(canvas.at(160, 80), kWhite);
  EXPECT_EQ(canvas.at(100, 100), kBlack);  // the bitmap, 16 x 16
  EXPECT_EQ(canvas.at(115, 115), kBlack);
  EXPECT_EQ(canvas.at(116, 116), kWhite);
  EXPECT_EQ(canvas.at(99, 99), kWhite);
}

}  // namespace
}  // namespace qwin::testing
