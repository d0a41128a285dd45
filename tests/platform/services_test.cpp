// Message boxes, the clipboard, atoms, registered messages, window searches,
// modules and the version.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QWidget>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

// ---- Message boxes ----------------------------------------------------------------------
struct Asked {
  // What the hook was told about one box, kept so that a test can check it after messageBox() has
  // returned.
  Hwnd owner;
  std::string caption, text;
  uint16_t style;
};
std::vector<Asked> asked;
// What answeringHook() returns; each case sets it before it opens its box.
int hookAnswer = 0;

int answeringHook(void*, const MessageBoxRequest& box) {
  asked.push_back({box.owner, box.caption, box.text, box.style});
  return hookAnswer;
}

class MessageBoxTest : public PlatformTest {
 protected:
  void TearDown() override {
    // Removed here and not in the tests, so that a failed assertion cannot leave the hook in place
    // for the next test.
    setMessageBoxHook(nullptr, nullptr);
    PlatformTest::TearDown();
  }
};

TEST_F(MessageBoxTest, TheHookSeesEveryBoxAndAnswersEachButtonSet) {
  setMessageBoxHook(answeringHook, nullptr);
  // Each case gives the style, the hook's answer and the result expected from messageBox(). The
  // two differ when the box lacks the answered button: OK for a Yes/No box with the second button
  // as default becomes No.
  struct Case {
    uint16_t style;
    int answer;
    int result;
  } cases[] = {
      {MB_OK, IDOK, IDOK},
      {MB_OKCANCEL, IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT, IDABORT},
      {MB_ABORTRETRYIGNORE, IDRETRY, IDRETRY},
      {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDYES, IDYES},
      {MB_YESNO, IDNO, IDNO},
      {MB_RETRYCANCEL, IDRETRY, IDRETRY},
      // An answer the box has no button for counts as its default button.
      {MB_YESNO | MB_DEFBUTTON2, IDOK, IDNO},
      {MB_OK, IDCANCEL, IDOK},
  };
  for (const Case& c : cases) {
    asked.clear();
    hookAnswer = c.answer;
    EXPECT_EQ(messageBox(0, "Text \xE4", "Caption", c.style), c.result) << c.style << " " << c.answer;
    // Fatal, since asked[0] below needs an entry; exactly one also shows that the hook ran once
    // per box.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Caption");
    EXPECT_EQ(asked[0].text, "Text \xE4");
    EXPECT_EQ(asked[0].style, c.style);
  }
  EXPECT_EQ(topLevelWindowCount(), 0) << "an answered box is never shown";
}

TEST_F(MessageBoxTest, WithoutAHookOrADisplayABoxAnswersItsDefaultButton) {
  // Guards the cases below: they rely on a box being answered instead of shown, which is tied to
  // this platform.
  ASSERT_EQ(platformName(), "offscreen");
  struct Case {
    uint16_t style;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNO | MB_DEFBUTTON3, IDNO},  // past the last button: the last
      {MB_RETRYCANCEL, IDRETRY},
  };
  // MB_DEFBUTTON2 on Yes/No/Cancel picks the second button, so No. The null caption must be
  // accepted as well.
  for (const Case& c : cases) EXPECT_EQ(messageBox(0, "x", nullptr, c.style), c.answer) << c.style;
  EXPECT_EQ(topLevelWindowCount(), 0);
}

// Pressing keys in a box that is shown: a timer callback runs inside its
// modal loop.
struct Press {
  uint16_t vk;  // posted to the focused button
  // Clicks Yes directly and sends no key; vk is then unused.
  bool clickYes;
  // Filled in by pressInBox() with the labels found in the box.
  std::vector<std::string> buttons;
  bool iconRed = false;
};
// Global because a timer callback gets no pointer of the caller's; showAndPress() replaces it for
// each box.
Press press;

