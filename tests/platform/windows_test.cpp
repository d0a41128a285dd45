// Windows: scroll bars and the client area, show commands, the window list,
// words and classes, scrolling the picture, and input from Qt turned into
// messages.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

// Drives an emulated window from both sides, through window calls and through Qt events, and
// checks that the two agree. Messages that reach a window procedure are appended to shared
// globals, since a plain function cannot reach the fixture; the tests filter those records
// afterwards. Qt input shows up there once pump() has run, so a test acts, pumps and then looks,
// clearing the record between phases. The basic fixture makes one visible 200 by 100 window; a
// derived one swaps in a painting procedure and adds a child window. Pictures are checked through
// device contexts, saved images and widget grabs.
struct Seen {
  uint16_t message;
  WParam wParam;
  LParam lParam;
  // Sampled while the message is being handled, because the message itself does not carry the
  // Shift state.
  bool shift;
};
// Outlives a single test, so SetUp empties it once the messages from creating the window have been
// handled.
std::vector<Seen> seen;

// Records the listed messages and then lets default handling go on, so recording does not change
// behaviour. WM_SYSCOMMAND is the exception: it stops here.
LResult proc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SIZE: case WM_MOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: case WM_MOUSEMOVE: case WM_KEYDOWN: case WM_CHAR: case WM_SYSCOMMAND:
    case WM_HSCROLL: case WM_VSCROLL: case WM_SYSKEYDOWN:
      // getKeyState reports a held key in its top bit, which makes the result negative.
      seen.push_back({message, wParam, lParam, getKeyState(VK_SHIFT) < 0});
      if (message == WM_SYSCOMMAND) return 0;  // the close box must not destroy it here
      break;
    default:
      break;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

class WindowsTest : public PlatformTest {
 protected:
  void SetUp() override {
    WndClass c;
    c.className = "WinTest";
    c.wndProc = proc;
    // Four extra bytes give room for two window words, at offsets 0 and 2; the test of window
    // words relies on this size.
    c.wndExtra = 4;
    c.cursor = loadCursor(0, IDC_CROSS);
    c.background = getStockObject(WHITE_BRUSH);
    registerClass(c);
    hwnd = createWindow("WinTest", "Test window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 200, 100, 0, 0,
                        programInstance());
    ASSERT_NE(hwnd, 0);
    // Creating a visible window brings size and move messages of its own. They are drained and
    // then dropped, so a test counts just what it causes.
    pump();
    seen.clear();
  }
  void TearDown() override {
    // A test may already have destroyed the window, as the one on styles and owners does. The
    // window goes before its class is unregistered.
    if (isWindow(hwnd)) destroyWindow(hwnd);
    unregisterClass("WinTest", 0);
    pump();
    PlatformTest::TearDown();
  }
  // Lets Qt run first, so that input waiting there can become messages, then empties the queue.
  // Characters that translateMessage adds are picked up by the same loop, so a WM_CHAR is handled
  // before pump() returns.
  static void pump() {
    letQtIn();
    Msg m;
    while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      translateMessage(m);
      dispatchMessage(m);
    }
  }
  // Copies the matching records in order of arrival and leaves the record itself alone, so
  // repeated calls give the same answer until seen is cleared.
  static std::vector<Seen> take(uint16_t message) {
    std::vector<Seen> out;
    for (const Seen& s : seen) {
      if (s.message == message) out.push_back(s);
    }
    return out;
  }
  // Finds the widget by title and visibility, so it gives null once the window is hidden or
  // renamed. Callers have to check for null before they use it.
  QWidget* view() const {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == QStringLiteral("Test window") && w->isVisible()) return w;
    }
    return nullptr;
  }
  // The client area widget (the one that takes the focus).
  QWidget* client() const { return view() ? view()->focusProxy() : nullptr; }
  Rect clientRect() const {
    Rect r;
    getClientRect(hwnd, &r);
    return r;
  }
  Hwnd hwnd = 0;
};

