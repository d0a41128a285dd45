// main() of the platform tests: starts the layer on Qt's offscreen
// platform and turns every Qt warning into a test failure; the fixture's
// checks after each test.
#include <QApplication>
#include <QWidget>

#include "tests/platform/qt_fixture.h"
#include "tests/platform/qt_start.h"

namespace corvane::win::testing {

void PlatformTest::TearDown() {
  const int left = topLevelWindowCount();
  EXPECT_EQ(left, 0) << "a test left top-level windows behind";
  // Destroy them anyway so that the next test starts clean.
  for (Hwnd h = 0x0010; h < 0x8000 && topLevelWindowCount() > 0; ++h) {
    if (isWindow(h)) destroyWindow(h);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(w->isVisible()) << "a widget is still shown: " << w->windowTitle().toStdString();
  }
  for (const std::string& m : takeQtMessages()) ADD_FAILURE() << "Qt logged: " << m;
}

MemoryCanvas::MemoryCanvas(int w, int h) : width(w), height(h) {
  hdc = createCompatibleDC(0);
  bitmap = createBitmap(w, h, 1, 24, nullptr);
  old = selectObject(hdc, bitmap);
  Rect all{0, 0, w, h};
  fillRect(hdc, all, getStockObject(WHITE_BRUSH));
}

MemoryCanvas::~MemoryCanvas() {
  selectObject(hdc, old);
  deleteDC(hdc);
  deleteObject(bitmap);
}

std::string MemoryCanvas::art(int x, int y, int w, int h) const {
  std::string out;
  for (int j = 0; j < h; ++j) {
    if (j) out += '\n';
    for (int i = 0; i < w; ++i) {
      ColorRef c = getPixel(hdc, x + i, y + j);
      out += c == rgb(255, 255, 255) ? '.' : c == 0 ? '#' : 'o';
    }
  }
  return out;
}

}  // namespace corvane::win::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  corvane::win::testing::QtTestStart qt(corvane::win::testing::QtDisplay::Offscreen);
  if (!qt.start(argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
