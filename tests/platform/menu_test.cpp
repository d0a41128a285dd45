// Menus: the records, the Qt menu bar made from them, the help item at the
// right end, commands, the client area under the bar and a cheap redraw.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

// One message as proc saw it; tests compare these records to learn what setMenu and menu choices
// sent.
struct Seen {
  uint16_t message;
  WParam wParam;
  LParam lParam;
};
std::vector<Seen> seen;

LResult proc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  // Both messages are recorded and still passed on, so defWindowProc does its normal work,
  // including closing the window in the last test.
  if (message == WM_COMMAND || message == WM_SIZE) seen.push_back({message, wParam, lParam});
  return defWindowProc(hwnd, message, wParam, lParam);
}

class MenuTest : public PlatformTest {
 protected:
  void SetUp() override {
    WndClass c;
    c.className = "MenuTest";
    c.wndProc = proc;
    registerClass(c);
    // The title "Menus" is the key by which qtBar and the close box test find the Qt window, so it
    // must change in all of these places together. The size given here is what getClientRect
    // reports while no menu is attached.
    hwnd = createWindow("MenuTest", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, 0, 0, 0);
    ASSERT_NE(hwnd, 0);
    // File with Open, Save, a separator and Exit; Run alone; Help at the right.
    file = createPopupMenu();
    appendMenu(file, MF_STRING, 1001, "&Open\tCtrl+O");
    appendMenu(file, MF_STRING, 1002, "&Save");
    appendMenu(file, MF_SEPARATOR, 0, nullptr);
    appendMenu(file, MF_STRING, 1003, "E&xit");
    bar = createMenu();
    appendMenu(bar, MF_POPUP, file, "&File");
    appendMenu(bar, MF_STRING, 2000, "&Run");
    appendMenu(bar, MF_STRING | MF_HELP, 3000, "&Help");
    // Creating the window can itself produce messages. They are delivered and then forgotten, so
    // that each test counts only what it causes.
    pump();
    seen.clear();
  }
  void TearDown() override {
    // Detach the bar before destroying it, so the window never holds a menu that is gone. Tests
    // that attached none pass through here too.
    setMenu(hwnd, 0);
    destroyMenu(bar);
    destroyWindow(hwnd);
    unregisterClass("MenuTest", 0);
    // Flushes what the destruction left in the queue, so it cannot reach the next test.
    pump();
    PlatformTest::TearDown();
  }
  // Qt runs first because its events can queue messages; the loop then empties the queue,
  // dispatching each message to its window procedure.
  static void pump() {
    letQtIn();
    Msg m;
    while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      translateMessage(m);
      dispatchMessage(m);
    }
  }
  // Searches afresh on each call and gives nullptr when no window has the title or the window has
  // no bar.
  QMenuBar* qtBar() const {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == QStringLiteral("Menus")) return w->findChild<QMenuBar*>();
    }
    return nullptr;
  }
  // Matches the full text, ampersand included, among the bar's own items and not those inside
  // popups. A bar must be attached before this is called.
  QAction* action(const QString& text) const {
    for (QAction* a : qtBar()->actions()) {
      if (a->text() == text) return a;
    }
    return nullptr;
  }
  Rect clientRect() const {
    Rect r;
    getClientRect(hwnd, &r);
    return r;
  }
  Hwnd hwnd = 0;
  Hmenu bar = 0;
  Hmenu file = 0;
};

TEST_F(MenuTest, TheBarTakesItsHeightFromTheClientArea) {
  EXPECT_EQ(clientRect(), (Rect{0, 0, 400, 200}));
  ASSERT_TRUE(setMenu(hwnd, bar));
  EXPECT_EQ(getMenu(hwnd), bar);
  ASSERT_NE(qtBar(), nullptr);
  const int height = qtBar()->height();
  EXPECT_GT(height, 10);
  // The bar is paid for by the client area: one 22 pixels high would leave 178 of the 200 rows.
  EXPECT_EQ(clientRect(), (Rect{0, 0, 400, 200 - height}));
  // Nothing was pumped since setMenu, so this single WM_SIZE was sent during the call and not
  // queued.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_SIZE);
  EXPECT_EQ(seen[0].lParam, makeLong(400, 200 - height));
  // The window stands at the screen's origin, so the client area's top left corner has moved down
  // by exactly the bar's height.
  EXPECT_EQ(clientToScreen(hwnd, {0, 0}), (Point{0, height}));
  seen.clear();
  setMenu(hwnd, 0);
  EXPECT_EQ(clientRect(), (Rect{0, 0, 400, 200}));
  ASSERT_EQ(seen.size(), 1u) << "the bar went";
  EXPECT_EQ(getMenuItemCount(bar), 3) << "setMenu(0) leaves the menu alone";
}