void pressInBox(Hwnd, uint16_t, uint16_t id, uint32_t) {
  const Hwnd box = getActiveWindow();
  char cls[16];
  getClassName(box, cls, sizeof cls);
  // The box is not active yet: return with the timer still running, so that the next tick tries
  // again.
  if (std::string(cls) != "#32770") return;
  // Stopped before anything is pressed, so that one box gets one round of input.
  killTimer(0, id);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Looks for the Qt widget behind the box by the caption that showAndPress() gives it.
    if (!top->isVisible() || top->windowTitle() != QStringLiteral("Frage")) continue;
    for (QPushButton* b : top->findChildren<QPushButton*>()) press.buttons.push_back(b->text().toStdString());
    const QImage picture = top->grab().toImage();
    // Samples the point x = 16, y = 28 of the grabbed picture. The limits below ask for a strong
    // red with little green, not for one exact colour.
    const QRgb icon = picture.pixel(12 + 4, 12 + 16);  // inside the icon's left edge
    press.iconRed = qRed(icon) > 150 && qGreen(icon) < 60;
  }
  if (press.clickYes) {
    sendMessage(getDlgItem(box, IDYES), BM_CLICK, 0, 0);
    return;
  }
  // Posted, so the box's own loop handles the key after this callback returns. The low word of the
  // last argument is the repeat count 1, the high word the scan code.
  postMessage(getFocus(), WM_KEYDOWN, press.vk, makeLong(1, mapVirtualKey(press.vk, 0)));
  if (press.vk == VK_ESCAPE) {
    // A box without Cancel ignores Escape: press Yes after it.
    postMessage(getDlgItem(box, IDYES), BM_CLICK, 0, 0);
  }
}

// The order matters: messageBox() does not return until the box is answered, so the press, the
// hook and the timer must be ready before it. The hook's 0 means no answer, which lets the box be
// shown even on the offscreen platform.
int showAndPress(uint16_t style, Press p) {
  press = std::move(p);
  setMessageBoxHook([](void*, const MessageBoxRequest&) { return 0; }, nullptr);
  setTimer(0, 0, 1, pressInBox);
  return messageBox(0, "Weiter?", "Frage", style);
}

