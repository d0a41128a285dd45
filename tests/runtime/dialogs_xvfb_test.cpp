// A program's menu and dialogs on a real X server: `corvane run` opens its
// window under Xvfb, and xdotool picks a menu item, types into the dialog
// it opens and presses Enter, then picks the item that ends the program;
// and types the answer of keyboard INPUT into its dialog.
// Starts Xvfb on a free display and stops it after; skipped only when Xvfb
// cannot start.
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/platform/qt_start.h"
#include "tests/platform/xvfb_server.h"
#include "tests/runtime/run_harness.h"
#include "tests/runtime/x_driver.h"

namespace corvane::testing {
namespace {


TEST(DialogsOnX, AMenuItemOpensADialogThatTakesTypedText) {
  if (!win::testing::xvfbRunning()) GTEST_SKIP() << win::testing::whyNoXvfb();
  RunFolder folder;
  folder.write("prog.bas",
               "SUBROUTINE ASK()\n"
               "DIALOG 10, 10, 200, 60, 0, 0, \"Ask\"\n"
               "DIALOG 4, 4, 120, 12, 7, 18, \"\"\n"
               "DIALOG 4, 24, 40, 14, 1, 13, \"OK\"\n"
               "DIALOG\n"
               "_1:\nDLGITEM 7, T$\nPRINT \"typed \"; T$\nDIALOG @\n"
               "ENDSUB\n"
               "DIM M$(1)\nM$(1) = \"File Ask Quit\"\nMENU M$\nPRINT \"ready\"\n"
               "_1001:\nGOSUB ASK()\n"
               "_1002:\nPRINT \"quit\"\nEND\n");
  const pid_t pid = startOnDisplay(CORVANE_BINARY, folder, {"--timeout", "60"});
  ASSERT_GT(pid, 0);
  const QString main = windowNamed(QStringLiteral("^prog$"));
  ASSERT_FALSE(main.isEmpty()) << "the window did not appear";
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", main}));
  // File on the menu bar, then its first item.
  ASSERT_TRUE(xdotool({"mousemove", "--window", main, "12", "10", "click", "1"}));
  QThread::msleep(300);
  ASSERT_TRUE(xdotool({"key", "--delay", "50", "Down", "Return"}));
  const QString dialog = windowNamed(QStringLiteral("^Ask$"));
  ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not appear: " << folder.read("err.txt");
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", dialog}));
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "hello"}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  // Enter closed the dialog; the second item ends the program.
  QElapsedTimer clock;
  clock.start();
  while (xdotool({"search", "--onlyvisible", "--name", "^Ask$"}) && clock.elapsed() < 10000) QThread::msleep(50);
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", main}));
  ASSERT_TRUE(xdotool({"mousemove", "--window", main, "12", "10", "click", "1"}));
  QThread::msleep(300);
  ASSERT_TRUE(xdotool({"key", "--delay", "50", "Down", "Down", "Return"}));
  EXPECT_EQ(waitFor(pid, 20000), 0) << folder.read("err.txt");
  EXPECT_EQ(folder.read("out.txt"), "ready\ntyped hello\nquit\n");
  EXPECT_EQ(folder.read("err.txt"), "");
}

// Without a script, keyboard INPUT on a display asks in its dialog.
TEST(DialogsOnX, InputAsksInItsDialog) {
  if (!win::testing::xvfbRunning()) GTEST_SKIP() << win::testing::whyNoXvfb();
  RunFolder folder;
  folder.write("prog.bas", "A$ = \"old\"\nINPUT \"Name\", 10, A$\nPRINT \"[\"; A$; \"]\"\nEND\n");
  const pid_t pid = startOnDisplay(CORVANE_BINARY, folder, {"--timeout", "60"});
  ASSERT_GT(pid, 0);
  const QString main = windowNamed(QStringLiteral("^prog$"));
  ASSERT_FALSE(main.isEmpty()) << "the window did not appear";
  // The input dialog: the program's other window, its field the old value
  // selected.
  QString dialog;
  QElapsedTimer clock;
  clock.start();
  while (dialog.isEmpty() && clock.elapsed() < 10000) {
    QString all;
    if (xdotool({"search", "--onlyvisible", "--classname", "corvane"}, &all)) {
      for (const QString& w : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (w != main) dialog = w;
      }
    }
    if (dialog.isEmpty()) QThread::msleep(50);
  }
  ASSERT_FALSE(dialog.isEmpty()) << "no input dialog came";
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", dialog}));
  ASSERT_TRUE(xdotool({"type", "--delay", "40", "new"}));
  ASSERT_TRUE(xdotool({"key", "Escape"}));  // does not close it
  ASSERT_TRUE(xdotool({"key", "Return"}));
  EXPECT_EQ(waitFor(pid, 20000), 0) << folder.read("err.txt");
  EXPECT_EQ(folder.read("out.txt"), "[new]\n");
}

}  // namespace
}  // namespace corvane::testing

int main(int argc, char** argv) {
  return corvane::win::testing::runTestsUnderXvfb(argc, argv);
}
