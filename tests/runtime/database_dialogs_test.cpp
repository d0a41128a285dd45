// The record browser and the record form in-process, under a qwin of test
// functions that records what the dialogs are built of and set to, and
// whose run command hands the dialog a list of commands and keys the way
// the shell's routing does: the layouts, the row texts and the values a
// form gives back. (database_test.cpp drives them through real dialogs.)
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "platform/win_defs.h"
#include "runtime/library.h"
#include "tests/runtime/run_harness.h"
#include "vm/machine.h"

namespace corvane::runtime {
namespace {

struct TestHost : RuntimeHost {
  CommandRouting routing;
  uint16_t mainWindow() const override { return 1; }
  CommandRouting& commandRouting() override { return routing; }
  bool input(MachineState&, std::string_view, std::string*, int) override { return false; }
};

// What the dialogs did, and what the user does in them.
struct Dialogs {
  TestHost* host = nullptr;
  std::vector<std::string> built;  // QMAKEDIALOG's items of the last dialog
  std::vector<std::string> set;    // QSETDLGITEM's calls
  // Each dialog run in turn: what the user types into the edit fields,
  // then the commands (kKey + a virtual key presses that key).
  struct Run {
    std::map<int16_t, std::string> typed;
    std::vector<int> actions;
  };
  std::vector<Run> plan;
  size_t runs = 0;
  std::map<int16_t, std::string> texts;  // what the edit fields hold
  std::vector<int> answers;              // the routing's answers
  std::string printed;
};
Dialogs* dialogs = nullptr;
constexpr int kKey = 1000;

QwinExports testQwin() {
  QwinExports q;
  q.print = [](uint16_t, const char* text) { dialogs->printed += text; };
  q.clearWindow = [](uint16_t) {};
  q.oemToAnsi = [](const char* s, char* d) {
    for (; *s; ++s, ++d) *d = *s == '\x81' ? '\xFC' : *s;  // ü only
    *d = 0;
  };
  q.ansiToOem = [](const char* s, char* d) {
    for (; *s; ++s, ++d) *d = *s == '\xFC' ? '\x81' : *s;
    *d = 0;
  };
  q.makeDialog = [](uint16_t, int16_t x, int16_t y, int16_t w, int16_t h, int16_t id, int16_t type,
                    const char* text) {
    Dialogs& d = *dialogs;
    if (type == 0) d.built.clear();
    if (type != 100) {
      d.built.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                        " " + std::to_string(h) + " " + std::to_string(id) + " " +
                        std::to_string(type) + " " + (text ? text : "-"));
      if ((type & 0xFF) == 18 || (type & 0xFF) == 17) d.texts[id] = text ? text : "";
      return int16_t{0};
    }
    // The run: the dialog opens (command 0), then the actions, until one
    // is answered 0.
    CommandRouting& r = d.host->routing;
    CommandTaker* taker = r.form ? r.form : r.browser;
    if (!taker) return int16_t{0};
    if (taker->command(0, 0) == 0 || d.runs >= d.plan.size()) return int16_t{0};
    const Dialogs::Run& run = d.plan[d.runs++];
    for (const auto& [item, typed] : run.typed) d.texts[item] = typed;
    for (int a : run.actions) {
      if (a >= kKey) {
        taker->key(static_cast<uint16_t>(a - kKey));
        continue;
      }
      const int answer = taker->command(static_cast<uint16_t>(a), 0);
      d.answers.push_back(answer);
      if (answer == 0) break;
    }
    return int16_t{0};
  };
  q.setDlgItem = [](int16_t id, int16_t first, int16_t last, int16_t flags, const char* text) {
    dialogs->set.push_back(std::to_string(id) + " " + std::to_string(first) + " " +
                           std::to_string(last) + " " + std::to_string(flags) + " " +
                           (text ? text : "-"));
    return int16_t{1};
  };
  q.getDlgItem = [](int16_t id, char* buffer, int16_t size) {
    const std::string& text = dialogs->texts[id];
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return int16_t{0};
  };
  return q;
}

class DatabaseDialogs : public ::testing::Test {
 protected:
  corvane::testing::RunFolder folder;
  QwinExports qwin = testQwin();
  TestHost host;
  StandardLibrary library{host, qwin};
  Dialogs d;
  std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
  std::unique_ptr<compiler::ErrorBlock> block = std::make_unique<compiler::ErrorBlock>();
  std::unique_ptr<MachineState> m = std::make_unique<MachineState>(*image);

  void SetUp() override {
    dialogs = &d;
    d.host = &host;
    m->attachRuntime(&library);
  }
  void TearDown() override { dialogs = nullptr; }