TEST_F(WindowsTest, HiddenScrollBarsGiveTheirRoomToTheClientArea) {
  // The client area is as large as the size given to createWindow: the frame takes nothing from
  // it.
  EXPECT_EQ(clientRect(), (Rect{0, 0, 200, 100}));
  struct Step {
    int bar, min, max;
    int width, height;  // client size afterwards
    bool sized;         // a WM_SIZE came
  } steps[] = {
      {SB_VERT, 0, 50, 184, 100, true},
      {SB_VERT, 0, 80, 184, 100, false},  // the bar stays: no change of size
      {SB_HORZ, 0, 10, 184, 84, true},
      {SB_VERT, 0, 0, 200, 84, true},     // an empty range hides the bar
      {SB_HORZ, 5, 5, 200, 100, true},
  };
  // The steps build on each other. A bar takes 16 pixels: the vertical one leaves 200 - 16 = 184
  // across, the horizontal one 100 - 16 = 84 down. Emptying the ranges again returns the room one
  // bar at a time.
  for (const Step& s : steps) {
    seen.clear();
    setScrollRange(hwnd, s.bar, s.min, s.max, true);
    EXPECT_EQ(clientRect(), (Rect{0, 0, s.width, s.height})) << s.bar << " " << s.max;
    auto sizes = take(WM_SIZE);
    // The count matters as much as the size: a range change that keeps the bar must send no
    // WM_SIZE, and a bar coming or going must send exactly one.
    ASSERT_EQ(sizes.size(), s.sized ? 1u : 0u) << s.bar << " " << s.max;
    if (s.sized) {
      EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
      EXPECT_EQ(sizes[0].lParam, makeLong(s.width, s.height));
    }
  }
  // The Qt view shows the bars the window has.
  setScrollRange(hwnd, SB_VERT, 0, 30, true);
  // The return value is the position before the call, not the one that was set.
  EXPECT_EQ(setScrollPos(hwnd, SB_VERT, 99, true), 0);
  EXPECT_EQ(getScrollPos(hwnd, SB_VERT), 30) << "clamped into the range";
  ASSERT_NE(view(), nullptr);
  int shown = 0;
  for (QScrollBar* b : view()->findChildren<QScrollBar*>()) {
    // The search also returns bars that are hidden, so these are left out before counting.
    if (b->isVisibleTo(view())) {
      ++shown;
      EXPECT_EQ(b->orientation(), Qt::Vertical);
      EXPECT_EQ(b->value(), 30);
      EXPECT_EQ(b->geometry(), QRect(184, 0, 16, 100));
    }
  }
  EXPECT_EQ(shown, 1);
  // The backing image follows the client area.
  const std::string png = scratchFile("client.png");
  ASSERT_TRUE(saveWindowImage(hwnd, png));
  EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(184, 100));
}

