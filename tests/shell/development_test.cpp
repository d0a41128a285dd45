// The development window with the real shell, in-process on Qt's offscreen
// platform: the editor's commands go through the main window's queue and
// the program runs in the output window beside it. Whatever a user does
// while a program runs is done from steps that a timer takes in turn, in
// the middle of the run, as a user's keys and clicks arrive.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "qedit/dialogs.h"
#include "qedit/qsci.h"
#include "runtime/qwin_exports.h"
#include "shell/development_session.h"
#include "tests/platform/qt_fixture.h"

namespace corvane::shell::testing {
namespace {

using namespace corvane::win;
using qedit::DevelopmentWindow;
using A = DevelopmentWindow::Action;

const runtime::QwinExports& qwin() {
  static runtime::QwinLibrary* library = [] {
    auto* l = new runtime::QwinLibrary();
    std::string problem;
    EXPECT_TRUE(l->load(QWIN_LIBRARY, &problem)) << problem;
    return l;
  }();
  return library->exports();
}

int recordBox(void* boxes, const MessageBoxRequest& box) {
  static_cast<std::vector<std::string>*>(boxes)->push_back(std::string(box.caption) + ": " +
                                                           box.text);
  return messageBoxDefaultAnswer(box.style);
}

class DevelopmentTest : public win::testing::PlatformTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid() && work_.isValid());
    setenv("CORVANE_CONFIG", config_.path().toLocal8Bit().constData(), 1);
    ASSERT_NE(qwin().createWindow, nullptr);
    setMessageBoxHook(&recordBox, &boxes);
    // Steps are looked at every few milliseconds, also inside a run; the
    // same timer wakes the waits of pumpUntil.
    stepper_.setInterval(5);
    QObject::connect(&stepper_, &QTimer::timeout, [this] { takeStep(); });
    stepper_.start();
  }

  void TearDown() override {
    finish();
    stepper_.stop();
    setMessageBoxHook(nullptr, nullptr);
    unsetenv("CORVANE_CONFIG");
    PlatformTest::TearDown();
  }

  QString file(const std::string& name) const {
    return work_.filePath(QString::fromStdString(name));
  }

  void writeFile(const std::string& name, const std::string& bytes) {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }

  std::string readFile(const std::string& name) {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
  }

  // `corvane prog.bas` with this text in the file; the editor is active.
  void start(const std::string& source, const std::string& name = "prog.bas") {
    writeFile(name, source);
    session = std::make_unique<DevelopmentSession>(qwin());
    session->ui().onPrint = [this](std::string_view text) { printed += text; };
    ASSERT_EQ(session->start(file(name).toStdString()), Shell::Started::Running);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  }

  // The editor quits without saving: the program ends.
  void finish() {
    if (!session) return;
    window().textEdit()->setModified(false);
    window().close();
    EXPECT_TRUE(pumpUntil([&] { return !session->shell().windowExists(); }));
    session.reset();
    printed.clear();
  }

  // Takes messages as the message loop does until `done`; false when it is
  // not done within the time.
  bool pumpUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > ms) return false;
      Msg m;
      if (!peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        waitMessage();
        continue;
      }
      if (m.message == WM_QUIT || isAnyDialogMessage(&m)) continue;
      translateMessage(m);
      dispatchMessage(m);
    }
    return true;
  }

  // Until the steps are taken, no run executes and nothing waits.
  bool settle() {
    return pumpUntil([&] {
      Msg m;
      return steps_.empty() && !session->shell().running() &&
             !peekMessage(&m, 0, 0, 0, PM_NOREMOVE);
    });
  }

  // What the user does next, when `when` holds.
  void then(std::function<bool()> when, std::function<void()> act) {
    steps_.push_back({std::move(when), std::move(act)});
  }

  DevelopmentWindow& window() { return session->window(); }
  QsciScintilla* text() { return window().textEdit(); }
  Hwnd output() { return session->shell().mainWindow(); }
  QString status() { return window().statusBar()->currentMessage(); }
  // A key into the text, as the user types it: the window is active first
  // (a run or a dialog may have taken the activation).
  void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!window().isActiveWindow()) {
      window().activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    QTest::keyClick(text(), static_cast<Qt::Key>(k), modifiers);
  }
  bool tracing(int line) { return window().isWaitingForTrace() && window().tracedLine() == line; }

  std::unique_ptr<DevelopmentSession> session;
  std::string printed;
  std::vector<std::string> boxes;

 private:
  struct Step {
    std::function<bool()> when;
    std::function<void()> act;
  };
  void takeStep() {
    if (steps_.empty() || taking_ || !steps_.front().when()) return;
    Step s = std::move(steps_.front());
    steps_.pop_front();
    taking_ = true;  // an action may wait for events itself
    s.act();
    taking_ = false;
  }

  QTemporaryDir config_, work_;
  QTimer stepper_;
  std::deque<Step> steps_;
  bool taking_ = false;
};

