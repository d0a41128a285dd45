// The run-time library in-process, under a test host and a qwin of test
// functions: what every statement leaves on the stack, and what a run
// leaves to the next.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "platform/charset.h"
#include "runtime/library.h"
#include "tests/runtime/run_harness.h"
#include "vm/machine.h"

namespace corvane::runtime {
namespace {

std::string printed;  // what QWINPRINT received

QwinExports testQwin() {
  QwinExports q;
  q.print = [](uint16_t, const char* text) { printed += text; };
  q.clearWindow = [](uint16_t) {};
  q.ansiUpper = [](char* t) {
    // The byte goes through uint8_t first, because a character above 127 may be negative as a
    // plain char.
    for (char* p = t; *p; ++p) *p = static_cast<char>(charset::ansiUpper(static_cast<uint8_t>(*p)));
    return t;
  };
  q.ansiLower = q.ansiUpper;
  q.oemToAnsi = [](const char* s, char* d) { std::strcpy(d, s); };
  q.ansiToOem = q.oemToAnsi;
  q.getVersion = [] { return uint32_t{0x0A03}; };
  // The window statements' exports draw nothing here.
  q.locate = [](uint16_t, int16_t, int16_t) { return int16_t{0}; };
  q.style = [](uint16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { return int16_t{1}; };
  q.font = [](uint16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { return int16_t{1}; };
  q.getScroll = [](uint16_t, int16_t* h, int16_t* v) { *h = *v = 0; };
  q.convert = [](uint16_t, int16_t*, int16_t* y, int16_t) { return *y; };
  q.moveTo = q.lineTo = [](uint16_t, int16_t, int16_t) {};
  q.rect = [](uint16_t, int16_t, int16_t) {};
  q.arc = [](uint16_t, int16_t, int16_t, int16_t, int16_t) {};
  q.pie = [](uint16_t, int16_t, int16_t, int16_t) {};
  q.mapMode = [](uint16_t, int16_t mode) { return mode; };
  q.drawBitmap = [](uint16_t, const char*) { return int16_t{0}; };
  q.stopApp = [](uint16_t, const char*) { return int16_t{0}; };
  q.setTimer = [](uint16_t, int16_t) {};
  q.cursor = [](int16_t, uint16_t) {};
  q.showWindow = [](uint16_t, int16_t) { return int16_t{0}; };
  q.sizeWindow = [](uint16_t, int16_t, int16_t, int16_t, int16_t) { return int16_t{0}; };
  q.programWindow = [](uint16_t, const char*) { return uint16_t{0}; };
  q.background = [](uint16_t, int16_t) {};
  // The dialogs, menus and the clipboard show nothing here.
  q.makeDialog = [](uint16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, const char*) {
    return int16_t{0};
  };
  q.killDialog = [] { return int16_t{0}; };
  q.setDlgItem = [](int16_t, int16_t, int16_t, int16_t, const char*) { return int16_t{0}; };
  q.getDlgItem = [](int16_t, char*, int16_t) { return int16_t{0}; };
  q.input = [](uint16_t, const char*, char*, int16_t, int16_t, int16_t, int16_t) { return int16_t{0}; };
  q.windowMenu = [](uint16_t, const char*) {};
  q.menuItem = [](uint16_t, int16_t, int16_t, int16_t) {};
  q.clipboard = [](uint16_t, int16_t, const char*, uint16_t) { return uint16_t{0}; };
  q.getProcAddress = [](const char*) { return uint32_t{0}; };
  q.callProc = [](uint32_t, const QwinArgument*, int16_t, int16_t*) { return int32_t{0}; };
  // The buffer must hold a terminated text when this returns, so an empty name is stored.
  q.files = [](uint16_t, char*, int16_t, char* name, int16_t) { name[0] = 0; };
  return q;
}

// The statements change the same routing object that the tests set up and read, since it is handed
// out by reference. input succeeds at once with 12, a text that suits numeric and string targets
// alike.
struct TestHost : RuntimeHost {
  CommandRouting routing;
  uint16_t mainWindow() const override { return 1; }
  CommandRouting& commandRouting() override { return routing; }
  bool input(MachineState&, std::string_view, std::string* text, int) override {
    *text = "12";
    return true;
  }
};

// Answers without waiting, with the default that the style asks for, and keeps the styles in the
// order the boxes were opened.
struct Silent : MessageBoxes {
  std::vector<uint16_t> styles;
  int show(std::string_view, std::string_view, uint16_t style) override {
    styles.push_back(style);
    return defaultAnswer(style);
  }
};

class LibraryTest : public ::testing::Test {
 protected:
  corvane::testing::RunFolder folder;
  QwinExports qwin = testQwin();
  TestHost host;
  Silent boxes;
  // Members are built in the order written: host and qwin must exist before library, and image
  // before m. They go in reverse order, so the machine is gone before the library and the image it
  // was given.
  StandardLibrary library{host, qwin};
  std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
  std::unique_ptr<compiler::ErrorBlock> block = std::make_unique<compiler::ErrorBlock>();
  std::unique_ptr<MachineState> m = std::make_unique<MachineState>(*image);

  void SetUp() override {
    // The global outlives a test, so text from the test before would otherwise be compared too.
    printed.clear();
    m->attachRuntime(&library);
    m->attachBoxes(&boxes);
  }
  void compile(const std::string& text) {
    compiler::Compiler c(*image, *block);
    c.options.programName = folder.path("TEST");
    compiler::compileProgram(c, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The failure message carries the number and line of the first error. An ASSERT returns from
    // this helper alone, not from the test that called it.
    ASSERT_TRUE(compiler::compileSucceeded(c)) << "error " << block->entry(0).number << " line "
                                                << block->entry(0).line;
  }
  // Starts the program from the beginning. Calling it again on the same machine shows what the
  // library carries over, because files stay open until the next start.
  void run() {
    startProgram(*m);
    EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
  }
};

// Every statement pops what it takes and pushes what its code stores, also
// those whose parts come later.
TEST_F(LibraryTest, EveryStatementLeavesTheStackAsItFoundIt) {
  // The statements need to compile and run through, not to succeed: several name files or windows
  // that do not exist. A new statement belongs in this list, with a function in testQwin if it
  // calls an export.
  compile(
      "RECTYPE T\nRECVAR K%, N$ 4\nENDREC\nRECORD T R\n"
      "RECTYPE REGS\nRECVAR AX%, BX%, CX%, DX%, SI%, DI%, CF%\nENDREC\nRECORD REGS RG\nDIM M$(3)\n"
      "PRINT \"a\", 1; 2.5 : PRINT USING \"##\"; 3, : LPRINT \"p\" : WRITE 1; \"w\"\n"
      "INPUT \"n\", 0, N% : LINE INPUT \"l\", 0, L$ : INPUT \"x\", 0, X#\n"
      "OPEN \"O\", #1, \"f.txt\" : PRINT #1, 1, \"a\" : WRITE #1, 2; \"b\" : CLOSE #1\n"
      "OPEN \"I\", #1, \"f.txt\" : INPUT #1, A%, B$, C, D$ : LINE INPUT #1, E$ : CLOSE #1\n"
      "OPEN \"R\", #2, \"r.dat\", T : PUT #2, 1, R : GET #2, 1, R : CLOSE #2 : OPEN \"r\", #3, \"r.dat\"\n"
      "S$ = \"abc\" : SET$ S$, 1, \"x\" : INSERT$ S$, 1, \"y\" : DELETE$ S$, 1, 1\n"
      "ERASE \"none\" : RENAME \"a\", \"b\" : GETDIR G$ : CHDIR \".\" : EXEC \"true\", \"\", 1\n"
      "INTERRUPT 33, RG : EDITOR \"e\" : X& = _USER.MessageBeep(0) : Y& = _K.F(VAR N%, 2)\n"
      "CLS : LOCATE 1, 2 : COLOUR 4 : MOVETO 1, 2 : LINETO 3, 4, 2 : RECT 5, 6 : ARC 1, 2, 3\n"
      "PIE 1, 2, 3, 1 : ELLIPSE 1, 2, 3, 4 : STYLE 1, 2, 3 : FONT 1, 2, 3, 4, 5 : BITMAP \"b\"\n"
      "MAPMODE 1 : CURSOR 2 : SIZE 1, 2, 3, 4 : SHOW 1, \"x\" : TIMER 0 : MOUSE B%, X1%, Y1%\n"
      "MESSAGEBOX \"t\", \"c\", 213, A% : MENU M$ : MENUITEM 101, 0, 1 : DLGITEM 5, T$\n"
      "DLGITEM 5, 1, 2, 6, \"x\" : FORM R, \"P;N;\", F% : FORM R, \"P;\", G%, 2, 4 : FILES \"d\", \"f\", F$\n"
      "CLIP GET \"c\" : CLIP PUT \"c\" : TRACE ON : TRACE OFF : TRACE A%, \"s\"; 2.5\n"
      "OPENCOMM \"COM1\" : CLOSECOMM : WRITECOMM \"w\" : READCOMM C$\n"
      "DDE \"INIT\", \"a|b\", H% : DDE \"INFO\", K%, W%, E$ : DDE \"ACK\", 1 : DDE \"TERM\", H%\n"
      "DDE \"REQ\", H%, \"i\", Q$ : DDE \"DATA\", H%, \"i\", \"t\" : DDE \"ADVISE\", H%, \"i\", 1\n"
      "DBCREATE \"p\", T : DBOPEN #1, \"p\" : DBOPEN #2, \"q\", 1 : DBCLOSE #2\n"
      "DBWRITE #1, R : DBFIND #1, \"^\", R : DBMODE #1, * : DBMODE #1, \"x\" : DBDELETE #1\n"
      "DBBROWSE #1, A% : DBBROWSE #1, B%, \"k\", \"f\", 2, 5, 9\n");
  library.runStarting(*m);
  // Run it from a folder of its own: it writes files.
  std::string here = std::filesystem::current_path().string();
  // The program uses relative names such as f.txt, so the process moves into the test's folder.
  // The old folder is saved first and restored after the run, because the working directory is
  // shared by the whole process.
  std::filesystem::current_path(folder.path());
  // Taken after compiling, which writes code itself, and before the run, so that a difference
  // below can come only from running.
  const uint64_t generation = image->code.generation();
  run();
  std::filesystem::current_path(here);
  // One word too many or too few from a statement stays on the stack to the end and shows here,
  // though not which statement caused it.
  EXPECT_EQ(m->sp, MachineState::kStackTop);
  // Reading the PARs after OPEN, GET and PUT left the code as it was (a
  // change would make the interpreter decode it again).
  EXPECT_EQ(image->code.generation(), generation);
  // The main window and the printer page.
  EXPECT_EQ(printed, "a        12.500000\n 3       p\n1,\"w\"\n");
}

// Counts directory entries, which include the two dot entries and the descriptor opendir itself
// uses. The number is therefore too high by a constant, and just the difference between two calls
// means something.
int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// A file that a run leaves open is written out when the run ends, and
// closed when the next run starts.
TEST_F(LibraryTest, ARunStartClosesTheFilesOfTheLastRun) {
  // The path is absolute because this test does not change the working directory. There is no
  // CLOSE, so the file is left to the library.
  compile("OPEN \"A\", #1, \"" + folder.path("log.txt") + "\"\nPRINT #1, \"run\"\n");
  const int before = openDescriptors();
  run();
  EXPECT_EQ(folder.read("log.txt"), "run\r\n");
  // The text is already on disk here, yet the descriptor is still open: the end of a run flushes
  // and does not close.
  EXPECT_EQ(openDescriptors(), before + 1);
  run();
  // Still one more than before: the start of the second run closed the old file, and the program
  // opened a new one. Without that close the number 1 would still be in use.
  EXPECT_EQ(openDescriptors(), before + 1);
  EXPECT_EQ(folder.read("log.txt"), "run\r\nrun\r\n");
  EXPECT_TRUE(library.closeFiles());
  EXPECT_EQ(openDescriptors(), before);
}

// ---- The dialog and menu statements' calls ------------------------------------------------
std::vector<std::string> calls;  // what the dialog and menu exports received
// Lets the makeDialog lambda reach the fixture's host. It is set again for each test, because each
// test has a fixture of its own.
TestHost* dialogHost = nullptr;

// Replaces four exports with ones that write their arguments to calls as text, so a test can
// compare whole sequences, order included.
class DialogStatementsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    calls.clear();
    dialogHost = &host;
    // The base SetUp has run and library already exists, so these assignments must reach it
    // through the same qwin object it was built with.
    qwin.windowMenu = [](uint16_t, const char* text) { calls.push_back(std::string("menu ") + text); };
    qwin.menuItem = [](uint16_t, int16_t id, int16_t enable, int16_t check) {
      calls.push_back("item " + std::to_string(id) + " " + std::to_string(enable) + " " + std::to_string(check));
    };
    qwin.makeDialog = [](uint16_t, int16_t x, int16_t y, int16_t w, int16_t h, int16_t id, int16_t type,
                         const char* text) {
      // A null text adds nothing, so a call without a text can be told from one with an empty
      // text, which leaves a trailing blank.
      std::string call = "dialog " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                         std::to_string(h) + " " + std::to_string(id) + " " + std::to_string(type) +
                         (text ? std::string(" ") + text : std::string());
      // The routing is noted during the call because the statement restores it before the program
      // goes on; afterwards the test could not see it.
      if (type == 100) {
        const CommandRouting& r = dialogHost->routing;
        call += " routed to " + std::to_string(r.currentDialog) + (r.dialogEnded ? " ended" : " open") +
                (r.watchDialogOpen ? " watch" : "");
      }
      calls.push_back(call);
      return int16_t{0};
    };
    qwin.setDlgItem = [](int16_t id, int16_t first, int16_t last, int16_t flags, const char* text) {
      calls.push_back("set " + std::to_string(id) + " " + std::to_string(first) + " " + std::to_string(last) + " " +
                      std::to_string(flags) + " " + text);
      return int16_t{1};
    };
  }
};

TEST_F(DialogStatementsTest, MessageBoxTypesAreIconDefaultButtonAndButtons) {
  // The type is read by decimal digits: hundreds choose the icon, tens the default button, units
  // the set of buttons. 213 is icon 2, the second button and set 3. 435 keeps icon 4 and set 5,
  // but its tens digit 3 names no button and is dropped.
  compile("MESSAGEBOX \"t\", \"c\", 213, A%\nMESSAGEBOX \"t\", \"c\", 4, A%\nMESSAGEBOX \"t\", \"c\", 7, A%\n"
          "MESSAGEBOX \"t\", \"c\", 24, A%\nMESSAGEBOX \"t\", \"c\", -1, A%\nMESSAGEBOX \"t\", \"c\", 521, A%\n"
          "MESSAGEBOX \"t\", \"c\", 435, A%\nMESSAGEBOX \"t\", \"c\", 102, A%\n");
  run();
  using namespace win;
  EXPECT_EQ(boxes.styles, (std::vector<uint16_t>{
                              MB_ICONQUESTION | MB_DEFBUTTON2 | MB_YESNOCANCEL,  // 213
                              MB_YESNO,                                          // 4
                              MB_OK,                                             // 7: units above 5
                              MB_DEFBUTTON3 | MB_YESNO,                          // 24
                              MB_OK,                                             // -1 is 0
                              MB_DEFBUTTON3 | MB_OKCANCEL,                       // 521: no icon from 500 on
                              MB_ICONASTERISK | MB_RETRYCANCEL,                  // 435: tens from 30 on drop
                              MB_ICONHAND | MB_ABORTRETRYIGNORE,                 // 102
                          }));
}

TEST_F(DialogStatementsTest, MenuTakesTheElementsUpToTheFirstEmptyOne) {
  // A MENU statement sends an empty text first, then the elements, then #. In the third one M$(3)
  // still holds Help, but the empty M$(2) ends the list before it.
  compile("DIM M$(3)\nM$(1) = \"File Open\"\nM$(2) = \"Run\"\nMENU M$\n"
          "M$(3) = \"Help\"\nMENU M$\nM$(2) = \"\"\nMENU M$\nMENUITEM 1001, 0, -1\n");
  run();
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "menu ", "menu File Open", "menu Run", "menu #",
                       "menu ", "menu File Open", "menu Run", "menu Help", "menu #",  // no empty one: all three
                       "menu ", "menu File Open", "menu #",
                       "item 1001 0 -1",
                   }));
}