TEST_F(WindowsTest, ShowCommandsMinimiseRestoreAndHide) {
  // The result of showWindow tells whether the window was visible before the call. That is why
  // hiding it further down gives true and showing it again gives false.
  EXPECT_TRUE(showWindow(hwnd, SW_MINIMIZE));
  EXPECT_TRUE(isIconic(hwnd));
  EXPECT_TRUE(clientRect().empty());
  auto sizes = take(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
  // Cleared before the pump, not after it, so a late WM_SIZE from minimising would spoil the count
  // of one expected below.
  seen.clear();
  pump();
  showWindow(hwnd, SW_SHOWNORMAL);
  EXPECT_FALSE(isIconic(hwnd));
  sizes = take(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(sizes[0].lParam, makeLong(200, 100));
  // Asked before any pump, since handling WM_PAINT would empty the update region.
  Rect update;
  EXPECT_TRUE(getUpdateRect(hwnd, &update, false)) << "restoring repaints the window";
  EXPECT_TRUE(showWindow(hwnd, SW_HIDE));
  EXPECT_FALSE(isWindowVisible(hwnd));
  EXPECT_FALSE(showWindow(hwnd, SW_SHOW));
  seen.clear();
  moveWindow(hwnd, 30, 40, 150, 90, true);
  EXPECT_EQ(take(WM_SIZE).size(), 1u);
  EXPECT_EQ(take(WM_MOVE).size(), 1u);
  Rect wr;
  getWindowRect(hwnd, &wr);
  // moveWindow takes a size, the rectangle holds edges: 30 + 150 = 180 and 40 + 90 = 130.
  EXPECT_EQ(wr, (Rect{30, 40, 180, 130}));
  EXPECT_EQ(clientToScreen(hwnd, {1, 2}), (Point{31, 42}));
}

TEST_F(WindowsTest, WindowListWordsAndClasses) {
  const Hwnd a = createWindow("WinTest", "A", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0);
  const Hwnd b = createWindow("WinTest", "B", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, a, 0, 0);
  const Hwnd child = createWindow("WinTest", "kid", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, b, 0, 0);
  ASSERT_TRUE(a && b && child);
  EXPECT_NE(a, 0xFFFF);
  // Newest first; the list runs from the first window through GW_HWNDNEXT.
  Hwnd first = b;
  while (Hwnd prev = getNextWindow(first, GW_HWNDPREV)) first = prev;
  // Windows a and b were created without WS_VISIBLE and still belong in the list; the child does
  // not, as it hangs below b.
  std::vector<Hwnd> order;
  for (Hwnd h = first; h; h = getNextWindow(h, GW_HWNDNEXT)) order.push_back(h);
  EXPECT_EQ(order, (std::vector<Hwnd>{b, a, hwnd}));
  EXPECT_EQ(getWindow(b, GW_OWNER), a);
  EXPECT_EQ(getParent(b), a);
  EXPECT_EQ(getParent(child), b);
  EXPECT_EQ(getWindow(b, GW_CHILD), child);
  char name[32];
  EXPECT_EQ(getClassName(child, name, sizeof name), 7);
  EXPECT_STREQ(name, "WinTest");
  // The buffer size includes the terminating zero, so 5 bytes hold the first four characters of
  // the title.
  EXPECT_EQ(getWindowText(hwnd, name, 5), 4);
  EXPECT_STREQ(name, "Test");
  setWindowText(hwnd, "Neuer Titel \xE4");
  EXPECT_EQ(view(), nullptr) << "found by its old title";
  // The last letter is a single byte in the window's text: 12 characters before it and this one
  // make 13.
  EXPECT_EQ(getWindowTextLength(hwnd), 13);
  // Window words live in the class's extra bytes.
  EXPECT_EQ(setWindowWord(hwnd, 2, 0xBEEF), 0);
  EXPECT_EQ(getWindowWord(hwnd, 2), 0xBEEF);
  // A word at offset 3 would need bytes 3 and 4, but the four extra bytes end at byte 3. The read
  // gives 0, not half of the value stored at offset 2.
  EXPECT_EQ(getWindowWord(hwnd, 3), 0) << "past the extra bytes";
  EXPECT_EQ(getWindowWord(hwnd, GWW_HINSTANCE), programInstance());
  char module[256];
  ASSERT_GT(getModuleFileName(getWindowWord(hwnd, GWW_HINSTANCE), module, sizeof module), 0);
  EXPECT_NE(std::string(module).find("platform_tests"), std::string::npos) << module;
  // The class background brush erases the window.
  EXPECT_EQ(setClassWord(hwnd, GCW_HBRBACKGROUND, getStockObject(BLACK_BRUSH)), getStockObject(WHITE_BRUSH));
  // The true asks for the background to be erased, which is what brings the new brush into the
  // picture when the pump repaints.
  invalidateRect(hwnd, nullptr, true);
  pump();
  Hdc hdc = getDC(hwnd);
  EXPECT_EQ(getPixel(hdc, 10, 10), 0u);
  releaseDC(hwnd, hdc);
  setClassWord(hwnd, GCW_HBRBACKGROUND, getStockObject(WHITE_BRUSH));
  // Destroying the owner destroys what it owns and the children.
  destroyWindow(a);
  EXPECT_FALSE(isWindow(b));
  EXPECT_FALSE(isWindow(child));
  EXPECT_EQ(topLevelWindowCount(), 1);
}

TEST_F(WindowsTest, ScrollWindowMovesThePictureAndInvalidatesTheStrip) {
  // Paints what is still outstanding, so that the update region checked later comes from the
  // scroll alone.
  pump();
  Hdc hdc = getDC(hwnd);
  setPixel(hdc, 50, 60, rgb(255, 0, 0));
  releaseDC(hwnd, hdc);
  scrollWindow(hwnd, 0, -10);
  hdc = getDC(hwnd);
  EXPECT_EQ(getPixel(hdc, 50, 50), rgb(255, 0, 0));
  // The pixel was moved, not copied: this place now holds what stood ten rows further down, which
  // is white.
  EXPECT_EQ(getPixel(hdc, 50, 60), rgb(255, 255, 255));
  releaseDC(hwnd, hdc);
  Rect update;
  ASSERT_TRUE(getUpdateRect(hwnd, &update, false));
  // Moving up by 10 leaves rows 90 to 99 without a picture.
  EXPECT_EQ(update, (Rect{0, 90, 200, 100}));
  // Without this the bottom strip would still be in the update region and would be joined to the
  // strip that the next scroll uncovers.
  validateRect(hwnd, nullptr);
  scrollWindow(hwnd, 30, 0);
  getUpdateRect(hwnd, &update, false);
  EXPECT_EQ(update, (Rect{0, 0, 30, 100}));
}

TEST_F(WindowsTest, QtInputBecomesMessages) {
  QWidget* area = client();
  ASSERT_NE(area, nullptr);
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseClick(area, Qt::RightButton, Qt::NoModifier, QPoint(11, 21));
  QTest::mouseClick(area, Qt::MiddleButton, Qt::NoModifier, QPoint(12, 22));
  QTest::mouseMove(area, QPoint(30, 40));
  pump();
  ASSERT_EQ(take(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(take(WM_LBUTTONDOWN)[0].lParam, makeLong(10, 20));
  EXPECT_EQ(take(WM_LBUTTONUP).size(), 1u);
  ASSERT_EQ(take(WM_RBUTTONDOWN).size(), 1u);
  EXPECT_EQ(take(WM_RBUTTONDOWN)[0].lParam, makeLong(11, 21));
  ASSERT_EQ(take(WM_MBUTTONDOWN).size(), 1u);
  EXPECT_EQ(take(WM_MBUTTONDOWN)[0].lParam, makeLong(12, 22));
  ASSERT_FALSE(take(WM_MOUSEMOVE).empty());
  // There may be several moves, so just the last position counts.
  EXPECT_EQ(take(WM_MOUSEMOVE).back().lParam, makeLong(30, 40));
  EXPECT_EQ(cursorId(getCursor()), IDC_CROSS) << "the class cursor over the client area";
  EXPECT_EQ(area->cursor().shape(), Qt::CrossCursor);
  seen.clear();

  // Shift is held for this key alone; the expected list checks that it is up again for the keys
  // that follow.
  QTest::keyClick(area, Qt::Key_F1, Qt::ShiftModifier);
  QTest::keyClick(area, Qt::Key_F10);
  QTest::keyClick(area, Qt::Key_PageDown);
  QTest::keyClick(area, Qt::Key_PageUp);
  QTest::keyClick(area, Qt::Key_A, Qt::NoModifier);
  {
    // A national letter: Qt's key code has no virtual key, its text counts.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString(QChar(0xE4)));
    QApplication::sendEvent(area, &press);
  }
  QTest::keyClick(area, Qt::Key_Tab);
  pump();
  struct Want {
    uint16_t message;
    WParam wParam;
    bool shift;
  } want[] = {
      {WM_KEYDOWN, VK_F1, true}, {WM_KEYDOWN, VK_F10, false}, {WM_KEYDOWN, VK_NEXT, false},
      {WM_KEYDOWN, VK_PRIOR, false}, {WM_KEYDOWN, 'A', false}, {WM_CHAR, 'a', false},
      {WM_KEYDOWN, 0xDF, false}, {WM_CHAR, 0xE4, false}, {WM_KEYDOWN, VK_TAB, false},
      {WM_CHAR, '\t', false},
  };
  std::vector<Seen> keys;
  for (const Seen& s : seen) {
    // Shift itself comes as a key too; the test looks at the others.
    if ((s.message == WM_KEYDOWN && s.wParam != VK_SHIFT) || s.message == WM_CHAR) keys.push_back(s);
  }
  // The loop below indexes both lists by the same number, so the test stops here if the lengths
  // differ.
  ASSERT_EQ(keys.size(), std::size(want));
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].message, want[i].message) << i;
    EXPECT_EQ(keys[i].wParam, want[i].wParam) << i;
    EXPECT_EQ(keys[i].shift, want[i].shift) << i;
  }
  // Type 0 turns a virtual key into its scan code, type 1 a scan code into its virtual key.
  EXPECT_EQ(mapVirtualKey(VK_F1, 0), 0x3B);
  EXPECT_EQ(mapVirtualKey(0x51, 1), VK_NEXT);
  seen.clear();

  // The close box asks the window to close.
  view()->close();
  pump();
  auto sys = take(WM_SYSCOMMAND);
  ASSERT_EQ(sys.size(), 1u);
  EXPECT_EQ(sys[0].wParam, SC_CLOSE);
  EXPECT_TRUE(isWindow(hwnd));
}

TEST_F(WindowsTest, ScrollBarsSendScrollCodes) {
  setScrollRange(hwnd, SB_VERT, 0, 100, true);
  pump();
  seen.clear();
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : view()->findChildren<QScrollBar*>()) {
    if (b->orientation() == Qt::Vertical) bar = b;
  }
  ASSERT_NE(bar, nullptr);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // The thumb is already at the top, yet the page step must still be reported: the codes tell what
  // the user did, not whether the position changed.
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(bar->value(), 0) << "the program moves the thumb, not the bar";
  // The slider has to be down before its position changes, so that the change counts as dragging.
  // Letting go then gives the final position and the end of the scroll.
  bar->setSliderDown(true);
  bar->setSliderPosition(40);
  bar->setSliderDown(false);
  pump();
  std::vector<std::pair<WParam, int>> codes;
  for (const Seen& s : take(WM_VSCROLL)) codes.emplace_back(s.wParam, xOf(s.lParam));
  const std::vector<std::pair<WParam, int>> want = {
      {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0},
      {SB_THUMBTRACK, 40}, {SB_THUMBPOSITION, 40}, {SB_ENDSCROLL, 0}};
  EXPECT_EQ(codes, want);
  EXPECT_EQ(bar->value(), 0) << "until the program sets the position";
  setScrollPos(hwnd, SB_VERT, 40, true);
  EXPECT_EQ(bar->value(), 40);
  // The hit test tells the bar from the client area.
  const Point inBar = clientToScreen(hwnd, {190, 50}), inClient = clientToScreen(hwnd, {10, 10});
  // The hit test takes screen coordinates, hence the conversion above. With the bar shown the
  // client area ends at x = 184, so 190 lies in the bar's strip.
  EXPECT_EQ(sendMessage(hwnd, WM_NCHITTEST, 0, makeLong(inBar.x, inBar.y)), HTVSCROLL);
  EXPECT_EQ(sendMessage(hwnd, WM_NCHITTEST, 0, makeLong(inClient.x, inClient.y)), HTCLIENT);
}