QToolButton* toolButton(DevelopmentWindow& w, A a) {
  auto* bar = w.findChild<QToolBar*>(QStringLiteral("Commands"));
  return bar ? qobject_cast<QToolButton*>(bar->widgetForAction(w.action(a))) : nullptr;
}

// Open a file with mistakes, run it (it compiles, and does not run), click
// an error to land on its place, fix the text and run it.
TEST_F(DevelopmentTest, ErrorsAfterACompileLeadToTheirPlaceAndTheFixedProgramRuns) {
  start("X% = 1\nPRINT X% +\nY = (2\nPRINT \"done\"\n");
  EXPECT_TRUE(isIconic(output())) << "the output window waits for a run";
  EXPECT_EQ(window().filePath(), file("prog.bas"));

  text()->setCursorPosition(4, 0);
  QTest::keyClicks(text(), QStringLiteral("PRINT X% * 7"));
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  QTreeWidget* list = window().errorList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  QTreeWidgetItem* second = list->topLevelItem(1);
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString() + ":" +
                list->topLevelItem(0)->text(2).toStdString(),
            "2:11");
  EXPECT_EQ(second->text(1), QStringLiteral("3"));
  EXPECT_EQ(second->text(2), QStringLiteral("7"));
  EXPECT_EQ(second->text(3), QStringLiteral("2040"));
  EXPECT_EQ(second->text(4), QStringLiteral("')' expected"));
  EXPECT_EQ(status(), QStringLiteral("Not run: the program has errors (2 errors, 0 warnings)"));
  EXPECT_TRUE(isIconic(output())) << "nothing ran";
  EXPECT_EQ(printed, "");

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(second).center());
  int line = -1, column = -1;
  text()->getCursorPosition(&line, &column);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 6);

  QTest::keyClicks(text(), QStringLiteral(")"));
  text()->setCursorPosition(1, 10);
  QTest::keyClicks(text(), QStringLiteral(" 1"));
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(printed, "2\ndone\n7\n");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("no errors"));
  EXPECT_FALSE(isIconic(output())) << "the run shows the output window";
  EXPECT_EQ(status(), QStringLiteral("The run has ended"));
  EXPECT_TRUE(window().isModified()) << "running does not save";
  EXPECT_TRUE(boxes.empty());
}

// The trace waits in the platform's wait: the program's timer fires
// meanwhile, and its handler's lines are traced in turn.
TEST_F(DevelopmentTest, TraceStepsByKeyAndButtonThenContinuesWhileTheTimerFires) {
  start(
      "TIMER 20\nTRACE ON\nPRINT \"a\"\nPRINT \"b\"\nTRACE OFF\nPRINT \"c\"\nSTOP\n_TIMER:\nPRINT "
      "\"tick\"\n");
  window().action(A::LineNumbers)->trigger();
  std::vector<std::string> seen;
  then([&] { return tracing(3); }, [&] { seen.push_back("3 before the tick: " + printed); });
  then([&] { return tracing(9); },
       [&] {
         seen.push_back("9 in the handler: " + printed);
         EXPECT_FALSE(window().findChild<QLabel*>(QStringLiteral("RunIndicator"))->isHidden());
         EXPECT_TRUE(window().action(A::Stop)->isEnabled());
         key(Qt::Key_F10);
       });
  then([&] { return tracing(3) && printed == "tick\n"; },
       [&] {
         seen.push_back("3 again: " + printed);
         EXPECT_NE(text()->markersAtLine(2) & (1 << DevelopmentWindow::kTraceMarker), 0u);
         QToolButton* step = toolButton(window(), A::Step);
         ASSERT_NE(step, nullptr);
         QTest::mouseClick(step, Qt::LeftButton);
       });
  then([&] { return tracing(4); },
       [&] {
         seen.push_back("4: " + printed);
         key(Qt::Key_F9);  // continue without trace
       });
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(seen, (std::vector<std::string>{"3 before the tick: ", "9 in the handler: ",
                                            "3 again: tick\n", "4: tick\na\n"}));
  EXPECT_EQ(printed, "tick\na\nb\nc\n");
  EXPECT_EQ(window().tracedLine(), 0);
  EXPECT_TRUE(window().findChild<QLabel*>(QStringLiteral("RunIndicator"))->isHidden());
  EXPECT_FALSE(window().action(A::Stop)->isEnabled());
}

