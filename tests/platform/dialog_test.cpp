// Dialogs: the template reader, every control class through its messages
// and notifications, the dialog manager's keys, modal loops with timers and
// repaints going on, the message-filter hook, widgets freed with their
// windows, disabled owners.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/le_words.h"
#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

// One message as a window procedure received it, kept so that a test can look at it after the
// messages have been pumped.
struct Seen {
  Hwnd hwnd;
  uint16_t message;
  WParam wParam;
  LParam lParam;
};
// Shared by recordingDlgProc and ownerProc, in order of arrival. Tests clear it just before the
// step they examine, so that index 0 and the counts refer to that step.
std::vector<Seen> seen;
// What the dialog procedure answers to WM_INITDIALOG.
LResult initAnswer = 1;

// Keeps the order and any duplicates, so a test can demand exactly one command where sawCommand
// would accept several.
std::vector<Seen> commands() {
  std::vector<Seen> out;
  for (const Seen& s : seen) {
    if (s.message == WM_COMMAND) out.push_back(s);
  }
  return out;
}

// In WM_COMMAND wParam is the control's id, the high word of lParam the notification code and the
// low word the control's handle. The scroll messages put the control's handle in the high word
// instead.
bool sawCommand(WParam id, uint16_t code) {
  for (const Seen& s : seen) {
    if (s.message == WM_COMMAND && s.wParam == id && hiWord(static_cast<uint32_t>(s.lParam)) == code) return true;
  }
  return false;
}

// Returns 1 for the messages it records, which marks them as handled, and 0 for the rest, which
// leaves them to the dialog manager.
LResult recordingDlgProc(Hwnd dialog, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_INITDIALOG:
      seen.push_back({dialog, message, wParam, lParam});
      // An answer of 0 tells the dialog manager that the procedure has placed the focus itself, so
      // the focus has to be set before returning.
      if (!initAnswer) setFocus(getDlgItem(dialog, 120));
      return initAnswer;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      seen.push_back({dialog, message, wParam, lParam});
      return 1;
    default:
      return 0;
  }
}

LResult ownerProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  // Both messages are recorded, but WM_SYSCOMMAND stops here: passing SC_CLOSE on would destroy
  // the owner in the middle of a test. WM_PAINT goes on to the default handling, which validates
  // the window.
  if (message == WM_SYSCOMMAND || message == WM_PAINT) {
    seen.push_back({hwnd, message, wParam, lParam});
    if (message == WM_SYSCOMMAND) return 0;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

DialogItemTemplate item(int x, int y, int w, int h, uint16_t id, uint32_t style, const char* cls,
                        const char* text = "") {
  // WS_VISIBLE is added for every item, and the extra creation bytes stay empty.
  return DialogItemTemplate{x, y, w, h, id, style | WS_VISIBLE, cls, text, {}};
}

// One of every control class (ids by class: buttons 1xx, edits 12x ...).
DialogTemplate everyControl() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  t.x = 10;
  t.y = 10;
  // In dialog units; 200 x 160 becomes a client area of 400 x 320 pixels.
  t.width = 200;
  t.height = 160;
  t.caption = "Every control";
  // The order matters: Tab follows it, and so do the groups. WS_GROUP on 111 and next on 120 makes
  // 111 and 112 one group for the arrow keys. The default button has id 3 rather than IDOK, so the
  // Enter test can tell the two apart.
  t.items = {
      item(4, 4, 60, 10, 100, BS_CHECKBOX | WS_TABSTOP, "BUTTON", "&Plain"),
      item(4, 16, 60, 10, 101, BS_AUTOCHECKBOX | WS_TABSTOP, "BUTTON", "&Auto"),
      item(4, 28, 60, 10, 102, BS_AUTO3STATE | WS_TABSTOP, "BUTTON", "&Three"),
      item(70, 2, 60, 40, 110, BS_GROUPBOX, "BUTTON", "&Group"),
      item(74, 12, 50, 10, 111, BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, "BUTTON", "One"),
      item(74, 24, 50, 10, 112, BS_RADIOBUTTON, "BUTTON", "Two"),
      item(4, 44, 80, 12, 120, ES_LEFT | WS_BORDER | WS_TABSTOP | WS_GROUP, "EDIT"),
      item(4, 60, 80, 30, 121, ES_MULTILINE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, "EDIT"),
      item(90, 44, 40, 10, 130, SS_LEFT, "STATIC", "Na&me"),
      item(140, 4, 56, 40, 140, LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, "LISTBOX"),
      item(140, 50, 56, 60, 150, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "COMBOBOX"),
      item(4, 96, 120, 8, 160, SBS_HORZ, "SCROLLBAR"),
      item(10, 140, 40, 14, 3, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "BUTTON", "OK"),
      item(60, 140, 40, 14, 2, BS_PUSHBUTTON | WS_TABSTOP, "BUTTON", "Cancel"),
  };
  return t;
}