TEST_F(WindowsTest, TheViewShowsTheBackingImage) {
  pump();
  Hdc hdc = getDC(hwnd);
  Rect box{20, 10, 60, 30};
  Hbrush red = createSolidBrush(rgb(255, 0, 0));
  fillRect(hdc, box, red);
  releaseDC(hwnd, hdc);
  deleteObject(red);
  QWidget* area = client();
  ASSERT_NE(area, nullptr);
  const QImage shown = area->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(200, 100));
  // The mask drops the alpha byte. The right and bottom edges of the box are exclusive, so (59,
  // 29) is its last red pixel and (60, 30) is white again.
  EXPECT_EQ(shown.pixel(20, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.pixel(59, 29) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.pixel(60, 30) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(WindowsTest, ScreenRepaintsFollowTheFrameRateNotEveryDrawing) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      // False lets the event go on to the widget, so counting does not stop the painting.
      return false;
    }
  } counter;
  QWidget* area = client();
  ASSERT_NE(area, nullptr);
  // Runs Qt for 60 ms. Before the count this gets rid of repaints still due from creating the
  // window; after the drawing it gives the last repaint time to arrive.
  auto settle = [] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) {
      letQtIn();
      QThread::msleep(2);
    }
  };
  settle();
  area->installEventFilter(&counter);
  Hdc hdc = getDC(hwnd);
  QElapsedTimer t;
  t.start();
  int draws = 0;
  while (t.elapsed() < 100) {
    moveTo(hdc, draws % 200, 0);
    lineTo(hdc, draws % 200, 99);
    letQtIn();  // a pump pass after every drawing
    ++draws;
  }
  releaseDC(hwnd, hdc);
  settle();
  area->removeEventFilter(&counter);
  // Makes sure the limit on repaints means something: with over 200 drawings, one repaint for each
  // would go far past 20. Drawing and settling last about 160 ms, or some 10 frames at 60 a
  // second.
  EXPECT_GT(draws, 200);
  EXPECT_GE(counter.paints, 1) << "the picture reaches the screen";
  EXPECT_LE(counter.paints, 20) << "at most one repaint a frame, not one a pass";
}

