// The message queue: post, send, peek, get, translate, timers, the order in
// which messages come, WM_PAINT, and the interpreter's pump.
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "tests/platform/qt_fixture.h"
#include "vm/message_pump.h"

namespace corvane::win::testing {
namespace {

// Every message the test window's procedure saw, as "name:wParam".
std::vector<std::string> seen;
int depth = 0;
int sizes = 0;  // WM_SIZE messages the test window got

std::string nameOf(uint16_t m) {
  switch (m) {
    case WM_PAINT: return "paint";
    case WM_TIMER: return "timer";
    case WM_CHAR: return "char";
    case WM_KEYDOWN: return "keydown";
    case WM_USER: return "user";
    case WM_USER + 1: return "user1";
    case WM_USER + 2: return "user2";
    case WM_LBUTTONDOWN: return "lbutton";
    case WM_SYSCOMMAND: return "syscommand";
    default: return std::to_string(m);
  }
}

LResult recordingProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_SIZE) ++sizes;
  switch (message) {
    case WM_USER:
    case WM_USER + 1:
    case WM_USER + 2:
    case WM_TIMER:
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
      seen.push_back(nameOf(message) + ":" + std::to_string(wParam));
      return 0;
    case WM_USER + 10: {
      // Sends to itself while inside a sent message: re-entrant.
      ++depth;
      LResult r = wParam > 0 ? sendMessage(hwnd, WM_USER + 10, static_cast<WParam>(wParam - 1), 0) + 1 : 100;
      seen.push_back("nested:" + std::to_string(depth) + (inSendMessage() ? "s" : "p"));
      --depth;
      return r;
    }
    case WM_PAINT: {
      seen.push_back("paint");
      PaintStruct ps;
      beginPaint(hwnd, &ps);
      endPaint(hwnd, &ps);
      return 0;
    }
    default:
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

class MessagesTest : public PlatformTest {
 protected:
  void SetUp() override {
    seen.clear();
    WndClass c;
    c.className = "MsgTest";
    c.wndProc = recordingProc;
    c.background = getStockObject(WHITE_BRUSH);
    registerClass(c);
    hwnd = createWindow("MsgTest", "Messages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0);
    ASSERT_NE(hwnd, 0);
    drain();
  }
  void TearDown() override {
    destroyWindow(hwnd);
    unregisterClass("MsgTest", 0);
    Msg m;
    while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    PlatformTest::TearDown();
  }
  // Dispatches everything waiting; returns what the procedure saw.
  std::vector<std::string> drain() {
    Msg m;
    while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      translateMessage(m);
      dispatchMessage(m);
    }
    std::vector<std::string> out;
    out.swap(seen);
    return out;
  }
  Hwnd hwnd = 0;
};

using Seen = std::vector<std::string>;

TEST_F(MessagesTest, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
  EXPECT_TRUE(postMessage(hwnd, WM_USER, 1, 0));
  EXPECT_TRUE(postMessage(hwnd, WM_USER + 1, 2, 0));
  EXPECT_FALSE(postMessage(0x7FFE, WM_USER, 0, 0)) << "no such window";
  Msg m;
  ASSERT_TRUE(peekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(peekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER) << "PM_NOREMOVE leaves the message";
  // A range filter skips to the message it names.
  ASSERT_TRUE(peekMessage(&m, hwnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2);
  EXPECT_EQ(drain(), (Seen{"user:1"}));
  EXPECT_FALSE(peekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, SendIsSynchronousAndReentrant) {
  EXPECT_EQ(sendMessage(hwnd, WM_USER + 10, 3, 0), 103);
  EXPECT_EQ(seen, (Seen{"nested:4s", "nested:3s", "nested:2s", "nested:1s"}));
  seen.clear();
  postMessage(hwnd, WM_USER + 10, 0, 0);
  drain();
  EXPECT_EQ(sendMessage(0x7FFE, WM_USER, 0, 0), 0);
  postMessage(hwnd, WM_USER + 10, 0, 0);
  Msg m;
  ASSERT_TRUE(peekMessage(&m, 0, 0, 0, PM_REMOVE));
  dispatchMessage(m);
  EXPECT_EQ(seen, (Seen{"nested:1p"})) << "a dispatched message is not a sent one";
}

TEST_F(MessagesTest, PaintComesOnlyWhenNothingElseWaits) {
  invalidateRect(hwnd, nullptr, true);
  postMessage(hwnd, WM_USER, 1, 0);
  postMessage(hwnd, WM_USER, 2, 0);
  setTimer(hwnd, 7, 40);
  QThread::msleep(50);
  Seen order = drain();
  // Posted messages first, then the paint, then the timer.
  EXPECT_EQ(order, (Seen{"user:1", "user:2", "paint", "timer:7"}));
  killTimer(hwnd, 7);
  // WM_PAINT stays until the window is validated; validating removes it.
  invalidateRect(hwnd, nullptr, false);
  Msg m;
  ASSERT_TRUE(peekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(peekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  validateRect(hwnd, nullptr);
  EXPECT_FALSE(peekMessage(&m, 0, 0, 0, PM_REMOVE));
  // updateWindow paints at once, without the queue.
  invalidateRect(hwnd, nullptr, false);
  updateWindow(hwnd);
  EXPECT_EQ(seen, (Seen{"paint"}));
  EXPECT_FALSE(peekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, TimersTickWithoutPilingUp) {
  ASSERT_EQ(setTimer(hwnd, 1, 40), 1);
  Msg m;
  EXPECT_FALSE(peekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) << "not due yet";
  QThread::msleep(170);  // four intervals pass: still only one tick waits
  ASSERT_TRUE(peekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1);
  EXPECT_FALSE(peekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
  // getMessage sleeps in Qt's loop until the next tick.
  const uint32_t before = getTickCount();
  ASSERT_TRUE(getMessage(&m, hwnd, WM_TIMER, WM_TIMER));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_GE(getTickCount() - before, 5u);
  EXPECT_TRUE(killTimer(hwnd, 1));
  EXPECT_FALSE(killTimer(hwnd, 1));
  QThread::msleep(50);
  EXPECT_FALSE(peekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// waitMessage returns at once for a queued message, after a Qt event that
// changed what a loop of its own waits for, and when a timer falls due.
TEST_F(MessagesTest, WaitMessageWakesForMessagesQtEventsAndTimers) {
  drain();
  postMessage(hwnd, WM_USER, 0, 0);
  EXPECT_TRUE(waitMessage());
  drain();

  bool answered = false;
  QTimer::singleShot(5, [&] { answered = true; });
  while (!answered) ASSERT_TRUE(waitMessage());
  Msg m;
  EXPECT_FALSE(peekMessage(&m, 0, 0, 0, PM_REMOVE)) << "no message came of it";

  ASSERT_TRUE(setTimer(hwnd, 1, 10));
  const uint32_t before = getTickCount();
  while (!peekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) ASSERT_TRUE(waitMessage());
  EXPECT_GE(getTickCount() - before, 5u);
  killTimer(hwnd, 1);
}

int callbackTicks = 0;
void timerCallback(Hwnd, uint16_t message, uint16_t, uint32_t) {
  if (message == WM_TIMER) ++callbackTicks;
}

TEST_F(MessagesTest, TimerCallbacksAndThreadTimers) {
  callbackTicks = 0;
  const uint16_t id = setTimer(0, 0, 30, timerCallback);
  ASSERT_NE(id, 0);
  QThread::msleep(40);
  drain();
  EXPECT_EQ(callbackTicks, 1);
  EXPECT_TRUE(killTimer(0, id));
  EXPECT_EQ(setTimer(0, 0, 1, nullptr), 0) << "a thread timer needs a callback";
}

TEST_F(MessagesTest, QuitEndsGetMessageAndTranslateMakesCharacters) {
  Msg key;
  key.hwnd = hwnd;
  key.message = WM_KEYDOWN;
  key.wParam = 'A';
  key.chars = (2u << 24) | ('a') | ('b' << 8);
  EXPECT_TRUE(translateMessage(key));
  key.chars = 0;
  EXPECT_FALSE(translateMessage(key));
  EXPECT_EQ(drain(), (Seen{"char:97", "char:98"}));
  postQuitMessage(3);
  Msg m;
  EXPECT_FALSE(getMessage(&m, hwnd, WM_USER, WM_USER)) << "any filter lets WM_QUIT through";
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3);
}

TEST_F(MessagesTest, DestroyedWindowsLoseTheirMessagesAndTimers) {
  const Hwnd other = createWindow("MsgTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0);
  drain();
  postMessage(other, WM_USER, 9, 0);
  setTimer(other, 1, 1);
  destroyWindow(other);
  QThread::msleep(3);
  EXPECT_TRUE(drain().empty());
  EXPECT_FALSE(isWindow(other));
}

// The shell's wiring: MessagePump's flag and process function come from the
// layer; the interpreter checks the flag after every statement and calls
// process when it is set or when its countdown runs out.
struct FakeInterpreter {
  MessagePump pump;
  uint32_t countdown = 0;
  long statements = 0;
  void statement() {
    ++statements;
    if (*pump.queued || --countdown == 0) {
      countdown = pump.interval;
      pump.process(pump.context);
    }
  }
};

int dispatchedCount = 0;
void afterDispatch(void* user) { ++*static_cast<int*>(user); }

TEST_F(MessagesTest, InterpreterPumpSeesPostedMessagesBetweenStatements) {
  PumpContext ctx;
  ctx.afterDispatch = afterDispatch;
  ctx.user = &dispatchedCount;
  dispatchedCount = 0;
  FakeInterpreter vm;
  vm.pump.queued = pumpQueuedFlag();
  vm.pump.process = pumpProcess;
  vm.pump.context = &ctx;
  vm.countdown = vm.pump.interval;
  vm.statement();
  EXPECT_EQ(*vm.pump.queued, 0);
  postMessage(hwnd, WM_USER, 5, 0);
  EXPECT_NE(*vm.pump.queued, 0) << "posting sets the flag";
  vm.statement();
  EXPECT_EQ(seen, (Seen{"user:5"})) << "dispatched at the next statement";
  EXPECT_EQ(dispatchedCount, 1);
  EXPECT_EQ(*vm.pump.queued, 0);
  // WM_QUIT stays for the main loop; the messages before it are dispatched.
  seen.clear();
  postMessage(hwnd, WM_USER, 6, 0);
  postQuitMessage(0);
  vm.statement();
  EXPECT_EQ(seen, (Seen{"user:6"}));
  Msg m;
  ASSERT_TRUE(peekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  // A due timer is found by the countdown's call, without the flag.
  seen.clear();
  setTimer(hwnd, 2, 30);
  QThread::msleep(40);
  for (uint32_t i = 0; i < vm.pump.interval; ++i) vm.statement();
  EXPECT_EQ(seen, (Seen{"timer:2"}));
  killTimer(hwnd, 2);
}

TEST_F(MessagesTest, ALoopRunFromInsideQtStillGetsQtsEvents) {
  // A Qt timer callback (inside a Qt pass) runs a message loop that waits
  // for something only Qt can deliver; nested passes let it arrive.
  bool arrived = false, done = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] { postMessage(hwnd, WM_USER + 2, 9, 0); });
    for (int i = 0; i < 2000 && !arrived; ++i) {
      letQtIn();
      Msg m;
      while (peekMessage(&m, hwnd, WM_USER + 2, WM_USER + 2, PM_REMOVE)) arrived = true;
      QThread::usleep(200);
    }
    done = true;
  });
  for (int i = 0; i < 2000 && !done; ++i) {
    letQtIn();
    QThread::usleep(200);
  }
  EXPECT_TRUE(done);
  EXPECT_TRUE(arrived);
}

TEST_F(MessagesTest, WhatQtReportsIsSentWhenThePumpRunsNext) {
  QWidget* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Messages") && w->isVisible()) view = w;
  }
  ASSERT_NE(view, nullptr);
  sizes = 0;
  view->resize(250, 150);
  letQtIn();
  Rect r;
  getClientRect(hwnd, &r);
  EXPECT_EQ(r, (Rect{0, 0, 250, 150})) << "the record follows at once";
  EXPECT_EQ(sizes, 0) << "but no procedure ran inside Qt";
  drain();
  EXPECT_EQ(sizes, 1) << "WM_SIZE came when the program asked for a message";
}

}  // namespace
}  // namespace corvane::win::testing