class DialogTest : public PlatformTest {
 protected:
  // Gives each test a visible owner window and an empty record. The second clear drops the paint
  // messages that showing the owner caused.
  void SetUp() override {
    seen.clear();
    initAnswer = 1;
    WndClass c;
    c.className = "DlgOwner";
    c.wndProc = ownerProc;
    c.background = getStockObject(WHITE_BRUSH);
    registerClass(c);
    owner = createWindow("DlgOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0);
    ASSERT_NE(owner, 0);
    pump();
    seen.clear();
  }
  // Goes from the inside out: the dialog before its owner, and the class after the windows that
  // use it. The isWindow checks allow for tests in which a window is already gone.
  void TearDown() override {
    if (dialog && isWindow(dialog)) destroyWindow(dialog);
    if (isWindow(owner)) destroyWindow(owner);
    unregisterClass("DlgOwner", 0);
    pump();
    PlatformTest::TearDown();
  }
  // Lets Qt deliver its events once, then empties the message queue. Tests call it after simulated
  // input, since the notifications may still be queued.
  static void pump() {
    letQtIn();
    Msg m;
    while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      // A message the dialog manager has taken, such as a Tab key, must not be dispatched again.
      if (isAnyDialogMessage(&m)) continue;
      translateMessage(m);
      dispatchMessage(m);
    }
  }
  // Keeps the handle in the fixture, where item, widget and text look for it and TearDown destroys
  // it. The template bytes are freed on return, so the dialog has to live without them. Gives 0 if
  // the dialog could not be made.
  Hwnd open(const DialogTemplate& t) {
    const std::vector<uint8_t> bytes = buildDialogTemplate(t);
    dialog = createDialogIndirect(0, bytes.data(), bytes.size(), owner, recordingDlgProc);
    pump();
    return dialog;
  }
  Hwnd item(int id) const { return getDlgItem(dialog, id); }
  // The widget Qt shows a control with: found by its place in the dialog.
  template <class W>
  W* widget(int id) const {
    // Converts the control's screen position to the dialog's client area and takes the first
    // widget of type W at exactly that spot. The type matters as well as the place; with no match
    // the result is null, which callers check where they keep the pointer.
    Rect r;
    getWindowRect(item(id), &r);
    const Point at = screenToClient(dialog, {r.left, r.top});
    for (QWidget* top : QApplication::topLevelWidgets()) {
      for (W* w : top->findChildren<W*>()) {
        if (w->pos() == QPoint(at.x, at.y) && w->isVisibleTo(top)) return w;
      }
    }
    return nullptr;
  }
  std::string text(int id) const {
    char buffer[256];
    getDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
  }
  Hwnd owner = 0;
  Hwnd dialog = 0;
};

// ---- Templates -------------------------------------------------------------------------
TEST(DialogTemplateTest, ReadsTheBytesTheDialogBuilderWrites) {
  // A header (style, count, x y w h, empty menu and class, caption) and one
  // edit item with class code 0x81, written byte by byte.
  std::vector<uint8_t> b(4);
  writeLe32(b.data(), WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
  // The item count, a single byte at offset 4, which the last check of this test changes.
  b.push_back(1);
  for (int v : {20, 30, 100, 16}) {
    b.resize(b.size() + 2);
    writeLe16(&b[b.size() - 2], static_cast<uint16_t>(v));
  }
  b.push_back(0);
  b.push_back(0);
  for (char c : std::string("Frage")) b.push_back(static_cast<uint8_t>(c));
  b.push_back(0);
  // 4 bytes of style, 1 of count, 8 of position and size, an empty menu and an empty class of 1
  // each, and the caption's closing NUL make 16.
  EXPECT_EQ(b.size(), std::string("Frage").size() + 16) << "a header is caption length + 16 bytes";
  const size_t header = b.size();
  for (int v : {28, 2, 44, 12, 3}) {
    b.resize(b.size() + 2);
    writeLe16(&b[b.size() - 2], static_cast<uint16_t>(v));
  }
  b.resize(b.size() + 4);
  writeLe32(&b[b.size() - 4], ES_LEFT | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE);
  b.push_back(0x81);
  for (char c : std::string("Hallo")) b.push_back(static_cast<uint8_t>(c));
  b.push_back(0);
  // The item ends with a count of extra bytes, here 0. Five words, the style, the class code, the
  // text's NUL and this count add up to 10 + 4 + 1 + 1 + 1 = 17.
  b.push_back(0);
  EXPECT_EQ(b.size() - header, std::string("Hallo").size() + 17) << "an item is text length + 17 bytes";

  DialogTemplate t;
  ASSERT_TRUE(parseDialogTemplate(b.data(), b.size(), &t));
  EXPECT_EQ(t.style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ((std::vector<int>{t.x, t.y, t.width, t.height}), (std::vector<int>{20, 30, 100, 16}));
  EXPECT_EQ(t.caption, "Frage");
  EXPECT_TRUE(t.className.empty());
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].className, "EDIT");
  EXPECT_EQ(t.items[0].id, 3);
  EXPECT_EQ(t.items[0].text, "Hallo");
  EXPECT_EQ((std::vector<int>{t.items[0].x, t.items[0].y, t.items[0].width, t.items[0].height}),
            (std::vector<int>{28, 2, 44, 12}));
  // Writing it again gives the same bytes.
  EXPECT_EQ(buildDialogTemplate(t), b);
  // Cut short anywhere, or with more items counted than present: refused.
  for (size_t n = 0; n < b.size(); ++n) EXPECT_FALSE(parseDialogTemplate(b.data(), n, &t)) << n;
  // The header now announces two items while the bytes hold one, so the reader has to notice that
  // the data ends too early.
  b[4] = 2;
  EXPECT_FALSE(parseDialogTemplate(b.data(), b.size(), &t));
}