TEST_F(WindowsTest, StylesAndOwnersBecomeQtWindowFlags) {
  const Hwnd popup = createWindow("WinTest", "Bare popup", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, hwnd, 0, 0);
  const Hwnd box = createWindow("WinTest", "Captioned", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_DISABLED,
                                0, 0, 40, 30, hwnd, 0, 0);
  QWidget* bare = nullptr;
  QWidget* captioned = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Bare popup")) bare = w;
    if (w->windowTitle() == QStringLiteral("Captioned")) captioned = w;
  }
  ASSERT_TRUE(bare && captioned && view());
  EXPECT_TRUE(bare->windowFlags() & Qt::FramelessWindowHint) << "a popup without a caption";
  EXPECT_TRUE(captioned->windowFlags() & Qt::WindowTitleHint);
  EXPECT_TRUE(captioned->windowFlags() & Qt::WindowCloseButtonHint) << "WS_SYSMENU";
  EXPECT_FALSE(captioned->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(view()->windowFlags() & Qt::WindowMaximizeButtonHint) << "WS_OVERLAPPEDWINDOW";
  // A widget has no window handle until its native window exists, and the next check goes through
  // that handle.
  ASSERT_NE(captioned->windowHandle(), nullptr);
  EXPECT_EQ(captioned->windowHandle()->transientParent(), view()->windowHandle()) << "kept over its owner";
  EXPECT_EQ(getWindow(box, GW_OWNER), hwnd);
  EXPECT_FALSE(isWindowEnabled(box)) << "WS_DISABLED";
  EXPECT_FALSE(captioned->isEnabled());
  EXPECT_TRUE(getWindowLong(box, GWL_STYLE) & WS_DISABLED);
  EXPECT_EQ(captioned->size(), QSize(40, 30));
  EXPECT_EQ(captioned->minimumSize(), captioned->maximumSize()) << "no WS_THICKFRAME: not resizable";
  // Destroyed here on purpose; TearDown checks for this before it destroys the window itself.
  destroyWindow(hwnd);
  EXPECT_FALSE(isWindow(popup)) << "owned windows go with their owner";
  EXPECT_FALSE(isWindow(box));
}

