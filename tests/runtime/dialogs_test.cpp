// The dialog, menu and clipboard statements in programs under
// `corvane run`: the clipboard through files, message boxes' buttons.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

TEST(Clip, AFileGoesToTheClipboardAndBack) {
  RunFolder folder;
  folder.write("in.txt", std::string("caf\xE9 au lait\r\nline two\0after the NUL", 32));
  chmod(folder.path("in.txt").c_str(), 0444);  // read-only: CLIP PUT only reads
  Outcome o = folder.run("CLIP GET \"none.txt\"\nCLIP PUT \"in.txt\"\nCLIP GET \"out.txt\"\nCLIP PUT \"missing\"\n"
                         "CLIP GET \"again.txt\"\nPRINT ERROR%()\n");
  EXPECT_EQ(o.out, "0\n");
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(folder.exists("none.txt")) << "an empty clipboard writes no file";
  EXPECT_EQ(folder.read("out.txt"), "caf\xE9 au lait\r\nline two") << "the text before the NUL, its bytes kept";
  EXPECT_EQ(folder.read("again.txt"), folder.read("out.txt")) << "a file that cannot be opened changes nothing";
}

TEST(Clip, AnEmptyFileGivesOneByte) {
  RunFolder folder;
  folder.write("empty.txt", "");
  folder.run("CLIP PUT \"empty.txt\"\nCLIP GET \"out.txt\"\n");
  EXPECT_EQ(folder.read("out.txt"), std::string(1, '\0')) << "at least one byte is written";
}

}  // namespace
}  // namespace corvane::testing