TEST_F(DialogStatementsTest, DialogStatementsPassTheirArgumentsAndRouteTheRun) {
  // A value set beforehand makes it visible that the dialog statement puts back what it found,
  // rather than 0.
  host.routing.currentDialog = 7;
  compile("SUBROUTINE BOX\nDIALOG 1, 2, 3, 4, 0, 0, \"Title\"\nDIALOG 5, 6, 7, 8, 9, 18 + 5 * 256, \"x\"\n"
          "DIALOG\n_1:\nDIALOG @\nENDSUB\n"
          "GOSUB BOX()\nDLGITEM 9, 1, 2, 6, \"text\"\nTRACE N%, \"a long string expression\"\n");
  run();
  // The lines below index the list up to 4, so a shorter one must stop the test here.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "dialog 1 2 3 4 0 0 Title");
  // The type expression arrives as one number: 18 + 5 * 256 = 1298.
  EXPECT_EQ(calls[1], "dialog 5 6 7 8 9 1298 x");
  // Only the start is compared, because the number the run is routed to depends on the compiled
  // program. The next check looks for open, which means dialogEnded was false while the dialog was
  // up.
  EXPECT_EQ(calls[2].substr(0, 24), "dialog 0 0 0 0 0 100 rou");
  EXPECT_NE(calls[2].find(" open"), std::string::npos) << calls[2];
  EXPECT_EQ(host.routing.currentDialog, 7) << "the routing before the dialog comes back";
  EXPECT_TRUE(host.routing.dialogEnded);
  EXPECT_EQ(calls[3], "set 9 1 2 6 text");
  // The watch: "Trace", the texts cut to 12, the values, OK as id 3.
  const std::vector<std::string> trace(calls.begin() + 4, calls.end());
  // The rows of the watch are 12 units apart, and the cut to 12 characters counts the opening
  // quote of the expression. Its last call still shows 7 and ended, so the watch leaves the
  // program's own routing alone and sets just its flag.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "dialog 50 50 200 100 0 0 Trace",
                       "dialog 4 2 52 10 -1 5 N%",
                       "dialog 56 2 140 10 -1 5 0",
                       "dialog 4 14 52 10 -1 5 \"a long stri",
                       "dialog 56 14 140 10 -1 5 a long string expression",
                       "dialog 10 84 40 10 3 13 OK",
                       "dialog 0 0 0 0 0 100 routed to 7 ended watch",
                   }));
  EXPECT_FALSE(host.routing.watchDialogOpen);
}

