// The error list: a compile's errors from the real compiler, where a click
// leads, the marks in the text, and the reports of a running program.
#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "compiler/message_table.h"
#include "qedit/basic_lexer.h"
#include "qedit/qsci.h"
#include "tests/qedit/qedit_fixture.h"

namespace corvane::qedit::testing {
namespace {

constexpr const char* kFaulty =
    "X = 1\n"
    "PRINT 1 PRINT 2\n"
    "Y$ = \"a\" + 1\n";

// Starts at column 1, because column 0 holds the severity icon or the words "no errors". What
// comes back is line, column, number and description, in that order.
QStringList rowTexts(QTreeWidgetItem* item) {
  QStringList out;
  for (int c = 1; c < item->columnCount(); ++c) out << item->text(c);
  return out;
}

// markersAtLine() returns a bit mask with one bit for each marker number, so the marker is tested
// by shifting. Lines count from 0 here, one less than the list shows.
bool markerOn(QsciScintilla* e, int line, int marker) { return (e->markersAtLine(line) & (1 << marker)) != 0; }

// The indicator query wants a byte position in the whole text, so the line and index are converted
// first. A value other than 0 means the indicator covers that byte.
bool indicatorAt(QsciScintilla* e, int line, int index, int indicator) {
  int position = e->positionFromLineIndex(line, index);
  return e->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, static_cast<unsigned long>(indicator),
                          static_cast<long>(position)) != 0;
}

TEST_F(QeditTest, ACompileFillsTheListAndAClickLeadsToTheError) {
  showActive();
  window().setTextUtf8(kFaulty);
  // compile() only sends a command. The fixture's sink compiles within that call and hands the
  // error block back, so the list is already filled when the next line runs.
  window().compile();
  ASSERT_EQ(commands_, std::vector<uint16_t>{kCompileCommand});
  ASSERT_EQ(compiles_, 1);

  QTreeWidget* list = window().errorList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(rowTexts(list->topLevelItem(0)),
            (QStringList{"2", "9", "2060", QString::fromStdString(compiler::errorDescription(2060))}));
  EXPECT_EQ(rowTexts(list->topLevelItem(1)),
            (QStringList{"3", "12", "3001", QString::fromStdString(compiler::errorDescription(3001))}));
  EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(window().panes()->currentWidget(), list);

  // Marks: a warning and an error in the margin, squiggles under the tokens.
  QsciScintilla* e = window().textEdit();
  EXPECT_TRUE(markerOn(e, 1, DevelopmentWindow::kWarningMarker));
  EXPECT_TRUE(markerOn(e, 2, DevelopmentWindow::kErrorMarker));
  EXPECT_FALSE(markerOn(e, 0, DevelopmentWindow::kErrorMarker) || markerOn(e, 0, DevelopmentWindow::kWarningMarker));
  EXPECT_TRUE(indicatorAt(e, 1, 8, DevelopmentWindow::kWarningIndicator));   // PRINT
  // The second PRINT covers indexes 8 to 12, so 12 is the last marked letter and 13, the space
  // after it, must be bare.
  EXPECT_TRUE(indicatorAt(e, 1, 12, DevelopmentWindow::kWarningIndicator));
  EXPECT_FALSE(indicatorAt(e, 1, 13, DevelopmentWindow::kWarningIndicator));
  EXPECT_TRUE(indicatorAt(e, 2, 11, DevelopmentWindow::kErrorIndicator));    // 1
  EXPECT_FALSE(indicatorAt(e, 2, 5, DevelopmentWindow::kErrorIndicator));

  // A click on the second row puts the cursor on line 3, column 12.
  QRect r = list->visualItemRect(list->topLevelItem(1));
  // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport and
  // not to the list itself. The focus check below also needs the active window that showActive()
  // provides.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  int line, index;
  e->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(index, 11);
  EXPECT_TRUE(e->hasFocus());

  // Fixed: the list is replaced and says so; the marks are gone.
  e->setSelection(1, 7, 1, 8);
  e->replaceSelectedText(QStringLiteral(":"));
  e->setSelection(2, 11, 2, 12);
  e->replaceSelectedText(QStringLiteral("\"1\""));
  window().compile();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // "no errors" is a row of the widget only. It counts as a top-level item, while errorRows()
  // stays empty, so both are checked.
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("no errors"));
  EXPECT_TRUE(window().errorRows().empty());
  EXPECT_EQ(e->markersAtLine(1) | e->markersAtLine(2), 0u);
  EXPECT_FALSE(indicatorAt(e, 2, 11, DevelopmentWindow::kErrorIndicator));
}

TEST_F(QeditTest, AnUndefinedLabelIsMarkedWhereItsNameStands) {
  window().setTextUtf8("X = 1\nIF X THEN GOTO Somewhere\n");
  window().compile();
  ASSERT_EQ(window().errorRows().size(), 1u);
  EXPECT_EQ(window().errorRows()[0].number, 2310);
  QsciScintilla* e = window().textEdit();
  // The name starts at index 15, after "IF X THEN GOTO ". The mark belongs there and not at the
  // start of the line, and goToRow() must lead to the same place.
  EXPECT_TRUE(indicatorAt(e, 1, 15, DevelopmentWindow::kErrorIndicator));
  EXPECT_FALSE(indicatorAt(e, 1, 0, DevelopmentWindow::kErrorIndicator));
  window().goToRow(0);
  int line, index;
  e->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(index, 15);
}

