// The plain pieces of the run time on their own: number formatting and
// parsing, file names, command lines and the script reader.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <sstream>
#include <string>

#include "runtime/exec.h"
#include "runtime/file_names.h"
#include "runtime/format.h"
#include "shell/script.h"
#include "tests/runtime/run_harness.h"

namespace corvane::runtime {
namespace {

// Checks functions that turn one text or value into another, mostly through tables of inputs and
// expected results, and then the script reader. The file name test also needs a real folder,
// because names are matched against what is on disk. In the script tests parse loads a whole text,
// or refuses it with one error, and deliver and take then hand out its actions in order. deliver
// compares the kind of the next action with the box that is open, while take returns the next
// action whatever it is.
TEST(Format, UsingReshapesNumbers) {
  struct Case {
    // The number comes as text already printed with its six decimals, so applyUsing works on
    // characters. That is why 0.999999 under #.# gives 0.9 and not 1.0.
    const char *number, *format, *expect;
  } cases[] = {
      {"3.141590", "##.##", " 3.14"},
      {"-3.141590", "##.##", "-3.14"},
      {"123.400002", "##.##", "23.40"},  // extra digits are dropped, no rounding
      {"5", "##.##", " 5.00"},
      {"-5", "###", " -5"},
      {"-123", "###", "123"},  // no blank left for the sign
      {"1234.500000", "#,###.##", "1,234.50"},
      {"12.500000", "#,###.##", "   12.50"},
      {"0.999999", "#.#", "0.9"},
      {"7", "$###", "   7"},
      {"7", "", ""},
  };
  // The result is as long as the format. Places without a digit turn blank, including a comma with
  // no digit before it: 12.5 under #,###.## is three blanks and 12.50. Digits that do not fit are
  // lost on the left.
  for (const Case& c : cases) EXPECT_EQ(applyUsing(c.number, c.format), c.expect) << c.number << " " << c.format;
  // Formats longer than 39 characters are used whole.
  EXPECT_EQ(applyUsing("42", std::string(60, '#')), std::string(58, ' ') + "42");
}

TEST(Format, NumbersAsPrintWritesThem) {
  // Four words hold the widest value, a double. put copies the raw bytes to the front, and the
  // first argument of formatValue says how to read them: 1 is a 16-bit and 2 a 32-bit integer, 3 a
  // float and 4 a double.
  uint16_t w[4] = {};
  auto put = [&](auto v) { std::memcpy(w, &v, sizeof v); };
  put(int16_t{-5});
  EXPECT_EQ(formatValue(1, w), "-5");
  put(int32_t{70000});
  EXPECT_EQ(formatValue(2, w), "70000");
  put(1.5f);
  EXPECT_EQ(formatValue(3, w), "1.500000");
  put(-0.0000004);
  // The value rounds to zero at six decimals but keeps its sign.
  EXPECT_EQ(formatValue(4, w), "-0.000000");
  put(1e300);
  std::string big = formatValue(4, w);
  // 1e300 has 301 digits before the point, then the point and six decimals. No exponent form is
  // used, so a result buffer must not assume short numbers.
  EXPECT_EQ(big.size(), 301u + 7u);
  EXPECT_EQ(big.substr(0, 4), "1000");
  EXPECT_EQ(formatValue(6, w), "");
}

TEST(Format, ValTakesItsGrammarOnly) {
  struct Case {
    const char* text;
    double expect;
  } cases[] = {
      {"  -1.5e2xyz", -150}, {"+3", 3},     {".5", 0.5},   {"5.", 5},     {"1e", 1},
      {"1e+", 1},            {"2E-1", 0.2}, {"1,5", 1},    {"-", 0},      {".", 0},
      {"inf", 0},            {"nan", 0},    {"0x10", 0},   {"", 0},       {"\t\n 7", 7},
      {"1e400", DBL_MAX},    {"-1e400", -DBL_MAX},         {"1e-400", 0},
  };
  // An exponent counts only if digits follow it, so 1e+ is 1. The C library's strtod would also
  // accept inf, nan and 0x10, which must give 0 here. Values too large stop at the largest double,
  // and values too small become 0.
  for (const Case& c : cases) EXPECT_EQ(parseDouble(c.text), c.expect) << c.text;
  // 1e39 fits a double but not a float, so the limit has to be applied again for the smaller type.
  EXPECT_EQ(parseReal("1e39"), FLT_MAX);
  EXPECT_EQ(parseReal("-1e39"), -FLT_MAX);
  EXPECT_EQ(parseReal("0.1"), 0.1f);

  // Integers wrap where reals stop at a limit: 70000 - 65536 = 4464.
  EXPECT_EQ(parseInteger("70000"), 4464);
  EXPECT_EQ(parseInteger("abc"), 0);
  EXPECT_EQ(parseInteger(" -12x"), -12);
  EXPECT_EQ(parseInteger("99999999999"), -6145);  // its low 16 bits
  // 99999999999 less 23 times 4294967296 is 1215752191, or 4876E7FF in hex. Its low word E7FF is
  // the -6145 of the line above.
  EXPECT_EQ(parseLong("99999999999"), 1215752191);
  EXPECT_EQ(parseLong("-2147483648"), INT32_MIN);
}

TEST(FileNames, DosNamesFindLinuxFiles) {
  corvane::testing::RunFolder folder;
  folder.write("Data/Words.TXT", "x");
  const std::string dir = folder.path();
  EXPECT_EQ(hostPath("C:" + dir + "\\DATA\\words.txt"), dir + "/Data/Words.TXT");
  EXPECT_EQ(hostPath(dir + "/data/new.txt"), dir + "/Data/new.txt");  // a new file as written
  // With no folder to match, the path is returned as written.
  EXPECT_EQ(hostPath(dir + "/none/Words.TXT"), dir + "/none/Words.TXT");
  EXPECT_EQ(hostPath("caf\xE9.txt"), "caf\xC3\xA9.txt");
  EXPECT_EQ(hostPath("a\\b"), "a/b");
  // programPath converts the other way, from UTF-8 to Windows-1252. The three bytes of U+2603 have
  // no character there and become one question mark.
  EXPECT_EQ(programPath("/tmp/caf\xC3\xA9\xE2\x98\x83"), "/tmp/caf\xE9?");
}

TEST(CommandLines, SplitAtBlanksWithQuotes) {
  using V = std::vector<std::string>;
  EXPECT_EQ(splitCommandLine("touch a  b"), (V{"touch", "a", "b"}));
  // Quotes group blanks but do not end an argument, so c"d e" is one piece. A pair of quotes with
  // nothing inside still counts as an argument, and a semicolon is plain text.
  EXPECT_EQ(splitCommandLine("p \"a b\" c\"d e\""), (V{"p", "a b", "cd e"}));
  EXPECT_EQ(splitCommandLine("p \"\""), (V{"p", ""}));
  EXPECT_EQ(splitCommandLine("x; rm -rf y"), (V{"x;", "rm", "-rf", "y"}));
}

}  // namespace
}  // namespace corvane::runtime