TEST_F(MessageBoxTest, AShownBoxIsDrawnByTheLayerAndAnswersItsButtons) {
  // 213 in the BASIC statement: question icon, No as default, Yes/No/Cancel.
  EXPECT_EQ(showAndPress(MB_ICONHAND | MB_DEFBUTTON2 | MB_YESNOCANCEL, {VK_RETURN, false, {}}), IDNO)
      << "Enter presses the default button, which has the focus";
  // Holds the labels of the latest box alone, since each showAndPress() starts with an empty list.
  EXPECT_EQ(press.buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
  EXPECT_TRUE(press.iconRed) << "the stop icon is drawn at the box's left";
  EXPECT_EQ(showAndPress(MB_OKCANCEL, {VK_ESCAPE, false, {}}), IDCANCEL);
  EXPECT_EQ(showAndPress(MB_OK, {VK_ESCAPE, false, {}}), IDOK) << "Escape closes a box of OK alone";
  EXPECT_EQ(showAndPress(MB_YESNO, {VK_ESCAPE, false, {}}), IDYES) << "Escape does nothing without Cancel";
  // No is the default here, so IDYES can only come from the click.
  EXPECT_EQ(showAndPress(MB_YESNO | MB_DEFBUTTON2, {0, true, {}}), IDYES);
  EXPECT_EQ(press.buttons, (std::vector<std::string>{"&Yes", "&No"}));
}

TEST_F(MessageBoxTest, AShownBoxDisablesItsOwnerWhileItRuns) {
  WndClass c;
  c.className = "BoxOwner";
  c.wndProc = defWindowProc;
  registerClass(c);
  // Static, like the flag below, so that the timer's lambda can use it without a capture; a
  // capturing lambda would not convert to a function pointer.
  static Hwnd owner = 0;
  owner = createWindow("BoxOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0);
  static bool disabledMeanwhile = false;
  setMessageBoxHook([](void*, const MessageBoxRequest&) { return 0; }, nullptr);
  setTimer(0, 0, 1, [](Hwnd, uint16_t, uint16_t id, uint32_t) {
    killTimer(0, id);
    // Read while messageBox() is still running its loop; after it returns the owner is enabled
    // again.
    disabledMeanwhile = !isWindowEnabled(owner);
    // Enter on the focused OK button ends the box, without which messageBox() would not return.
    postMessage(getFocus(), WM_KEYDOWN, VK_RETURN, 0);
  });
  EXPECT_EQ(messageBox(owner, "x", "y", MB_OK), IDOK);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(isWindowEnabled(owner));
  // The window goes before its class, and before TearDown(), which fails the test for any
  // top-level window left.
  destroyWindow(owner);
  unregisterClass("BoxOwner", 0);
}

// ---- Clipboard ------------------------------------------------------------------------------
class ClipboardTest : public PlatformTest {
 protected:
  // Makes a global block with one byte more than the text; GMEM_ZEROINIT turns that byte into the
  // closing NUL.
  static Hglobal block(const std::string& bytes) {
    const Hglobal h = globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<uint32_t>(bytes.size() + 1));
    std::memcpy(globalLock(h), bytes.data(), bytes.size());
    globalUnlock(h);
    return h;
  }
  // Opens and closes the clipboard itself, so callers must not hold it open. The text is copied
  // while the block is locked and ends at the first NUL. Without data the result is empty and
  // *size stays untouched.
  static std::string read(uint16_t format, uint32_t* size = nullptr) {
    EXPECT_TRUE(openClipboard(0));
    const Hglobal h = getClipboardData(format);
    std::string out;
    if (h) {
      out = static_cast<const char*>(globalLock(h));
      if (size) *size = globalSize(h);
      globalUnlock(h);
    }
    closeClipboard();
    return out;
  }
};

TEST_F(ClipboardTest, TextRoundTripsBothWays) {
  const std::string ansi = "Gr\xFC\xDF" "e\r\nzwei";
  const QString linux = QString::fromUtf8("Grüße\nzwei");
  ASSERT_TRUE(openClipboard(0));
  EXPECT_FALSE(openClipboard(0)) << "open already";
  ASSERT_TRUE(emptyClipboard());
  // The block is handed over to the clipboard and not freed here.
  EXPECT_NE(setClipboardData(CF_TEXT, block(ansi)), 0);
  ASSERT_TRUE(closeClipboard());
  // Qt's side sees Unicode text with LF alone, although CR LF in Windows-1252 was set.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), linux);
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain;charset=utf-8")),
            linux.toUtf8());

  // Now the other direction: text set through Qt, as another program would, is read as CF_TEXT.
  QGuiApplication::clipboard()->setText(linux);
  EXPECT_TRUE(isClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(isClipboardFormatAvailable(CF_SYLK));
  uint32_t size = 0;
  EXPECT_EQ(read(CF_TEXT, &size), ansi);
  // "Grüße" is 5 bytes in Windows-1252, CR LF 2 and "zwei" 4: 11 bytes, and 12 with the NUL.
  EXPECT_EQ(size, ansi.size() + 1) << "the data and a NUL";
  // What Windows-1252 lacks becomes '?'; CR LF from elsewhere stays single.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\u03A9 a\r\nb"));
  EXPECT_EQ(read(CF_TEXT), "? a\r\nb");
}

TEST_F(ClipboardTest, SylkAndDifTravelUnderTheirOwnAndCalcsTypes) {
  ASSERT_TRUE(openClipboard(0));
  emptyClipboard();
  setClipboardData(CF_TEXT, block("1\t2"));
  setClipboardData(CF_SYLK, block("ID;P\r\nC;Y1;X1;K1\r\nE"));
  closeClipboard();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // The same bytes appear under both types, without the NUL that block() adds.
  EXPECT_EQ(mime->data(QString::fromLatin1(kSylkMimeType)), QByteArray("ID;P\r\nC;Y1;X1;K1\r\nE"));
  EXPECT_EQ(mime->data(QString::fromLatin1(kCalcSylkMimeType)), QByteArray("ID;P\r\nC;Y1;X1;K1\r\nE"));
  ASSERT_TRUE(openClipboard(0));
  EXPECT_EQ(countClipboardFormats(), 2);
  // Zero starts the enumeration, each format leads to the next in the order they were set, and
  // zero ends it.
  EXPECT_EQ(enumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(enumClipboardFormats(CF_TEXT), CF_SYLK);
  EXPECT_EQ(enumClipboardFormats(CF_SYLK), 0);
  closeClipboard();
  // DIF as LibreOffice Calc offers it.
  auto* calc = new QMimeData();
  calc->setData(QString::fromLatin1(kCalcDifMimeType), QByteArray("TABLE\r\n0,1\r\n\"\"\r\n"));
  // Qt's clipboard takes ownership of calc, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(calc);
  EXPECT_TRUE(isClipboardFormatAvailable(CF_DIF));
  EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(read(CF_DIF), "TABLE\r\n0,1\r\n\"\"\r\n");
  // Without opening nothing is set or got; other formats are not offered.
  EXPECT_EQ(setClipboardData(CF_TEXT, 0), 0);
  EXPECT_EQ(getClipboardData(CF_DIF), 0);
  ASSERT_TRUE(openClipboard(0));
  const Hglobal bitmap = block("x");
  EXPECT_EQ(setClipboardData(CF_BITMAP, bitmap), 0);
  // A refused block still belongs to the caller.
  globalFree(bitmap);
  emptyClipboard();
  closeClipboard();
  // Asking for a format works with the clipboard closed.
  EXPECT_FALSE(isClipboardFormatAvailable(CF_DIF)) << "emptied";
}

// ---- Atoms, registered messages, searches, modules --------------------------------------------
TEST(AtomTest, CountedStringsAndIntegerAtoms) {
  const Atom a = globalAddAtom("Corvane");
  // String atoms start at kFirstStringAtom, which keeps them apart from integer atoms such as 123
  // below.
  ASSERT_GE(a, kFirstStringAtom);
  // The second add raises the count to two, so the name disappears only with the second delete.
  EXPECT_EQ(globalAddAtom("CORVANE"), a) << "any case, counted twice";
  EXPECT_EQ(globalFindAtom("corvane"), a);
  char name[32];
  EXPECT_EQ(globalGetAtomName(a, name, sizeof name), 7);
  EXPECT_STREQ(name, "Corvane") << "as first added";
  // Zero means success; a failed delete returns the atom itself, as the third call shows.
  EXPECT_EQ(globalDeleteAtom(a), 0);
  EXPECT_EQ(globalFindAtom("Corvane"), a) << "one reference left";
  EXPECT_EQ(globalDeleteAtom(a), 0);
  EXPECT_EQ(globalFindAtom("Corvane"), 0);
  EXPECT_EQ(globalDeleteAtom(a), a) << "gone: deleting fails";
  EXPECT_EQ(globalGetAtomName(a, name, sizeof name), 0);
  // "#123" stands for the number itself, so nothing is counted and no delete is needed.
  EXPECT_EQ(globalAddAtom("#123"), 123);
  EXPECT_EQ(globalGetAtomName(123, name, sizeof name), 4);
  EXPECT_STREQ(name, "#123");
  EXPECT_EQ(globalAddAtom(""), 0);
  // Both an empty name and one of 256 characters are refused with 0.
  EXPECT_EQ(globalAddAtom(std::string(256, 'x').c_str()), 0);
  const Atom b = globalAddAtom("Other");
  EXPECT_NE(b, a) << "a freed atom is not handed out again at once";
  globalDeleteAtom(b);

  // Message numbers share the lower bound of string atoms and also ignore case: one name gives one
  // number, another name a different one.
  const uint16_t m = registerWindowMessage("corvane-ping");
  EXPECT_GE(m, kFirstStringAtom);
  EXPECT_EQ(registerWindowMessage("CORVANE-PING"), m);
  EXPECT_NE(registerWindowMessage("corvane-pong"), m);
  EXPECT_EQ(registerWindowMessage(""), 0);
}

TEST_F(PlatformTest, WindowSearchesModulesAndTheVersion) {
  WndClass c;
  c.className = "SearchMe";
  c.wndProc = defWindowProc;
  registerClass(c);
  const Hwnd a = createWindow("SearchMe", "Erster", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0);
  const Hwnd b = createWindow("SearchMe", "Zweiter", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0);
  EXPECT_EQ(findWindow("searchme", "ERSTER"), a);
  // Both windows match when no title is given. The one created last comes first in the list.
  EXPECT_EQ(findWindow("SearchMe", nullptr), b) << "the first in the window list";
  EXPECT_EQ(findWindow(nullptr, "Zweiter"), b);
  EXPECT_EQ(findWindow("Nothing", nullptr), 0);
  EXPECT_FALSE(isWindowVisible(a));
  EXPECT_TRUE(isWindowVisible(b));
  // Minimizing must show in isIconic(), and SW_RESTORE must undo it.
  showWindow(b, SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(isIconic(b));
  showWindow(b, SW_RESTORE);
  EXPECT_FALSE(isIconic(b));
  destroyWindow(a);
  destroyWindow(b);
  EXPECT_FALSE(isWindow(a));
  unregisterClass("SearchMe", 0);

  const Hinstance self = programInstance();
  char path[512];
  // Fatal, because path would otherwise be read without having been filled.
  ASSERT_GT(getModuleFileName(self, path, sizeof path), 0);
  std::string file = path;
  // Keeps what follows the last slash. With no slash, npos + 1 wraps to 0 and the whole string
  // stays.
  file = file.substr(file.rfind('/') + 1);
  EXPECT_EQ(getModuleHandle(file.c_str()), self);
  // This is the test program's own file name in capitals, so renaming the program breaks the
  // check.
  EXPECT_EQ(getModuleHandle("PLATFORM_TESTS"), self) << "without extension, any case";
  EXPECT_EQ(getModuleHandle("no-such-module"), 0);
  // The major version is the low byte of the result.
  EXPECT_GE(getVersion() & 0xFF, 3u) << "the major version the programs test for";
}

}  // namespace
}  // namespace corvane::win::testing
