// The example programs, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdio>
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
  folder.check({{"hello", example("hello.bas"), "Hello, world!\n"}});
}

TEST(Examples, TimesTable) {
  std::string table = "    *";
  char cell[8];
  for (int j = 1; j <= 10; ++j) table += (std::snprintf(cell, sizeof cell, "%4d", j), cell);
  table += "\n";
  for (int i = 1; i <= 10; ++i) {
    table += (std::snprintf(cell, sizeof cell, "%4d ", i), cell);
    for (int j = 1; j <= 10; ++j) table += (std::snprintf(cell, sizeof cell, "%4d", i * j), cell);
    table += "\n";
  }
  RunFolder folder;
  folder.check({{"times table", example("times_table.bas"), table}});
}

TEST(Examples, WordCount) {
  RunFolder folder;
  folder.write("poem.txt", "The quick brown fox\r\n  jumps over\tthe lazy dog\r\n\r\nend");
  folder.write("other.txt", "one two\n");
  folder.check({
      {"the name it shows", example("word_count.bas"), "poem.txt: 4 lines, 11 words, 47 characters\n"},
      {"a name typed", example("word_count.bas"), "other.txt: 1 lines, 2 words, 7 characters\n", "other.txt\n"},
      {"a file that is not there", example("word_count.bas"), "Cannot open none.txt\n", "none.txt\n"},
  });
}

TEST(Examples, Records) {
  RunFolder folder;
  folder.check({{"records", example("records.bas"),
                 "3: 103 Screwdriver costs  7.50\n2: 102 Saw costs  5.00\n1: 101 Hammer costs  2.50\n"
                 "There is no record 4.\n"}});
  EXPECT_EQ(folder.read("stock.dat").size(), 3u * 18u);
}

}  // namespace
}  // namespace corvane::testing
