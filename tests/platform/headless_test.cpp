// Without any display the layer starts Qt on its offscreen platform by
// itself (own main: the environment must be cleared before Qt starts).
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/user.h"
#include "tests/platform/qt_fixture.h"
#include "tests/platform/qt_start.h"

namespace corvane::win::testing {
namespace {

TEST(HeadlessTest, NoDisplayMeansTheOffscreenPlatform) {
  EXPECT_EQ(platformName(), "offscreen");
  WndClass c;
  c.className = "Headless";
  c.wndProc = defWindowProc;
  ASSERT_NE(registerClass(c), 0);
  const Hwnd hwnd = createWindow("Headless", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 40, 30, 0, 0, 0);
  ASSERT_NE(hwnd, 0);
  const std::string png = scratchFile("headless.png");
  EXPECT_TRUE(saveWindowImage(hwnd, png));
  destroyWindow(hwnd);
  for (const std::string& m : takeQtMessages()) ADD_FAILURE() << "Qt logged: " << m;
}

}  // namespace
}  // namespace corvane::win::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  corvane::win::testing::QtTestStart qt(corvane::win::testing::QtDisplay::None);
  if (!qt.start(argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
