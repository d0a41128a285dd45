// main() of the DDE tests: Qt on the offscreen platform, any Qt warning
// recorded (the fixtures fail on it), and no session bus unless a test
// starts one of its own, so that no test ever reaches the desktop's bus.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/platform/qt_start.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");  // QtTestStart makes a private one
  corvane::win::testing::QtTestStart qt(corvane::win::testing::QtDisplay::Offscreen);
  if (!qt.start(argc, argv)) return 1;
  return RUN_ALL_TESTS();
}