TEST_F(QeditTest, TheStartUpListIsEmptyNotNoErrors) {
  // An empty block arrives before any compile was asked for. The list must then have no row at
  // all, not even the one that reads "no errors".
  showErrors(*editor_, compiler::ErrorBlock());
  editor_->open("");
  EXPECT_EQ(window().errorList()->topLevelItemCount(), 0);
}

TEST_F(QeditTest, TheTextIsHighlightedLineByLine) {
  // Byte positions: the accented letter takes two bytes in the editor.
  window().setTextUtf8("A$ = \"\xC3\xA9\" : PRINT A$\r\n_MOUSE:\n' done");
  QsciScintilla* e = window().textEdit();
  // Styles the whole text at once, from 0 to the end (-1), so that the styles can be read without
  // the window being painted.
  e->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
  auto styleAt = [&](int line, int index) {
    return static_cast<int>(e->SendScintilla(QsciScintilla::SCI_GETSTYLEAT,
                                             static_cast<unsigned long>(e->positionFromLineIndex(line, index))));
  };
  EXPECT_EQ(styleAt(0, 0), kStyleName);
  EXPECT_EQ(styleAt(0, 1), kStyleTypeSuffix);
  EXPECT_EQ(styleAt(0, 6), kStyleString);
  EXPECT_EQ(styleAt(0, 11), kStyleKeyword);
  EXPECT_EQ(styleAt(0, 18), kStyleTypeSuffix);
  EXPECT_EQ(styleAt(1, 0), kStyleEventLabel);
  EXPECT_EQ(styleAt(2, 3), kStyleComment);
}

TEST_F(QeditTest, TheCompilerGetsWindows1252) {
  // The literals are split before the "e" because a hex escape takes in every hex digit that
  // follows it.
  window().setTextUtf8("PRINT \"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\"\r\n");
  SourceText source = editor_->sourceText();
  ASSERT_TRUE(source.ok);
  EXPECT_EQ(source.text, "PRINT \"Gr\xFC\xDF" "e \x80\"\r\n");
}

TEST_F(QeditTest, ATextWithACharacterTheCompilerCannotReadIsNotCompiled) {
  window().setTextUtf8("X = 1\nPRINT \"\xE2\x9C\x93\"\n");
  // The sink records the command, but sourceText() is not ok, so it returns before it counts a
  // compile. That leaves one command and no compile.
  window().run();
  EXPECT_EQ(commands_, std::vector<uint16_t>{kCompileCommand});  // and not run
  EXPECT_EQ(compiles_, 0);
  ASSERT_EQ(window().errorRows().size(), 1u);
  EXPECT_EQ(window().errorRows()[0].kind, ErrorRow::Kind::Encoding);
  QTreeWidgetItem* item = window().errorList()->topLevelItem(0);
  // The check mark follows PRINT, a space and a quote, so it is character 8 counted from 1. The
  // number is blank, as this row has no compiler error number.
  EXPECT_EQ(rowTexts(item).mid(0, 3), (QStringList{"2", "8", ""}));
  EXPECT_TRUE(item->text(4).contains(QStringLiteral("U+2713")));
  // A shell that still hands back its block does not wipe the report.
  showErrors(*editor_, compiler::ErrorBlock());
  EXPECT_EQ(window().errorRows().size(), 1u);
}

TEST_F(QeditTest, BadSubscriptsAreListedAndCounted) {
  window().setTextUtf8("DIM A%(3)\nI% = 5\nA%(I%) = 1\n");
  window().compile();
  window().setRunning(true);
  // The arguments are line, dimension and subscript. The repeated report becomes one row with "(2
  // times)", and 0xFFFE is read as a signed 16-bit value, -2.
  editor_->badSubscript(3, 1, 5);
  editor_->badSubscript(3, 1, 5);
  editor_->badSubscript(2, 2, 0xFFFE);
  QTreeWidget* list = window().errorList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(rowTexts(list->topLevelItem(0)),
            (QStringList{"3", "", "", "subscript 5 of dimension 1 is out of range (while the program ran) (2 times)"}));
  EXPECT_EQ(list->topLevelItem(1)->text(4).toStdString(),
            "subscript -2 of dimension 2 is out of range (while the program ran)");
  EXPECT_TRUE(markerOn(window().textEdit(), 2, DevelopmentWindow::kErrorMarker));
  EXPECT_EQ(window().panes()->currentWidget(), list);
  window().goToRow(1);
  int line, index;
  window().textEdit()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);

  // The next run starts with a clean list; the next compile replaces it.
  window().setRunning(false);
  window().setRunning(true);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("no errors"));
  // Puts a report back into the list, so that the clean compile below has something to replace.
  editor_->badSubscript(3, 1, 4);
  window().setRunning(false);
  window().compile();
  EXPECT_TRUE(window().errorRows().empty());
}

TEST_F(QeditTest, HandedOverTextsGoToTheOutputPane) {
  // The bytes are Windows-1252, so 0xFC shows as ü and 0x80 as the euro sign. Each call makes a
  // line of its own, and the empty text leaves a blank line between the other two.
  editor_->handOver("Gr\xFC\xDF" "e");
  editor_->handOver("");
  editor_->handOver("second \x80");
  EXPECT_EQ(window().outputPane()->toPlainText(), QStringLiteral("Gr\u00FC\u00DFe\n\nsecond \u20AC"));
  EXPECT_EQ(window().panes()->currentWidget(), window().outputPane());
  window().action(DevelopmentWindow::Action::ClearOutput)->trigger();
  EXPECT_TRUE(window().outputPane()->toPlainText().isEmpty());
}

}  // namespace
}  // namespace corvane::qedit::testing
