// Menu bars from descriptions and their items' state; the clipboard.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "platform/win.h"
#include "qwin/qwin.h"
#include "tests/platform/qt_fixture.h"

namespace qwin::testing {
namespace {

using namespace corvane::win;

// Menus are built through QWINMENU and then checked twice: through the window calls for numbers
// and state, and through Qt's own actions for what the bar really shows.
class MenuTest : public corvane::win::testing::PlatformTest {
 protected:
  void SetUp() override {
    WndClass c;
    c.className = "MenuWindow";
    c.wndProc = defWindowProc;
    c.background = getStockObject(WHITE_BRUSH);
    registerClass(c);
    hwnd = createWindow("MenuWindow", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 200, 0, 0, 0);
    ASSERT_NE(hwnd, 0);
  }
  void TearDown() override {
    // Ends the library's state while the window still exists, so that neither menus nor numbering
    // reach the next test.
    WEP(0);
    destroyWindow(hwnd);
    unregisterClass("MenuWindow", 0);
    PlatformTest::TearDown();
  }
  std::string text(Hmenu menu, int position) const {
    char buffer[64] = {};
    getMenuString(menu, static_cast<uint16_t>(position), buffer, sizeof buffer, MF_BYPOSITION);
    return buffer;
  }
  // Finds the action on screen by the window's title, which must match the one given in SetUp. The
  // result is null when the bar is not shown or has no such entry.
  QAction* barAction(const QString& title) const {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() != QStringLiteral("Menus")) continue;
      if (auto* bar = w->findChild<QMenuBar*>()) {
        for (QAction* a : bar->actions()) {
          if (a->text() == title) return a;
        }
      }
    }
    return nullptr;
  }
  Hwnd hwnd = 0;
};