TEST_F(MenuTest, TheHelpItemStandsAtTheRightEnd) {
  setMenu(hwnd, bar);
  QMenuBar* qb = qtBar();
  ASSERT_NE(qb, nullptr);
  QAction* help = action(QStringLiteral("&Help"));
  QAction* run = action(QStringLiteral("&Run"));
  ASSERT_TRUE(help && run);
  const QRect h = qb->actionGeometry(help), r = qb->actionGeometry(run);
  // Eight pixels of slack allow for the style's margin: in a bar 400 wide, Help must reach at
  // least 392.
  EXPECT_GE(h.right(), qb->width() - 8) << "help ends at the bar's right edge";
  // A gap of 100 pixels is far more than normal item spacing, so it can only come from Help being
  // pushed to the end.
  EXPECT_GT(h.left(), r.right() + 100) << "a gap between Run and Help";
  // Without MF_HELP it follows Run.
  modifyMenu(bar, 3000, MF_BYCOMMAND | MF_STRING, 3000, "&Help");
  drawMenuBar(hwnd);
  // A redraw after a change may replace the actions, so the old pointers are not used again.
  help = action(QStringLiteral("&Help"));
  run = action(QStringLiteral("&Run"));
  EXPECT_LT(qb->actionGeometry(help).left(), qb->actionGeometry(run).right() + 20);
}

TEST_F(MenuTest, ChoosingAnItemSendsItsCommand) {
  setMenu(hwnd, bar);
  seen.clear();
  auto* popup = action(QStringLiteral("&File"))->menu();
  ASSERT_NE(popup, nullptr);
  std::vector<QString> texts;
  // Separators become "-", so the comparison checks their place as well as the texts.
  for (QAction* a : popup->actions()) texts.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("&Open\tCtrl+O"), QStringLiteral("&Save"), QStringLiteral("-"),
                                         QStringLiteral("E&xit")}));
  // The separator takes position 2, which makes Exit number 3.
  popup->actions()[3]->trigger();
  action(QStringLiteral("&Run"))->trigger();
  EXPECT_TRUE(seen.empty()) << "queued with the input, not sent from inside Qt";
  pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_COMMAND);
  EXPECT_EQ(seen[0].wParam, 1003);
  EXPECT_EQ(seen[0].lParam, 0);
  EXPECT_EQ(seen[1].wParam, 2000);
}