TEST(DialogTemplateTest, FontsNamedClassesNumbersAndExtraBytes) {
  DialogTemplate t;
  // DS_SETFONT is what puts the point size and face name into the template.
  t.style = WS_POPUP | DS_SETFONT;
  t.pointSize = 8;
  t.faceName = "Helv";
  t.items.push_back({1, 2, 3, 4, 5, WS_CHILD, "MyClass", "x", {1, 2, 3}});
  // The lower-case name must still be recognised as a built-in class. It is stored as a code,
  // which is why it returns in capitals, while "MyClass" is stored as text and returns unchanged.
  t.items.push_back({0, 0, 8, 8, 6, SS_ICON, "static", "", {}});
  std::vector<uint8_t> bytes = buildDialogTemplate(t);
  DialogTemplate back;
  ASSERT_TRUE(parseDialogTemplate(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.pointSize, 8);
  EXPECT_EQ(back.faceName, "Helv");
  EXPECT_EQ(back.items[0].className, "MyClass");
  EXPECT_EQ(back.items[0].extra, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(back.items[1].className, "STATIC") << "written as its class code";
  // A resource number in place of a text (an icon) reads as no text.
  std::vector<uint8_t> numbered = {0, 0, 0, 0x80, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  numbered.resize(numbered.size() + 14);  // x, y, width, height, id, style
  // The class code for STATIC, then 0xFF to announce a number in place of a text, the number
  // 0x7F01 with its low byte first, and no extra bytes. A reader that took 0xFF for a character
  // would lose its place.
  for (uint8_t b : {0x82, 0xFF, 0x01, 0x7F, 0x00}) numbered.push_back(b);
  ASSERT_TRUE(parseDialogTemplate(numbered.data(), numbered.size(), &back));
  EXPECT_EQ(back.items[0].text, "");
  EXPECT_EQ(back.items[0].className, "STATIC");
}

// ---- Controls ----------------------------------------------------------------------------
TEST_F(DialogTest, DialogUnitsAreTwoPixelsEachWay) {
  ASSERT_NE(open(everyControl()), 0);
  Rect client;
  getClientRect(dialog, &client);
  EXPECT_EQ(client, (Rect{0, 0, 400, 320}));
  // The place of edit 120 in dialog units: x 4 to 4 + 80, y 44 to 44 + 12. Doubled, it must equal
  // the rectangle of the real control, so mapDialogRect and the layout agree.
  Rect r{4, 44, 84, 56};
  ASSERT_TRUE(mapDialogRect(dialog, &r));
  EXPECT_EQ(r, (Rect{8, 88, 168, 112}));
  Rect edit;
  getWindowRect(item(120), &edit);
  const Point at = screenToClient(dialog, {edit.left, edit.top});
  EXPECT_EQ((Rect{at.x, at.y, at.x + edit.width(), at.y + edit.height()}), r);
  // Placed in its owner's client area.
  Rect dr;
  getWindowRect(dialog, &dr);
  // The template's position of (10, 10) doubles to (20, 20) and counts from the owner's client
  // area, not from the screen.
  EXPECT_EQ((Point{dr.left, dr.top}), clientToScreen(owner, {20, 20}));
  EXPECT_FALSE(mapDialogRect(owner, &r)) << "not a dialog";
}

TEST_F(DialogTest, WindowTextCrossesToTheWidgetsAsUtf8) {
  ASSERT_NE(open(everyControl()), 0);
  // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  setDlgItemText(dialog, 120, "Gr\xFC\xDF" "e");
  ASSERT_NE(widget<QLineEdit>(120), nullptr);
  EXPECT_EQ(widget<QLineEdit>(120)->text(), QString::fromUtf8("Grüße"));
  EXPECT_EQ(text(120), "Gr\xFC\xDF" "e");
  // Counts ANSI bytes: five here, although the same text takes seven bytes in UTF-8.
  EXPECT_EQ(sendDlgItemMessage(dialog, 120, WM_GETTEXTLENGTH, 0, 0), 5);
  EXPECT_TRUE(sawCommand(120, EN_CHANGE)) << "setting an edit's text notifies";
  setDlgItemText(dialog, 100, "\x80 Euro");
  EXPECT_EQ(widget<QCheckBox>(100)->text(), QString::fromUtf8("€ Euro"));
  setWindowText(dialog, "Titel \xE4");
  EXPECT_EQ(widget<QCheckBox>(100)->window()->windowTitle(), QString::fromUtf8("Titel ä"));
}

TEST_F(DialogTest, ButtonsPlainStylesOnlyNotifyAutoStylesToggle) {
  ASSERT_NE(open(everyControl()), 0);
  struct Case {
    int id;
    int afterOneClick;  // BM_GETCHECK after one click
    int afterTwo;
  } cases[] = {
      {100, 0, 0},  // BS_CHECKBOX: the program checks it
      {101, 1, 0},  // BS_AUTOCHECKBOX
      {102, 1, 2},  // BS_AUTO3STATE: checked, then indeterminate
      {111, 0, 0},  // BS_RADIOBUTTON
  };
  for (const Case& c : cases) {
    QAbstractButton* b = widget<QAbstractButton>(c.id);
    ASSERT_NE(b, nullptr) << c.id;
    // Cleared before the first click, so that the BN_CLICKED found below belongs to this button.
    seen.clear();
    const QPoint box(6, b->height() / 2);  // on the box, not past the text
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, box);
    pump();
    EXPECT_TRUE(sawCommand(c.id, BN_CLICKED)) << c.id;
    // The plain styles must read 0 even though a Qt button checks itself when clicked: the layer
    // has to undo that and leave the state to the program.
    EXPECT_EQ(isDlgButtonChecked(dialog, c.id), c.afterOneClick) << c.id;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, box);
    pump();
    EXPECT_EQ(isDlgButtonChecked(dialog, c.id), c.afterTwo) << c.id;
  }
  // What the program sets, the widget shows.
  checkDlgButton(dialog, 100, 1);
  EXPECT_TRUE(widget<QCheckBox>(100)->isChecked());
  // Takes the first and last id of the group and the one to check, so 111 is unchecked as 112 is
  // checked.
  checkRadioButton(dialog, 111, 112, 112);
  EXPECT_EQ(isDlgButtonChecked(dialog, 111), 0);
  EXPECT_EQ(isDlgButtonChecked(dialog, 112), 1);
  EXPECT_TRUE(widget<QRadioButton>(112)->isChecked());
  EXPECT_FALSE(widget<QRadioButton>(111)->isChecked());
  EXPECT_EQ(sendDlgItemMessage(dialog, 3, BM_GETCHECK, 0, 0), 0) << "a push button has no check";
  EXPECT_TRUE(widget<QPushButton>(3)->isDefault());
  // The group box lets the mouse through and shows its title without '&'.
  EXPECT_EQ(widget<QGroupBox>(110)->title(), QStringLiteral("Group"));
}

TEST_F(DialogTest, EditsLimitsLinesAndSelection) {
  ASSERT_NE(open(everyControl()), 0);
  const Hwnd edit = item(120);
  // The limit is in wParam; of the six letters typed below, four are taken.
  sendMessage(edit, EM_LIMITTEXT, 4, 0);
  setFocus(edit);
  seen.clear();
  QTest::keyClicks(widget<QLineEdit>(120), "abcdef");
  pump();
  EXPECT_EQ(text(120), "abcd") << "typing stops at the limit";
  EXPECT_TRUE(sawCommand(120, EN_CHANGE));
  EXPECT_EQ(widget<QLineEdit>(120)->text(), QStringLiteral("abcd"));
  // The low word is the start and the high word the end, which is not included: 1 to 3 in "abcd"
  // selects "bc", and replacing it gives "aXd".
  sendMessage(edit, EM_SETSEL, 0, makeLong(1, 3));
  EXPECT_EQ(sendMessage(edit, EM_GETSEL, 0, 0), makeLong(1, 3));
  EXPECT_EQ(widget<QLineEdit>(120)->selectedText(), QStringLiteral("bc"));
  sendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LParam>("X"));
  EXPECT_EQ(text(120), "aXd");
  // Characters a program sends type as the user's do, Backspace too.
  sendMessage(edit, WM_CHAR, '\b', 0);
  // The caret stands after the replaced text, so Backspace removes the X and the y takes its
  // place.
  sendMessage(edit, WM_CHAR, 'y', 0);
  EXPECT_EQ(text(120), "ayd");

  const Hwnd multi = item(121);
  // The window text keeps CR LF while the widget holds a bare LF, so positions differ between the
  // two from the second line on.
  setWindowText(multi, "eins\r\nzwei\r\ndrei");
  EXPECT_EQ(widget<QPlainTextEdit>(121)->toPlainText(), QStringLiteral("eins\nzwei\ndrei"));
  EXPECT_EQ(sendMessage(multi, EM_GETLINECOUNT, 0, 0), 3);
  uint8_t line[16] = {};
  // EM_GETLINE reads the buffer's size from its first word before writing the text over it. A full
  // buffer gets no closing NUL, so the string below is built with its length.
  writeLe16(line, 3);
  EXPECT_EQ(sendMessage(multi, EM_GETLINE, 1, reinterpret_cast<LParam>(line)), 3) << "cut to the buffer's size";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(line), 3), "zwe");
  // Positions count CR and LF: "eins" and "zwei" take 4 + 2 bytes each, so the third line starts
  // at 12.
  EXPECT_EQ(sendMessage(multi, EM_LINEINDEX, 2, 0), 12);
  // Typing into it keeps CR LF in the window text.
  setFocus(multi);
  // An empty selection at 4 puts the caret behind "eins", before its line end.
  sendMessage(multi, EM_SETSEL, 0, makeLong(4, 4));
  QTest::keyClick(widget<QPlainTextEdit>(121), Qt::Key_Exclam, Qt::NoModifier);
  pump();
  EXPECT_EQ(text(121), "eins!\r\nzwei\r\ndrei");
}

