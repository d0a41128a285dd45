// The fixture of the platform tests: Qt runs on the offscreen platform, any
// warning Qt logs fails the test, and a test that leaves a window behind
// fails too.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/user.h"
#include "tests/platform/qt_start.h"

namespace corvane::win::testing {

class PlatformTest : public ::testing::Test {
 protected:
  void TearDown() override;
};

// A file in the test folder that belongs to this process alone: ctest runs
// the cases of one binary side by side, each in a process of its own.
inline std::string scratchFile(const std::string& name) {
  return ::testing::TempDir() + "corvane_" + std::to_string(getpid()) + "_" + name;
}

// A memory context with a 24-bit bitmap of the given size, filled white.
struct MemoryCanvas {
  MemoryCanvas(int width, int height);
  ~MemoryCanvas();
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  // The pixels as text, one character a pixel: '.' white, '#' black, 'o'
  // any other colour; rows joined by '\n'.
  std::string art(int x, int y, int width, int height) const;
  ColorRef at(int x, int y) const { return getPixel(hdc, x, y); }
  Hdc hdc = 0;
  Hbitmap bitmap = 0;
  Hbitmap old = 0;
  int width, height;
};

}  // namespace corvane::win::testing