TEST_F(MenuTest, DescriptionsNumberTheirItemsAndTheHelpEntryStandsRight) {
  // The first word is the bar's entry and the rest its popup, divided by a comma or blanks, with
  // "___" as a separator. Entries number in thousands and items count on from there: Open is 1001,
  // Save 1002 and Exit 1003.
  QWINMENU(hwnd, "File,Open Save ___ Exit");
  QWINMENU(hwnd, "Run");
  QWINMENU(hwnd, ">>>Help");
  EXPECT_EQ(getMenu(hwnd), 0) << "attached only by #";
  QWINMENU(hwnd, "#");
  const Hmenu bar = getMenu(hwnd);
  ASSERT_NE(bar, 0);
  ASSERT_EQ(getMenuItemCount(bar), 3);
  const Hmenu file = getSubMenu(bar, 0);
  ASSERT_NE(file, 0);
  EXPECT_EQ(text(bar, 0), "File");
  std::vector<int> ids;
  for (int i = 0; i < getMenuItemCount(file); ++i) ids.push_back(getMenuItemID(file, i));
  EXPECT_EQ(ids, (std::vector<int>{1001, 1002, 0, 1003})) << "the separator takes no number";
  EXPECT_TRUE(getMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(text(file, 3), "Exit");
  // An entry without items is a command itself and carries the bare thousand, 2000 for the second
  // entry.
  EXPECT_EQ(getMenuItemID(bar, 1), 2000);
  EXPECT_EQ(getMenuItemID(bar, 2), 3000);
  EXPECT_EQ(text(bar, 2), "Help");
  EXPECT_TRUE(getMenuState(bar, 2, MF_BYPOSITION) & MF_HELP);
  EXPECT_FALSE(getMenuState(bar, 1, MF_BYPOSITION) & MF_HELP);
  ASSERT_NE(barAction(QStringLiteral("Help")), nullptr) << "the bar is shown";

  // The menu stays the one built on; an empty text removes it.
  QWINMENU(hwnd, "More");
  // The later description went into the menu already attached; it takes the fourth place, hence
  // 4000.
  QWINMENU(hwnd, "#");
  EXPECT_EQ(getMenu(hwnd), bar);
  EXPECT_EQ(getMenuItemID(bar, 3), 4000);
  QWINMENU(hwnd, "");
  EXPECT_EQ(getMenu(hwnd), 0);
  QWINMENU(hwnd, "Again");
  QWINMENU(hwnd, "#");
  EXPECT_EQ(getMenuItemID(getMenu(hwnd), 0), 1000) << "numbering starts afresh";
}

TEST_F(MenuTest, UnderscoresAreBlanksExceptAWordsFirstCharacter) {
  QWINMENU(hwnd, "Two_Words _Lead A__B");
  QWINMENU(hwnd, ">>>_Help_Me");
  QWINMENU(hwnd, "#");
  const Hmenu bar = getMenu(hwnd);
  const Hmenu popup = getSubMenu(bar, 0);
  // Blanks divide words, so a blank within a text is written as an underscore: "A__B" gives two of
  // them. The underscore that opens "_Lead" is kept.
  EXPECT_EQ(text(bar, 0), "Two Words");
  EXPECT_EQ(text(popup, 0), "_Lead");
  EXPECT_EQ(text(popup, 1), "A  B");
  EXPECT_EQ(text(bar, 1), " Help Me") << "\">>>\" comes off after the underscores became blanks";
}

TEST_F(MenuTest, TheBarTakesNineteenEntries) {
  QWINMENU(hwnd, "");
  // Offers E0 to E20, two more than fit; the surplus is dropped and the entries before it stay.
  for (int t = 0; t < 21; ++t) QWINMENU(hwnd, ("E" + std::to_string(t) + " a b").c_str());
  QWINMENU(hwnd, "#");
  const Hmenu bar = getMenu(hwnd);
  ASSERT_EQ(getMenuItemCount(bar), 19) << "the 20th would number into 20000, a dialog's codes";
  // Position 18 is the 19th entry and numbers from 19000, so its second item, "b", is 19002.
  EXPECT_EQ(getMenuItemID(getSubMenu(bar, 18), 1), 19002);
}

TEST_F(MenuTest, MenuItemGreysChecksAndRedrawsTheBarForItsOwnEntries) {
  QWINMENU(hwnd, "File Open Save");
  QWINMENU(hwnd, "Run");
  QWINMENU(hwnd, "#");
  const Hmenu bar = getMenu(hwnd);
  QAction* run = barAction(QStringLiteral("Run"));
  ASSERT_NE(run, nullptr);
  // The third argument enables and the fourth checks: 0 is off, 1 is on and -1 leaves that side
  // alone. The next call therefore removes the check mark and keeps the item grey.
  QMENUITEM(hwnd, 1001, 0, 1);
  // Looking up by command searches the popups too, so the bar's handle is enough for an item of
  // File.
  EXPECT_EQ(getMenuState(bar, 1001, MF_BYCOMMAND), MF_GRAYED | MF_DISABLED | MF_CHECKED);
  // Compares the pointers: a rebuilt bar would hold new actions.
  EXPECT_EQ(barAction(QStringLiteral("Run")), run) << "a popup's item does not rebuild the bar";
  QMENUITEM(hwnd, 1001, -1, 0);
  EXPECT_EQ(getMenuState(bar, 1001, MF_BYCOMMAND), MF_GRAYED | MF_DISABLED);
  QMENUITEM(hwnd, 1001, 1, -1);
  EXPECT_EQ(getMenuState(bar, 1001, MF_BYCOMMAND), 0);
  // 2000 stands on the bar itself, which has to be drawn again to show the change. From here the
  // action is looked up anew, as the old pointer may belong to the bar that was replaced.
  QMENUITEM(hwnd, 2000, 0, -1);
  ASSERT_NE(barAction(QStringLiteral("Run")), nullptr);
  EXPECT_FALSE(barAction(QStringLiteral("Run"))->isEnabled()) << "the bar's own entry is drawn again";
}

// ---- The clipboard -------------------------------------------------------------------------------
class ClipboardTest : public corvane::win::testing::PlatformTest {
 protected:
  void TearDown() override {
    WEP(0);
    PlatformTest::TearDown();
  }
  // The clipboard's text as QCLIPBOARD hands it out, and the block's size.
  std::string get(uint16_t format, uint32_t* size = nullptr) {
    // The second argument picks the operation: 1 gets, 2 puts, 3 asks whether the format is there.
    // A get returns the handle of a memory block, or 0 when there is nothing.
    const uint16_t block = QCLIPBOARD(0, 1, nullptr, format);
    if (!block) return "(none)";
    const auto* p = static_cast<const char*>(globalLock(block));
    const uint32_t n = globalSize(block);
    if (size) *size = n;
    // Copies the whole block by its size, including the closing NUL, before it is unlocked and
    // freed; that is why the expected texts below end in one.
    std::string out(p, n);
    globalUnlock(block);
    EXPECT_EQ(globalFree(block), 0) << "the caller frees the block";
    return out;
  }
};

TEST_F(ClipboardTest, PutGetAndAvailable) {
  EXPECT_EQ(QCLIPBOARD(0, 2, "caf\xE9 au lait", CF_TEXT), 1);
  EXPECT_EQ(QCLIPBOARD(0, 3, nullptr, CF_TEXT), 1);
  uint32_t size = 0;
  // The text has 12 characters, é being a single byte, and the NUL makes the block 13.
  EXPECT_EQ(get(CF_TEXT, &size), std::string("caf\xE9 au lait", 12) + '\0');
  EXPECT_EQ(size, 13u) << "n + 1 bytes ending in a NUL";
  EXPECT_EQ(QCLIPBOARD(0, 3, nullptr, CF_SYLK), 0);
  EXPECT_EQ(QCLIPBOARD(0, 1, nullptr, CF_SYLK), 0) << "a format that is not there";
  EXPECT_EQ(QCLIPBOARD(0, 2, "ID;P\r\nC;Y1;X1;K1\r\nE\r\n", CF_SYLK), 1);
  EXPECT_EQ(get(CF_SYLK), std::string("ID;P\r\nC;Y1;X1;K1\r\nE\r\n") + '\0');
  EXPECT_EQ(QCLIPBOARD(0, 3, nullptr, CF_TEXT), 0) << "a put empties the clipboard first";
  // An operation that does not exist is answered with 0.
  EXPECT_EQ(QCLIPBOARD(0, 9, "x", CF_TEXT), 0);
}

}  // namespace
}  // namespace qwin::testing
