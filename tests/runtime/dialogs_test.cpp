// The dialog, menu and clipboard statements in programs under
// `corvane run --headless --script`: dialogs driven by the script's dialog
// actions through their controls, nested dialogs, the defaults of dialogs
// nobody answers, the file-open dialog, menus, message boxes, the variable
// watch and the clipboard through files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// Whether any pixel of the box is not white.
bool inked(const QImage& image, int x, int y, int width, int height) {
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) {
      if (image.valid(i, j) && qGray(image.pixel(i, j)) < 128) return true;
    }
  }
  return false;
}

// A program run with a script; a time limit keeps a mistake from hanging.
Outcome scripted(const RunFolder& folder, const std::string& source, const std::string& script) {
  folder.write("script.txt", script);
  return folder.run(source, "", {"--script", "script.txt", "--timeout", "30"});
}

// Subroutine 2 shows a dialog: an edit field, a drop-down list, a check
// box, a list and OK, each command printed by its handler.
const std::string kAsk =
    "SUBROUTINE FIRST()\nENDSUB\n"
    "SUBROUTINE ASK()\n"
    "DIALOG 10, 10, 220, 130, 0, 0, \"Ask\"\n"
    "DIALOG 4, 4, 100, 12, 7, 18, \"start\"\n"
    "DIALOG 4, 20, 100, 40, 8, 26, \"\"\n"
    "DIALOG 4, 64, 60, 14, 1, 13, \"OK\"\n"
    "DIALOG 110, 4, 60, 12, 9, 1, \"Check\"\n"
    "DIALOG 110, 20, 80, 40, 6, 19, \"\"\n"
    "DIALOG\n"
    "_INIT:\nDLGITEM 8, 0, 0, 0, \"red;@green;blue\"\nDLGITEM 6, 0, 0, 0, \"x\"\nPRINT \"opened\"; GETMESSAGE%()\n"
    "_5:\nDLGITEM 8, T$\nPRINT \"five\"; GETMESSAGE%(); \" \"; T$\n"
    "_8:\nDLGITEM 8, T$\nPRINT \"combo \"; T$\n"
    "_9:\nPRINT \"checked\"\n"
    "_1:\nDLGITEM 7, T$\nPRINT \"ok\"; LEN%(T$); \" \"; LEFT$(T$, 5)\nDIALOG @\n"
    "ENDSUB\n"
    "GOSUB ASK()\nPRINT \"after\"\nEND\n";

