// The example programs, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// Reads in binary mode so that the source reaches the program byte for byte. A file that cannot be
// opened gives an empty string, which shows up as a failed case in the caller.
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
  // The comma operator fills the cell first and then yields it for the append. The widest text,
  // "%4d " for a row label, takes 5 characters and the NUL, so 8 bytes are enough.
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

// Line ends are not counted as characters: 19 + 25 + 0 + 3 = 47. The last line counts although it
// has no line end, and other.txt shows that a bare line feed ends a line too.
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
  // Three records of 18 bytes, 54 in all: asking for record 4 has not lengthened the file.
  EXPECT_EQ(folder.read("stock.dat").size(), 3u * 18u);
}

// What the program prints before its first dialog, so it is the same whether the dialogs are
// cancelled or answered.
const std::string kBookFound =
    "The book:\n  Adams, Tom, 555-0199, 62\n  Jones, Pat, 555-0120, 28\n"
    "  Miller, Sue, 555-0142, 35\n"
    "Looking for Jones:\n  Jones, Pat, 555-0120, 28\nLooking for Smith:\n  nobody after Miller\n";

// Nobody answers the form and the browser: both are cancelled.
TEST(Examples, AddressBook) {
  const std::string out =
      kBookFound +
      "Editing Adams:\n  left as it was\nChoosing from Jones on:\n  nothing chosen\n"
      "The last and the one before:\n  Miller, Sue, 555-0142, 35\n  Jones, Pat, 555-0120, 28\n"
      "Without Jones:\n  Adams, Tom, 555-0199, 62\n  Miller, Sue, 555-0142, 35\n";
  RunFolder folder;
  // The second run finds the book the first one left.
  folder.check({{"a new book", example("address_book.bas"), out},
                {"the book again", example("address_book.bas"), out}});
  EXPECT_TRUE(folder.exists("book.ndx"));
  // Miller, Adams and Jones; Jones deleted, added again and deleted again.
  EXPECT_EQ(folder.read("book.dbf").size(), 130u + 4 * 36 + 1);
}

// A new phone and age in the form, OK; Miller, the second row of the
// browser, OK.
TEST(Examples, AddressBookEditsInAFormAndChoosesInTheBrowser) {
  RunFolder folder;
  // The actions are used up in order: the first three belong to the form, the last two to the
  // browser. Its list starts at Jones, which makes Miller the second row.
  folder.write("script.txt", "edit 12 555-0111\nedit 13 63\ndialog 3\ndialog 11\ndialog 3\n");
  Outcome o = folder.run(example("address_book.bas"), "", {"--script", "script.txt"});
  // An action that does not fit the open dialog is reported here, so empty error text means that
  // they all found their controls.
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(
      o.out,
      kBookFound +
          "Editing Adams:\n  Adams, Tom, 555-0111, 63\nChoosing from Jones on:\n"
          "  Miller, Sue, 555-0142, 35\n"
          "The last and the one before:\n  Miller, Sue, 555-0142, 35\n  Jones, Pat, 555-0120, 28\n"
          "Without Jones:\n  Adams, Tom, 555-0111, 63\n  Miller, Sue, 555-0142, 35\n");
  // Checks the edit on disk, not just in the output. The text is one whole 36-byte record, and its
  // leading space is the dBASE mark of a record that is not deleted.
  EXPECT_NE(folder.read("book.dbf").find(" Adams, Tom          555-0111     63"),
            std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