// ---- Child windows ---------------------------------------------------------------------------
struct Kid {
  std::vector<Seen> seen;
  int paints = 0;
  ColorRef color = 0;
};
// Shared between kidProc and the tests, and replaced by a fresh one in SetUp before the child is
// created.
Kid kid;
int parentPaints = 0;

// The parent paints its whole client area red; a child paints itself in
// its colour.
LResult kidProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
      kid.seen.push_back({message, wParam, lParam, false});
      // Handled here without default processing.
      return 0;
    case WM_PAINT: {
      ++kid.paints;
      // beginPaint and endPaint also mark the area as painted; without them the window would go on
      // asking for WM_PAINT.
      PaintStruct ps;
      const Hdc hdc = beginPaint(hwnd, &ps);
      const Hbrush brush = createSolidBrush(kid.color);
      Rect r;
      getClientRect(hwnd, &r);
      fillRect(hdc, r, brush);
      endPaint(hwnd, &ps);
      deleteObject(brush);
      return 0;
    }
    default:
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

// Takes over just the painting and passes the rest to proc, so the parent's messages are still
// recorded in seen.
LResult redParentProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_PAINT) {
    ++parentPaints;
    PaintStruct ps;
    const Hdc hdc = beginPaint(hwnd, &ps);
    const Hbrush brush = createSolidBrush(rgb(255, 0, 0));
    fillRect(hdc, Rect{0, 0, 200, 100}, brush);
    endPaint(hwnd, &ps);
    deleteObject(brush);
    return 0;
  }
  return proc(hwnd, message, wParam, lParam);
}

// Adds a blue child covering x 40 to 89 and y 30 to 49 of the red parent; the coordinates in the
// tests are chosen around that box.
class ChildWindowTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    kid = Kid{};
    kid.color = rgb(0, 0, 255);
    parentPaints = 0;
    WndClass c;
    c.className = "Kid";
    c.wndProc = kidProc;
    registerClass(c);
    setWindowProc(hwnd, redParentProc);
    // The window was already painted by its first procedure, so it must be invalidated for the red
    // to appear.
    invalidateRect(hwnd, nullptr, true);
    child = createWindow("Kid", "", WS_CHILD | WS_VISIBLE, 40, 30, 50, 20, hwnd, 7, 0);
    ASSERT_NE(child, 0);
    pump();
    seen.clear();
  }
  void TearDown() override {
    // The child has to go before its class is unregistered, and the base class destroys the parent
    // after that.
    destroyWindow(child);
    unregisterClass("Kid", 0);
    WindowsTest::TearDown();
  }
  // A pixel of the window's picture, children included (the parent's own
  // context does not reach into its children).
  ColorRef at(int x, int y) const {
    // Each call saves the picture anew, so it shows the state at the moment of the call.
    const std::string png = scratchFile("children.png");
    saveWindowImage(hwnd, png);
    const QRgb c = QImage(QString::fromStdString(png)).pixel(x, y);
    return rgb(qRed(c), qGreen(c), qBlue(c));
  }
  Hwnd child = 0;
};

