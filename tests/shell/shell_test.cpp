// The shell in-process: the start and its failures, the program name, the
// window procedure's rows, the menu command routing, closing and quitting,
// the commands that are refused while a run executes, and the icon.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/le_words.h"
#include "tests/shell/shell_fixture.h"

namespace corvane::shell::testing {
namespace {

using namespace corvane::win;

// The title comes back as the platform's Windows-1252 bytes, not UTF-8, cut to what fits in 64
// bytes with the terminator. The zeroed buffer makes an unset title "".
std::string titleOf(Hwnd hwnd) {
  char text[64] = {};
  getWindowText(hwnd, text, sizeof text);
  return text;
}

// A raw bitmap file of one plane and one bit a pixel, all black.
void writeBlackIcon(const std::string& file, int size) {
  std::ofstream f(file, std::ios::binary);
  // Rows are padded to whole 16-bit words: a size of 16 gives 31 / 16 * 2 = 2 bytes, a size of 17
  // gives 4.
  const int widthBytes = (size + 15) / 16 * 2;
  uint8_t header[14] = {};
  writeLe16(header + 2, static_cast<uint16_t>(size));
  writeLe16(header + 4, static_cast<uint16_t>(size));
  writeLe16(header + 6, static_cast<uint16_t>(widthBytes));
  header[8] = 1;
  header[9] = 1;
  f.write(reinterpret_cast<const char*>(header), sizeof header);
  const std::string bits(static_cast<size_t>(widthBytes * size), '\0');
  f.write(bits.data(), static_cast<std::streamsize>(bits.size()));
}

// Only visible top-level widgets count, compared in UTF-8. The result is null when none matches,
// so callers must check it.
QWidget* viewTitled(const std::string& title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle().toStdString() == title && w->isVisible()) return w;
  }
  return nullptr;
}

// Only dots in the base name cut it: "v1.2/sketch.old.bas" keeps its folder v1.2 whole and becomes
// "sketch". The icon file stays beside the source, and with no file at all the name falls back to
// TEST while the title stays empty.
TEST_F(ShellTest, TheProgramNameIsTheBaseNameUpToItsFirstDot) {
  struct Case {
    const char* file;
    const char* name;
    const char* title;  // "" when unset
    const char* icon;
  } cases[] = {
      {"", "TEST", "", "TEST.ico"},
      {"x.bas", "x", "x", "x.ico"},
      {"v1.2/sketch.old.bas", "sketch", "sketch", "v1.2/sketch.ico"},
      {"caf\xC3\xA9.bas", "caf\xC3\xA9", "caf\xE9", "caf\xC3\xA9.ico"},  // the title in Windows-1252
  };
  for (const Case& c : cases) {
    ASSERT_EQ(start("PRINT 1\n", c.file), Shell::Started::Running) << c.file;
    EXPECT_EQ(shell->programName(), c.name);
    EXPECT_EQ(titleOf(main()), c.title);
    const std::string folder = *c.file ? path("") : "";
    EXPECT_EQ(shell->iconFileName(), folder + c.icon) << c.file;
    shell.reset();
  }
}

TEST_F(ShellTest, AStartWithoutMemoryForTheProgramShowsTheBoxAndLeavesNoWindow) {
  // The fixture's start hands this allocator to the shell it builds. A null image is how it
  // reports that there is no memory, and the shell object must still answer compile and run
  // afterwards.
  allocate = [] { return std::unique_ptr<ProgramImage>(); };
  EXPECT_EQ(start("PRINT 1\n"), Shell::Started::NoMemory);
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"Code: Out of Memory"}));
  EXPECT_EQ(topLevelWindowCount(), 0);
  EXPECT_EQ(shell->compile(), Shell::Compiled::NoSource);
  EXPECT_FALSE(shell->run());
}

