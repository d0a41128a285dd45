// The dialog builder through its exports: the template's bytes, the item
// kinds on the platform's controls, commands to the owner and its answers,
// the item operations, scrolling dialogs, nested dialogs, KILLDIALOG and
// the input dialog. A dialog runs modally, so each test drives it from
// steps that a timer runs inside the dialog's loop.
#include <QApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/le_words.h"
#include "qwin/qwin.h"
#include "tests/qwin/dialog_steps.h"

namespace qwin::testing {
namespace {

std::string readItem(int16_t id) {
  // The starting text shows whether QGETDLGITEM wrote at all: an item that reads nothing leaves
  // "unchanged", an empty item gives "".
  char buffer[512] = "unchanged";
  QGETDLGITEM(id, buffer, sizeof buffer);
  return buffer;
}

using DialogBuilderTest = DialogFixture;

std::vector<uint8_t> le32(uint32_t v) {
  uint8_t b[4];
  corvane::writeLe32(b, v);
  return {b, b + 4};
}

// Appends one item as the template stores it: five words, four style bytes, a class byte, the text
// with its zero and one more zero byte. That is 10 + 4 + 1 + 2 = 17 bytes besides the text, so
// "OK" takes 19.
void append(std::vector<uint8_t>& out, std::initializer_list<int> words16, uint32_t style, uint8_t cls,
            const std::string& text) {
  // Words go low byte first, and an id of -1 becomes FF FF.
  for (int w : words16) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
  }
  const auto s = le32(style);
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(cls);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  out.push_back(0);
}

// ---- The template ------------------------------------------------------------------------------
TEST_F(DialogBuilderTest, TheTemplateHasTheHeaderAndItemBytes) {
  // 0 means that the block was begun; it is not a slot number, since later begins return 0 too.
  ASSERT_EQ(QMAKEDIALOG(owner, 10, 20, 150, 80, 0, kBeginDialog, "Title"), 0);
  // The low byte is the kind, the high byte the limit: 11 | (5 << 8) is 0x050B, a push button with
  // limit 5.
  QMAKEDIALOG(owner, 4, 6, 40, 10, 7, static_cast<int16_t>(11 | (5 << 8)), "OK");
  QMAKEDIALOG(owner, 4, 20, 60, 12, -1, 18, "");
  std::vector<uint8_t> expected = le32(0x90C80000);  // WS_POPUP WS_VISIBLE WS_CAPTION WS_SYSMENU
  // After the style come the item count, the words 10, 20, 150 and 80, two zero bytes for no menu
  // and no class, and the caption with its zero. The count is still 1 here although two items were
  // added, because the real one is written when the dialog runs.
  for (int b : {1, 10, 0, 20, 0, 150, 0, 80, 0, 0, 0, int{'T'}, int{'i'}, int{'t'}, int{'l'}, int{'e'}, 0}) {
    expected.push_back(static_cast<uint8_t>(b));
  }
  ASSERT_EQ(expected.size(), 5u + 16u) << "a header is caption length + 16 bytes";
  append(expected, {4, 6, 40, 10, 7}, 0x50010000, 0x80, "OK");  // push button, WS_TABSTOP
  append(expected, {4, 20, 60, 12, -1}, 0x50810000, 0x81, "");  // edit, WS_BORDER WS_TABSTOP
  ASSERT_EQ(expected.size(), 21u + 19u + 17u) << "an item is text length + 17 bytes";
  const DialogBlock& b = block();
  EXPECT_EQ(b.tmpl, expected);
  ASSERT_EQ(b.items.size(), 2u);
  EXPECT_EQ(b.items[0].limit, 5) << "the type's high byte is the text limit";
  EXPECT_EQ(b.items[1].id, -1) << "the second item numbered by its count";
  EXPECT_EQ(b.focusItem, -1) << "the edit field takes the focus";
  // The edit field decides: 20 + 12 + 8 = 40, against 6 + 10 + 8 = 24 for the button.
  EXPECT_EQ(b.contentHeight, 40) << "the largest y + height + 8";

  // The framed kind: no caption, no special meaning of a negative height.
  ASSERT_EQ(QMAKEDIALOG(owner, 1, 2, 3, -4, 0, kBeginFramedDialog, ""), 0);
  const DialogBlock& framed = block();
  // The height is the word at bytes 11 and 12, after the style (4), the count (1) and three words
  // (6), so 13 bytes must be there before it is read.
  ASSERT_GE(framed.tmpl.size(), 13u);
  EXPECT_EQ(std::vector<uint8_t>(framed.tmpl.begin(), framed.tmpl.begin() + 4), le32(0x90400000));
  EXPECT_FALSE(framed.scrolling);
  EXPECT_EQ(corvane::readLe16Signed(&framed.tmpl[11]), -4);
}

TEST_F(DialogBuilderTest, RunningWritesTheItemCountThePlatformReads) {
  QMAKEDIALOG(owner, 10, 10, 100, 60, 0, kBeginDialog, "Count");
  for (int i = 0; i < 3; ++i) QMAKEDIALOG(owner, 4, 4 + 12 * i, 40, 10, static_cast<int16_t>(10 + i), 5, "x");
  run({[&](Hwnd d) {
    const DialogBlock& b = block();
    ASSERT_GT(b.tmpl.size(), 4u);
    // Byte 4, right behind the style, now holds the three items added above.
    EXPECT_EQ(b.tmpl[4], 3);
    DialogTemplate t;
    ASSERT_TRUE(parseDialogTemplate(b.tmpl.data(), b.tmpl.size(), &t));
    EXPECT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.caption, "Count");
    EXPECT_NE(getDlgItem(d, 12), 0);
    KILLDIALOG();
  }});
}