TEST_F(ChildWindowTest, AClickInsideAChildGoesToTheChildInItsOwnCoordinates) {
  QTest::mouseClick(client(), Qt::LeftButton, Qt::NoModifier, QPoint(45, 36));
  QTest::mouseClick(client(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  pump();
  ASSERT_EQ(kid.seen.size(), 1u);
  EXPECT_EQ(kid.seen[0].message, WM_LBUTTONDOWN);
  // The child's corner is at (40, 30), so a click at (45, 36) arrives as (5, 6).
  EXPECT_EQ(kid.seen[0].lParam, makeLong(5, 6));
  const auto parent = take(WM_LBUTTONDOWN);
  ASSERT_EQ(parent.size(), 1u) << "the click outside the child";
  EXPECT_EQ(parent[0].lParam, makeLong(10, 10));
  // A disabled child takes no input, nor does it pass it to its parent.
  enableWindow(child, false);
  seen.clear();
  QTest::mouseClick(client(), Qt::LeftButton, Qt::NoModifier, QPoint(45, 36));
  pump();
  // kid.seen was not cleared, so the one entry is still the first click.
  EXPECT_EQ(kid.seen.size(), 1u);
  EXPECT_TRUE(take(WM_LBUTTONDOWN).empty());
}

TEST_F(ChildWindowTest, AChildIsPaintedAfterItsParentAndWithIt) {
  EXPECT_EQ(at(10, 10), rgb(255, 0, 0));
  EXPECT_EQ(at(45, 35), rgb(0, 0, 255)) << "the parent did not paint over the child";
  // Drawing on the parent at any time leaves its children alone.
  const Hdc hdc = getDC(hwnd);
  EXPECT_EQ(getPixel(hdc, 45, 35), 0xFFFFFFFFu) << "outside what the parent's context reaches";
  // The rectangle spans the whole client area, child included; clipping has to keep the child's
  // pixels out of it.
  patBlt(hdc, 0, 0, 200, 100, BLACKNESS);
  releaseDC(hwnd, hdc);
  EXPECT_EQ(at(45, 35), rgb(0, 0, 255));
  EXPECT_EQ(at(10, 10), rgb(0, 0, 0));
  kid.paints = 0;
  invalidateRect(hwnd, nullptr, true);
  pump();
  // Just the parent was invalidated, and the child must follow exactly once.
  EXPECT_EQ(kid.paints, 1) << "repainted with its parent";
  EXPECT_EQ(at(45, 35), rgb(0, 0, 255));
  // Moving the child uncovers the parent's picture where it stood.
  moveWindow(child, 100, 30, 50, 20, true);
  pump();
  EXPECT_EQ(at(45, 35), rgb(255, 0, 0));
  EXPECT_EQ(at(105, 35), rgb(0, 0, 255));
  // A hidden child is painted over by its parent.
  showWindow(child, SW_HIDE);
  pump();
  EXPECT_EQ(at(105, 35), rgb(255, 0, 0));
}

TEST_F(ChildWindowTest, ScrollWindowMovesTheChildrenWithThePicture) {
  Rect before, after;
  getWindowRect(child, &before);
  scrollWindow(hwnd, 0, -10);
  getWindowRect(child, &after);
  EXPECT_EQ(after.top, before.top - 10);
  // The child now covers rows 20 to 39. Row 25 belonged to the parent before, and no pump has run
  // since the scroll.
  EXPECT_EQ(at(45, 25), rgb(0, 0, 255)) << "its pixels moved too";
  // With a rectangle only that part moves, and the children stay.
  Rect part{0, 0, 200, 50};
  // The rectangle covers the child completely, so its staying put comes from passing a rectangle
  // and not from lying outside it.
  scrollWindow(hwnd, 0, 5, &part);
  Rect stayed;
  getWindowRect(child, &stayed);
  EXPECT_EQ(stayed, after);
}

}  // namespace
}  // namespace corvane::win::testing