namespace corvane::shell {
namespace {

TEST(ScriptReader, ReadsActionsAndNamesTheLineOfAMistake) {
  Script s;
  std::string error;
  ASSERT_TRUE(s.parse("# answers\n\n  type  two words \r\nanswer 6\ntype\n", "s.txt", &error)) << error;
  ScriptAction a;
  std::ostringstream err;
  ASSERT_EQ(s.deliver(ActionKind::InputDialog, "input dialog", err, &a), Script::Delivery::Taken);
  EXPECT_EQ(a.argument, " two words ");
  EXPECT_EQ(a.line, 3);
  // The next action is for a message box: the input dialog takes its default.
  EXPECT_EQ(s.deliver(ActionKind::InputDialog, "input dialog", err, &a), Script::Delivery::Mismatch);
  EXPECT_EQ(err.str(), "script: answer 6 does not fit the open input dialog\n");
  ASSERT_EQ(s.deliver(ActionKind::MessageBox, "message box", err, &a), Script::Delivery::Taken);
  EXPECT_EQ(a.number, 6);
  ASSERT_EQ(s.deliver(ActionKind::InputDialog, "input dialog", err, &a), Script::Delivery::Taken);
  EXPECT_EQ(a.argument, "");
  EXPECT_EQ(s.deliver(ActionKind::MessageBox, "message box", err, &a), Script::Delivery::Exhausted);

  // The window actions and what they carry.
  ASSERT_TRUE(s.parse("click 3 4\nclick 5 6 Right\nkey a\nkey \xC3\xA9\nkey F10\nkey shift+F1\nkey PgDn\n"
                      "menu 1001\nwait 250\nclose \nscreenshot a b.png\n",
                      "s.txt", &error))
      << error;
  // Every action without a button expects 1, the default. A key gives either a character or a
  // virtual key, with the other field 0. F1 is 112, so F10 is 112 + 9 = 121.
  struct Want {
    const char* word;
    int x, y, button, number;
    uint16_t vk;
    bool shift;
    uint8_t character;
  } want[] = {
      {"click", 3, 4, 1, 0, 0, false, 0},         {"click", 5, 6, 2, 0, 0, false, 0},
      {"key", 0, 0, 1, 0, 0, false, 'a'},         {"key", 0, 0, 1, 0, 0, false, 0xE9},
      {"key", 0, 0, 1, 0, 121, false, 0},         {"key", 0, 0, 1, 0, 112, true, 0},
      {"key", 0, 0, 1, 0, 34, false, 0},          {"menu", 0, 0, 1, 1001, 0, false, 0},
      {"wait", 0, 0, 1, 250, 0, false, 0},        {"close", 0, 0, 1, 0, 0, false, 0},
      {"screenshot", 0, 0, 1, 0, 0, false, 0},
  };
  for (const Want& w : want) {
    ASSERT_FALSE(s.exhausted());
    ScriptAction t = s.take();
    EXPECT_EQ(t.word, w.word);
    EXPECT_EQ(t.kind, ActionKind::Window) << t.written();
    EXPECT_EQ(t.x, w.x) << t.written();
    EXPECT_EQ(t.y, w.y) << t.written();
    EXPECT_EQ(t.button, w.button) << t.written();
    EXPECT_EQ(t.number, w.number) << t.written();
    EXPECT_EQ(t.virtualKey, w.vk) << t.written();
    EXPECT_EQ(t.shift, w.shift) << t.written();
    EXPECT_EQ(t.character, w.character) << t.written();
    if (t.word == "screenshot") {
      EXPECT_EQ(t.argument, "a b.png");
    }
  }

  // The dialog actions: an item, and for edit and select a text.
  ASSERT_TRUE(s.parse("dialog 1\nedit 401 a name.txt\nedit 7\ncheck 9\nselect 404 [sub]\n", "s.txt", &error))
      << error;
  // One kind covers dialog, edit, check and select. written() must give back the line, with no
  // trailing blank when the text is absent.
  for (const char* written : {"dialog 1", "edit 401 a name.txt", "edit 7", "check 9", "select 404 [sub]"}) {
    ASSERT_EQ(s.deliver(ActionKind::Dialog, "dialog", err, &a), Script::Delivery::Taken);
    EXPECT_EQ(a.written(), written);
  }

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"type x\nswipe 1 2\n", "s.txt:2: unknown action 'swipe'"},
      {"click 1\n", "s.txt:1: click takes the pixel X Y of the window and left, right or middle"},
      {"click 1 2 up\n", "s.txt:1: click takes the pixel X Y of the window and left, right or middle"},
      {"click -1 2\n", "s.txt:1: click takes the pixel X Y of the window and left, right or middle"},
      {"key F11\n", "s.txt:1: key takes one character, F1 to F10, shift+F1 to shift+F10, pgup or pgdn"},
      {"key ab\n", "s.txt:1: key takes one character, F1 to F10, shift+F1 to shift+F10, pgup or pgdn"},
      {"key \xE2\x98\x83\n", "s.txt:1: key takes one character, F1 to F10, shift+F1 to shift+F10, pgup or pgdn"},
      {"wait soon\n", "s.txt:1: wait takes the milliseconds to let pass"},
      {"menu 70000\n", "s.txt:1: menu takes a command id from 0 to 65535"},
      {"close now\n", "s.txt:1: close takes no argument"},
      {"screenshot\n", "s.txt:1: screenshot takes the name of a PNG file"},
      {"answer 8\n", "s.txt:1: answer takes a button value from 1 (OK) to 7 (No)"},
      {"answer\n", "s.txt:1: answer takes a button value from 1 (OK) to 7 (No)"},
      {"Type x\n", "s.txt:1: unknown action 'Type'"},
      {"dialog\n", "s.txt:1: dialog takes an item id from 0 to 65535"},
      {"check 1 2\n", "s.txt:1: check takes an item id from 0 to 65535"},
      {"edit x text\n", "s.txt:1: edit takes an item id and a text"},
      {"select 70000 a\n", "s.txt:1: select takes an item id and a text"},
  };
  // The error names the file and the line of the mistake. Action words must be in lower case,
  // though arguments such as Right and PgDn above may vary.
  for (const Bad& b : bad) {
    EXPECT_FALSE(s.parse(b.text, "s.txt", &error));
    EXPECT_EQ(error, b.error);
  }
}

}  // namespace
}  // namespace corvane::shell
