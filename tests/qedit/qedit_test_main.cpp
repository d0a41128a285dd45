// main() of the editor component's tests: Qt on its offscreen platform,
// started by the platform layer as the application starts it, with every
// Qt warning turned into a test failure (tests/platform/qt_start.h).
#include "tests/platform/qt_start.h"
#include "tests/qedit/qedit_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  corvane::win::testing::QtTestStart qt(corvane::win::testing::QtDisplay::Offscreen);
  if (!qt.start(argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