// ---- Item kinds ---------------------------------------------------------------------------------
TEST_F(DialogBuilderTest, EveryKindIsItsControlWithItsStyle) {
  struct Kind {
    int kind;
    const char* cls;
    uint32_t style;  // besides WS_CHILD and WS_VISIBLE
  };
  constexpr uint32_t TAB = WS_TABSTOP, BORDER = WS_BORDER, VS = WS_VSCROLL, HS = WS_HSCROLL;
  // Kind 99 stands for a number outside the list: it must come out as a plain STATIC with style 0,
  // like kind 27.
  const Kind kinds[] = {
      {1, "BUTTON", 2 | TAB},          {2, "STATIC", 3 | BORDER},
      {3, "STATIC", 5},                {4, "STATIC", 7},
      {5, "STATIC", 0},                {6, "EDIT", 0x1C4 | BORDER | VS | HS | TAB},
      {7, "LISTBOX", 3 | BORDER | VS}, {8, "SCROLLBAR", 1},
      {9, "SCROLLBAR", 0},             {10, "BUTTON", 7},
      {11, "BUTTON", 0 | TAB},         {12, "BUTTON", 4 | TAB},
      {13, "BUTTON", 1 | TAB},         {14, "BUTTON", 0x22 | TAB},
      {15, "BUTTON", 6 | TAB},         {16, "EDIT", 5 | BORDER | TAB},
      {17, "EDIT", 2 | BORDER | TAB},  {18, "EDIT", 0 | BORDER | TAB},
      {19, "LISTBOX", 1 | BORDER | VS}, {20, "STATIC", 1},
      {21, "STATIC", 2},               {22, "EDIT", 0 | TAB},
      {23, "EDIT", 0x80 | BORDER | TAB}, {24, "EDIT", 2 | TAB},
      {25, "EDIT", 0x82 | TAB},        {26, "COMBOBOX", 3 | VS | TAB},
      {27, "STATIC", 0},               {99, "STATIC", 0},
  };
  QMAKEDIALOG(owner, 0, 0, 240, 200, 0, kBeginDialog, "Kinds");
  for (const Kind& k : kinds) {
    // The grid has four columns, 50 units apart, and rows 14 units apart. Kind 5 lands in column 1
    // and row 1, at (54, 18), which the rectangle check below relies on. The id is 100 + kind, so
    // each control can be found by its kind.
    QMAKEDIALOG(owner, static_cast<int16_t>(4 + (k.kind % 4) * 50), static_cast<int16_t>(4 + (k.kind / 4) * 14), 40,
                10, static_cast<int16_t>(100 + k.kind), static_cast<int16_t>(k.kind), "k");
  }
  // Works on a copy, so that the count can be filled in for the parser without touching the block
  // that is run afterwards.
  std::vector<uint8_t> bytes = block().tmpl;
  ASSERT_GT(bytes.size(), 4u);
  bytes[4] = static_cast<uint8_t>(std::size(kinds));  // the count a run writes
  DialogTemplate t;
  ASSERT_TRUE(parseDialogTemplate(bytes.data(), bytes.size(), &t));
  ASSERT_EQ(t.items.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(t.items[i].style, kinds[i].style | WS_CHILD | WS_VISIBLE) << "kind " << kinds[i].kind;
    EXPECT_EQ(t.items[i].className, kinds[i].cls) << "kind " << kinds[i].kind;
  }
  run({[&](Hwnd d) {
    for (const Kind& k : kinds) {
      const Hwnd c = getDlgItem(d, 100 + k.kind);
      ASSERT_NE(c, 0) << "kind " << k.kind;
      char cls[32] = {};
      getClassName(c, cls, sizeof cls);
      EXPECT_STREQ(cls, k.cls) << "kind " << k.kind;
      // The platform keeps a control's own scroll bars apart from its style.
      EXPECT_EQ(static_cast<uint32_t>(getWindowLong(c, GWL_STYLE)) & ~(WS_CHILD | WS_VISIBLE | VS | HS),
                k.style & ~(VS | HS))
          << "kind " << k.kind;
    }
    // Dialog units are two pixels each way.
    const Rect r = itemRect(d, 105);
    // Position (54, 18) and size 40 by 10 in units give left 108, top 36, right 188 and bottom 56
    // in pixels.
    EXPECT_EQ(r, (Rect{2 * 54, 2 * 18, 2 * 54 + 80, 2 * 18 + 20}));
    // The first kind 13 item (of 13, 17, 18, 22 and up) has the focus.
    EXPECT_EQ(getFocus(), getDlgItem(d, 113));
    KILLDIALOG();
  }});
}