TEST(Dialogs, TheScriptsActionsGoThroughTheControlsToTheHandlers) {
  RunFolder folder;
  Outcome o = scripted(folder, kAsk,
                       "dialog 5\nselect 8 red\ncheck 9\nedit 7 " + std::string(300, 'z') +
                           "\ndialog 1\n");
  // Command 5 of dialog 2 is event 20205, its handler _5 of subroutine 2.
  EXPECT_EQ(o.out, "opened0\nfive5 green\ncombo red\nchecked\nok255 zzzzz\nafter\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

TEST(Dialogs, ADialogNobodyAnswersTakesItsDefault) {
  RunFolder folder;
  // Without a script: Escape, which the program's _2 handler takes.
  Outcome o = folder.run(
      "SUBROUTINE D()\nDIALOG 1, 1, 50, 30, 0, 0, \"D\"\nDIALOG\n_2:\nPRINT \"cancel\"\nDIALOG @\nENDSUB\n"
      "GOSUB D()\nPRINT \"after\"\nEND\n");
  EXPECT_EQ(o.out, "cancel\nafter\n");
  EXPECT_EQ(o.status, 0);
  // An action of another kind: the default, and a dialog that stays open
  // after it is ended.
  o = scripted(folder, "SUBROUTINE D()\nDIALOG 1, 1, 50, 30, 0, 0, \"D\"\nDIALOG\nENDSUB\nGOSUB D()\n"
                       "MESSAGEBOX \"m\", \"box\", 4, A%\nPRINT A%\nEND\n",
               "answer 7\n");
  EXPECT_EQ(o.out, "7\n");
  EXPECT_EQ(o.err, "script: answer 7 does not fit the open dialog\nmessage box: box: m\n");
  // Actions that name nothing are reported and change nothing.
  o = scripted(folder, kAsk, "check 7\nselect 8 purple\nselect 6 x\nedit 1 x\ndialog 1\n");
  EXPECT_EQ(o.out, "opened0\nok5 start\nafter\n");
  EXPECT_EQ(o.err, "script: check 7: the open dialog has no such check box\n"
                   "script: select 8 purple: the list has no such entry\n"
                   "script: select 6 x: the list has no such entry\n"
                   "script: edit 1 x: the open dialog has no such edit field\n");
}

// An outer dialog's button runs an inner dialog; the inner one's close and
// commands leave the outer one open, with its own items and handlers.
TEST(Dialogs, AnInnerDialogLeavesTheOuterOneAsItWas) {
  RunFolder folder;
  Outcome o = scripted(
      folder,
      "SUBROUTINE INNER()\nDIALOG 30, 30, 120, 60, 0, 0, \"Inner\"\nDIALOG 4, 4, 80, 12, 7, 18, \"inner\"\n"
      "DIALOG 4, 20, 40, 14, 1, 13, \"OK\"\nDIALOG\n"
      "_1:\nDLGITEM 7, T$\nPRINT \"inner ok \"; T$\nDIALOG @\nENDSUB\n"
      "SUBROUTINE OUTER()\nDIALOG 10, 10, 160, 80, 0, 0, \"Outer\"\nDIALOG 4, 4, 80, 12, 7, 18, \"outer\"\n"
      "DIALOG 4, 20, 40, 14, 5, 11, \"More\"\nDIALOG 4, 40, 40, 14, 1, 13, \"OK\"\nDIALOG\n"
      "_5:\nGOSUB INNER()\nDLGITEM 7, T$\nPRINT \"back \"; T$\n"
      "_1:\nDLGITEM 7, T$\nPRINT \"outer ok \"; T$\nDIALOG @\nENDSUB\n"
      "GOSUB OUTER()\nPRINT \"after\"\nEND\n",
      "dialog 5\ndialog 1\ndialog 1\n");
  EXPECT_EQ(o.out, "inner ok inner\nback outer\nouter ok outer\nafter\n");
  EXPECT_EQ(o.err, "");
}

TEST(Dialogs, AScrollingDialogMovesByItsPage) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "SUBROUTINE TALL()\nDIALOG 10, 10, 120, -60, 0, 0, \"Tall\"\n"
                       "DIALOG 4, 4, 60, 12, 3, 18, \"\"\nDIALOG 10, 70, 40, 10, -1, 4, \"\"\n"
                       "DIALOG 4, 200, 40, 14, 1, 13, \"OK\"\nDIALOG\n_1:\nDIALOG @\nENDSUB\n"
                       "GOSUB TALL()\nEND\n",
                       "screenshot top.png\nkey pgdn\nscreenshot down.png\ndialog 1\n");
  EXPECT_EQ(o.err, "");
  const QImage top(QString::fromStdString(folder.path("top.png")));
  const QImage down(QString::fromStdString(folder.path("down.png")));
  ASSERT_FALSE(top.isNull());
  ASSERT_FALSE(down.isNull());
  // The black frame at 70 dialog units (140 pixels) lies below the 120
  // pixels of the page until Page Down scrolls it up by a page.
  EXPECT_EQ(top.height(), 120);
  EXPECT_EQ(qGray(top.pixel(20, 36)), 255);
  EXPECT_EQ(qGray(top.pixel(60, 39)), 255);
  EXPECT_EQ(qGray(down.pixel(20, 36)), 0) << "its left edge";
  EXPECT_EQ(qGray(down.pixel(60, 39)), 0) << "its bottom edge";
}

TEST(Dialogs, TheVariableWatchShowsItsValuesAndTakesNoHandler) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "A% = 5\nB$ = \"text\"\nTRACE A%, B$, A% * 2, 1.5, B$ + \"!\", \"a very long expression\"\n"
                       "PRINT \"after\"\nEND\n_2:\nPRINT \"not the program's\"\n",
                       "screenshot watch.png\ndialog 2\ndialog 1\n");
  EXPECT_EQ(o.out, "after\n");
  EXPECT_EQ(o.err, "");
  const QImage watch(QString::fromStdString(folder.path("watch.png")));
  EXPECT_EQ(watch.size(), QSize(400, 200)) << "200 x 100 dialog units";
  // Six rows of a text (at 4 units) and its value (at 56), 12 units apart;
  // the seventh row stays empty.
  for (int row = 0; row < 7; ++row) {
    const int y = 2 * (12 * row + 2);
    EXPECT_EQ(inked(watch, 8, y, 100, 20), row < 6) << "row " << row;
    EXPECT_EQ(inked(watch, 112, y, 280, 20), row < 6) << "row " << row;
  }
}