TEST_F(DialogTest, ListAndComboBoxes) {
  ASSERT_NE(open(everyControl()), 0);
  const Hwnd list = item(140);
  // Added out of order and in mixed case: sorting by byte value would put "Birne" and "Pflaume"
  // before "apfel".
  for (const char* s : {"Pflaume", "apfel", "Birne"}) sendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
  EXPECT_EQ(sendMessage(list, LB_GETCOUNT, 0, 0), 3);
  char buffer[32];
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    sendMessage(list, LB_GETTEXT, i, reinterpret_cast<LParam>(buffer));
    order.push_back(buffer);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"apfel", "Birne", "Pflaume"})) << "LBS_SORT ignores case";
  EXPECT_EQ(sendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(sendMessage(list, LB_SETCURSEL, 2, 0), 2);
  QListWidget* lw = widget<QListWidget>(140);
  ASSERT_NE(lw, nullptr);
  EXPECT_EQ(lw->currentRow(), 2);
  EXPECT_EQ(lw->item(0)->text(), QStringLiteral("apfel"));
  EXPECT_FALSE(sawCommand(140, LBN_SELCHANGE)) << "the program's own choice does not notify";
  // The user's choice does, and a double click.
  QTest::mouseClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, lw->visualItemRect(lw->item(1)).center());
  pump();
  EXPECT_TRUE(sawCommand(140, LBN_SELCHANGE));
  EXPECT_EQ(sendMessage(list, LB_GETCURSEL, 0, 0), 1);
  QTest::mouseDClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, lw->visualItemRect(lw->item(1)).center());
  pump();
  EXPECT_TRUE(sawCommand(140, LBN_DBLCLK));
  // A start of -1 searches from the top. The match is by prefix and ignores case, so "bi" finds
  // "Birne" at index 1.
  EXPECT_EQ(sendMessage(list, LB_FINDSTRING, -1, reinterpret_cast<LParam>("bi")), 1);
  // The answer is the number of entries left, not the index removed.
  EXPECT_EQ(sendMessage(list, LB_DELETESTRING, 0, 0), 2);
  sendMessage(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(lw->count(), 0);

  const Hwnd combo = item(150);
  for (const char* s : {"rot", "gr\xFCn", "blau"}) sendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
  // This list has no sort style, so the entries keep the order they were added in and "GR" finds
  // index 1.
  EXPECT_EQ(sendMessage(combo, CB_SELECTSTRING, -1, reinterpret_cast<LParam>("GR")), 1);
  QComboBox* cb = widget<QComboBox>(150);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->currentText(), QString::fromUtf8("grün"));
  EXPECT_EQ(sendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LParam>(buffer)), 4);
  EXPECT_STREQ(buffer, "gr\xFCn");
  // The user picks another entry.
  seen.clear();
  // Qt sends this signal when a user picks an entry, not when a program sets the index. Raising it
  // directly stands for the user's choice, and the layer has to take the new index from the
  // signal.
  cb->activated(2);
  pump();
  EXPECT_TRUE(sawCommand(150, CBN_SELCHANGE));
  EXPECT_EQ(sendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  sendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(sendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(cb->count(), 0);
}

TEST_F(DialogTest, ScrollBarControlsStaticsFontsAndEnabling) {
  ASSERT_NE(open(everyControl()), 0);
  const Hwnd bar = item(160);
  setScrollRange(bar, SB_CTL, 0, 10, false);
  // The answer is the position before the change, hence 0.
  EXPECT_EQ(setScrollPos(bar, SB_CTL, 4, true), 0);
  EXPECT_EQ(sendMessage(bar, SBM_GETPOS, 0, 0), 4);
  QScrollBar* sb = widget<QScrollBar>(160);
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(sb->value(), 4);
  // Acts like a click beside the thumb. Qt would move the slider by itself, and the checks below
  // require it to be back at 4 until the program sets a new position.
  sb->triggerAction(QAbstractSlider::SliderPageStepAdd);
  pump();
  bool paged = false;
  for (const Seen& s : seen) {
    paged = paged || (s.message == WM_HSCROLL && s.wParam == SB_PAGEDOWN && hiWord(static_cast<uint32_t>(s.lParam)) == bar);
  }
  EXPECT_TRUE(paged) << "WM_HSCROLL with the code and the control";
  EXPECT_EQ(getScrollPos(bar, SB_CTL), 4) << "the program moves the thumb";
  EXPECT_EQ(sb->value(), 4);

  EXPECT_EQ(widget<QLabel>(130)->text(), QStringLiteral("Na&me"));
  // The control reports the same font handle back, and the widget's font has to change with it.
  sendDlgItemMessage(dialog, 120, WM_SETFONT, getStockObject(SYSTEM_FIXED_FONT), 0);
  EXPECT_EQ(sendDlgItemMessage(dialog, 120, WM_GETFONT, 0, 0), getStockObject(SYSTEM_FIXED_FONT));
  EXPECT_EQ(widget<QLineEdit>(120)->font().family(), QStringLiteral("Terminus (TTF)"));
  enableWindow(item(3), false);
  EXPECT_FALSE(widget<QPushButton>(3)->isEnabled());
  EXPECT_FALSE(isWindowEnabled(item(3)));
  enableWindow(item(3), true);
  EXPECT_TRUE(widget<QPushButton>(3)->isEnabled());
}

// ---- The dialog manager's keys -------------------------------------------------------------
TEST_F(DialogTest, TabEnterAndEscape) {
  initAnswer = 1;
  ASSERT_NE(open(everyControl()), 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].message, WM_INITDIALOG);
  EXPECT_EQ(seen[0].wParam, item(100)) << "wParam names the first tab stop";
  EXPECT_EQ(getFocus(), item(100)) << "which gets the focus";
  EXPECT_TRUE(widget<QCheckBox>(100)->hasFocus());
  // Tab walks the WS_TABSTOP controls in template order; Shift+Tab back.
  const int order[] = {101, 102, 111, 120, 121, 140, 150, 3, 2, 100};
  // Group box 110, radio button 112, static 130 and scroll bar 160 lack WS_TABSTOP and are
  // skipped. After the last button the walk wraps round to 100.
  for (int id : order) {
    // Fetched again for each key, because the focus has moved to another widget.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Tab);
    pump();
    EXPECT_EQ(getFocus(), item(id)) << id;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  pump();
  EXPECT_EQ(getFocus(), item(2));
  // Arrows move within a group: radio buttons are clicked as they are reached.
  setFocus(item(111));
  seen.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  pump();
  EXPECT_EQ(getFocus(), item(112));
  EXPECT_TRUE(sawCommand(112, BN_CLICKED));
  // Enter in an edit sends IDOK although the default push button is 3.
  setFocus(item(120));
  seen.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  pump();
  ASSERT_EQ(commands().size(), 1u);
  // The dialog has no control with the id IDOK, so this command comes from the dialog manager
  // itself.
  EXPECT_EQ(commands()[0].wParam, IDOK);
  // On a push button Enter sends its own id; Escape sends IDCANCEL.
  setFocus(item(3));
  seen.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  pump();
  ASSERT_EQ(commands().size(), 2u);
  EXPECT_EQ(commands()[0].wParam, 3);
  EXPECT_EQ(commands()[1].wParam, IDCANCEL);
  EXPECT_EQ(loWord(static_cast<uint32_t>(commands()[1].lParam)), item(2)) << "the Cancel button";
  // Alt and a marked letter clicks that button; a static's letter passes
  // the focus to the control after it.
  seen.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
  pump();
  EXPECT_TRUE(sawCommand(101, BN_CLICKED));
  EXPECT_EQ(getFocus(), item(101));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
  pump();
  // The letter belongs to static 130, which cannot take the focus; the list box is the item after
  // it.
  EXPECT_EQ(getFocus(), item(140));
}

TEST_F(DialogTest, AProcedureThatSetsTheFocusKeepsIt) {
  // Read by recordingDlgProc during creation, so it has to be set before open. SetUp puts it back
  // to 1.
  initAnswer = 0;
  DialogTemplate t = everyControl();
  ASSERT_NE(open(t), 0);
  EXPECT_EQ(getFocus(), item(120)) << "WM_INITDIALOG answered 0 and set the focus";
}

// ---- Modal loops ------------------------------------------------------------------------------
int ticks = 0;
// These are globals because the timer, window and hook procedures are plain functions without a
// pointer to the test.
int otherPaints = 0;
Hwnd modal = 0;
Hwnd other = 0;

// Runs from the modal loop. Each tick asks for a repaint of the other window, and the third ends
// the dialog with 42, which dialogBoxIndirect then returns.
void tick(Hwnd, uint16_t, uint16_t, uint32_t) {
  ++ticks;
  invalidateRect(other, nullptr, false);
  if (ticks == 3) endDialog(modal, 42);
}

LResult otherProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_PAINT) ++otherPaints;
  return defWindowProc(hwnd, message, wParam, lParam);
}