// A run's reports: a subscript out of range in the error list, EDITOR's
// texts in the output pane. A handler run adds to them; the next run
// starts afresh.
TEST_F(DevelopmentTest, BadSubscriptsAndHandOversOfARun) {
  start(
      "DIM A%(5)\nI% = 3\nA%(I% * 3) = 1\nEDITOR \"half way\"\nPRINT \"after\"\n_MOUSE:\nA%(-1) = "
      "2\n"
      "EDITOR \"clicked\"\n");
  window().action(A::LineNumbers)->trigger();
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(printed, "after\n");
  const auto& rows = window().errorRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, qedit::ErrorRow::Kind::BadSubscript);
  EXPECT_EQ(rows[0].line, 3);
  EXPECT_EQ(rows[0].description,
            "subscript 9 of dimension 1 is out of range (while the program ran)");
  EXPECT_EQ(window().outputPane()->toPlainText(), QStringLiteral("half way"));

  window().statusBar()->clearMessage();
  ASSERT_TRUE(userClick(output(), 1, 10, 10));
  ASSERT_TRUE(settle());
  ASSERT_EQ(rows.size(), 2u) << "a handler run keeps the reports";
  EXPECT_EQ(rows[1].line, 7);
  EXPECT_EQ(window().outputPane()->toPlainText(), QStringLiteral("half way\nclicked"));
  EXPECT_TRUE(status().isEmpty()) << "a handler run says nothing when it ends: "
                                  << status().toStdString();

  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(rows.size(), 1u) << "the next run starts with its own";
}