// ---- Commands -----------------------------------------------------------------------------------
TEST_F(DialogBuilderTest, CommandsReachTheOwnerAndAnAnswerOfZeroCloses) {
  QMAKEDIALOG(owner, 10, 10, 200, 120, 0, kBeginDialog, "Commands");
  QMAKEDIALOG(owner, 4, 4, 40, 12, 5, 11, "Close");
  QMAKEDIALOG(owner, 4, 20, 80, 12, 6, 18, "text");
  QMAKEDIALOG(owner, 4, 36, 80, 40, 7, 19, "");
  QMAKEDIALOG(owner, 100, 4, 60, 12, 9, 1, "Check");
  // Only the Close button's 5 is answered with 0, so the other commands can be collected while the
  // dialog stays open.
  answer = [](const Command& c) { return c.id == 5 ? 0 : 1; };
  Hwnd dialog = 0;
  run({[&](Hwnd d) {
         dialog = d;
         // The opening command has already reached the owner when the first step runs.
         ASSERT_EQ(commands.size(), 1u);
         EXPECT_EQ(commands[0].id, 0) << "the opening command";
         EXPECT_EQ(commands[0].dialog, d);
         EXPECT_EQ(commands[0].high, 0);
         sendMessage(getDlgItem(d, 9), BM_CLICK, 0, 0);
         setDlgItemText(d, 6, "typed");  // an edit field's change stays in the dialog
         const Hwnd list = getDlgItem(d, 7);
         // Of these two list notifications only the selection change is passed on, which is why 7
         // appears once in the ids below.
         sendMessage(d, WM_COMMAND, 7, makeLong(list, LBN_SETFOCUS));
         sendMessage(d, WM_COMMAND, 7, makeLong(list, LBN_SELCHANGE));
         // The key is posted, so the dialog's loop handles it after this step returns; its effect
         // belongs to the next step.
         postKey(getDlgItem(d, 6), VK_RETURN);
       },
       [&](Hwnd d) { postKey(getDlgItem(d, 6), VK_ESCAPE); },
       [&](Hwnd d) {
         EXPECT_TRUE(isWindow(d)) << "answers other than 0 keep it open";
         sendMessage(getDlgItem(d, 5), BM_CLICK, 0, 0);
       }});
  std::vector<uint16_t> ids;
  for (const Command& c : commands) ids.push_back(c.id);
  // In order: the opening command, the check box, the list's selection change, Enter, Escape and
  // the Close button. The edit field's new text adds no entry.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0, 9, 7, IDOK, IDCANCEL, 5}));
  EXPECT_FALSE(isWindow(dialog));
  EXPECT_EQ(current(), nullptr) << "the block is freed";
  EXPECT_TRUE(isWindowEnabled(owner));
}