TEST_F(ShellTest, AnEditorThatCannotOpenTheFileEndsTheStart) {
  // The shell is built directly because the fixture's start would create the file that has to be
  // missing.
  shell = std::make_unique<Shell>(qwin(), editor, ui);
  EXPECT_EQ(shell->start(path("missing.bas"), SW_SHOWNORMAL), Shell::Started::NoEditor);
  EXPECT_EQ(topLevelWindowCount(), 0);
  EXPECT_NE(diagnostics.str().find("cannot read"), std::string::npos);
}

// Function keys, characters and the paging keys.
TEST_F(ShellTest, KeysBecomeKeyEventsAndPagingKeysScroll) {
  // Eighty lines overfill the window, which gives the paging keys something to scroll. The handler
  // prints the key's code and then the message number, -300 for a key.
  runProgram("FOR I% = 1 TO 80\nPRINT I%\nNEXT\n_KEY:\nPRINT \"k\"; ASC%(INKEY$()); GETMESSAGE%()\n");
  // Throws away the eighty lines, so that each comparison below sees only what its own key
  // printed.
  printed();
  struct Key {
    uint16_t vk;
    bool shift;
    const char* printed;
  } keys[] = {{VK_F1, false, "k187-300\n"}, {VK_F1, true, "k212-300\n"}, {VK_F10, false, "k196-300\n"},
              {VK_RETURN, false, "k13-300\n"}, {VK_LEFT, false, ""}};
  for (const Key& k : keys) {
    ASSERT_TRUE(userKey(main(), k.vk, k.shift));
    pump();
    EXPECT_EQ(printed(), k.printed) << k.vk;
  }
  int16_t h = 0, v = 0;
  userKey(main(), VK_NEXT, false);
  pump();
  qwin().getScroll(main(), &h, &v);
  EXPECT_GT(v, 0);
  userKey(main(), VK_PRIOR, false);
  pump();
  qwin().getScroll(main(), &h, &v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(printed(), "") << "paging is no key event";
}

// Stands in for a form or the browser and records what it is given. The answer 7 differs from the
// 0 and 1 of the ordinary routing, so a 7 from sendMessage proves that the taker's own answer was
// passed through.
struct Taker final : runtime::CommandTaker {
  int16_t command(uint16_t id, uint16_t dialog) override {
    ids.push_back(id);
    dialogs.push_back(dialog);
    return 7;
  }
  void key(uint16_t code) override { keys.push_back(code); }
  std::vector<uint16_t> ids, dialogs;
  std::vector<uint16_t> keys;
};

// An id below 100 becomes event (dialog + 200) * 100 + id: dialog 2 with id 5 is 20205, and dialog
// 0 with id 7 is 20007. sendMessage runs the handler before it returns, so the output can be read
// without a pump.
TEST_F(ShellTest, MenuCommandsUpTo99AreRoutedByTheDialogNumberAndTheModes) {
  runProgram("_20205:\nPRINT \"c\"; GETMESSAGE%()\n_20007:\nPRINT \"seven\"\n_1001:\nPRINT \"m\"; GETMESSAGE%()\n");
  runtime::CommandRouting& r = shell->commandRouting();
  r.currentDialog = 2;
  r.dialogEnded = false;
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 5, 0), 1);
  EXPECT_EQ(printed(), "c5\n") << "(2 + 200) * 100 + 5";
  // The handler for 5 runs again and only the answer changes. Its second "c5" is collected
  // together with "seven" further down.
  r.dialogEnded = true;
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 5, 0), 0) << "0 ends the dialog";
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 6, 0), 1) << "no handler";
  r.currentDialog = 0;
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 7, 0), 0);
  EXPECT_EQ(printed(), "c5\nseven\n");
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 1001, 0), 0);
  EXPECT_EQ(printed(), "m1001\n") << "ids from 100 are events of their own";

  // The open watch dialog changes the answers before any taker is set: 1 and 3 give 0, 7 gives 1.
  // None of these commands reaches the program, though _20007 has a handler that would print.
  r.watchDialogOpen = true;
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 3, 0), 0);
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 7, 0), 1);
  Taker form, browser;
  r.browser = &browser;
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 7, 0), 7);
  // The browser is still set here, so this shows that the form takes precedence. The low word of
  // lParam carries the dialog number.
  r.form = &form;
  EXPECT_EQ(sendMessage(main(), WM_COMMAND, 9, makeLong(42, 0)), 7);
  EXPECT_EQ(form.ids, (std::vector<uint16_t>{9}));
  EXPECT_EQ(form.dialogs, (std::vector<uint16_t>{42})) << "the dialog window";
  EXPECT_EQ(browser.ids, (std::vector<uint16_t>{7}));
  EXPECT_EQ(printed(), "");
  // The browser pages with the Page Up and Page Down keys and drops the
  // others, the characters ! and " (33, 34) among them.
  sendMessage(main(), WM_KEYDOWN, VK_F1, 0);
  sendMessage(main(), WM_CHAR, 'a', 0);
  sendMessage(main(), WM_CHAR, 33, 0);
  sendMessage(main(), WM_CHAR, 34, 0);
  sendMessage(main(), WM_KEYDOWN, VK_NEXT, 0);
  sendMessage(main(), WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(browser.keys, (std::vector<uint16_t>{VK_NEXT, VK_PRIOR}));
  // The character 'a' did not slip through to the program either.
  EXPECT_EQ(shell->machine().lastKey, 0);
  // A run ends both modes.
  ASSERT_TRUE(shell->run());
  // Both takers are locals of this test, so the routing must let go of them before they are
  // destroyed.
  EXPECT_EQ(r.form, nullptr);
  EXPECT_EQ(r.browser, nullptr);
  EXPECT_TRUE(r.dialogEnded);
}

