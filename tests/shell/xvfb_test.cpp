// Corvane on a real X server, driven by xdotool as a user would: the
// sketchpad example under `corvane run`, clicked and typed into, and the
// development window, where a program is typed and run with F5. What the X
// server then shows of the program's window is, pixel for pixel, the
// picture the same program gives on the offscreen platform. Starts Xvfb on
// a free display, wide enough for the development window beside the output
// window, and stops it after; skipped only when Xvfb cannot start.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/qt_start.h"
#include "tests/platform/xvfb_server.h"
#include "tests/runtime/run_harness.h"
#include "tests/runtime/x_driver.h"

namespace corvane::testing {
namespace {


std::string example(const std::string& name) {
  std::ifstream in(std::string(CORVANE_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

QImage grab(const QString& id) {
  return QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(id.toULongLong())).toImage();
}

// Pixels where two pictures differ (every pixel when their sizes differ).
int differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  }
  return n;
}

TEST(SketchpadOnX, ClicksAndKeysFromXdotoolDrawWhatTheScriptDrawsOffscreen) {
  if (!win::testing::xvfbRunning()) GTEST_SKIP() << win::testing::whyNoXvfb();
  RunFolder folder;
  // The actions as a script, on the offscreen platform.
  folder.write("script.txt",
               "click 100 100\nclick 200 150\nkey 4\nkey +\nkey +\nclick 300 100\n"
               "click 100 250 right\nclick 200 250\nscreenshot offscreen.png\n");
  Outcome o = folder.run(example("sketchpad.bas"), "", {"--script", "script.txt", "--timeout", "30"});
  ASSERT_EQ(o.status, 0) << o.err;
  const QImage offscreen(QString::fromStdString(folder.path("offscreen.png")));
  ASSERT_FALSE(offscreen.isNull());

  // The same by hand on the X server.
  const pid_t pid = startOnDisplay(CORVANE_BINARY, folder, {"--timeout", "60", "--screenshot", "onx.png"});
  ASSERT_GT(pid, 0);
  QString id;
  QElapsedTimer clock;
  clock.start();
  while (!xdotool({"search", "--onlyvisible", "--name", "^prog$"}, &id) && clock.elapsed() < 20000) {
    QThread::msleep(50);
  }
  ASSERT_FALSE(id.isEmpty()) << "the window did not appear";
  id = id.section(QLatin1Char('\n'), 0, 0);
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
  const auto click = [&](const char* x, const char* y, const char* button) {
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, x, y, "click", button}));
  };
  click("100", "100", "1");
  click("200", "150", "1");
  ASSERT_TRUE(xdotool({"key", "--delay", "30", "4", "plus", "plus"}));
  click("300", "100", "1");
  click("100", "250", "3");
  click("200", "250", "1");

  // What the X server shows, once the program has drawn it all.
  QImage screen;
  clock.restart();
  int left = -1;
  while (clock.elapsed() < 10000) {
    screen = QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(id.toULongLong())).toImage();
    left = differences(screen, offscreen);
    if (left == 0) break;
    QThread::msleep(50);
  }
  screen.save(QString::fromStdString(::testing::TempDir() + "corvane_sketchpad_x11.png"));
  EXPECT_EQ(left, 0) << "the screen differs from the offscreen picture in " << left << " pixels";

  // q ends the program; its own picture of the window is the same.
  ASSERT_TRUE(xdotool({"key", "q"}));
  EXPECT_EQ(waitFor(pid, 20000), 0) << folder.read("err.txt");
  EXPECT_EQ(folder.read("err.txt"), "");
  EXPECT_EQ(differences(QImage(QString::fromStdString(folder.path("onx.png"))), offscreen), 0);
}

// `corvane prog.bas` for a file that does not exist yet: the program is
// typed into the development window, F5 compiles and runs it, Ctrl+S saves
// it and Ctrl+Q ends Corvane.
TEST(DevelopmentWindowOnX, AProgramTypedAndRunWithF5DrawsWhatItDrawsOffscreen) {
  if (!win::testing::xvfbRunning()) GTEST_SKIP() << win::testing::whyNoXvfb();
  const std::string program =
      "PRINT \"Typed in the editor\"\nFOR I% = 1 TO 4\nPRINT I%; I% * I%\nNEXT\n"
      "COLOUR 1\nMOVETO 200, 40\nLINETO 400, 160\nRECT 80, 40\n";
  RunFolder folder;
  Outcome o = folder.run(program, "", {"--screenshot", "offscreen.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  const QImage offscreen(QString::fromStdString(folder.path("offscreen.png")));
  ASSERT_FALSE(offscreen.isNull());
  std::remove(folder.path("prog.bas").c_str());

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    setenv("CORVANE_CONFIG", folder.path("config").c_str(), 1);
    freopen("/dev/null", "r", stdin);
    freopen("out.txt", "w", stdout);
    freopen("err.txt", "w", stderr);
    static char binary[] = CORVANE_BINARY;
    static char file[] = "prog.bas";
    char* argv[] = {binary, file, nullptr};
    execv(binary, argv);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const QString editor = windowNamed(QStringLiteral("^prog\\.bas.* Corvane$"));
  ASSERT_FALSE(editor.isEmpty()) << "the development window did not appear";
  const QString output = windowNamed(QStringLiteral("^prog$"));
  ASSERT_FALSE(output.isEmpty()) << "the output window did not appear";
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", editor}));
  // Line by line: Return is the key that ends a line (a typed line feed is
  // another key, which the editor leaves alone).
  for (const QString& line : QString::fromStdString(program).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    ASSERT_TRUE(xdotool({"type", "--delay", "5", line}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
  }
  ASSERT_TRUE(xdotool({"key", "F5"}));

  QImage screen;
  QElapsedTimer clock;
  clock.start();
  int left = -1;
  while (clock.elapsed() < 10000) {
    screen = grab(output);
    left = differences(screen, offscreen);
    if (left == 0) break;
    QThread::msleep(50);
  }
  screen.save(QString::fromStdString(::testing::TempDir() + "corvane_development_x11.png"));
  EXPECT_EQ(left, 0) << "the output window differs from the offscreen picture in " << left << " pixels";

  ASSERT_TRUE(xdotool({"windowfocus", "--sync", editor}));
  ASSERT_TRUE(xdotool({"key", "--delay", "30", "ctrl+s", "ctrl+q"}));
  EXPECT_EQ(waitFor(pid, 20000), 0) << folder.read("err.txt");
  EXPECT_EQ(folder.read("err.txt"), "");
  EXPECT_EQ(folder.read("prog.bas"), program) << "the typed text, saved";
}

}  // namespace
}  // namespace corvane::testing

int main(int argc, char** argv) {
  return corvane::win::testing::runTestsUnderXvfb(argc, argv, "1600x1000x24");
}