TEST_F(MenuTest, PopupsShowTheirStateWhenTheyOpenAndTheBarOnlyWhenRedrawn) {
  setMenu(hwnd, bar);
  QMenuBar* qb = qtBar();
  // Kept to compare addresses: an unchanged menu must keep the same action object through a
  // redraw.
  QAction* run = action(QStringLiteral("&Run"));
  // Nothing changed: redrawing keeps the bar as it is.
  drawMenuBar(hwnd);
  EXPECT_EQ(action(QStringLiteral("&Run")), run);
  // The call returns the previous state, and MF_BYCOMMAND finds 1002 although it sits in the File
  // popup and not in the bar itself.
  EXPECT_EQ(enableMenuItem(bar, 1002, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(checkMenuItem(bar, 1001, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(getMenuState(bar, 1002, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(getMenuState(bar, 1001, MF_BYCOMMAND), MF_CHECKED);
  QMenu* popup = action(QStringLiteral("&File"))->menu();
  // Emits the signal by hand, which brings the popup up to date without opening it on the screen.
  QMetaObject::invokeMethod(popup, "aboutToShow");
  EXPECT_TRUE(popup->actions()[0]->isChecked());
  EXPECT_FALSE(popup->actions()[1]->isEnabled());
  EXPECT_EQ(enableMenuItem(bar, 2000, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED), MF_ENABLED);
  EXPECT_TRUE(action(QStringLiteral("&Run"))->isEnabled()) << "the bar waits for drawMenuBar";
  drawMenuBar(hwnd);
  EXPECT_FALSE(action(QStringLiteral("&Run"))->isEnabled());
  EXPECT_EQ(qb, qtBar());
}

TEST_F(MenuTest, ItemsByPositionAndByCommand) {
  EXPECT_EQ(getMenuItemCount(file), 4);
  EXPECT_EQ(getSubMenu(bar, 0), file);
  // Run is a plain item, so it has no popup to return.
  EXPECT_EQ(getSubMenu(bar, 1), 0);
  EXPECT_EQ(getMenuItemID(bar, 1), 2000);
  EXPECT_EQ(getMenuItemID(bar, 0), -1) << "a popup has no id";
  // The count is in the high byte: four items give 4 after the shift by 8.
  EXPECT_EQ(getMenuState(bar, 0, MF_BYPOSITION) >> 8, 4) << "a popup's state holds its item count";
  // The new item goes in front of Save, so File now reads Open, New, Save, separator, Exit.
  ASSERT_TRUE(insertMenu(file, 1002, MF_BYCOMMAND | MF_STRING, 1010, "&New"));
  char text[32];
  EXPECT_EQ(getMenuString(bar, 1, text, sizeof text, MF_BYPOSITION), 4);
  EXPECT_STREQ(text, "&Run");
  EXPECT_EQ(getMenuString(file, 1, text, sizeof text, MF_BYPOSITION), 4);
  EXPECT_STREQ(text, "&New");
  EXPECT_TRUE(changeMenu(file, 0, "&Print", 1011, MF_APPEND | MF_STRING));
  // MF_APPEND ignores the position 0 passed above: the item lands behind the five others, at index
  // 5.
  EXPECT_EQ(getMenuItemID(file, 5), 1011);
  EXPECT_TRUE(deleteMenu(bar, 1010, MF_BYCOMMAND)) << "found inside the popup";
  EXPECT_EQ(getMenuItemCount(file), 5);
  // Removing keeps the popup, deleting destroys it.
  EXPECT_TRUE(removeMenu(bar, 0, MF_BYPOSITION));
  EXPECT_EQ(getMenuItemCount(file), 5);
  appendMenu(bar, MF_POPUP, file, "&File");
  // File was appended again behind Run and Help, hence position 2. The count of -1 below shows
  // that its handle died with the item.
  EXPECT_TRUE(deleteMenu(bar, 2, MF_BYPOSITION));
  EXPECT_EQ(getMenuItemCount(file), -1);
  EXPECT_EQ(enableMenuItem(bar, 9999, MF_BYCOMMAND), -1);
  EXPECT_FALSE(appendMenu(bar, MF_POPUP, 0x7FFE, "x")) << "no such popup";
}

TEST_F(MenuTest, AGreyedCloseInTheSystemMenuDisablesTheCloseBox) {
  const Hmenu sys = getSystemMenu(hwnd, false);
  ASSERT_NE(sys, 0);
  EXPECT_EQ(getMenuItemCount(sys), 7);
  enableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  QWidget* view = qtBar() ? qtBar()->window() : nullptr;
  // No menu is attached in this test, so there is no bar to start from and the window is found by
  // its title.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Menus")) view = w;
  }
  ASSERT_NE(view, nullptr);
  view->close();
  pump();
  EXPECT_TRUE(isWindow(hwnd)) << "the close box did nothing";
  // Reverting discards the greyed Close item, so the same close() that was ignored above now
  // destroys the window.
  EXPECT_EQ(getSystemMenu(hwnd, true), 0) << "reverted";
  view->close();
  pump();
  EXPECT_FALSE(isWindow(hwnd)) << "closed by the default processing";
  // TearDown expects a live window, so the closed one is replaced.
  hwnd = createWindow("MenuTest", "Menus", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, 0, 0, 0);
}

}  // namespace
}  // namespace corvane::win::testing
