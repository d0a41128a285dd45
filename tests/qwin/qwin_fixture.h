// The fixture of the qwin tests: a 200 x 100 window of a class that forwards
// painting, sizing and scrolling to qwin as the main program does, adopted as
// an output window with the 8 x 16 system fixed font. Qt runs offscreen; a Qt
// warning or a window left behind fails the test (tests/platform/qt_fixture.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "qwin/library.h"
#include "qwin/qwin.h"
#include "tests/platform/qt_fixture.h"

namespace qwin::testing {

using namespace corvane::win;

class QwinTest : public corvane::win::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The record of the test window (or of another handle).
  OutputWindow& rec(uint16_t h = 0);
  // The words appended to a window's repaint list since the last call (or
  // since the fixture's set-up, for the test window).
  std::vector<uint16_t> newWords(uint16_t h = 0);
  std::vector<uint16_t> allWords(uint16_t h = 0);
  // A pixel of the test window's client area.
  ColorRef pixel(int x, int y);
  // Whether any pixel of the box is not white.
  bool inked(int x, int y, int width, int height);
  // The whole client area, row by row.
  std::vector<ColorRef> snapshot();
  // Invalidates the whole client area (erasing) and repaints at once.
  void repaintAll();
  // Points win.ini at a printer that writes PDF into the test folder, or at
  // none.
  void usePrinter(bool configured);
  // Replaces win.ini (in the test folder).
  void writeWinIni(const std::string& text);
  std::string tempPath(const std::string& name) const { return dir_ + "/" + name; }

  Hwnd hwnd = 0;

 public:
  static int paints;  // WM_PAINT messages the test window received

 private:
  std::string dir_;
  std::vector<uint32_t> marks_ = std::vector<uint32_t>(kSlotCount, 0);
};

// The words of a text or bitmap record's characters, NUL and padding.
std::vector<uint16_t> textWords(const std::string& text);
// Writes a raw bitmap file: the 14-byte header and the bits.
void writeBitmapFile(const std::string& path, int width, int height, int widthBytes, int planes,
                     int bitsPixel, const std::vector<uint8_t>& bits);

inline constexpr ColorRef kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000,
                          kGreen = 0x00FF00, kYellow = 0x00FFFF;

}  // namespace qwin::testing
