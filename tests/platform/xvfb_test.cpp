// End to end on a real X server: a window of the layer under Xvfb gets
// clicks, keys and typing from xdotool as messages, and is repainted when
// shown and resized; a dialog and a menu bar are driven from the keyboard
// and the mouse, and the dialog on the screen matches the one an offscreen
// process draws. Starts Xvfb on a free display and stops it after; the test
// is skipped only when Xvfb cannot start.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/system.h"
#include "platform/user.h"
#include "tests/platform/glyph_art.h"
#include "tests/platform/qt_fixture.h"
#include "tests/platform/qt_start.h"
#include "tests/platform/xvfb_server.h"

namespace corvane::win::testing {
namespace {


// One recorded message. The window test collects these in `seen`, the dialog test in `commands`.
struct Seen {
  uint16_t message;
  WParam wParam;
  LParam lParam;
};
// Cleared by the test before each stage, so that has and count speak of that stage alone.
std::vector<Seen> seen;

// Records the messages the test asks about, then leaves them to the default procedure, except for
// paints and system commands, which end here.
LResult proc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MOUSEMOVE: case WM_KEYDOWN: case WM_CHAR:
    case WM_SIZE: case WM_SYSCOMMAND:
      seen.push_back({message, wParam, lParam});
      // Swallowed once recorded, so default handling does not act on a system command while the
      // test runs.
      if (message == WM_SYSCOMMAND) return 0;
      break;
    case WM_PAINT: {
      seen.push_back({message, 0, 0});
      PaintStruct ps;
      Hdc hdc = beginPaint(hwnd, &ps);
      // The diagonal passes through (50,50) and misses (50,60); the test later reads those two
      // pixels as black and white.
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

// 0xFFFF and -1 are wildcards: has(WM_KEYDOWN) accepts any key, has(WM_KEYDOWN, 'A') just that
// one. A message that really carries 0xFFFF or -1 therefore cannot be asked for by value.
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
  // The condition is tested before the clock, so one that already holds returns true without
  // pumping anything. A condition that is constantly false turns this into a fixed wait that still
  // handles messages; the tests use it to let drawing settle.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    Msg m;
    while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      // As in Win32, translation has to come before dispatch: it is what makes a WM_CHAR out of a
      // key press.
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
  // A plain waitForFinished would block this thread, and the window could not handle the input
  // while xdotool runs. Polling the state between rounds keeps both going.
  pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(XvfbTest, RealWindowGetsMouseKeysCharactersAndRepaints) {
  if (!xvfbRunning()) GTEST_SKIP() << whyNoXvfb();
  // Fails at once if Qt runs on another platform plugin, where xdotool's events would not arrive.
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
  // The layer returns its own handle, so the Qt widget behind it is found by the title given to
  // createWindow.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Corvane under X")) view = w;
  }
  ASSERT_NE(view, nullptr);
  // xdotool needs a window the server has mapped, so exposure is awaited before any input is sent.
  ASSERT_TRUE(pumpUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }, 10000));
  ASSERT_TRUE(pumpUntil([] { return has(WM_PAINT); }, 5000)) << "the window is painted when shown";
  // On xcb winId is the X window id, which xdotool accepts in decimal.
  const QString id = QString::number(view->winId());

  seen.clear();
  // Only Xvfb is started, with no window manager to hand out the focus, so it is set by hand.
  // Without it the typed keys would not reach the window; --sync waits until the focus has moved.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
  // Coordinates are relative to the window. The client area begins at its corner, so both clicks
  // should report makeLong(40, 30), x in the low word and y in the high one: 30 * 65536 + 40 =
  // 1966120.
  ASSERT_TRUE(xdotool({"mousemove", "--window", id, "40", "30", "click", "1", "click", "3"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "30", "ab"}));
  ASSERT_TRUE(xdotool({"key", "F1", "Next"}));
  // "Next" is the X name of Page Down. It is sent last, so once it has arrived the earlier input
  // has too, and the checks below need no wait of their own.
  EXPECT_TRUE(pumpUntil([] { return has(WM_KEYDOWN, VK_NEXT); }, 5000));
  EXPECT_TRUE(has(WM_MOUSEMOVE));
  EXPECT_TRUE(has(WM_LBUTTONDOWN, 0xFFFF, makeLong(40, 30)));
  EXPECT_TRUE(has(WM_RBUTTONDOWN, 0xFFFF, makeLong(40, 30)));
  // A key message carries the virtual key, which for a letter is its capital, while WM_CHAR
  // carries the character typed. The same press of "a" gives 'A' here and 'a' below.
  EXPECT_TRUE(has(WM_KEYDOWN, 'A'));
  EXPECT_TRUE(has(WM_CHAR, 'a'));
  EXPECT_TRUE(has(WM_CHAR, 'b'));
  EXPECT_TRUE(has(WM_KEYDOWN, VK_F1));

