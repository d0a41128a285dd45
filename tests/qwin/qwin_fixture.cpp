/*
 * Gives each qwin test a fresh folder, a visible window registered with the library, and ways to
 * look at the result. Messages go from the window procedure to qwin's entry points, which record
 * words in a repaint list and draw; tests then read the words through the record or the pixels
 * through a device context. The marks behind newWords and the paint counter are reset at the end
 * of set-up, so that a test sees its own effects. Printer settings go through a win.ini in the
 * folder, which must exist before anything is written to it.
 */
#include "tests/qwin/qwin_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/le_words.h"

namespace qwin::testing {

// Static because the window procedure is a free function without access to the running test
// object.
int QwinTest::paints = 0;

namespace {

LResult forwardingProc(Hwnd h, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_PAINT:
      ++QwinTest::paints;
      QPAINT(h, 0, 1);
      return 0;
    case WM_SIZE:
      QSIZE(h, wParam, static_cast<uint32_t>(lParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      QSCROLL(h, message, wParam, static_cast<uint32_t>(lParam));
      return 0;
    default:
      return defWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace

void QwinTest::SetUp() {
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/qwin-tests-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  // This needs dir_, and it comes before the window so that no printer setting from elsewhere is
  // in use while the window is set up.
  usePrinter(false);
  WndClass c;
  c.className = "QwinTest";
  c.wndProc = forwardingProc;
  // The white background is what inked() compares against.
  c.background = getStockObject(WHITE_BRUSH);
  c.cursor = loadCursor(0, IDC_ARROW);
  registerClass(c);
  hwnd = createWindow("QwinTest", "qwin", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0,
                      programInstance());
  ASSERT_NE(hwnd, 0);
  ASSERT_EQ(QCREATEWINDOW(hwnd, -1, 0, 0, 0), 2);
  QFONT(hwnd, 0, 0, 400, 0, 6);
  // Tests calculate positions from cells of 8 x 16, so another font size stops here and not in
  // many odd pixel differences.
  ASSERT_EQ(rec().lineHeight, 16);
  ASSERT_EQ(rec().charWidth, 8);
  // Creating the window and choosing the font may have added words and caused paints; both are
  // discarded here.
  newWords();
  paints = 0;
}

void QwinTest::TearDown() {
  QDRAWMODE(0);
  // A test may have destroyed the window itself.
  if (isWindow(hwnd)) destroyWindow(hwnd);
  WEP(0);
  unregisterClass("QwinTest", 0);
  // The variable goes before the reload, so the profile is no longer read from the folder that is
  // removed next.
  unsetenv("CORVANE_CONFIG");
  reloadProfile();
  std::system(("rm -rf '" + dir_ + "'").c_str());
  PlatformTest::TearDown();
}

OutputWindow& QwinTest::rec(uint16_t h) {
  OutputWindow* w = lib().windows.find(h ? h : hwnd);
  EXPECT_NE(w, nullptr) << "window " << (h ? h : hwnd) << " is not registered";
  // After a failed lookup the caller still gets a valid reference, so the test reports the missing
  // window and goes on instead of crashing.
  static OutputWindow none;
  return w ? *w : none;
}

std::vector<uint16_t> QwinTest::allWords(uint16_t h) {
  const RepaintList& list = rec(h).list;
  return std::vector<uint16_t>(list.words(), list.words() + list.length());
}

std::vector<uint16_t> QwinTest::newWords(uint16_t h) {
  OutputWindow& w = rec(h);
  uint32_t& mark = marks_[static_cast<size_t>(lib().windows.slotNumber(&w))];
  // A list shorter than its mark has been cleared since the last call. With a mark of 12 and 5
  // words now, all 5 are new, and reading from 12 would run past the end.
  if (mark > w.list.length()) mark = 0;
  std::vector<uint16_t> out(w.list.words() + mark, w.list.words() + w.list.length());
  mark = w.list.length();
  return out;
}

ColorRef QwinTest::pixel(int x, int y) {
  const Hdc hdc = getDC(hwnd);
  const ColorRef c = getPixel(hdc, x, y);
  releaseDC(hwnd, hdc);
  return c;
}

bool QwinTest::inked(int x, int y, int width, int height) {
  const Hdc hdc = getDC(hwnd);
  bool ink = false;
  for (int j = y; j < y + height && !ink; ++j) {
    // Both loops test `ink`, so the search ends at the first pixel that is not white; the right
    // and bottom edges are outside the box.
    for (int i = x; i < x + width && !ink; ++i) ink = getPixel(hdc, i, j) != kWhite;
  }
  releaseDC(hwnd, hdc);
  return ink;
}

std::vector<ColorRef> QwinTest::snapshot() {
  Rect client;
  getClientRect(hwnd, &client);
  const Hdc hdc = getDC(hwnd);
  std::vector<ColorRef> out;
  for (int y = 0; y < client.height(); ++y) {
    for (int x = 0; x < client.width(); ++x) out.push_back(getPixel(hdc, x, y));
  }
  releaseDC(hwnd, hdc);
  return out;
}

void QwinTest::repaintAll() {
  invalidateRect(hwnd, nullptr, true);
  // updateWindow delivers WM_PAINT before it returns, so pixels can be read straight afterwards.
  updateWindow(hwnd);
}

void QwinTest::usePrinter(bool configured) {
  writeWinIni(configured ? "[windows]\ndevice=Office,PDF," + dir_ + "/page.pdf\n" : "[windows]\n");
}

void QwinTest::writeWinIni(const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the profile is reloaded.
  std::ofstream(dir_ + "/win.ini") << text;
  setenv("CORVANE_CONFIG", dir_.c_str(), 1);
  reloadProfile();
  // The printer context made from the old entry is dropped, so that the next use reads the new
  // one.
  DELPRINTERIC();
}

std::vector<uint16_t> textWords(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  // "ab" and its NUL are 3 bytes, padded to 4 and so 2 words; "abc" and its NUL already fill 2.
  if (bytes.size() % 2) bytes.push_back(0);
  std::vector<uint16_t> out;
  for (size_t i = 0; i < bytes.size(); i += 2) out.push_back(corvane::readLe16(&bytes[i]));
  return out;
}

void writeBitmapFile(const std::string& path, int width, int height, int widthBytes, int planes,
                     int bitsPixel, const std::vector<uint8_t>& bits) {
  std::ofstream f(path, std::ios::binary);
  const auto put16 = [&](int v) {
    uint8_t word[2];
    corvane::writeLe16(word, static_cast<uint16_t>(v));
    f.write(reinterpret_cast<const char*>(word), 2);
  };
  // The header is four words, two single bytes for planes and bits per pixel, and two more words:
  // 8 + 2 + 4 = 14 bytes. The words are written low byte first on any machine.
  put16(0);
  put16(width);
  put16(height);
  put16(widthBytes);
  f.put(static_cast<char>(planes));
  f.put(static_cast<char>(bitsPixel));
  put16(0);
  put16(0);
  f.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
}

}  // namespace qwin::testing
