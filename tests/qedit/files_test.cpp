// Files in the development window: encodings kept, changes never lost
// without asking, the disk watched, settings kept.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QTest>

#include "qedit/basic_lexer.h"
#include "qedit/editor_settings.h"
#include "qedit/find_bar.h"
#include "qedit/qsci.h"
#include "tests/qedit/qedit_fixture.h"

namespace corvane::qedit::testing {
namespace {

using Choice = EditorDialogs::SaveChoice;

TEST_F(QeditTest, EncodingsSurviveAnEditAndASave) {
  struct Case {
    const char* name;
    std::string bytes;
    FileEncoding encoding;
    std::string saved;  // after "' é\n" is typed at the start
  };
  // The first text is read as Windows-1252 because its byte 0xFC cannot occur in UTF-8. The typed
  // é is then saved as the one byte 0xE9, against 0xC3 0xA9 in the two UTF-8 files, and the mark
  // of the third file stays in front of the new first line.
  const Case cases[] = {
      {"ansi.bas", "PRINT \"Gr\xFC\xDF" "e \x80\"\r\n", FileEncoding::Windows1252,
       "' \xE9\r\nPRINT \"Gr\xFC\xDF" "e \x80\"\r\n"},
      {"utf8.bas", "PRINT \"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\"\n", FileEncoding::Utf8,
       "' \xC3\xA9\nPRINT \"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\"\n"},
      {"marked.bas", "\xEF\xBB\xBFX = 1\n", FileEncoding::Utf8WithMark, "\xEF\xBB\xBF' \xC3\xA9\nX = 1\n"},
  };
  for (const Case& c : cases) {
    QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
    ASSERT_TRUE(window().openFile(path)) << c.name;
    EXPECT_EQ(window().encoding(), c.encoding) << c.name;
    EXPECT_FALSE(window().isModified());
    window().textEdit()->setCursorPosition(0, 0);
    // A new line ends as the file's lines end.
    window().textEdit()->insert(QStringLiteral("' \u00E9"));
    // Index 3 is just behind the é, so Return splits the typed comment from the old first line.
    // The key goes through the editor, which picks the line end: CR LF in the first file, LF in
    // the others.
    window().textEdit()->setCursorPosition(0, 3);
    QTest::keyClick(window().textEdit(), Qt::Key_Return);
    EXPECT_TRUE(window().isModified());
    ASSERT_TRUE(window().save()) << c.name;
    EXPECT_EQ(readFile(path), c.saved) << c.name;
    EXPECT_FALSE(window().isModified());
  }
  EXPECT_TRUE(dialogs_.problems.empty());
}

TEST_F(QeditTest, ACharacterTheFileCannotHoldIsReportedBeforeSaving) {
  const std::string original = "X = 1\r\nPRINT \"\xE9\"\r\n";
  QString path = writeFile(QStringLiteral("ansi.bas"), original);
  ASSERT_TRUE(window().openFile(path));
  // Index 8 is the closing quote of the second line, so the check mark goes in front of it and is
  // reported as column 9, counted from 1.
  window().textEdit()->setCursorPosition(1, 8);
  window().textEdit()->insert(QStringLiteral("\u2713"));  // a check mark: not in Windows-1252

  EXPECT_FALSE(window().save());
  EXPECT_EQ(readFile(path), original);  // nothing written
  EXPECT_TRUE(window().isModified());
  ASSERT_EQ(dialogs_.problems.size(), 1u);
  EXPECT_TRUE(dialogs_.problems[0].contains(QStringLiteral("Line 2, column 9"))) << dialogs_.problems[0].toStdString();
  EXPECT_TRUE(dialogs_.problems[0].contains(QStringLiteral("U+2713")));
  // The failed save leaves the offending character selected. The removal below relies on that
  // selection.
  EXPECT_EQ(window().textEdit()->selectedText(), QStringLiteral("\u2713"));

  // Once it is gone, the file saves in its own encoding.
  window().textEdit()->removeSelectedText();
  // The euro sign does have a Windows-1252 form, the byte 0x80, so this save goes through and the
  // é before it keeps its byte 0xE9.
  window().textEdit()->insert(QStringLiteral("\u20AC"));
  ASSERT_TRUE(window().save());
  EXPECT_EQ(readFile(path), "X = 1\r\nPRINT \"\xE9\x80\"\r\n");
}

TEST_F(QeditTest, TheTitleMarksUnsavedChanges) {
  QString path = writeFile(QStringLiteral("title.bas"), "X = 1\n");
  window().openAtStart(path);
  EXPECT_TRUE(window().windowTitle().startsWith(QStringLiteral("title.bas")));
  EXPECT_FALSE(window().isWindowModified());
  window().textEdit()->insert(QStringLiteral("' "));
  EXPECT_TRUE(window().isWindowModified());
  // Undo brings the text back to its state at opening, which counts as unmodified again.
  window().textEdit()->undo();
  EXPECT_FALSE(window().isWindowModified());
  EXPECT_TRUE(commands_.empty());  // the shell named this file itself
}

TEST_F(QeditTest, ChangesAreNotLostWithoutAsking) {
  QString path = writeFile(QStringLiteral("keep.bas"), "X = 1\n");
  ASSERT_TRUE(window().openFile(path));
  window().textEdit()->insert(QStringLiteral("' edited\n"));

  // Each question takes the next answer from its queue. An answer has to be queued before the call
  // that asks, or the fixture fails the test.
  dialogs_.saveChoices = {Choice::Cancel};
  EXPECT_FALSE(window().newFile());
  EXPECT_EQ(text(), "' edited\nX = 1\n");

  // Save As: the new name is saved and announced.
  QString other = work_.filePath(QStringLiteral("other.bas"));
  // This queue serves both file dialogs, the one for saving here and the one for opening further
  // down.
  dialogs_.files = {other};
  ASSERT_TRUE(window().saveAs());
  EXPECT_EQ(readFile(other), "' edited\nX = 1\n");
  EXPECT_EQ(window().filePath(), other);
  EXPECT_EQ(editor_->fileName(), other.toStdString());

  // The cursor is still at the start of the text, since insert() does not move it. That is why
  // this line ends up above "' edited".
  window().textEdit()->insert(QStringLiteral("Y = 2\n"));
  dialogs_.saveChoices = {Choice::Save};
  EXPECT_TRUE(window().newFile());  // saved first
  EXPECT_EQ(readFile(other), "Y = 2\n' edited\nX = 1\n");
  EXPECT_EQ(text(), "");
  EXPECT_EQ(window().filePath(), QString());

  window().textEdit()->insert(QStringLiteral("Z = 3\n"));
  dialogs_.saveChoices = {Choice::Discard};
  dialogs_.files = {path};
  EXPECT_TRUE(window().openWithDialog());
  EXPECT_EQ(text(), "X = 1\n");
  // In order: the cancelled newFile(), saveAs(), the newFile() that saves, then the two questions
  // of openWithDialog(). The saving newFile() asks for no name, because other.bas is already
  // known.
  EXPECT_EQ(dialogs_.questions,
            (std::vector<QString>{"save changes", "save as", "save changes", "save changes", "open"}));
  // Every change of name went to the shell: keep.bas, other.bas, none, keep.bas.
  EXPECT_EQ(commands_, std::vector<uint16_t>(4, kFileNameCommand));
}

TEST_F(QeditTest, ClosingWithChangesAsksAndCanBeCancelled) {
  showActive();
  window().textEdit()->insert(QStringLiteral("X = 1\n"));
  dialogs_.saveChoices = {Choice::Cancel};
  EXPECT_FALSE(window().close());
  EXPECT_TRUE(window().isVisible());
  // A cancelled close must not reach the shell. The quit command goes out only once the window
  // really closes.
  EXPECT_TRUE(commands_.empty());

  dialogs_.saveChoices = {Choice::Discard};
  EXPECT_TRUE(window().close());
  EXPECT_EQ(commands_, std::vector<uint16_t>{kQuitCommand});
}

TEST_F(QeditTest, AFileChangedOnDiskIsReloaded) {
  QString path = writeFile(QStringLiteral("disk.bas"), "X = 1\n");
  ASSERT_TRUE(window().openFile(path));

  // Unchanged text: reloaded without a question, and undo brings it back.
  writeFile(QStringLiteral("disk.bas"), "X = 2\n");
  // Called directly, so that the result does not depend on when the file watcher reports the
  // change.
  window().checkFileOnDisk();
  EXPECT_EQ(text(), "X = 2\n");
  EXPECT_FALSE(window().isModified());

  // With unsaved changes: only when the user agrees.
  window().textEdit()->insert(QStringLiteral("' mine\n"));
  writeFile(QStringLiteral("disk.bas"), "X = 3\n");
  dialogs_.reloadAnswers = {false};
  window().checkFileOnDisk();
  EXPECT_EQ(text(), "' mine\nX = 2\n");
  // The answer queue is empty by now, so a second question would fail the test in the fixture as
  // well as lengthen the list of questions.
  window().checkFileOnDisk();  // the same change is not asked about twice
  EXPECT_EQ(dialogs_.questions, std::vector<QString>{"reload"});

  writeFile(QStringLiteral("disk.bas"), "X = 4\n");
  dialogs_.reloadAnswers = {true};
  window().checkFileOnDisk();
  EXPECT_EQ(text(), "X = 4\n");
  // The reload is a single undo step, so the user's own text can be brought back even after
  // agreeing to lose it.
  window().textEdit()->undo();
  EXPECT_EQ(text(), "' mine\nX = 2\n");

  // Our own save is no change.
  ASSERT_TRUE(window().save());
  window().checkFileOnDisk();
  // Still the two reload questions from above: the save wrote the file, yet the check after it
  // asked nothing.
  EXPECT_EQ(dialogs_.questions.size(), 2u);
}

TEST_F(QeditTest, TheWatcherNoticesAChangeByItself) {
  QString path = writeFile(QStringLiteral("watched.bas"), "X = 1\n");
  ASSERT_TRUE(window().openFile(path));
  writeFile(QStringLiteral("watched.bas"), "X = 9\n");
  // The wait runs the event loop, without which the watcher's signal would not arrive. It ends as
  // soon as the text matches, and 10 seconds is only the upper limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return text() == "X = 9\n"; }, 10000));
}

TEST_F(QeditTest, OpeningWhatCannotBeReadIsReported) {
  // The path of a folder, which exists but cannot be read as a file, followed by a name that does
  // not exist. Each gives its own report.
  EXPECT_FALSE(window().openFile(work_.path()));
  EXPECT_FALSE(window().openFile(work_.filePath(QStringLiteral("missing.bas"))));
  ASSERT_EQ(dialogs_.problems.size(), 2u);
  EXPECT_TRUE(dialogs_.problems[0].contains(QStringLiteral("folder")));

  // At start-up a name that does not exist yet is a new program under it.
  QString fresh = work_.filePath(QStringLiteral("fresh.bas"));
  // The same kind of missing name that openFile() refuses is accepted here. The file itself
  // appears only with the save, and no command goes out for a name that came in through the editor
  // interface.
  EXPECT_TRUE(editor_->open(fresh.toStdString()));
  EXPECT_EQ(window().filePath(), fresh);
  window().textEdit()->insert(QStringLiteral("PRINT 1\n"));
  ASSERT_TRUE(window().save());
  EXPECT_EQ(readFile(fresh), "PRINT 1\n");
  EXPECT_TRUE(commands_.empty());
}

TEST_F(QeditTest, SettingsAndRecentFilesPersist) {
  QString a = writeFile(QStringLiteral("a.bas"), "A = 1\n");
  QString b = writeFile(QStringLiteral("b.bas"), "B = 1\n");
  ASSERT_TRUE(window().openFile(a));
  ASSERT_TRUE(window().openFile(b));
  window().action(DevelopmentWindow::Action::ZoomIn)->trigger();
  window().action(DevelopmentWindow::Action::ZoomIn)->trigger();
  window().setTabWidth(8);
  window().close();

  // A second editor on the same settings folder. Whatever it knows of the font size and tab width
  // has to come from what the first one stored.
  makeEditor();
  EXPECT_EQ(window().fontSize(), EditorSettings::kDefaultFontSize + 2);
  EXPECT_EQ(window().tabWidth(), 8);
  EditorSettings settings;
  EXPECT_EQ(settings.fileName(), config_.filePath(QStringLiteral("editor.ini")));
  EXPECT_EQ(settings.lastFolder(), work_.path());
  // The newest file comes first: b was opened after a.
  EXPECT_EQ(settings.recentFiles(), (QStringList{b, a}));

  // The recent-files menu opens what it lists.
  QMenu* recent = window().recentFilesMenu();
  // The menu is never shown here, so its signal is sent by hand before its entries are read. Entry
  // 1 is then a.bas, the older of the two.
  Q_EMIT recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 2);
  recent->actions()[1]->trigger();
  EXPECT_EQ(window().filePath(), a);
  EXPECT_EQ(text(), "A = 1\n");
}

TEST_F(QeditTest, FindAndReplace) {
  window().setTextUtf8("PRINT A\nprint B\nPRINTER = 1\n");
  FindBar* bar = window().findBar();
  window().action(DevelopmentWindow::Action::Replace)->trigger();
  bar->findField()->setText(QStringLiteral("print"));
  bar->replaceField()->setText(QStringLiteral("? PRINT"));
  bar->wholeWords()->setChecked(true);

  window().textEdit()->setCursorPosition(2, 0);
  ASSERT_TRUE(bar->findNext());  // wraps around to the first line
  int line, index, lineTo, indexTo;
  window().textEdit()->getSelection(&line, &index, &lineTo, &indexTo);
  EXPECT_EQ(line, 0);

  EXPECT_EQ(bar->replaceAll(), 2);  // not PRINTER; the replacement's own PRINT is not replaced again
  EXPECT_EQ(text(), "? PRINT A\n? PRINT B\nPRINTER = 1\n");
  window().textEdit()->undo();  // one step
  EXPECT_EQ(text(), "PRINT A\nprint B\nPRINTER = 1\n");

  bar->matchCase()->setChecked(true);
  bar->wholeWords()->setChecked(false);
  bar->findField()->setText(QStringLiteral("print"));
  window().textEdit()->setCursorPosition(0, 0);
  ASSERT_TRUE(bar->findNext());
  window().textEdit()->getSelection(&line, &index, &lineTo, &indexTo);
  EXPECT_EQ(line, 1);
  bar->findField()->setText(QStringLiteral("LPRINT"));
  // LPRINT is nowhere in the text, so the search must end with false even though it wraps around.
  EXPECT_FALSE(bar->findNext());
}

TEST_F(QeditTest, GoToLineAndAutoIndent) {
  window().setTextUtf8("A = 1\nFOR I% = 1 TO 3\n    B = 2\n");
  dialogs_.lines = {3};
  window().action(DevelopmentWindow::Action::GoToLine)->trigger();
  int line, index;
  window().textEdit()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 2);

  // A new line starts where the one above it starts.
  window().textEdit()->setCursorPosition(2, 9);
  QTest::keyClick(window().textEdit(), Qt::Key_Return);
  QTest::keyClicks(window().textEdit(), QStringLiteral("C = 3"));
  EXPECT_EQ(text(), "A = 1\nFOR I% = 1 TO 3\n    B = 2\n    C = 3\n");
}

}  // namespace
}  // namespace corvane::qedit::testing