std::vector<uint16_t> filtered;
int filterCode = -1;

// The answer 0 lets the message go on to the dialog, so watching does not change what the loop
// does.
LResult filter(int code, WParam, LParam lParam) {
  filterCode = code;
  filtered.push_back(reinterpret_cast<Msg*>(lParam)->message);
  return 0;
}

LResult modalProc(Hwnd dialog, uint16_t message, WParam, LParam) {
  if (message == WM_INITDIALOG) {
    modal = dialog;
    // Posted before the loop reads its first message; finding it in the filtered list proves that
    // the hook was asked about ordinary posted messages.
    postMessage(dialog, WM_USER + 7, 0, 0);
    // The timer belongs to no window, so its messages carry no dialog handle and the loop must
    // still deliver them to tick.
    setTimer(0, 0, 5, tick);
  }
  return 0;
}

TEST_F(DialogTest, AModalLoopKeepsTimersRepaintsAndHooksGoing) {
  WndClass c;
  c.className = "DlgOther";
  c.wndProc = otherProc;
  registerClass(c);
  other = createWindow("DlgOther", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 320, 0, 50, 50, 0, 0, 0);
  pump();
  // Reset after the pump, so the first paint of the new window is not counted.
  ticks = otherPaints = 0;
  filtered.clear();
  const Hhook hook = setWindowsHookEx(WH_MSGFILTER, filter, 0);
  ASSERT_NE(hook, 0);
  DialogTemplate t = everyControl();
  t.items.resize(2);
  const std::vector<uint8_t> bytes = buildDialogTemplate(t);
  // Does not return until tick has called endDialog, so the checks below see the finished state.
  const int result = dialogBoxIndirect(0, bytes.data(), bytes.size(), owner, modalProc);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(ticks, 3) << "the timer kept firing";
  // Three repaints are asked for, but the third comes with the end of the loop and may not be
  // drawn inside it.
  EXPECT_GE(otherPaints, 2) << "another window kept repainting";
  EXPECT_EQ(filterCode, MSGF_DIALOGBOX);
  EXPECT_NE(std::find(filtered.begin(), filtered.end(), WM_USER + 7), filtered.end())
      << "the hook saw the loop's messages";
  EXPECT_NE(std::find(filtered.begin(), filtered.end(), WM_TIMER), filtered.end());
  EXPECT_FALSE(isWindow(modal)) << "destroyed when it ended";
  EXPECT_TRUE(isWindowEnabled(owner)) << "the owner is enabled again";
  EXPECT_TRUE(unhookWindowsHookEx(hook));
  // Removing the same hook again must fail, which shows that the first call really took it out.
  EXPECT_FALSE(unhookWindowsHookEx(hook));
  killTimer(0, 1);
  destroyWindow(other);
  unregisterClass("DlgOther", 0);
}