TEST_F(DialogBuilderTest, EnterIsOkAndEscapeCancelWhateverHasTheFocus) {
  QMAKEDIALOG(owner, 10, 10, 200, 60, 0, kBeginDialog, "Keys");
  QMAKEDIALOG(owner, 4, 4, 40, 12, 5, 11, "Five");
  QMAKEDIALOG(owner, 50, 4, 40, 12, 6, 1, "Box");
  QMAKEDIALOG(owner, 4, 20, 80, 30, 7, 6, "");
  answer = [](const Command& c) { return c.id == IDCANCEL ? 0 : 1; };
  run({[&](Hwnd d) {
         // A focused push button would normally take Enter as its own click, which would show up
         // as command 5.
         setFocus(getDlgItem(d, 5));
         postKey(getDlgItem(d, 5), VK_RETURN);
       },
       [&](Hwnd d) {
         setFocus(getDlgItem(d, 7));  // a multi-line edit without ES_WANTRETURN
         postKey(getDlgItem(d, 7), VK_RETURN);
       },
       [&](Hwnd d) {
         setFocus(getDlgItem(d, 5));
         postKey(getDlgItem(d, 5), VK_ESCAPE);
       }});
  std::vector<uint16_t> ids;
  for (const Command& c : commands) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0, IDOK, IDOK, IDCANCEL})) << "not the focused button's 5";
  // The table's hook is back to 0 once the dialog has ended.
  EXPECT_EQ(dialogTable().hook, 0);
}

TEST_F(DialogBuilderTest, TheOpeningCommandCanCloseAtOnce) {
  QMAKEDIALOG(owner, 10, 10, 100, 60, 0, kBeginDialog, "Gone");
  answer = [](const Command&) { return 0; };
  // No steps are given because the answer to command 0 already ends the dialog. If it stayed open,
  // the timer would find the queue empty and record a failure.
  run({});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, 0);
}

TEST_F(DialogBuilderTest, TheCloseBoxIsOneCommandTwo) {
  QMAKEDIALOG(owner, 10, 10, 100, 60, 0, kBeginDialog, "Close box");
  QMAKEDIALOG(owner, 4, 4, 40, 12, 5, 11, "End");
  answer = [](const Command& c) { return c.id == 5 ? 0 : 1; };
  run({[&](Hwnd d) {
         EXPECT_EQ(sendMessage(d, WM_SYSCOMMAND, SC_MINIMIZE, 0), 1) << "refused";
         EXPECT_FALSE(isIconic(d));
         // Closes the dialog's Qt widget itself, as its close box does. The widget is found by its
         // title, so no other top-level window may use the same one.
         for (QWidget* w : QApplication::topLevelWidgets()) {
           if (w->windowTitle() == QStringLiteral("Close box")) w->close();
         }
       },
       [&](Hwnd d) {
         // Counted in the step after the close, when the command has arrived, and again after the
         // run, in case another one follows while the dialog shuts down.
         int twos = 0;
         for (const Command& c : commands) twos += c.id == IDCANCEL;
         EXPECT_EQ(twos, 1);
         sendMessage(getDlgItem(d, 5), BM_CLICK, 0, 0);
       }});
  int twos = 0;
  for (const Command& c : commands) twos += c.id == IDCANCEL;
  EXPECT_EQ(twos, 1) << "no second command 2 came late";
}