  // Resizing from outside: WM_SIZE with the new client size and a repaint.
  seen.clear();
  ASSERT_TRUE(xdotool({"windowsize", id, "360", "240"}));
  // Both halves are awaited together, since the size message and the repaint may come in different
  // rounds. The window has no menu or scroll bar yet, so the client size equals the size asked
  // for.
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
  // A fixed wait for the scroll bar and the repaint to reach the server before its picture is
  // taken.
  pumpUntil([] { return false; }, 200);
  const QImage screen = view->screen()->grabWindow(view->winId()).toImage();
  screen.save(QString::fromStdString(::testing::TempDir() + "corvane_xvfb.png"));
  ASSERT_FALSE(screen.isNull());
  // The mask drops the alpha byte, leaving the colour alone to compare.
  EXPECT_EQ(screen.pixel(50, 50) & 0xFFFFFF, 0u) << "the painted line reached the screen";
  EXPECT_EQ(screen.pixel(50, 60) & 0xFFFFFF, 0xFFFFFFu);

  // Text looks the same as on the offscreen platform, pixel for pixel.
  hdc = getDC(hwnd);
  selectObject(hdc, getStockObject(SYSTEM_FIXED_FONT));
  textOut(hdc, 100, 10, kSystemFontSample, 4);
  std::string art;
  // Reads back a block 32 pixels wide and 16 high, from (100,10), as one character a pixel.
  // Newlines go between rows and not after the last, to match the layout of the expected art.
  for (int y = 10; y < 26; ++y) {
    if (y > 10) art += '\n';
    for (int x = 100; x < 132; ++x) art += getPixel(hdc, x, y) == 0 ? '#' : '.';
  }
  releaseDC(hwnd, hdc);
  EXPECT_EQ(art, kSystemFontSampleArt);

  destroyWindow(hwnd);
  unregisterClass("XTest", 0);
  pumpUntil([] { return false; }, 50);
  // Anything Qt logged during the test counts as a failure, even when all the checks above passed.
  for (const std::string& m : takeQtMessages()) ADD_FAILURE() << "Qt logged: " << m;
}

// ---- A dialog and a menu under X ---------------------------------------------------------
std::vector<Seen> commands;

// A result of 1 marks the command as handled. The dialog is not destroyed on a command, so the
// test can still read the edits after Enter.
LResult dialogProc(Hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_COMMAND) commands.push_back({message, wParam, lParam});
  return message == WM_COMMAND ? 1 : 0;
}

// Menu commands arrive here, while those of the dialog's controls go to dialogProc. Both share one
// list, which works because the ids looked for differ.
LResult ownerProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_COMMAND) commands.push_back({message, wParam, lParam});
  return defWindowProc(hwnd, message, wParam, lParam);
}

bool sawCommand(WParam id) {
  for (const Seen& s : commands) {
    if (s.wParam == id) return true;
  }
  return false;
}

// The dialog both processes draw: two edits and a default push button.
std::vector<uint8_t> formTemplate() {
  // Both processes build the dialog from this one template, so a difference between the pictures
  // comes from the platform and not from the layout. DS_ABSALIGN means screen coordinates in
  // Win32, so the position does not depend on the owner, which only the X process has.
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_ABSALIGN;
  t.x = 200;
  t.y = 40;
  t.width = 120;
  t.height = 60;
  t.caption = "Form";
  t.items = {
      {4, 4, 40, 10, 0xFFFF, SS_LEFT | WS_VISIBLE, "STATIC", "&Name", {}},
      {48, 4, 60, 12, 10, ES_LEFT | WS_BORDER | WS_TABSTOP | WS_VISIBLE, "EDIT", "", {}},
      {48, 20, 60, 12, 11, ES_LEFT | WS_BORDER | WS_TABSTOP | WS_VISIBLE, "EDIT", "", {}},
      {4, 20, 40, 10, 12, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, "BUTTON", "&Yes", {}},
      {40, 40, 40, 14, 3, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, "BUTTON", "OK", {}},
  };
  return buildDialogTemplate(t);
}

QWidget* topWidget(const QString& title) {
  // Visibility matters as well as the title: a window created but not shown gives null, which
  // callers treat as failure.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == title && w->isVisible()) return w;
  }
  return nullptr;
}

void pumpDialogs() {
  Msg m;
  while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    // Dialog keys such as Tab and Enter are consumed here. Dispatching them as well would handle
    // the same key twice.
    if (isAnyDialogMessage(&m)) continue;
    translateMessage(m);
    dispatchMessage(m);
  }
}

