// Bitmaps in each raw format, blits with raster operations, stretching,
// and the GDI object rules around them.
#include <cstring>
#include <vector>

#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

class BitmapTest : public PlatformTest {};

// Copies a bitmap onto a canvas at (0, 0) and reads back a row.
std::vector<ColorRef> blitRow(Hbitmap bm, int width, ColorRef text, ColorRef bk) {
  MemoryCanvas c(width, 1);
  // The colours go on the destination context because a monochrome source takes the colours for
  // its 0 and 1 bits from there when it is copied to a colour surface.
  setTextColor(c.hdc, text);
  setBkColor(c.hdc, bk);
  Hdc src = createCompatibleDC(c.hdc);
  Hgdiobj old = selectObject(src, bm);
  EXPECT_TRUE(bitBlt(c.hdc, 0, 0, width, 1, src, 0, 0, SRCCOPY));
  // The bitmap has to leave the context before the caller deletes it, since deleteObject refuses a
  // bitmap that is still selected.
  selectObject(src, old);
  deleteDC(src);
  std::vector<ColorRef> row;
  for (int x = 0; x < width; ++x) row.push_back(c.at(x, 0));
  return row;
}

// Each case takes one scan line through creation, a blit that decodes it, getBitmapBits and
// getObject, so a wrong stride or plane order shows up as wrong colours or bytes.
TEST_F(BitmapTest, EachFormatDecodesAndRoundTrips) {
  const ColorRef red = rgb(255, 0, 0), blue = rgb(0, 0, 255), white = rgb(255, 255, 255);
  struct Case {
    const char* name;
    int width, planes, bitsPixel;
    std::vector<uint8_t> bits;  // one scan line
    std::vector<ColorRef> colours;
  } cases[] = {
      // Monochrome: 0 bits draw in the text colour, 1 bits in the background.
      {"mono", 10, 1, 1, {0xF0, 0x40}, {blue, blue, blue, blue, red, red, red, red, red, blue}},
      // Four planes, plane n giving bit n of the VGA colour index. The
      // pixels' indexes are 0, 1, 2, 4, 8, 15, 9, 12.
      {"vga", 8, 4, 1,
       {0b01000110, 0, 0b00100100, 0, 0b00010101, 0, 0b00001111, 0},
       {vgaColor(0), vgaColor(1), vgaColor(2), vgaColor(4), vgaColor(8), vgaColor(15), vgaColor(9),
        vgaColor(12)}},
      {"palette", 4, 1, 8, {0, 196, 231, 255}, {0, red, white, rgb(238, 238, 238)}},
  };
  for (const Case& k : cases) {
    Bitmap header;
    header.width = k.width;
    header.height = 1;
    // The stride counts the row of a single plane. The four-plane case gives 8 bytes / 4 planes =
    // 2, although 8 pixels fill just one byte: rows are padded to an even number of bytes.
    header.widthBytes = static_cast<int>(k.bits.size()) / k.planes;
    header.planes = static_cast<uint8_t>(k.planes);
    header.bitsPixel = static_cast<uint8_t>(k.bitsPixel);
    header.bits = k.bits.data();
    Hbitmap bm = createBitmapIndirect(header);
    ASSERT_NE(bm, 0) << k.name;
    EXPECT_EQ(blitRow(bm, k.width, red, blue), k.colours) << k.name;
    std::vector<uint8_t> back(k.bits.size());
    EXPECT_EQ(getBitmapBits(bm, static_cast<uint32_t>(back.size()), back.data()),
              static_cast<int32_t>(back.size()));
    // Padding bits past the width come back as 0.
    std::vector<uint8_t> want = k.bits;
    // Ten pixels fill the first byte and the top two bits of the second, and 0xC0 keeps those two.
    if (k.planes == 1 && k.bitsPixel == 1) want[1] &= 0xC0;
    EXPECT_EQ(back, want) << k.name;
    Bitmap info;
    ASSERT_EQ(getObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.width, k.width);
    EXPECT_EQ(info.planes, k.planes);
    EXPECT_TRUE(deleteObject(bm));
  }
  EXPECT_EQ(createBitmap(8, 8, 2, 1, nullptr), 0) << "two planes are no format";
  EXPECT_EQ(createBitmap(0, 8, 1, 1, nullptr), 0);
  // Indexes from 16 form a 6 x 6 x 6 colour cube, so 21 = 16 + 5 is full blue and 196 = 16 + 5 *
  // 36 is full red. Greys start at 232 with level 8 and rise by 10, which gives 238 at index 255.
  EXPECT_EQ(palette256(16), rgb(0, 0, 0));
  EXPECT_EQ(palette256(21), rgb(0, 0, 255));
  EXPECT_EQ(palette256(232), rgb(8, 8, 8));
}