// ---- The file-open dialog -----------------------------------------------------------------
class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("data/a.txt", "a");
    folder.write("data/sub/x.txt", "x");
  }
  std::string files(const std::string& directory, const std::string& script) {
    Outcome o = scripted(folder, "FILES \"" + directory + "\", \"*.txt\", F$\nPRINT F$\nEND\n", script);
    EXPECT_EQ(o.err, "") << directory << " / " << script;
    return o.out;
  }
  RunFolder folder;
};

TEST_F(FileDialog, TheChosenNameWithItsFolder) {
  const std::string data = folder.path("data");
  EXPECT_EQ(files("data", "edit 401 a\ndialog 1\n"), data + "/a.txt\n") << "a separator is added";
  EXPECT_EQ(files("data/", "edit 401 new\ndialog 1\n"), data + "/new.txt\n") << "a new name";
  EXPECT_EQ(files("data", "edit 401 sub/x\ndialog 1\n"), data + "/sub/x.txt\n") << "the folder it was found in";
  EXPECT_EQ(files("data", "dialog 2\n"), data + "/\n") << "Abbruch: the folder alone";
  EXPECT_EQ(files("", "edit 401 data/a\ndialog 1\n"), data + "/a.txt\n") << "no folder: the current one";
  EXPECT_EQ(files("data", "select 404 [sub]\ndialog 1\nedit 401 x\ndialog 1\n"), data + "/sub/x.txt\n");
}

// A folder deeper than a string can name: the dialog starts in the current
// folder, and what it gives back is cut to 255 characters.
TEST_F(FileDialog, ResultsAreCutTo255Characters) {
  const std::string part(50, 'd');
  std::string deep = "data";
  for (int i = 0; i < 6; ++i) deep += "/" + part;
  std::filesystem::create_directories(folder.path(deep));
  Outcome o = scripted(folder,
                       "CHDIR \"data\"\nFOR I% = 1 TO 6\nCHDIR \"" + part +
                           "\"\nNEXT\nFILES \"\", \"*.txt\", F$\nPRINT LEN%(F$); \" \"; F$\nEND\n",
                       "dialog 2\n");
  EXPECT_EQ(o.out, "255 " + (folder.path(deep) + "/").substr(0, 255) + "\n");
  EXPECT_EQ(o.err, "");
}

// ---- Menus and message boxes ----------------------------------------------------------------
TEST(Menus, CommandsOfTheBarReachTheirHandlers) {
  RunFolder folder;
  Outcome o = scripted(folder,
                       "DIM M$(3)\nM$(1) = \"File Open Save_As ___ Exit\"\nM$(2) = \"Run\"\nM$(3) = \">>>Help\"\n"
                       "MENU M$\nMENUITEM 1002, 0, 1\nPRINT \"ready\"\n"
                       "_1001:\nPRINT \"open\"; GETMESSAGE%()\n_1003:\nPRINT \"exit\"\nEND\n"
                       "_2000:\nPRINT \"run\"\n_3000:\nPRINT \"help\"\n",
                       "menu 1001\nmenu 2000\nmenu 3000\nmenu 1003\n");
  EXPECT_EQ(o.out, "ready\nopen1001\nrun\nhelp\nexit\n");
  EXPECT_EQ(o.status, 0);
}

TEST(MessageBoxes, TypesGiveTheirDefaultButtons) {
  RunFolder folder;
  std::string source;
  for (const char* type : {"213", "4", "7", "24", "-1"}) {
    source += std::string("MESSAGEBOX \"t\", \"c") + type + "\", " + type + ", A%\nPRINT A%;\n";
  }
  Outcome o = folder.run(source + "PRINT\n");
  // No, Yes, OK, No (the third button of a Yes/No box), OK.
  EXPECT_EQ(o.out, "76171\n");
  EXPECT_EQ(o.err, "message box: c213: t\nmessage box: c4: t\nmessage box: c7: t\nmessage box: c24: t\n"
                   "message box: c-1: t\n");
}

TEST(Input, TheMaximumIsClampedTo254) {
  RunFolder folder;
  const std::string line(300, 'a');
  Outcome o = folder.run("INPUT \"a\", 300, A$\nPRINT LEN%(A$)\nINPUT \"b\", -1, B$\nPRINT LEN%(B$)\n",
                         line + "\n" + line + "\n");
  EXPECT_EQ(o.out, "254\n254\n");
}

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