// The text keeps its encoding through the editor: the program gets
// Windows-1252 from either file, and a save writes what the file was.
TEST_F(DevelopmentTest, WindowsAndUtf8FilesRunTheSameAndKeepTheirEncoding) {
  struct Case {
    const char* file;
    std::string bytes, saved;
  } cases[] = {
      {"latin.bas", "PRINT \"caf\xE9\"\n", "PRINT \"caf\xE9\"\nPRINT \"\xFC\""},
      {"utf8.bas", "PRINT \"caf\xC3\xA9\"\n", "PRINT \"caf\xC3\xA9\"\nPRINT \"\xC3\xBC\""},
  };
  for (const Case& c : cases) {
    start(c.bytes, c.file);
    text()->setCursorPosition(1, 0);
    QTest::keyClicks(text(), QStringLiteral("PRINT \""));
    QTest::sendKeyEvent(QTest::Click, text(), Qt::Key_Udiaeresis, QStringLiteral("\u00FC"),
                        Qt::NoModifier);
    QTest::keyClicks(text(), QStringLiteral("\""));
    key(Qt::Key_S, Qt::ControlModifier);
    key(Qt::Key_F5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(printed, "caf\xE9\n\xFC\n") << c.file;
    EXPECT_EQ(readFile(c.file), c.saved) << c.file;
    finish();
  }
}

// While a run executes, the editor does not send Compile or Run, and one
// that arrives all the same is refused by the shell; Stop ends the run. The
// next run ends by a key into the output window.
TEST_F(DevelopmentTest, ARunDuringARunIsRefusedAndStopEndsIt) {
  start("PRINT \"start\"\nWHILE K% = 0\nWEND\nPRINT \"done\"\n_KEY:\nK% = 1\n");
  then([&] { return window().isRunning(); },
       [&] {
         key(Qt::Key_F5);
         EXPECT_TRUE(status().startsWith(QStringLiteral("A program is running")))
             << status().toStdString();
         postMessage(output(), kRunCommand, 0, 0);
       });
  then([&] { return status().contains(QStringLiteral("the run was refused")); },
       [&] { key(Qt::Key_F5, Qt::ShiftModifier); });  // Stop
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(printed, "start\n");
  EXPECT_EQ(session->shell().mainRunEnd(), RunEnd::Stopped);
  EXPECT_FALSE(window().action(A::Stop)->isEnabled());

  then([&] { return window().isRunning(); }, [&] { ASSERT_TRUE(userCharacter(output(), 'x')); });
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(printed, "start\nstart\ndone\n");
}

// INPUT asks in a dialog over the output window; Stop leaves it unanswered.
TEST_F(DevelopmentTest, InputAsksInADialogThatStopEnds) {
  start("INPUT \"Name\", 0, N$\nPRINT \"Hello \"; N$\n");
  auto dialog = [] { return findWindow("#32770", nullptr); };
  then([&] { return dialog() != 0; },
       [&] {
         const Hwnd d = dialog();
         EXPECT_FALSE(isWindowEnabled(output())) << "the dialog is modal";
         for (char c : std::string("Ann")) ASSERT_TRUE(userCharacter(d, static_cast<uint8_t>(c)));
         ASSERT_TRUE(userKey(d, VK_RETURN, false));
       });
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(printed, "Hello Ann\n");

  then([&] { return dialog() != 0; }, [&] { window().action(A::Stop)->trigger(); });
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(printed, "Hello Ann\n");
  EXPECT_EQ(dialog(), 0);
  EXPECT_EQ(session->shell().mainRunEnd(), RunEnd::Stopped);
}

// Save As names the file anew: the output window's title and the code
// dump's name follow it. The code dump is one request for the next compile.
TEST_F(DevelopmentTest, TheFileNameAndTheCodeDumpRequestReachTheShell) {
  struct SaveAs final : qedit::EditorDialogs {
    SaveChoice askSaveChanges(QWidget*, const QString&) override { return SaveChoice::Cancel; }
    bool askReload(QWidget*, const QString&) override { return false; }
    void showProblem(QWidget*, const QString& title, const QString&) override {
      ADD_FAILURE() << title.toStdString();
    }
    QString chooseFileToOpen(QWidget*, const QString&) override { return {}; }
    QString chooseFileToSave(QWidget*, const QString&) override { return name; }
    std::optional<int> askLine(QWidget*, int, int) override { return std::nullopt; }
    QString name;
  } dialogs;
  start("PRINT \"named\"\n");
  window().setDialogs(&dialogs);
  char title[64] = {};
  getWindowText(output(), title, sizeof title);
  EXPECT_STREQ(title, "prog");

  dialogs.name = file("renamed.v2.bas");
  window().action(A::SaveAs)->trigger();
  ASSERT_TRUE(settle());
  getWindowText(output(), title, sizeof title);
  EXPECT_STREQ(title, "renamed");
  EXPECT_EQ(session->shell().programName(), "renamed");

  window().action(A::CodeDump)->trigger();
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  EXPECT_EQ(printed, "named\n");
  EXPECT_TRUE(QFile::remove(file("renamed.cod")));
  key(Qt::Key_B, Qt::ControlModifier);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(QFile::exists(file("renamed.cod")));
  window().setDialogs(nullptr);
}

// Closing the output window minimises it (after the program's close
// handler); quitting the editor ends the program, also in the middle of a
// handler run.
TEST_F(DevelopmentTest, TheOutputWindowMinimisesAndQuittingTheEditorEndsIt) {
  start("PRINT 1\n_CLOSE:\nPRINT \"close\"\n_KEY:\nWHILE K% = 0\nWEND\n");
  key(Qt::Key_F5);
  ASSERT_TRUE(settle());
  ASSERT_FALSE(isIconic(output()));
  ASSERT_TRUE(userClose(output()));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(isWindow(output()));
  EXPECT_TRUE(isIconic(output()));
  EXPECT_EQ(printed, "1\nclose\n");

  ASSERT_TRUE(userCharacter(output(), 'k'));  // the key handler loops
  then([&] { return window().isRunning(); }, [&] { key(Qt::Key_Q, Qt::ControlModifier); });
  bool quit = false;
  ASSERT_TRUE(pumpUntil([&] {
    Msg m;
    quit = quit || peekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
    return quit;
  }));
  EXPECT_FALSE(session->shell().windowExists());
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(printed, "1\nclose\nclose\n") << "the quit path's close event";
}

}  // namespace
}  // namespace corvane::shell::testing