// The hook that lets Page Down scroll a tall dialog: it takes the key and
// sends the dialog a scroll code instead; an older hook is asked by it.
Hwnd scrolled = 0;
// Kept because pageFilter has to name its own hook when it passes a message on to the older one.
Hhook pageHook = 0;
int olderAsked = 0;

LResult olderFilter(int, WParam, LParam) {
  ++olderAsked;
  return 0;
}

// Recognises the key by its scan code in bits 16 to 23 of lParam, turned into a virtual key. Page
// Down answers 1, so the dialog does not get the key; anything else goes to the older hook, whose
// answer is returned.
LResult pageFilter(int code, WParam wParam, LParam lParam) {
  auto* m = reinterpret_cast<Msg*>(lParam);
  if (code == MSGF_DIALOGBOX && m->message == WM_KEYDOWN &&
      mapVirtualKey((static_cast<uint32_t>(m->lParam) >> 16) & 0xFF, 1) == VK_NEXT) {
    sendMessage(scrolled, WM_VSCROLL, SB_PAGEDOWN, 0);
    return 1;
  }
  return callNextHookEx(pageHook, code, wParam, lParam);
}

TEST_F(DialogTest, AMessageFilterSeesTheMessagesOfAModelessDialog) {
  ASSERT_NE(open(everyControl()), 0);
  scrolled = dialog;
  olderAsked = 0;
  // Installed first, so it is the older of the two and is reached just through callNextHookEx.
  const Hhook older = setWindowsHookEx(WH_MSGFILTER, olderFilter, 0);
  pageHook = setWindowsHookEx(WH_MSGFILTER, pageFilter, 0);
  EXPECT_EQ(setWindowsHookEx(2, pageFilter, 0), 0) << "only the message filter";
  setFocus(item(120));
  seen.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
  pump();
  ASSERT_FALSE(seen.empty());
  // The first recorded message must be the scroll code, although the edit had the focus when Page
  // Down was pressed.
  EXPECT_EQ(seen[0].message, WM_VSCROLL);
  EXPECT_EQ(seen[0].wParam, SB_PAGEDOWN);
  EXPECT_EQ(text(120), "x") << "the other keys reach the control";
  EXPECT_GT(olderAsked, 0) << "the newer hook passed them on";
  unhookWindowsHookEx(pageHook);
  unhookWindowsHookEx(older);
}

