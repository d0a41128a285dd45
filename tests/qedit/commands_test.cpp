// The commands the window sends to the shell, from keys, menu and toolbar,
// and what it refuses while a program runs.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "qedit/qsci.h"
#include "tests/qedit/qedit_fixture.h"

namespace corvane::qedit::testing {
namespace {

using A = DevelopmentWindow::Action;
using Commands = std::vector<uint16_t>;

// The menu item of an action, found through the menu bar.
QAction* menuItem(DevelopmentWindow& w, const QString& menu, QAction* action) {
  for (QAction* top : w.menuBar()->actions()) {
    if (top->text().remove(QLatin1Char('&')) != menu || !top->menu()) continue;
    for (QAction* item : top->menu()->actions()) {
      if (item == action) return item;
    }
  }
  return nullptr;
}

TEST_F(QeditTest, KeysMenuAndToolbarSendTheCommands) {
  showActive();
  window().setTextUtf8("PRINT 1\n");
  // The keys work while the text has the focus (the editing widget takes
  // no key of ours for itself).
  QWidget* text = window().textEdit();
  text->setFocus();
  QTest::keyClick(text, Qt::Key_B, Qt::ControlModifier);  // compile
  QTest::keyClick(text, Qt::Key_F5);                      // run: compiled already
  EXPECT_EQ(commands_, (Commands{kCompileCommand, kRunCommand}));

  // The program menu shows them with their keys, and the toolbar has them.
  auto* bar = window().findChild<QToolBar*>(QStringLiteral("Commands"));
  ASSERT_NE(bar, nullptr);
  for (A a : {A::Compile, A::Run, A::Stop, A::Step, A::Continue, A::LineNumbers, A::CodeDump}) {
    EXPECT_NE(menuItem(window(), QStringLiteral("Program"), window().action(a)), nullptr);
  }
  for (A a : {A::Compile, A::Run, A::Stop, A::Step, A::Continue}) {
    EXPECT_TRUE(bar->actions().contains(window().action(a)));
  }
  EXPECT_EQ(window().action(A::Compile)->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
  EXPECT_EQ(window().action(A::Run)->shortcut(), QKeySequence(QStringLiteral("F5")));

  // The line-number option is a checked toggle; each change is sent.
  commands_.clear();
  QAction* lines = window().action(A::LineNumbers);
  lines->trigger();
  EXPECT_TRUE(lines->isChecked());
  lines->trigger();
  EXPECT_FALSE(lines->isChecked());
  lines->trigger();
  EXPECT_EQ(commands_, (Commands{kLineNumbersCommand, kLineNumbersCommand, kLineNumbersCommand}));

  // The code dump is one request for the next compile.
  commands_.clear();
  QAction* dump = window().action(A::CodeDump);
  dump->trigger();
  dump->trigger();  // still the same request
  EXPECT_TRUE(dump->isChecked());
  EXPECT_EQ(commands_, Commands{kCodeDumpCommand});
  window().action(A::Compile)->trigger();
  EXPECT_FALSE(dump->isChecked());

  // Save As under a new name tells the shell; Quit ends it all.
  commands_.clear();
  dialogs_.files = {work_.filePath(QStringLiteral("named.bas"))};
  window().action(A::SaveAs)->trigger();
  QTest::keyClick(text, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(commands_, (Commands{kFileNameCommand, kQuitCommand}));
  EXPECT_FALSE(window().isVisible());
}

TEST_F(QeditTest, RunCompilesFirstWhenTheTextChanged) {
  window().setTextUtf8("PRINT 1\n");
  window().run();
  window().run();
  EXPECT_EQ(commands_, (Commands{kCompileCommand, kRunCommand, kRunCommand}));

  commands_.clear();
  window().textEdit()->insert(QStringLiteral("' changed\n"));
  window().run();
  EXPECT_EQ(commands_, (Commands{kCompileCommand, kRunCommand}));

  // The line-number option changes the code, so the next run compiles.
  commands_.clear();
  window().action(A::LineNumbers)->trigger();
  window().run();
  EXPECT_EQ(commands_, (Commands{kLineNumbersCommand, kCompileCommand, kRunCommand}));

  // A program with errors is not run, neither at once nor when asked again.
  commands_.clear();
  window().textEdit()->insert(QStringLiteral("X = )\n"));
  window().run();
  window().run();
  EXPECT_EQ(commands_, Commands{kCompileCommand});
  EXPECT_TRUE(window().statusBar()->currentMessage().contains(QStringLiteral("errors")));

  // A shell that compiles later, from its queue, hears the run once the
  // compile has gone well, and not after one with errors.
  commands_.clear();
  compileOnCommand_ = false;
  window().textEdit()->insert(QStringLiteral("' again\n"));
  window().run();
  EXPECT_EQ(commands_, Commands{kCompileCommand});
  ASSERT_TRUE(editor_->sourceText().ok);  // the shell takes the text, and it has errors
  showErrors(*editor_, compileText("X = )\n"));
  EXPECT_EQ(commands_, Commands{kCompileCommand});
  window().run();
  EXPECT_EQ(commands_, Commands{kCompileCommand}) << "the text has not changed since";
  window().textEdit()->insert(QStringLiteral("' fixed\n"));
  window().run();
  ASSERT_TRUE(editor_->sourceText().ok);
  showErrors(*editor_, compileText("PRINT 1\n"));
  EXPECT_EQ(commands_, (Commands{kCompileCommand, kCompileCommand, kRunCommand}));
  // A compile the shell refuses takes the waiting run with it.
  commands_.clear();
  window().textEdit()->insert(QStringLiteral("' once more\n"));
  window().run();
  editor_->commandRefused(kCompileCommand);
  EXPECT_TRUE(window().statusBar()->currentMessage().contains(QStringLiteral("compile was refused")));
  showErrors(*editor_, compileText("PRINT 1\n"));
  EXPECT_EQ(commands_, Commands{kCompileCommand});
}

TEST_F(QeditTest, CompileAndRunAreRefusedWhileAProgramRuns) {
  showActive();
  window().setTextUtf8("PRINT 1\n");
  window().setRunning(true);
  window().compile();
  window().run();
  QTest::keyClick(&window(), Qt::Key_F5);
  EXPECT_TRUE(commands_.empty());
  EXPECT_EQ(compiles_, 0);
  EXPECT_TRUE(window().statusBar()->currentMessage().startsWith(QStringLiteral("A program is running")));
  auto* indicator = window().findChild<QLabel*>(QStringLiteral("RunIndicator"));
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_TRUE(indicator->text().contains(QStringLiteral("Running")));

  window().setRunning(false);
  EXPECT_TRUE(indicator->isHidden());
  window().run();
  EXPECT_EQ(commands_, (Commands{kCompileCommand, kRunCommand}));
}

}  // namespace
}  // namespace corvane::qedit::testing
