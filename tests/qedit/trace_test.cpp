// The trace: the line marked and shown while the user decides, the answer
// given by a key or a button inside the nested loop, and Stop.
#include <QAction>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "qedit/qsci.h"
#include "tests/qedit/qedit_fixture.h"

namespace corvane::qedit::testing {
namespace {

// Finds the button through the toolbar whose object name is "Commands". The result is null when
// that toolbar is missing or shows the action as something other than a tool button, so test it
// before clicking.
QToolButton* buttonFor(DevelopmentWindow& w, DevelopmentWindow::Action a) {
  auto* bar = w.findChild<QToolBar*>(QStringLiteral("Commands"));
  return bar ? qobject_cast<QToolButton*>(bar->widgetForAction(w.action(a))) : nullptr;
}

// Line k of the text assigns k, counting from 1 as traceLine does: programOf(2) is "X = 1", then
// "X = 2", each with its newline.
std::string programOf(int lines) {
  std::string text;
  for (int k = 1; k <= lines; ++k) text += "X = " + std::to_string(k) + "\n";
  return text;
}

TEST_F(QeditTest, TraceTwoStepsThenContinue) {
  showActive();
  window().setTextUtf8(programOf(60));
  window().setRunning(true);
  QsciScintilla* e = window().textEdit();
  e->setFocus();

  // Each answer arrives while traceLine waits; what the window shows is
  // checked from inside the wait.
  struct Seen {
    int line = 0;
    bool marked = false, visible = false, stepEnabled = false;
  };
  std::vector<Seen> seen;
  auto look = [&](int line) {
    Seen s;
    s.line = window().tracedLine();
    // The editor counts lines from 0 and the trace from 1, hence line - 1. The result is a bit
    // mask with one bit for each marker number.
    s.marked = (e->markersAtLine(line - 1) & (1 << DevelopmentWindow::kTraceMarker)) != 0;
    int first = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
    int shown = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    s.visible = line - 1 >= first && line - 1 < first + shown;
    s.stepEnabled = window().action(DevelopmentWindow::Action::Step)->isEnabled();
    seen.push_back(s);
  };

  // traceLine blocks, so the answer is queued before the call. The zero timer fires once the
  // nested loop inside traceLine handles events.
  QTimer::singleShot(0, [&] {
    look(3);
    QTest::keyClick(e, Qt::Key_F10);  // Step, with the focus in the text
  });
  EXPECT_EQ(editor_->traceLine(3), 1);

  QTimer::singleShot(0, [&] {
    look(50);
    QToolButton* step = buttonFor(window(), DevelopmentWindow::Action::Step);
    ASSERT_NE(step, nullptr);
    QTest::mouseClick(step, Qt::LeftButton);
  });
  EXPECT_EQ(editor_->traceLine(50), 1);

  QTimer::singleShot(0, [&] {
    look(51);
    QTest::keyClick(e, Qt::Key_F9);  // Continue without trace
  });
  EXPECT_EQ(editor_->traceLine(51), 0);

  // Asserted before seen[1] is read below. A smaller count means that an answer did not come
  // through its timer.
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.marked) << s.line;
    EXPECT_TRUE(s.visible) << s.line;
    EXPECT_TRUE(s.stepEnabled) << s.line;
  }
  EXPECT_EQ(seen[1].line, 50);
  EXPECT_EQ(window().tracedLine(), 0);  // continued: the mark is gone
  EXPECT_EQ(e->markersAtLine(50), 0u);
  EXPECT_FALSE(window().action(DevelopmentWindow::Action::Step)->isEnabled());
  window().setRunning(false);
}

TEST_F(QeditTest, StopEndsTheRunAndTheWait) {
  int stops = 0;
  window().setStopHook([&] { ++stops; });
  window().setTextUtf8(programOf(5));
  EXPECT_FALSE(window().action(DevelopmentWindow::Action::Stop)->isEnabled());
  window().setRunning(true);
  EXPECT_TRUE(window().action(DevelopmentWindow::Action::Stop)->isEnabled());
  // Stop ends the wait with 0, the same result as Continue, and also calls the stop hook once.
  QTimer::singleShot(0, [&] { window().action(DevelopmentWindow::Action::Stop)->trigger(); });
  EXPECT_EQ(editor_->traceLine(2), 0);
  EXPECT_EQ(stops, 1);
  window().setRunning(false);
  EXPECT_FALSE(window().action(DevelopmentWindow::Action::Stop)->isEnabled());
}

TEST_F(QeditTest, TheShellCanBringItsOwnWait) {
  int waits = 0;
  // This wait runs no event loop, so no timer is needed. It answers directly, and done() must then
  // report true.
  window().setWaitFunction([&](const std::function<bool()>& done) {
    ++waits;
    window().answerTrace(DevelopmentWindow::kStepAnswer);
    EXPECT_TRUE(done());
  });
  window().setTextUtf8(programOf(3));
  EXPECT_EQ(editor_->traceLine(1), 1);
  EXPECT_EQ(waits, 1);
}

TEST_F(QeditTest, ANestedTraceIsAnsweredInnermostFirst) {
  window().setTextUtf8(programOf(9));
  // An event handler that runs while the trace waits traces its own lines.
  int inner = -1, markedAfter = 0;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] { window().answerTrace(DevelopmentWindow::kStepAnswer); });
    inner = editor_->traceLine(8);
    markedAfter = window().tracedLine();
    window().answerTrace(DevelopmentWindow::kContinueAnswer);
  });
  EXPECT_EQ(editor_->traceLine(2), 0);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(markedAfter, 2) << "the line that still waits is marked again";
  EXPECT_FALSE(window().isWaitingForTrace());
}

TEST_F(QeditTest, ClosingTheWindowEndsTheWait) {
  showActive();
  window().setTextUtf8(programOf(3));
  // The close is tried with a text that counts as unmodified.
  window().textEdit()->setModified(false);
  QTimer::singleShot(0, [&] { window().close(); });
  EXPECT_EQ(editor_->traceLine(1), 0);
  EXPECT_EQ(commands_, std::vector<uint16_t>{kQuitCommand});
  // No timer is queued here, so the call has to return by itself.
  EXPECT_EQ(editor_->traceLine(2), 0);  // nobody is there to answer
}

}  // namespace
}  // namespace corvane::qedit::testing
