// The fixture of the development window's tests: a window editor with a
// settings folder and a work folder of its own, questions answered from a
// script, and a small stand-in for the shell that compiles with the real
// compiler when it hears command 1125. Any Qt warning fails the test, and
// so does a window left on screen.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compiler/errors.h"
#include "qedit/dialogs.h"
#include "qedit/window_editor.h"
#include "tests/platform/qt_start.h"

namespace corvane::qedit::testing {

// Messages Qt logged since the last call.
using win::testing::takeQtMessages;

// Compiles Windows-1252 text as the shell does, into an error block.
compiler::ErrorBlock compileText(std::string_view ansi, bool lineNumbers = false);
// Hands a block to the editor through the editor interface.
void showErrors(Editor& editor, const compiler::ErrorBlock& block);

// Questions answered from queues; a question without an answer fails the
// test and is answered "Cancel".
class ScriptedDialogs final : public EditorDialogs {
 public:
  SaveChoice askSaveChanges(QWidget*, const QString& document) override;
  bool askReload(QWidget*, const QString& file) override;
  void showProblem(QWidget*, const QString& title, const QString& text) override;
  QString chooseFileToOpen(QWidget*, const QString& folder) override;
  QString chooseFileToSave(QWidget*, const QString& suggestion) override;
  std::optional<int> askLine(QWidget*, int current, int lines) override;

  std::deque<SaveChoice> saveChoices;
  std::deque<bool> reloadAnswers;
  std::deque<QString> files;
  std::deque<int> lines;
  std::vector<QString> problems;   // "title: text"
  std::vector<QString> questions;  // which questions were asked, in order
};

class QeditTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh editor (after the settings folder is set).
  void makeEditor();
  DevelopmentWindow& window() { return editor_->window(); }
  // A file in the work folder with these bytes; returns its path.
  QString writeFile(const QString& name, const std::string& bytes);
  std::string readFile(const QString& path);
  // The window shown and active, so that its keys work.
  void showActive();
  std::string text();

  QTemporaryDir config_;
  QTemporaryDir work_;
  std::unique_ptr<WindowEditor> editor_;
  ScriptedDialogs dialogs_;
  std::vector<uint16_t> commands_;  // what the sink received
  bool compileOnCommand_ = true;    // the stand-in shell compiles on 1125
  bool lineNumbers_ = false;        // the stand-in shell's line-number option
  int compiles_ = 0;
};

}  // namespace corvane::qedit::testing
