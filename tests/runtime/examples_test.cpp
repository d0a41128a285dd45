// The example programs, run as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

std::string example(const std::string& name) {
  std::ifstream in(std::string(CORVANE_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Examples, Hello) {
  RunFolder folder;
  Outcome o = folder.run(example("hello.bas"));
  EXPECT_EQ(o.out, "Hello, world!\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
}  // namespace corvane::testing