  // Compiles and runs `text` after the table people (NAME$ 8, AGE% 3) of
  // `names` with the ages 10, 20, ...
  void run(const std::string& text, const std::vector<std::string>& names = {}) {
    std::string source = "RECTYPE P\nRECVAR NAME$ 8, AGE% 3\nENDREC\nRECORD P R\nDBCREATE \"" +
                         folder.path("people") + "\", P\nDBOPEN #1, \"" + folder.path("people") +
                         "\"\n";
    for (size_t i = 0; i < names.size(); ++i) {
      source += "R.NAME$ = \"" + names[i] + "\" : R.AGE% = " + std::to_string(10 * (i + 1)) +
                " : DBWRITE #1, R\n";
    }
    source += text;
    compiler::Compiler c(*image, *block);
    c.options.programName = folder.path("TEST");
    compiler::compileProgram(c, reinterpret_cast<const uint8_t*>(source.data()), source.size());
    ASSERT_TRUE(compiler::compileSucceeded(c))
        << "error " << block->entry(0).number << " line " << block->entry(0).line;
    library.runStarting(*m);
    startProgram(*m);
    EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
    EXPECT_EQ(m->sp, MachineState::kStackTop);
  }
  // The rows' texts set since the last call, as "id:text" (the marks as
  // "mark id").
  std::vector<std::string> rowsSet() {
    std::vector<std::string> rows;
    for (const std::string& s : d.set) {
      const size_t id = s.find(' ');
      const std::string rest = s.substr(id + 1);
      if (rest.rfind("0 0 0 ", 0) == 0)
        rows.push_back(s.substr(0, id) + ":" + rest.substr(6));
      else
        rows.push_back("mark " + s);
    }
    d.set.clear();
    return rows;
  }
};

TEST_F(DatabaseDialogs, TheBrowserIsBuiltOfRowsAndFourButtons) {
  run("DBBROWSE #1, A%, \"\", \"Names:6,0\", 2, 1, 3\nPRINT A%; ERROR%()\n", {"Ann"});
  EXPECT_EQ(d.built, (std::vector<std::string>{
                         "16 8 170 50 0 0 Names",  // x, y in characters; 170 at least
                         "2 2 36 10 10 12 ",
                         "2 12 36 10 11 12 ",
                         "2 22 36 10 12 12 ",
                         "10 36 36 10 4 11 Cancel",
                         "50 36 36 10 3 13 OK",
                         "90 36 36 10 5 11 -",
                         "130 36 36 10 6 11 +",
                     }));
  EXPECT_EQ(d.printed, "20\n") << "nobody chose: Cancel";
}

TEST_F(DatabaseDialogs, BrowserSizesAreClamped) {
  // 200 rows would give ids from 100 on (the program's events) and drop the
  // buttons; x 100 a row width below 1.
  run("DBBROWSE #1, A%, \"\", \"\", 100, 0, 200\n", {"Ann"});
  ASSERT_EQ(d.built.size(), 1u + 90 + 4);
  EXPECT_EQ(d.built[0], "616 0 170 920 0 0 Browse");
  EXPECT_EQ(d.built[90], "2 892 4 10 99 12 ") << "one character at column 77";
  EXPECT_EQ(d.built[91], "10 906 36 10 4 11 Cancel");
  run("DBBROWSE #1, A%, \"\", \"\", 1, 3, 0\n", {"Ann"});
  EXPECT_EQ(d.built[0], "8 24 170 30 0 0 Browse") << "at least one row";
  // The widths given, and the fields' lengths after them: 8 + 1 + 3 + 1 +
  // 2 = 15 characters.
  run("DBBROWSE #1, A%, \"\", \"8\", 1, 3, 1\n", {"Ann"});
  EXPECT_EQ(d.built[1], "2 2 60 10 10 12 ");
}

TEST_F(DatabaseDialogs, RowsShowTheColumnsAndPageForwardAndBack) {
  d.plan = {{{}, {6, 6, 6, 5, kKey + win::VK_PRIOR, kKey + win::VK_PRIOR, kKey + win::VK_NEXT, 2}}};
  run("DBBROWSE #1, A%, \"\", \"T:6,x\", 1, 3, 2\nPRINT A%; ERROR%()\n",
      {"Ann", "Bob & Co", "Cy", "Dot", "Eve"});
  // The name cut or padded to its column of 6 and a blank, the age hidden
  // (a width that is no number is 0); '&' doubled for the button.
  EXPECT_EQ(rowsSet(),
            (std::vector<std::string>{
                "10:Ann    ", "11:Bob &&  ",  // the first page
                "10:Cy     ", "11:Dot    ",   // forward
                "10:Eve    ", "11:",          // forward: the last key; again: the page stays
                "10:Cy     ", "11:Dot    ",   // back: two keys back from Eve
                "10:Ann    ", "11:Bob &&  ",  // Page Up
                "10:Ann    ", "11:Bob &&  ",  // Page Up before the first key: from the first
                "10:Cy     ", "11:Dot    ",   // Page Down
            }));
  EXPECT_EQ(d.answers, (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(d.printed, "20\n");
}

// The row is cut to the row width after its columns: 3 + 1 + 3 + 1 + 2
// characters, which x = 71 cuts to 7.
TEST_F(DatabaseDialogs, ARowIsCutToTheRowWidthAndConvertedFromTheOemSet) {
  d.plan = {{{}, {2}}, {{}, {2}}};
  run("DBOPEN #1, \"" + folder.path("people") +
      "\", 1\nR.NAME$ = \"M\xFCller\" : R.AGE% = 7 : DBWRITE #1, R\n"
      "DBBROWSE #1, A%, \"\", \"3,3\", 0, 3, 1\nDBBROWSE #1, A%, \"\", \"3,3\", 71, 3, 1\n");
  EXPECT_EQ(rowsSet(), (std::vector<std::string>{"10:M\xFCl   7 ", "10:M\xFCl   7"}));
}

// OK takes the row chosen; a row that shows nothing cannot be chosen, and
// a new page drops the choice.
TEST_F(DatabaseDialogs, OkTakesTheChosenRowOfThePageShown) {
  d.plan = {{{}, {10, 6, 11, 3, 6, 10, 1}}};
  run("DBBROWSE #1, A%, \"B\", \"\", 1, 3, 1\nPRINT A%; ERROR%();\nDBFIND #1, \".\", R\nPRINT "
      "R.NAME$; R.AGE%\n",
      {"Ann", "Bob", "Cy"});
  EXPECT_EQ(rowsSet(), (std::vector<std::string>{"10:Bob       20 ", "mark 10 10 10 6 -",
                                                 "10:Cy        30 ", "mark 10 10 10 6 -"}))
      << "from the key B on; forward after the last key: the page stays";
  EXPECT_EQ(d.answers, (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(d.printed, "10Cy      30\n");
}

const std::string kForm =
    "RECTYPE F\nRECVAR NAME$ 10, AGE% 3, PAY 5:2, NOTE$ 130\nENDREC\nRECORD F G\n"
    "G.NAME$ = \"Ann\" : G.AGE% = 42 : G.PAY = 12345.5 : G.NOTE$ = \"a&b\"\n";
const std::string kShow =
    " : PRINT A%; \"[\"; G.NAME$; \"]\"; G.AGE%; G.PAY; LEN%(TRIM$(G.NOTE$))\n";

TEST_F(DatabaseDialogs, TheFormShowsOneFieldALineWithItsLabel) {
  run(kForm + "FORM G, \"Person;Name;Age;(Pay);Note;A label for no field;\", A%\n");
  // The label width is the longest of the labels used (4); edit fields
  // limit their text to the field's length where the builder's type holds
  // it (up to 127); the read-only field is a text; the numbers show their
  // table text, PAY too wide for its width as stars.
  EXPECT_EQ(d.built, (std::vector<std::string>{
                         "4 24 552 84 0 0 Person",
                         "4 6 16 12 -1 5 Name",
                         "4 20 16 12 -1 5 Age",
                         "4 34 16 12 -1 5 Pay",
                         "4 48 16 12 -1 5 Note",
                         "22 4 44 12 11 " + std::to_string(18 + 10 * 256) + " Ann",
                         "22 18 16 12 12 " + std::to_string(17 + 3 * 256) + "  42",
                         "22 34 24 12 13 5 *****",
                         "22 46 524 12 14 18 a&b",
                         "10 70 60 10 4 11 Cancel",
                         "80 70 60 10 3 13 OK",
                     }));
  run(kForm + "FORM G, \"A & B;Name;(X & Y);\", A%, 10, 1\n");
  EXPECT_EQ(d.built[0], "40 8 556 84 0 0 A & B") << "at (x, y); labels for some fields only";
  EXPECT_EQ(d.built[2], "4 20 20 12 -1 5 X && Y") << "texts show '&' as it is";
  EXPECT_EQ(d.built[4], "26 20 16 12 12 5  42");
}

TEST_F(DatabaseDialogs, TheFormTakesTheTextsChangedOnlyWithOkAndCancelAlike) {
  d.plan = {
      {{{11, "Bobby Tables Forever"}, {14, std::string(200, 'n')}}, {11, 3}},  // OK
      {{{11, "Cy"}, {12, "7"}}, {2}},                                          // Escape
      {{{12, "9"}}, {}},  // the dialog goes without a command: nothing is taken
  };
  run(kForm + "FORM G, \"P;Name;Age;Pay;Note;\", A%" + kShow +
      "FORM G, \"P;Name;Age;Pay;Note;\", A%" + kShow + "FORM G, \"P;Name;Age;Pay;Note;\", A%" +
      kShow + "FORM G, \"no caption\", A%" + kShow);
  EXPECT_EQ(d.answers, (std::vector<int>{1, 0, 0}));
  // Texts are cut to their field; PAY, shown as stars and left alone,
  // keeps its value.
  EXPECT_EQ(d.printed,
            "1[Bobby Tabl]4212345.500000130\n"
            "2[Cy        ]712345.500000130\n"
            "0[Cy        ]712345.500000130\n"
            "0[Cy        ]712345.500000130\n");
}

}  // namespace
}  // namespace corvane::runtime