// Database channels a run leaves open are closed when the next run starts:
// their table and index are complete on disk.
TEST_F(LibraryTest, ARunStartClosesTheDatabaseChannelsOfTheLastRun) {
  compile("RECTYPE T\nRECVAR K%\nENDREC\nRECORD T R\nDBCREATE \"" + folder.path("t") +
          "\", T\nDBOPEN #1, \"" + folder.path("t") + "\"\nR.K% = 7\nDBWRITE #1, R\n");
  const int before = openDescriptors();
  run();
  EXPECT_EQ(m->errorValue, 0);
  // One channel holds two descriptors, the table and its index.
  EXPECT_EQ(openDescriptors(), before + 2);
  // Called directly, so the channels close without the program running again and writing a second
  // record.
  library.runStarting(*m);
  EXPECT_EQ(openDescriptors(), before);
  const std::string table = folder.read("t.dbf");
  // Guards the subtraction below, which would wrap around on a shorter text.
  ASSERT_GT(table.size(), 8u);
  // In a dBASE table the record count starts at byte 4, low byte first, so a count of 1 fits in
  // this byte.
  EXPECT_EQ(table[4], 1);  // the record count
  // The record ends with K% as text, right-aligned behind blanks, and 1A is the dBASE end-of-file
  // mark. Both are there only if closing finished the table.
  EXPECT_EQ(table.substr(table.size() - 8), "      7\x1A");
}

}  // namespace
}  // namespace corvane::runtime