// ---- Limits -----------------------------------------------------------------------------------------
TEST_F(DialogBuilderTest, OneHundredItemsSixDialogsAndKillDialogFreesUnrunBlocks) {
  ASSERT_EQ(QMAKEDIALOG(owner, 0, 0, 100, 100, 0, kBeginDialog, "Many"), 0);
  // Ids run from 1 to 101, one more than a block keeps.
  for (int i = 0; i < 101; ++i) QMAKEDIALOG(owner, 0, 0, 4, 4, static_cast<int16_t>(i + 1), 5, "");
  EXPECT_EQ(block().items.size(), 100u) << "the 101st item is ignored";
  // One slot is taken by "Many", so the loop starts at 1 and fills the rest. The begin after it
  // must fail with -1.
  for (int i = 1; i < kDialogSlots; ++i) EXPECT_EQ(QMAKEDIALOG(owner, 0, 0, 10, 10, 0, kBeginDialog, ""), 0);
  EXPECT_EQ(QMAKEDIALOG(owner, 0, 0, 10, 10, 0, kBeginDialog, ""), -1) << "the seventh dialog";
  char buffer[8] = "kept";
  // The input dialog needs a slot of its own. With all of them taken it returns 0 at once and
  // leaves the buffer as it was.
  EXPECT_EQ(QINPUT(owner, "?", buffer, sizeof buffer, 5, -1, -1), 0) << "no block: nothing";
  EXPECT_STREQ(buffer, "kept");
  // A failed begin does not change which block is current: "Many" has 100 items, the last one
  // begun has none.
  EXPECT_EQ(block().items.size(), 0u) << "the current block is still the sixth";
  EXPECT_EQ(KILLDIALOG(), 1);
  for (const auto& slot : dialogTable().blocks) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(QMAKEDIALOG(owner, 0, 0, 10, 10, 0, kBeginDialog, ""), 0) << "begins work again";
  // Items and runs without a block begun do nothing.
  KILLDIALOG();
  EXPECT_EQ(QMAKEDIALOG(owner, 0, 0, 4, 4, 1, 5, ""), 0);
  EXPECT_EQ(QMAKEDIALOG(owner, 0, 0, 0, 0, 0, kRunDialog, nullptr), 0);
  // The one window is the owner; none of the blocks begun in this test opened a dialog.
  EXPECT_EQ(topLevelWindowCount(), 1);
}