// ---- Lifetime and owners ----------------------------------------------------------------------
TEST_F(DialogTest, WidgetsAreFreedWithTheirWindows) {
  // Taken with the owner already open, so its widgets are part of the base count.
  const int before = QApplication::allWidgets().size();
  const std::vector<uint8_t> bytes = buildDialogTemplate(everyControl());
  int during = 0;
  for (int i = 0; i < 20; ++i) {
    const Hwnd d = createDialogIndirect(0, bytes.data(), bytes.size(), owner, recordingDlgProc);
    ASSERT_NE(d, 0);
    during = std::max(during, static_cast<int>(QApplication::allWidgets().size()));
    destroyWindow(d);
    // Checked straight after destroyWindow, before events run again: a deletion put off until Qt's
    // next pass would fail here.
    EXPECT_EQ(QApplication::allWidgets().size(), before) << "dialog " << i << ": no widget waits for a later pass";
  }
  // The template has 14 controls, so at least 14 more widgets must exist while a dialog is open.
  EXPECT_GT(during, before + 13) << "a dialog has a widget for each control";
  EXPECT_FALSE(isWindow(getDlgItem(dialog, 100)));
}

TEST_F(DialogTest, ADisabledOwnerIgnoresItsCloseBox) {
  ASSERT_NE(open(everyControl()), 0);
  QWidget* ownerView = nullptr;
  // The owner's widget is found by its window title, which is why the fixture gives it one of its
  // own.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Owner")) ownerView = w;
  }
  ASSERT_NE(ownerView, nullptr);
  enableWindow(owner, false);
  EXPECT_FALSE(ownerView->isEnabled());
  seen.clear();
  ownerView->close();
  pump();
  for (const Seen& s : seen) EXPECT_NE(s.message, WM_SYSCOMMAND) << "a disabled window cannot be closed";
  enableWindow(owner, true);
  // The same call now arrives as SC_CLOSE. ownerProc does not pass it on, so the owner stays open
  // for the rest of the test.
  ownerView->close();
  pump();
  bool closed = false;
  for (const Seen& s : seen) closed = closed || (s.message == WM_SYSCOMMAND && s.wParam == SC_CLOSE);
  EXPECT_TRUE(closed);
  // A dialog's close box asks it to cancel.
  seen.clear();
  widget<QCheckBox>(100)->window()->close();
  pump();
  ASSERT_EQ(commands().size(), 1u);
  // Closing arrives as the same command that Escape and the Cancel button send, so a dialog
  // procedure needs one path for the three.
  EXPECT_EQ(commands()[0].wParam, IDCANCEL);
}