// The loop of pumpUntil, but with each message offered to the dialogs first. With the plain loop
// Tab would not move between the edits.
template <class F>
bool pumpDialogsUntil(F done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    pumpDialogs();
    letQtIn();
    QThread::msleep(2);
  }
  return true;
}

// Uses the dialog loop while xdotool runs, because the keys it sends are handled during that wait.
bool xdotoolDialogs(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(5000)) return false;
  pumpDialogsUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::string dlgText(Hwnd dialog, int id) {
  // Room for 63 characters and the NUL; the test types three at most.
  char buffer[64];
  getDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

// The same dialog drawn by a process on Qt's offscreen platform.
QImage offscreenPicture() {
  const std::string png = scratchFile("form_offscreen.png");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // With DISPLAY gone the child has no X server to fall back on, so its picture cannot come from
  // the one under test.
  env.remove(QStringLiteral("DISPLAY"));
  p.setProcessEnvironment(env);
  // Runs this same test program again. main sees the option and draws the picture instead of
  // running tests.
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--offscreen-picture=") + QString::fromStdString(png)});
  // Blocking is fine here, as the child needs nothing from this process. A timeout or a nonzero
  // exit code gives a null image, which the caller asserts on.
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return QImage();
  return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

TEST(XvfbTest, ADialogAndAMenuAreDrivenFromTheKeyboardAndTheMouse) {
  if (!xvfbRunning()) GTEST_SKIP() << whyNoXvfb();
  WndClass c;
  c.className = "XOwner";
  c.wndProc = ownerProc;
  c.background = getStockObject(WHITE_BRUSH);
  ASSERT_NE(registerClass(c), 0);
  const Hwnd owner = createWindow("XOwner", "Owner under X", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 360, 160, 0,
                                  0, 0);
  const Hmenu file = createPopupMenu();
  appendMenu(file, MF_STRING, 1001, "&Open");
  const Hmenu bar = createMenu();
  appendMenu(bar, MF_POPUP, file, "&File");
  appendMenu(bar, MF_STRING, 2000, "&Run");
  appendMenu(bar, MF_STRING | MF_HELP, 3000, "&Help");
  setMenu(owner, bar);
  // A caret that blinks would make the two pictures differ by chance.
  QApplication::setCursorFlashTime(0);
  const std::vector<uint8_t> bytes = formTemplate();
  const Hwnd dialog = createDialogIndirect(0, bytes.data(), bytes.size(), owner, dialogProc);
  ASSERT_NE(dialog, 0);
  QWidget* ownerView = topWidget(QStringLiteral("Owner under X"));
  QWidget* dialogView = topWidget(QStringLiteral("Form"));
  ASSERT_TRUE(ownerView && dialogView);
  ASSERT_TRUE(pumpDialogsUntil([&] { return dialogView->windowHandle() && dialogView->windowHandle()->isExposed(); },
                               10000));
  const QString dialogId = QString::number(dialogView->winId());
  const QString ownerId = QString::number(ownerView->winId());

  // What X shows is what the offscreen platform draws, pixel for pixel.
  ASSERT_TRUE(pumpDialogsUntil([&] { return dialogView->isActiveWindow(); }, 10000));
  // Activation can change how the dialog is drawn, so 300 ms are left for the last repaint before
  // the picture is taken.
  pumpDialogsUntil([] { return false; }, 300);
  const QImage shown = dialogView->screen()->grabWindow(dialogView->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  shown.save(QString::fromStdString(::testing::TempDir() + "corvane_form_xvfb.png"));
  const QImage offscreen = offscreenPicture();
  ASSERT_FALSE(offscreen.isNull()) << "the offscreen process drew nothing";
  // Must hold before the loop, which reads both images at the same coordinates and would run
  // outside a smaller one.
  ASSERT_EQ(shown.size(), offscreen.size());
  int differ = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y) != offscreen.pixel(x, y);
  }
  EXPECT_EQ(differ, 0) << "pixels that differ between X and offscreen";

  // Type into the first edit, Tab to the next, type, press Enter.
  ASSERT_TRUE(xdotoolDialogs({"windowfocus", "--sync", dialogId}));
  ASSERT_TRUE(xdotoolDialogs({"type", "--delay", "30", "abc"}));
  ASSERT_TRUE(xdotoolDialogs({"key", "Tab"}));
  ASSERT_TRUE(xdotoolDialogs({"type", "--delay", "30", "xy"}));
  // Edits report changes as commands too, so what the typing produced is dropped and only Enter's
  // commands are searched.
  commands.clear();
  ASSERT_TRUE(xdotoolDialogs({"key", "Return"}));
  EXPECT_TRUE(pumpDialogsUntil([&] { return sawCommand(IDOK); }, 5000)) << "Enter sends IDOK";
  EXPECT_EQ(dlgText(dialog, 10), "abc");
  EXPECT_EQ(dlgText(dialog, 11), "xy");
  // Enter activates the default button from the keyboard without taking the focus from the second
  // edit.
  EXPECT_EQ(getFocus(), getDlgItem(dialog, 11));

  // Click Run on the owner's menu bar, then File and its Open.
  auto* qbar = ownerView->findChild<QMenuBar*>();
  ASSERT_NE(qbar, nullptr);
  // actionGeometry is relative to the menu bar, but xdotool is given the owner's window. An item
  // centred at (30,10) in a bar that starts at (0,5) becomes (30,15).
  auto centreOf = [&](QAction* a) {
    const QPoint p = qbar->mapTo(ownerView, qbar->actionGeometry(a).center());
    return QStringList{QString::number(p.x()), QString::number(p.y())};
  };
  QAction* run = nullptr;
  QAction* fileAction = nullptr;
  for (QAction* a : qbar->actions()) {
    // The action's text keeps the ampersand that marks the mnemonic, so it is part of the
    // comparison.
    if (a->text() == QStringLiteral("&Run")) run = a;
    if (a->text() == QStringLiteral("&File")) fileAction = a;
  }
  ASSERT_TRUE(run && fileAction);
  commands.clear();
  ASSERT_TRUE(xdotoolDialogs(QStringList{"mousemove", "--window", ownerId} + centreOf(run) + QStringList{"click", "1"}));
  EXPECT_TRUE(pumpDialogsUntil([&] { return sawCommand(2000); }, 5000)) << "the menu command reached the owner";
  ASSERT_TRUE(xdotoolDialogs(QStringList{"mousemove", "--window", ownerId} + centreOf(fileAction) +
                             QStringList{"click", "1"}));
  QMenu* popup = fileAction->menu();
  ASSERT_TRUE(pumpDialogsUntil([&] { return popup->isVisible(); }, 5000));
  // The popup is a window of its own, so its item is given in screen coordinates and mousemove
  // goes without --window.
  const QPoint open = popup->mapToGlobal(popup->actionGeometry(popup->actions().front()).center());
  ASSERT_TRUE(xdotoolDialogs({"mousemove", QString::number(open.x()), QString::number(open.y()), "click", "1"}));
  EXPECT_TRUE(pumpDialogsUntil([&] { return sawCommand(1001); }, 5000));
  // Alt on its own opens the bar's first menu.
  ASSERT_TRUE(xdotoolDialogs({"windowfocus", "--sync", ownerId}));
  ASSERT_TRUE(xdotoolDialogs({"key", "alt"}));
  EXPECT_TRUE(pumpDialogsUntil([&] { return popup->isVisible(); }, 5000));
  ASSERT_TRUE(xdotoolDialogs({"key", "Escape"}));
  pumpDialogsUntil([&] { return !popup->isVisible(); }, 5000);

  destroyWindow(dialog);
  destroyWindow(owner);
  destroyMenu(bar);
  unregisterClass("XOwner", 0);
  pumpDialogsUntil([] { return false; }, 50);
  for (const std::string& m : takeQtMessages()) ADD_FAILURE() << "Qt logged: " << m;
}

// The child process of offscreenPicture: draws the dialog and saves it.
int drawOffscreenPicture(int argc, char** argv, const std::string& path) {
  // Reports through the exit code alone: 1 for any step that fails, 0 once the picture is saved.
  // The caret is kept from blinking as in the X process, or the pictures could differ by it.
  QtTestStart qt(QtDisplay::Offscreen);
  if (!qt.start(argc, argv)) return 1;
  QApplication::setCursorFlashTime(0);
  const std::vector<uint8_t> bytes = formTemplate();
  const Hwnd dialog = createDialogIndirect(0, bytes.data(), bytes.size(), 0, dialogProc);
  if (!dialog) return 1;
  QWidget* view = topWidget(QStringLiteral("Form"));
  if (!view) return 1;
  pumpDialogsUntil([] { return false; }, 100);
  const bool saved = view->grab().toImage().save(QString::fromStdString(path));
  destroyWindow(dialog);
  // A logged Qt message fails the child even with the picture saved, so the parent sees a null
  // image.
  return saved && takeQtMessages().empty() ? 0 : 1;
}

}  // namespace
}  // namespace corvane::win::testing

int main(int argc, char** argv) {
  // The option is looked for before gtest or Xvfb start, since the child must do neither.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--offscreen-picture=", 0) == 0) {
      // 20 is the length of "--offscreen-picture=", so "--offscreen-picture=/tmp/a.png" leaves
      // "/tmp/a.png".
      return corvane::win::testing::drawOffscreenPicture(argc, argv, arg.substr(20));
    }
  }
  return corvane::win::testing::runTestsUnderXvfb(argc, argv);
}
