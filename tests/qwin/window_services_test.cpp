// The window services on real windows of the layer: the searches over the
// top-level windows, closing programs, showing and moving windows, the
// background, the cursor and the timer.
#include <string>

#include "tests/qwin/qwin_fixture.h"

namespace qwin::testing {
namespace {

// Runs the window services against the fixture's window and extra top-level windows made by
// other(), then checks return values, window state and posted messages. The searches depend on
// list order, newest window first, so the order in which a test creates its windows decides what
// it expects. Close requests are read from the message queue by closesPosted() and not dispatched,
// so the windows survive them. TearDown() destroys the extra windows before it unregisters their
// class, and the base fixture goes last.
class WindowServicesTest : public QwinTest {
 protected:
  void TearDown() override {
    for (Hwnd w : extra) {
      // A test may have destroyed the window itself, as the search test does with one of its two.
      if (isWindow(w)) destroyWindow(w);
    }
    unregisterClass("OtherClass", 0);
    QwinTest::TearDown();
  }
  // A top-level window of another class (and module), optionally owned.
  Hwnd other(const char* title, Hinstance instance, Hwnd owner = 0) {
    // Registration is repeated on every call and its result ignored, so a test can make several
    // windows. The module goes to createWindow, which lets windows of one class belong to
    // different programs.
    WndClass c;
    c.className = "OtherClass";
    c.wndProc = defWindowProc;
    registerClass(c);
    const Hwnd w = createWindow("OtherClass", title, WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, owner, 0, instance);
    extra.push_back(w);
    return w;
  }
  // The SC_CLOSE commands posted so far, by window.
  std::vector<Hwnd> closesPosted() {
    // Removes what it reads, so each call reports only the commands posted since the last one.
    // Other system commands in the queue are dropped as well.
    std::vector<Hwnd> out;
    Msg m;
    while (peekMessage(&m, 0, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE | PM_NOYIELD)) {
      if (m.wParam == SC_CLOSE) out.push_back(m.hwnd);
    }
    return out;
  }
  std::vector<Hwnd> extra;
};

TEST_F(WindowServicesTest, GetWindowStepsThroughTheTopLevelWindowsFromTheFirst) {
  const Hwnd a = other("first other", programInstance());
  // The leading blank starts the search; the class name written over it makes the next call
  // continue. With 8 bytes, text holds 7 characters and the NUL, so "first other" becomes "first
  // o".
  char cls[32] = " ", text[8];
  std::vector<std::string> seen;
  for (Hwnd w = QGETWINDOW(hwnd, cls, sizeof cls, text, sizeof text); w;
       w = QGETWINDOW(hwnd, cls, sizeof cls, text, sizeof text)) {
    seen.push_back(std::string(cls) + "/" + text);
  }
  // The most recent window first; texts cut to the buffer.
  EXPECT_EQ(seen, (std::vector<std::string>{"OtherClass/first o", "QwinTest/qwin"}));
  cls[0] = ' ';
  EXPECT_EQ(QGETWINDOW(hwnd, cls, sizeof cls, nullptr, 0), a) << "a blank restarts the search";
}

TEST_F(WindowServicesTest, SearchesByClassPrefixAndByProgramIgnoreCase) {
  const Hinstance elsewhere = registerModule("/opt/apps/Editor.EXE");
  const Hwnd owned = other("owned", elsewhere, hwnd);
  const Hwnd free = other("free", elsewhere);
  EXPECT_EQ(QGETSESSIONWINDOW(hwnd, "qwint"), hwnd);
  EXPECT_EQ(QGETSESSIONWINDOW(hwnd, "OTHER"), free) << "the first in the list";
  EXPECT_EQ(QGETSESSIONWINDOW(hwnd, "nothing"), 0);
  // Owned windows are skipped; the module's file part, any case.
  EXPECT_EQ(QGETPROGWINDOW(hwnd, "editor.exe"), free);
  EXPECT_EQ(QGETPROGWINDOW(hwnd, "Editor"), 0) << "the whole file name";
  destroyWindow(free);
  // Only the owned window of that module is left, so 0 here shows that it is skipped; before, the
  // free one came first in the list anyway.
  EXPECT_EQ(QGETPROGWINDOW(hwnd, "EDITOR.EXE"), 0);
  EXPECT_NE(owned, 0);
}

TEST_F(WindowServicesTest, StopAppClosesOneWindowOrEveryWindowOfAProgram) {
  const Hinstance elsewhere = registerModule("/opt/apps/clock.exe");
  const Hwnd c1 = other("clock", elsewhere);
  const Hwnd c2 = other("clock too", elsewhere, c1);
  // Empties the queue, so that the checks below see only commands posted by QSTOPAPP.
  closesPosted();
  EXPECT_EQ(QSTOPAPP(hwnd, ""), 1);
  EXPECT_EQ(closesPosted(), (std::vector<Hwnd>{hwnd}));
  EXPECT_EQ(QSTOPAPP(hwnd, "CLOCK.EXE"), 2) << "owned windows too";
  EXPECT_EQ(closesPosted(), (std::vector<Hwnd>{c2, c1}));
  EXPECT_EQ(QSTOPAPP(hwnd, "none.exe"), 0);
  EXPECT_TRUE(closesPosted().empty());
}

TEST_F(WindowServicesTest, ShowSizeAndTitleTheWindow) {
  // The result is the earlier visibility, not success: 1 for the visible window, then 0 when the
  // hidden one is shown.
  EXPECT_EQ(QSHOWWINDOW(hwnd, SW_HIDE), 1);
  EXPECT_FALSE(isWindowVisible(hwnd));
  EXPECT_EQ(QSHOWWINDOW(0, SW_SHOWNORMAL), 0) << "0: the window of the previous call";
  EXPECT_TRUE(isWindowVisible(hwnd));
  EXPECT_EQ(QSIZEWINDOW(hwnd, 10, 20, 300, 150), 1);
  Rect r;
  getWindowRect(hwnd, &r);
  EXPECT_EQ(r, (Rect{10, 20, 310, 170}));
  QWINDOWTITLE(hwnd, "Sketch");
  char title[16];
  getWindowText(hwnd, title, sizeof title);
  EXPECT_STREQ(title, "Sketch");
  EXPECT_EQ(QSHOWWINDOW(kPrinterPage, SW_HIDE), 0);
}

TEST_F(WindowServicesTest, BackgroundIsKeptAndErasesTheWindow) {
  QBACKGROUND(hwnd, BLACK_BRUSH);
  EXPECT_EQ(rec().backgroundBrush, BLACK_BRUSH);
  EXPECT_EQ(getClassWord(hwnd, GCW_HBRBACKGROUND), getStockObject(BLACK_BRUSH));
  // Carries out a pending paint before the pixel is read.
  updateWindow(hwnd);
  EXPECT_EQ(pixel(50, 50), kBlack);
  // The repaint puts the kept brush back into the class.
  setClassWord(hwnd, GCW_HBRBACKGROUND, getStockObject(WHITE_BRUSH));
  repaintAll();
  EXPECT_EQ(getClassWord(hwnd, GCW_HBRBACKGROUND), getStockObject(BLACK_BRUSH));
  QBACKGROUND(hwnd, 6);
  EXPECT_EQ(rec().backgroundBrush, BLACK_BRUSH) << "6 is not a brush";
}

// A second interval is ignored while the timer runs: 500 leaves 1000 in place, and only after 0 is
// the new value 1 accepted.
TEST_F(WindowServicesTest, TimerMustBeStoppedBeforeItTakesANewInterval) {
  QSETTIMER(hwnd, 1000);
  QSETTIMER(hwnd, 500);
  EXPECT_EQ(rec().timerInterval, 1000);
  QSETTIMER(hwnd, 0);
  EXPECT_EQ(rec().timerInterval, 0);
  QSETTIMER(hwnd, 1);
  EXPECT_EQ(rec().timerInterval, 1);
  const uint32_t start = getTickCount();
  // Zeroed so that a timeout after 2000 ms fails the checks below instead of reading an unset
  // message.
  Msg m{};
  while (getTickCount() - start < 2000 && !peekMessage(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 1u);
  QSETTIMER(hwnd, 0);
}

TEST_F(WindowServicesTest, CursorIsKeptPerWindowAndShownForHitsAndMoves) {
  QCURSOR(3, hwnd);
  EXPECT_EQ(cursorId(rec().cursor), IDC_CROSS);
  EXPECT_EQ(cursorId(getCursor()), IDC_CROSS);
  // Shows a different cursor first, so that the next calls reveal whether they set one.
  setCursor(loadCursor(0, IDC_ARROW));
  QCURSOR(-2, hwnd);
  EXPECT_EQ(cursorId(getCursor()), IDC_ARROW) << "already the owner: nothing";
  QCURSOR(-1, hwnd);
  EXPECT_EQ(cursorId(getCursor()), IDC_CROSS) << "a move shows the window's cursor";
  QCURSOR(9, hwnd);
  // A number without a cursor falls back to the arrow, replacing the cross.
  EXPECT_EQ(cursorId(rec().cursor), IDC_ARROW);
  QCLEARWINDOW(hwnd);
  QCURSOR(1, hwnd);
  EXPECT_EQ(cursorId(getCursor()), IDC_IBEAM);
}

// After LPRINT the printer page is the current window; a mouse move over
// the window still shows the window's own cursor.
TEST_F(WindowServicesTest, AMoveShowsTheWindowsOwnCursorWhateverIsCurrent) {
  QCURSOR(2, hwnd);
  QWINPRINT(QWIN_PRINTER_PAGE, "printed");
  // With the arrow showing, the wait cursor can only come from the record of the handle passed to
  // the move.
  setCursor(loadCursor(0, IDC_ARROW));
  QCURSOR(-1, hwnd);
  EXPECT_EQ(cursorId(getCursor()), IDC_WAIT);
  QCURSOR(-1, 0x7777);  // no output window: the cursor stays
  EXPECT_EQ(cursorId(getCursor()), IDC_WAIT);
}

TEST_F(WindowServicesTest, SystemFontAndDeviceInfo) {
  EXPECT_EQ(QSETSYSTEMFONT(hwnd), 0u);
  EXPECT_EQ(sendMessage(hwnd, WM_GETFONT, 0, 0), getStockObject(SYSTEM_FIXED_FONT));
  EXPECT_EQ(QGETDEVICEINFO(LOGPIXELSX), 96);
}

}  // namespace
}  // namespace qwin::testing