TEST_F(ShellTest, OtherMessagesBecomeTheirEvents) {
  runProgram("_COMM:\nPRINT \"serial\"; GETMESSAGE%()\n_CLOSE:\nPRINT \"close\"\n_DDE:\nPRINT \"dde\"\n");
  sendMessage(main(), kSerialDataMessage, 0, 0);
  EXPECT_EQ(printed(), "serial-400\n");
  EXPECT_TRUE(shell->programEvent(kDdeEvent, 0));
  EXPECT_EQ(printed(), "dde\n");
  // The session query runs the program's close handler and answers 1, yet leaves the window
  // standing.
  EXPECT_EQ(sendMessage(main(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(printed(), "close\n");
  EXPECT_TRUE(isWindow(main()));
}

// Under the development window closing the main window minimises it; only
// the quit command ends the program.
TEST_F(ShellTest, CloseMinimisesTheWindowAndQuitDestroysIt) {
  // Start and compile are called separately, without the run, so that the first close arrives
  // before the program has ever run.
  ASSERT_EQ(start("PRINT 1\n_CLOSE:\nPRINT \"close\"\n"), Shell::Started::Running);
  ASSERT_EQ(shell->compile(), Shell::Compiled::Succeeded);
  ASSERT_TRUE(userClose(main()));
  pump();
  EXPECT_TRUE(isWindow(main()));
  EXPECT_TRUE(isIconic(main()));
  EXPECT_EQ(printed(), "") << "no run yet: no close event for the program";
  ASSERT_TRUE(shell->run());
  EXPECT_FALSE(isIconic(main()));
  EXPECT_EQ(printed(), "1\n");
  userClose(main());
  pump();
  EXPECT_TRUE(isIconic(main()));
  EXPECT_EQ(printed(), "close\n");
  // The quit also raises the close event, so the handler prints once more before the window is
  // destroyed.
  EXPECT_EQ(sendMessage(main(), kQuitCommand, 0, 0), 1);
  EXPECT_EQ(printed(), "close\n");
  EXPECT_FALSE(shell->windowExists());
  Msg m;
  // Looks for the quit message directly, with a filter for it alone, because pump would discard
  // it.
  EXPECT_TRUE(peekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ShellTest, ACommandLineRunEndsWhenItsWindowCloses) {
  // Built by hand because the command-line mode has to be set before start, which otherwise
  // minimises the window.
  shell = std::make_unique<Shell>(qwin(), editor, ui);
  shell->setCommandLineRun(true);
  std::ofstream(path("prog.bas")) << "PRINT 1\n_CLOSE:\nPRINT \"close\"\n";
  ASSERT_EQ(shell->start(path("prog.bas"), SW_SHOWNORMAL), Shell::Started::Running);
  EXPECT_FALSE(isIconic(main())) << "no editor to make room for";
  ASSERT_EQ(shell->compile(), Shell::Compiled::Succeeded);
  ASSERT_TRUE(shell->run());
  bool closing = false;
  // Starts false and is set from inside the hook, so the check fails both when the hook is never
  // called and when it comes after the window has gone.
  shell->hooks.closing = [&] { closing = isWindow(shell->mainWindow()); };
  userClose(main());
  pump();
  EXPECT_EQ(printed(), "1\nclose\n");
  EXPECT_TRUE(closing) << "the hook comes before the window goes";
  EXPECT_FALSE(shell->windowExists());
}

// A compile or run command that arrives while a run executes would rebuild
// or reset the image under the interpreter: it is refused. A quit ends the
// run, then takes the quit path.
TEST_F(ShellTest, CommandsThatArriveWhileARunExecutes) {
  std::vector<LResult> answers;
  // The EDITOR statement calls this from within the running interpreter, so sendMessage nests the
  // command inside the run. That is the situation under test.
  editor.onHandOver = [&](std::string_view text) {
    answers.push_back(sendMessage(main(), text == "compile" ? kCompileCommand : kRunCommand, 0, 0));
  };
  runProgram("X% = 5\nEDITOR \"compile\"\nEDITOR \"run\"\nPRINT X%\n_MOUSE:\nEDITOR \"run\"\nPRINT \"m\"\n");
  EXPECT_EQ(answers, (std::vector<LResult>{0, 0}));
  // X% still holds 5 after both refusals, so the variables were not reset.
  EXPECT_EQ(printed(), "5\n");
  userClick(main(), 1, 5, 5);
  pump();
  EXPECT_EQ(answers.size(), 3u);
  EXPECT_EQ(printed(), "m\n") << "the handler went on";
  EXPECT_EQ(diagnostics.str(),
            "corvane: the program is running; the compile was refused\n"
            "corvane: the program is running; the run was refused\n"
            "corvane: the program is running; the run was refused\n");

  editor.onHandOver = [&](std::string_view) { sendMessage(main(), kQuitCommand, 0, 0); };
  ASSERT_TRUE(shell->run());
  EXPECT_EQ(printed(), "") << "the quit ended the run at the EDITOR statement";
  // The window is gone as soon as run returns, without a pump in between.
  EXPECT_FALSE(shell->windowExists());
  EXPECT_EQ(shell->mainRunEnd(), RunEnd::Stopped);
}

TEST_F(ShellTest, TheEditorsOtherCommands) {
  runProgram("PRINT 1\n", "first.bas");
  std::ofstream(path("second.v2.bas")) << "PRINT 2\n";
  // The editor changes files first; the message then makes the shell take over the new name, which
  // again ends at the first dot, and minimise its window.
  ASSERT_TRUE(editor.open(path("second.v2.bas")));
  sendMessage(main(), kFileNameChanged, 0, 0);
  EXPECT_EQ(titleOf(main()), "second");
  EXPECT_EQ(shell->iconFileName(), path("second.ico"));
  EXPECT_TRUE(isIconic(main()));
  EXPECT_FALSE(shell->lineNumberOption());
  sendMessage(main(), kLineNumberOption, 0, 0);
  EXPECT_TRUE(shell->lineNumberOption());
  sendMessage(main(), kCodeDumpRequest, 0, 0);
  EXPECT_EQ(sendMessage(main(), kCompileCommand, 0, 0), 1);
  EXPECT_TRUE(std::filesystem::exists(path("second.cod")));
  // Removed so that the next compile would have to write it again to be noticed. The dump request
  // is used up by the first compile.
  std::filesystem::remove(path("second.cod"));
  EXPECT_EQ(sendMessage(main(), kCompileCommand, 0, 0), 1);
  EXPECT_FALSE(std::filesystem::exists(path("second.cod"))) << "one request, one dump";
  EXPECT_EQ(sendMessage(main(), kRunCommand, 0, 0), 1);
  // The 1 is left over from the first program, whose output had not been collected.
  EXPECT_EQ(printed(), "1\n2\n");
}

// SHOW and SIZE act on the main window, or on a program's window found by
// its module name; a name that is not found changes nothing (handle 0
// would name the window of the previous call).
TEST_F(ShellTest, ShowAndSizeTakeTheMainWindowOrAProgramsWindow) {
  runProgram("SIZE 10, 20, 300, 200\nSHOW 0, \"nothere\" : SIZE 0, 0, 50, 50, \"nothere\"\n");
  Rect r;
  getWindowRect(main(), &r);
  // SIZE takes a position and an extent while Rect holds edges: 10 + 300 = 310 and 20 + 200 = 220.
  EXPECT_EQ(r, (Rect{10, 20, 310, 220}));
  EXPECT_TRUE(isWindowVisible(main()));
  // The name is read from the first shell and written into the source of the second, which
  // runProgram starts under the same file name.
  const std::string module = shell->moduleName();
  runProgram("SHOW 0, \"" + module + "\"\n");
  EXPECT_FALSE(isWindowVisible(main())) << "this program's own window";
}

TEST_F(ShellTest, TheCursorStatementAndTheHitTest) {
  runProgram("CURSOR 3\n");
  // Sets a different cursor first, so that the cross can only come from the pointer entering the
  // window.
  setCursor(loadCursor(0, IDC_ARROW));
  userClick(main(), 1, 20, 20);  // the pointer moves there first
  pump();
  EXPECT_EQ(cursorId(getCursor()), IDC_CROSS);
}

// While minimised the window shows the icon file (program name + ".ico"),
// which is also its icon on the desktop.
TEST_F(ShellTest, TheIconFileIsDrawnWhileMinimisedAndIsTheDesktopIcon) {
  // Written before the start and named after the program, since art.bas looks for art.ico.
  writeBlackIcon(path("art.ico"), 16);
  runProgram("PRINT \"text\"\n", "art.bas");
  QWidget* view = viewTitled("art");
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->windowIcon().isNull());
  showWindow(main(), SW_MINIMIZE);
  pump();
  EXPECT_TRUE(shell->iconic());
  Hdc dc = getDC(main());
  int black = 0, white = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) black += getPixel(dc, x, y) == rgb(0, 0, 0);
    // The 24 columns to the right of the icon would hold part of the word if the text were still
    // drawn.
    for (int x = 16; x < 40; ++x) white += getPixel(dc, x, y) == rgb(255, 255, 255);
  }
  releaseDC(main(), dc);
  EXPECT_EQ(black, 16 * 16) << "the icon";
  EXPECT_EQ(white, 24 * 16) << "the text is not drawn";
  showWindow(main(), SW_RESTORE);
  pump();
  EXPECT_FALSE(shell->iconic());
  dc = getDC(main());
  int ink = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) ink += getPixel(dc, x, y) == rgb(0, 0, 0);
  }
  releaseDC(main(), dc);
  EXPECT_GT(ink, 10) << "the text again";
  // An icon left on the screen would already make 16 * 16 = 256 black pixels, exactly this limit,
  // so staying below it shows letters and not the block.
  EXPECT_LT(ink, 32 * 16 / 2);
}

}  // namespace
}  // namespace corvane::shell::testing