// ---- Item operations ----------------------------------------------------------------------------
TEST_F(DialogBuilderTest, SettingAndReadingItems) {
  QMAKEDIALOG(owner, 0, 0, 240, 160, 0, kBeginDialog, "Items");
  QMAKEDIALOG(owner, 4, 4, 80, 12, 1, 26, "");
  QMAKEDIALOG(owner, 4, 20, 80, 12, 2, 1, "Box");
  QMAKEDIALOG(owner, 4, 36, 80, 12, 3, 12, "A");
  QMAKEDIALOG(owner, 4, 50, 80, 12, 4, 12, "B");
  QMAKEDIALOG(owner, 4, 64, 80, 12, 5, 12, "C");
  QMAKEDIALOG(owner, 4, 80, 80, 30, 6, 6, "multi");
  QMAKEDIALOG(owner, 100, 4, 80, 12, 7, 18, "");
  QMAKEDIALOG(owner, 100, 20, 80, 12, 8, 17, "right");
  run({[&](Hwnd d) {
    // Each ';' ends an entry and a leading '@' selects it without becoming part of its text. So
    // "red" is entry 0, "green" is entry 1 and selected, and "blue" is dropped.
    EXPECT_EQ(QSETDLGITEM(1, 0, 0, 0, "red;@green;blue"), 1);
    EXPECT_EQ(sendDlgItemMessage(d, 1, CB_GETCOUNT, 0, 0), 2) << "blue had no ';'";
    EXPECT_EQ(sendDlgItemMessage(d, 1, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(readItem(1), "green");
    // "greenish" stands first on purpose: a selection by prefix would stop there instead of at
    // "green".
    QSETDLGITEM(1, 0, 0, 0, "greenish;@green;");
    EXPECT_EQ(readItem(1), "green") << "the entry itself, not the first it begins";
    QSETDLGITEM(1, 0, 0, 0, "\x01" "ignored;");
    EXPECT_EQ(sendDlgItemMessage(d, 1, CB_GETCOUNT, 0, 0), 2) << "a text starting with 1 is not used";
    // The new list replaces the old one, and without an '@' the earlier selection is not carried
    // over.
    QSETDLGITEM(1, 0, 0, 0, "a;b;");
    EXPECT_EQ(readItem(1), "") << "nothing selected";

    // Flag 4 checks the box. The text starting with 1 leaves the caption alone, so "Box" is still
    // there.
    EXPECT_EQ(QSETDLGITEM(2, 0, 0, 4, "\x01"), 1);
    // For a check box the state is the return value, so no buffer is needed.
    EXPECT_EQ(QGETDLGITEM(2, nullptr, 0), 1);
    EXPECT_EQ(itemText(d, 2), "Box");
    // Without flag 4 the same call clears the check mark, while the ordinary text replaces the
    // caption.
    QSETDLGITEM(2, 0, 0, 2, "Box 2");
    EXPECT_EQ(QGETDLGITEM(2, nullptr, 0), 0);
    EXPECT_EQ(itemText(d, 2), "Box 2");
    EXPECT_EQ(getFocus(), getDlgItem(d, 2)) << "flags & 2 focuses";

    // The second and third arguments are the first and last id of the radio group. Checking 3 in
    // the group 3 to 5 therefore clears 5, which was checked just before.
    QSETDLGITEM(5, 3, 5, 4, "\x01");
    QSETDLGITEM(3, 3, 5, 4, "First");
    EXPECT_EQ(isDlgButtonChecked(d, 3), 1);
    EXPECT_EQ(isDlgButtonChecked(d, 5), 0);
    EXPECT_EQ(itemText(d, 3), "First");
    EXPECT_EQ(readItem(3), "unchanged") << "a radio button reads nothing";
    EXPECT_EQ(readItem(6), "unchanged") << "a multi-line edit reads nothing";

    const std::string longText(300, 'x');
    setDlgItemText(d, 7, longText.c_str());
    EXPECT_EQ(readItem(7), longText);
    // Ten bytes hold nine characters and the closing zero, so nine of the 300 come back.
    char small[10] = {};
    QGETDLGITEM(7, small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(9, 'x')) << "the buffer's capacity holds";
    EXPECT_EQ(readItem(8), "right");
    // No item has the id 99: setting it returns 0 and reading it leaves the buffer untouched.
    EXPECT_EQ(QSETDLGITEM(99, 0, 0, 0, "no"), 0);
    EXPECT_EQ(readItem(99), "unchanged");

    QSETDLGTITLE("Renamed");
    char title[32];
    getWindowText(d, title, sizeof title);
    EXPECT_STREQ(title, "Renamed");
    EXPECT_EQ(QENABLEITEM(d, 7, 0), 0);
    EXPECT_FALSE(isWindowEnabled(getDlgItem(d, 7)));
    EXPECT_EQ(QSETFOCUS(8), 1);
    EXPECT_EQ(getFocus(), getDlgItem(d, 8));
    KILLDIALOG();
  }});
}

// ---- Scrolling dialogs ------------------------------------------------------------------------------
TEST_F(DialogBuilderTest, AScrollingDialogScrollsByItsPageAndStopsAtItsContent) {
  // In this kind of dialog a negative height asks for scrolling: -60 is a page of 60 units, or 120
  // pixels.
  QMAKEDIALOG(owner, 10, 10, 120, -60, 0, kBeginDialog, "Tall");
  QMAKEDIALOG(owner, 4, 4, 60, 12, 3, 18, "top");
  QMAKEDIALOG(owner, 4, 200, 60, 10, 4, 5, "bottom");
  QMAKEDIALOG(owner, 80, 4, 10, 40, 5, 8, "");
  run({[&](Hwnd d) {
         int lo = -1, hi = -1;
         getScrollRange(d, SB_VERT, &lo, &hi);
         EXPECT_EQ(lo, 0);
         // The lowest item ends at 200 + 10, and 8 more make a content height of 218. Twice that
         // is 436 pixels, less the page of 120 leaves a limit of 316.
         EXPECT_EQ(hi, 2 * 218 - 120) << "twice the content height minus the client height";
         EXPECT_EQ(itemRect(d, 4).top, 400);
         // The key goes to the edit field, not to the dialog, and still has to scroll the dialog.
         postKey(getDlgItem(d, 3), VK_NEXT);
       },
       [&](Hwnd d) {
         EXPECT_EQ(getScrollPos(d, SB_VERT), 120) << "Page Down moves by the client height";
         // Items move up by the scroll position: 400 - 120 = 280.
         EXPECT_EQ(itemRect(d, 4).top, 280);
         // A scroll-bar item's own scrolling is not the dialog's.
         sendMessage(d, WM_VSCROLL, SB_PAGEDOWN, makeLong(0, getDlgItem(d, 5)));
         EXPECT_EQ(getScrollPos(d, SB_VERT), 120);
         sendMessage(d, WM_VSCROLL, SB_THUMBPOSITION, makeLong(1000, 0));
         EXPECT_EQ(getScrollPos(d, SB_VERT), 316) << "the thumb stops at the limit";
         sendMessage(d, WM_VSCROLL, SB_LINEUP, 0);
         // One line is 32 pixels: 316 - 32 = 284.
         EXPECT_EQ(getScrollPos(d, SB_VERT), 284);
         postKey(getDlgItem(d, 3), VK_PRIOR);
       },
       [&](Hwnd d) {
         // Page Up takes off the page of 120 again: 284 - 120 = 164.
         EXPECT_EQ(getScrollPos(d, SB_VERT), 164);
         sendMessage(d, WM_VSCROLL, SB_TOP, 0);
         EXPECT_EQ(itemRect(d, 4).top, 400);
         KILLDIALOG();
       }});
  EXPECT_EQ(dialogTable().hook, 0) << "the hook went with the dialog";
}

TEST_F(DialogBuilderTest, ContentShorterThanThePageDoesNotScroll) {
  QMAKEDIALOG(owner, 10, 10, 120, -100, 0, kBeginDialog, "Short");
  QMAKEDIALOG(owner, 4, 4, 60, 12, 3, 18, "");
  run({[&](Hwnd d) {
    int lo = -1, hi = -1;
    getScrollRange(d, SB_VERT, &lo, &hi);
    // The content is 4 + 12 + 8 = 24 units, or 48 pixels, on a page of 200. The difference of -152
    // becomes a limit of 0.
    EXPECT_EQ(hi, 0) << "the limit is never negative";
    sendMessage(d, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(getScrollPos(d, SB_VERT), 0);
    EXPECT_EQ(itemRect(d, 3).top, 8);
    KILLDIALOG();
  }});
}

// ---- Nested dialogs ---------------------------------------------------------------------------------
TEST_F(DialogBuilderTest, AnInnerDialogHasItsOwnBlockAndGivesTheOuterOneBack) {
  QMAKEDIALOG(owner, 10, 10, 160, 80, 0, kBeginDialog, "Outer");
  QMAKEDIALOG(owner, 4, 4, 60, 12, 5, 11, "Inner");
  QMAKEDIALOG(owner, 4, 20, 60, 12, 6, 18, "outer");
  Hwnd outer = 0, inner = 0;
  std::string readAfterInner;
  // The outer dialog's button builds and runs the inner one from within the owner's command
  // handler, so the run call returns only after the inner dialog has closed. Both dialogs have an
  // item 6, and its text tells which block is current.
  answer = [&](const Command& c) -> LResult {
    if (c.dialog == outer && c.id == 5) {
      QMAKEDIALOG(owner, 30, 40, 120, 60, 0, kBeginDialog, "Inner");
      QMAKEDIALOG(owner, 4, 4, 60, 12, 6, 18, "inner");
      QMAKEDIALOG(owner, 4, 20, 60, 12, 7, 11, "Done");
      QMAKEDIALOG(owner, 0, 0, 0, 0, 0, kRunDialog, nullptr);
      readAfterInner = readItem(6);
      return 1;
    }
    if (c.dialog == inner && c.id == 7) return 0;
    if (c.dialog == outer && c.id == IDCANCEL) return 0;
    return 1;
  };
  run({[&](Hwnd d) {
         outer = d;
         // This call does not return until the inner dialog is done. The next step still runs,
         // because the timer is armed before each step is called.
         sendMessage(getDlgItem(d, 5), BM_CLICK, 0, 0);  // runs the inner dialog inside
       },
       [&](Hwnd d) {
         inner = d;
         EXPECT_NE(inner, outer);
         EXPECT_FALSE(isWindowEnabled(outer)) << "the outer dialog waits for the inner one";
         EXPECT_EQ(readItem(6), "inner");
         Rect r;
         getWindowRect(inner, &r);
         // The position (30, 40) in units is (60, 80) in pixels, measured from the owner's client
         // area and not from the outer dialog.
         EXPECT_EQ((Point{r.left, r.top}), clientToScreen(owner, {60, 80})) << "placed in the owner's client area";
         // The owner answers the inner dialog's 7 with 0, which ends only that dialog; the next
         // step finds the outer one innermost again.
         sendMessage(getDlgItem(d, 7), BM_CLICK, 0, 0);
       },
       [&](Hwnd d) {
         EXPECT_EQ(d, outer) << "the inner dialog closed the outer one";
         EXPECT_TRUE(isWindowEnabled(outer));
         EXPECT_EQ(readItem(6), "outer");
         postKey(getDlgItem(d, 6), VK_ESCAPE);
       }});
  EXPECT_EQ(readAfterInner, "outer") << "the outer block is current again when the inner run returns";
  bool innerOpened = false;
  // Looked up in the record afterwards, because inner gets its value in the second step, later
  // than the inner dialog's opening command.
  for (const Command& c : commands) innerOpened = innerOpened || (c.dialog == inner && c.id == 0);
  EXPECT_TRUE(innerOpened);
}

TEST_F(DialogBuilderTest, KillDialogEndsARunningDialogWithoutACommand) {
  QMAKEDIALOG(owner, 10, 10, 100, 60, 0, kBeginDialog, "Killed");
  QMAKEDIALOG(owner, 4, 4, 40, 12, 5, 11, "B");
  run({[&](Hwnd d) {
    // Removes the opening command, so that whatever is recorded from here on came from the killed
    // dialog.
    commands.clear();
    EXPECT_EQ(KILLDIALOG(), 1);
    // Both messages use the handle after the kill, and neither the button nor the close command
    // may reach the owner.
    sendMessage(getDlgItem(d, 5), BM_CLICK, 0, 0);
    sendMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0);
  }});
  EXPECT_TRUE(commands.empty()) << "nothing of the killed dialog reached the owner";
  for (const auto& slot : dialogTable().blocks) EXPECT_EQ(slot, nullptr);
}

// ---- The input dialog -----------------------------------------------------------------------------
TEST_F(DialogBuilderTest, TheInputDialogTakesEnterAndTheRightButtonButNotEscape) {
  char buffer[256] = "old";
  int16_t result = -1;
  // QINPUT builds and runs its own dialog, so the steps are only queued here and run() is not
  // used.
  expectSteps({[&](Hwnd d) {
             Rect r;
             getWindowRect(d, &r);
             EXPECT_EQ((Point{r.left, r.top}), clientToScreen(owner, {40, 40})) << "(20, 20) for -1, -1";
             EXPECT_EQ(itemText(d, 3), "old");
             EXPECT_EQ(getFocus(), getDlgItem(d, 3));
             setDlgItemText(d, 3, "new text");
             // Handled after this step returns; the next step then finds the dialog still open.
             postKey(getDlgItem(d, 3), VK_ESCAPE);
           },
           [&](Hwnd d) {
             EXPECT_TRUE(isWindow(d)) << "Escape does not close it";
             postKey(getDlgItem(d, 3), VK_RETURN);
           }});
  result = QINPUT(owner, "Name", buffer, sizeof buffer, 10, -1, -1);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(stepsDone());
  EXPECT_STREQ(buffer, "new text");
  EXPECT_TRUE(commands.empty()) << "the input dialog sends its owner nothing";

  expectSteps({[&](Hwnd d) {
    setDlgItemText(d, 3, "clicked");
    // Posted rather than sent, so the step has returned before the click closes the dialog.
    postMessage(d, WM_RBUTTONDOWN, 0, makeLong(2, 2));
  }});
  EXPECT_EQ(QINPUT(owner, "Name", buffer, sizeof buffer, 10, 40, 20), 1);
  EXPECT_STREQ(buffer, "clicked");
}

TEST_F(DialogBuilderTest, TheInputDialogsMaximumIsClampedToTheBuffer) {
  struct Case {
    int16_t length;
    int16_t size;
    size_t kept;
  };
  // Lengths of 300, -1 and 0 all end at 254 when the buffer has room. With length 20 and a buffer
  // of 8 the buffer decides: 7 characters and the closing zero.
  for (const Case& c : {Case{300, 300, 254}, Case{-1, 300, 254}, Case{0, 300, 254}, Case{20, 8, 7}}) {
    std::vector<char> buffer(static_cast<size_t>(c.size), '\0');
    expectSteps({[&](Hwnd d) {
      // 400 characters are more than each maximum in the table, so the length that comes back is
      // the maximum itself.
      setDlgItemText(d, 3, std::string(400, 'y').c_str());
      postKey(getDlgItem(d, 3), VK_RETURN);
    }});
    EXPECT_EQ(QINPUT(owner, "?", buffer.data(), c.size, c.length, 5, 5), 1);
    EXPECT_EQ(std::string(buffer.data()), std::string(c.kept, 'y')) << "length " << c.length << ", size " << c.size;
  }
}

}  // namespace
}  // namespace qwin::testing
