/*
 * Runs the window editor without a user or a real shell. The window sends command numbers to a
 * sink, which records them and, for a compile command, takes the editor's text, compiles it and
 * hands the errors back before the call returns. Questions are answered from queues that a test
 * fills beforehand, and each one is logged in the order asked. SetUp() has to point the settings
 * at a temporary folder before it builds the editor, and TearDown() destroys the editor before it
 * looks for visible widgets and logged messages.
 */
#include "tests/qedit/qedit_fixture.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <cstdlib>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "qedit/qsci.h"
#include "vm/image.h"

namespace corvane::qedit::testing {

compiler::ErrorBlock compileText(std::string_view ansi, bool lineNumbers) {
  auto image = std::make_unique<ProgramImage>();
  compiler::ErrorBlock block;
  // The compiler works on the image and the block by reference. It is declared after both, so it
  // is destroyed before them.
  auto c = std::make_unique<compiler::Compiler>(*image, block);
  c->options.lineNumbers = lineNumbers;
  compiler::compileProgram(*c, reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size());
  return block;
}

void showErrors(Editor& editor, const compiler::ErrorBlock& block) {
  editor.showErrors(block);
}

namespace {
template <typename T>
T next(std::deque<T>& queue, const char* what, T fallback) {
  if (queue.empty()) {
    // ADD_FAILURE() does not stop the test, so the caller still needs a value to go on with.
    ADD_FAILURE() << "unexpected question: " << what;
    return fallback;
  }
  T value = queue.front();
  queue.pop_front();
  return value;
}
}  // namespace

EditorDialogs::SaveChoice ScriptedDialogs::askSaveChanges(QWidget*, const QString&) {
  questions.push_back(QStringLiteral("save changes"));
  return next(saveChoices, "save changes", SaveChoice::Cancel);
}
bool ScriptedDialogs::askReload(QWidget*, const QString&) {
  questions.push_back(QStringLiteral("reload"));
  return next(reloadAnswers, "reload", false);
}
void ScriptedDialogs::showProblem(QWidget*, const QString& title, const QString& text) {
  problems.push_back(title + QStringLiteral(": ") + text);
}
QString ScriptedDialogs::chooseFileToOpen(QWidget*, const QString&) {
  questions.push_back(QStringLiteral("open"));
  return next(files, "file to open", QString());
}
QString ScriptedDialogs::chooseFileToSave(QWidget*, const QString&) {
  questions.push_back(QStringLiteral("save as"));
  return next(files, "file to save", QString());
}
std::optional<int> ScriptedDialogs::askLine(QWidget*, int, int) {
  questions.push_back(QStringLiteral("line"));
  return next(lines, "line", 0);
}

void QeditTest::SetUp() {
  ASSERT_TRUE(config_.isValid() && work_.isValid());
  setenv("CORVANE_CONFIG", config_.path().toLocal8Bit().constData(), 1);
  makeEditor();
}

void QeditTest::makeEditor() {
  editor_ = std::make_unique<WindowEditor>();
  window().setDialogs(&dialogs_);
  window().setCommandSink([this](uint16_t command) {
    commands_.push_back(command);
    if (command == kLineNumbersCommand) lineNumbers_ = !lineNumbers_;
    if (command != kCompileCommand || !compileOnCommand_) return;
    SourceText source = editor_->sourceText();
    // A text that cannot be encoded is not compiled and not counted. The command itself is already
    // in commands_ by then.
    if (!source.ok) return;
    ++compiles_;
    showErrors(*editor_, compileText(source.text, lineNumbers_));
  });
}

void QeditTest::TearDown() {
  if (editor_) {
    // Closing a changed text would ask about saving, and with no answer queued that question would
    // fail the test.
    window().textEdit()->setModified(false);
    window().close();
    // Done here and not left to the destructor: dialogs_ and commands_ are declared after editor_,
    // so they would be destroyed first while the window still refers to them.
    editor_.reset();
  }
  // Objects given to deleteLater() wait for an event loop. Delivering those events now keeps them
  // out of the check below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(w->isVisible()) << "a widget is still shown: " << w->windowTitle().toStdString();
  }
  for (const std::string& m : takeQtMessages()) ADD_FAILURE() << "Qt logged: " << m;
  unsetenv("CORVANE_CONFIG");
}

QString QeditTest::writeFile(const QString& name, const std::string& bytes) {
  QString path = work_.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file is not opened in text mode, so line ends are written as given. QFile closes at the
  // end of the function, so the bytes are in the file before the caller uses the path.
  f.write(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return path;
}

std::string QeditTest::readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives a text of its own, so a comparison fails visibly instead of
  // matching an expected empty file.
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

void QeditTest::showActive() {
  window().show();
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
}

std::string QeditTest::text() { return window().textUtf8(); }

}  // namespace corvane::qedit::testing
