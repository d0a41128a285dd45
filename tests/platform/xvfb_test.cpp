// End to end on a real X server: a window of the layer under Xvfb gets
// clicks, keys and typing from xdotool as messages, and is repainted when
// shown and resized. Starts Xvfb on a free display and stops it after; the
// test is skipped only when Xvfb cannot start.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/user.h"
#include "tests/platform/glyph_art.h"
#include "tests/platform/qt_start.h"

namespace corvane::win::testing {
namespace {

pid_t xvfbPid = 0;
std::string whyNoX;

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Starts Xvfb on the first free display from :90 on; returns the display.
int startXvfb() {
  const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
  const char* xvfb = nullptr;
  for (const char* c : candidates) {
    if (exists(c)) xvfb = c;
  }
  if (!xvfb) {
    whyNoX = "Xvfb is not installed (scripts/setup installs it)";
    return -1;
  }
  for (int display = 90; display < 160; ++display) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
    if (exists(socket) || exists(lock)) continue;
    pid_t pid = fork();
    if (pid == 0) {
      const std::string name = ":" + std::to_string(display);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execl(xvfb, "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) break;
    for (int i = 0; i < 100; ++i) {  // up to 5 s
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = 0;  // it gave up (the display was taken meanwhile)
        break;
      }
      if (exists(socket)) {
        xvfbPid = pid;
        return display;
      }
      usleep(50000);
    }
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  whyNoX = "Xvfb did not start on any display from :90 to :159";
  return -1;
}

void stopXvfb() {
  if (xvfbPid <= 0) return;
  kill(xvfbPid, SIGTERM);
  waitpid(xvfbPid, nullptr, 0);
  xvfbPid = 0;
}

struct Seen {
  uint16_t message;
  WParam wParam;
  LParam lParam;
};
std::vector<Seen> seen;

LResult proc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MOUSEMOVE: case WM_KEYDOWN: case WM_CHAR:
    case WM_SIZE: case WM_SYSCOMMAND:
      seen.push_back({message, wParam, lParam});
      if (message == WM_SYSCOMMAND) return 0;
      break;
    case WM_PAINT: {
      seen.push_back({message, 0, 0});
      PaintStruct ps;
      Hdc hdc = beginPaint(hwnd, &ps);
      moveTo(hdc, 0, 0);
      lineTo(hdc, 100, 100);
      endPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

bool has(uint16_t message, WParam wParam = 0xFFFF, LParam lParam = -1) {
  for (const Seen& s : seen) {
    if (s.message == message && (wParam == 0xFFFF || s.wParam == wParam) && (lParam == -1 || s.lParam == lParam)) {
      return true;
    }
  }
  return false;
}

int count(uint16_t message) {
  int n = 0;
  for (const Seen& s : seen) n += s.message == message;
  return n;
}

// Dispatches messages until `done` holds or `ms` pass.
template <class F>
bool pumpUntil(F done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    Msg m;
    while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      translateMessage(m);
      dispatchMessage(m);
    }
    letQtIn();
    QThread::msleep(2);
  }
  return true;
}

// Runs xdotool while the messages keep flowing.
bool xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(5000)) return false;
  pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(XvfbTest, RealWindowGetsMouseKeysCharactersAndRepaints) {
  if (xvfbPid <= 0) GTEST_SKIP() << whyNoX;
  ASSERT_EQ(platformName(), "xcb");
  WndClass c;
  c.className = "XTest";
  c.wndProc = proc;
  c.background = getStockObject(WHITE_BRUSH);
  ASSERT_NE(registerClass(c), 0);
  const Hwnd hwnd = createWindow("XTest", "Corvane under X", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200,
                                 0, 0, 0);
  ASSERT_NE(hwnd, 0);
  QWidget* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Corvane under X")) view = w;
  }
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }, 10000));
  ASSERT_TRUE(pumpUntil([] { return has(WM_PAINT); }, 5000)) << "the window is painted when shown";
  const QString id = QString::number(view->winId());

  seen.clear();
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
  ASSERT_TRUE(xdotool({"mousemove", "--window", id, "40", "30", "click", "1", "click", "3"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "30", "ab"}));
  ASSERT_TRUE(xdotool({"key", "F1", "Next"}));
  EXPECT_TRUE(pumpUntil([] { return has(WM_KEYDOWN, VK_NEXT); }, 5000));
  EXPECT_TRUE(has(WM_MOUSEMOVE));
  EXPECT_TRUE(has(WM_LBUTTONDOWN, 0xFFFF, makeLong(40, 30)));
  EXPECT_TRUE(has(WM_RBUTTONDOWN, 0xFFFF, makeLong(40, 30)));
  EXPECT_TRUE(has(WM_KEYDOWN, 'A'));
  EXPECT_TRUE(has(WM_CHAR, 'a'));
  EXPECT_TRUE(has(WM_CHAR, 'b'));
  EXPECT_TRUE(has(WM_KEYDOWN, VK_F1));

  // Resizing from outside: WM_SIZE with the new client size and a repaint.
  seen.clear();
  ASSERT_TRUE(xdotool({"windowsize", id, "360", "240"}));
  EXPECT_TRUE(pumpUntil([] { return has(WM_SIZE, SIZE_RESTORED, makeLong(360, 240)) && count(WM_PAINT) > 0; },
                        5000));
  Rect r;
  getClientRect(hwnd, &r);
  EXPECT_EQ(r, (Rect{0, 0, 360, 240}));
  // The backing image holds what the paint drew.
  Hdc hdc = getDC(hwnd);
  EXPECT_EQ(getPixel(hdc, 50, 50), 0u);
  releaseDC(hwnd, hdc);

  // What the X server shows: the window's picture, with its scroll bar.
  setScrollRange(hwnd, SB_VERT, 0, 100, true);
  pumpUntil([] { return false; }, 200);
  const QImage screen = view->screen()->grabWindow(view->winId()).toImage();
  screen.save(QString::fromStdString(::testing::TempDir() + "corvane_xvfb.png"));
  ASSERT_FALSE(screen.isNull());
  EXPECT_EQ(screen.pixel(50, 50) & 0xFFFFFF, 0u) << "the painted line reached the screen";
  EXPECT_EQ(screen.pixel(50, 60) & 0xFFFFFF, 0xFFFFFFu);

  // Text looks the same as on the offscreen platform, pixel for pixel.
  hdc = getDC(hwnd);
  selectObject(hdc, getStockObject(SYSTEM_FIXED_FONT));
  textOut(hdc, 100, 10, kSystemFontSample, 4);
  std::string art;
  for (int y = 10; y < 26; ++y) {
    if (y > 10) art += '\n';
    for (int x = 100; x < 132; ++x) art += getPixel(hdc, x, y) == 0 ? '#' : '.';
  }
  releaseDC(hwnd, hdc);
  EXPECT_EQ(art, kSystemFontSampleArt);

  destroyWindow(hwnd);
  unregisterClass("XTest", 0);
  pumpUntil([] { return false; }, 50);
  for (const std::string& m : takeQtMessages()) ADD_FAILURE() << "Qt logged: " << m;
}

}  // namespace
}  // namespace corvane::win::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  using namespace corvane::win::testing;
  const int display = startXvfb();
  if (display < 0) {
    std::fprintf(stderr, "skipping: %s\n", whyNoX.c_str());
    return RUN_ALL_TESTS();
  }
  int rc = 1;
  {
    QtTestStart qt(QtDisplay::X11, ":" + std::to_string(display));
    if (qt.start(argc, argv)) rc = RUN_ALL_TESTS();
  }
  stopXvfb();
  return rc;
}