TEST_F(BitmapTest, SetBitmapBitsChangesOnlyTheBytesGiven) {
  const uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  Hbitmap bm = createBitmap(16, 2, 1, 1, ones);
  const uint8_t zero = 0;
  // A row of 16 one-bit pixels takes 2 bytes. The count of 1 therefore ends the write in the
  // middle of the first row, and byte 1 and the second row must keep their ones.
  EXPECT_EQ(setBitmapBits(bm, 1, &zero), 1);
  uint8_t back[4];
  getBitmapBits(bm, 4, back);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[1], 0xFF);
  EXPECT_EQ(back[3], 0xFF);
  deleteObject(bm);
}

TEST_F(BitmapTest, BlitsApplyTheirRasterOperation) {
  MemoryCanvas c(8, 4);
  Hdc src = createCompatibleDC(c.hdc);
  Hbitmap bm = createCompatibleBitmap(c.hdc, 8, 4);
  Hgdiobj old = selectObject(src, bm);
  Rect all{0, 0, 8, 4};
  Hbrush red = createSolidBrush(rgb(255, 0, 0));
  fillRect(src, all, red);
  // Copy, invert, and invert again back to what was there.
  setPixel(c.hdc, 1, 1, rgb(0, 255, 0));
  const ColorRef before = c.at(1, 1);
  bitBlt(c.hdc, 0, 0, 8, 4, src, 0, 0, SRCINVERT);
  // Green XOR red is (0, 255, 0) ^ (255, 0, 0) = (255, 255, 0). XOR with the same source once more
  // cancels it.
  EXPECT_EQ(c.at(1, 1), rgb(255, 255, 0));
  bitBlt(c.hdc, 0, 0, 8, 4, src, 0, 0, SRCINVERT);
  EXPECT_EQ(c.at(1, 1), before);
  // BLACKNESS reads no source, so the source context may be 0. The 2 x 2 block ends before column
  // 2, which stays white.
  bitBlt(c.hdc, 0, 0, 2, 2, 0, 0, 0, BLACKNESS);
  EXPECT_EQ(c.at(1, 1), 0u);
  EXPECT_EQ(c.at(2, 1), rgb(255, 255, 255));
  patBlt(c.hdc, 0, 0, 8, 4, DSTINVERT);
  EXPECT_EQ(c.at(1, 1), rgb(255, 255, 255));
  EXPECT_EQ(c.at(2, 1), 0u);
  bitBlt(c.hdc, 2, 0, 3, 4, src, 0, 0, SRCCOPY);
  // DSTINVERT turned the black block white and the white rest black, then red covered columns 2 to
  // 4. In the picture '.' is white, '#' is black and 'o' is another colour.
  EXPECT_EQ(c.art(0, 0, 8, 1), "..ooo###");
  // An object selected into a context cannot be deleted.
  EXPECT_FALSE(deleteObject(bm));
  EXPECT_FALSE(deleteObject(getStockObject(BLACK_PEN)));
  // Putting the old object back is what makes the same deleteObject call succeed on the next line.
  selectObject(src, old);
  EXPECT_TRUE(deleteObject(bm));
  deleteObject(red);
  deleteDC(src);
}

TEST_F(BitmapTest, StretchBltScalesAndMirrors) {
  // A 2 x 1 bitmap: black, white.
  const uint8_t bits[2] = {0x40, 0};
  Hbitmap bm = createBitmap(2, 1, 1, 1, bits);
  MemoryCanvas c(8, 2);
  Hdc src = createCompatibleDC(c.hdc);
  Hgdiobj old = selectObject(src, bm);
  // Bit 7 is 0 and bit 6 is 1, which the default black text on white draws as a black and a white
  // pixel. Stretched from 2 to 8, each covers four columns.
  stretchBlt(c.hdc, 0, 0, 8, 1, src, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(c.art(0, 0, 8, 1), "####....");
  // The destination starts at the right edge and runs left for 8 columns, so source column 0 lands
  // in the right half.
  stretchBlt(c.hdc, 8, 1, -8, 1, src, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(c.art(0, 1, 8, 1), "....####") << "a negative width mirrors";
  stretchBlt(c.hdc, 0, 1, 1, 1, src, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(c.art(0, 1, 1, 1), ".") << "shrinking picks the nearest pixel";
  selectObject(src, old);
  deleteDC(src);
  deleteObject(bm);
}

}  // namespace
}  // namespace corvane::win::testing