TEST_F(DialogTest, AMalformedTemplateMakesNoDialog) {
  const std::vector<uint8_t> bytes = buildDialogTemplate(everyControl());
  // A template cut short gives -1 from the modal call and 0 from the modeless one. The modal call
  // cannot use 0 for this, since that can be a dialog's own result.
  EXPECT_EQ(dialogBoxIndirect(0, bytes.data(), bytes.size() - 3, owner, recordingDlgProc), -1);
  EXPECT_EQ(createDialogIndirect(0, bytes.data(), 10, owner, recordingDlgProc), 0);
  DialogTemplate t = everyControl();
  // This template reads correctly and fails later, when the control is created, so the dialog
  // window made by then has to be removed again.
  t.items[0].className = "NoSuchClass";
  const std::vector<uint8_t> unknown = buildDialogTemplate(t);
  EXPECT_EQ(createDialogIndirect(0, unknown.data(), unknown.size(), owner, recordingDlgProc), 0);
  // The one window left is the fixture's owner.
  EXPECT_EQ(topLevelWindowCount(), 1) << "nothing was left behind";
  // From a memory block, as the dialog builder hands it over.
  const Hglobal block = globalAlloc(GMEM_MOVEABLE, static_cast<uint32_t>(bytes.size()));
  std::memcpy(globalLock(block), bytes.data(), bytes.size());
  globalUnlock(block);
  // This overload takes the block's handle and is given it unlocked. The block still belongs to
  // the caller, who frees it while the dialog is open.
  dialog = createDialogIndirect(0, block, owner, recordingDlgProc);
  EXPECT_NE(dialog, 0);
  globalFree(block);
}

}  // namespace
}  // namespace corvane::win::testing
