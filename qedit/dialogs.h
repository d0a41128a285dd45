// The questions the development window asks its user. They go through this
// interface so that the application can put its own boxes in their place
// and tests can answer them; standardDialogs() asks with Qt's standard
// dialogs.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace corvane::qedit {

class EditorDialogs {
 public:
  enum class SaveChoice { Save, Discard, Cancel };

  virtual ~EditorDialogs() = default;
  // The text of `document` has unsaved changes that are about to be lost.
  virtual SaveChoice askSaveChanges(QWidget* parent, const QString& document) = 0;
  // `file` changed on disk while the text has unsaved changes: true reloads
  // it (the changes are lost).
  virtual bool askReload(QWidget* parent, const QString& file) = 0;
  // Something could not be done; `text` says what and why.
  virtual void showProblem(QWidget* parent, const QString& title, const QString& text) = 0;
  // A file to open, starting in `folder`; empty when the user cancels.
  virtual QString chooseFileToOpen(QWidget* parent, const QString& folder) = 0;
  // A name to save under, starting with `suggestion`; empty when cancelled.
  virtual QString chooseFileToSave(QWidget* parent, const QString& suggestion) = 0;
  // A line number from 1 to `lines`, or nothing when cancelled.
  virtual std::optional<int> askLine(QWidget* parent, int current, int lines) = 0;
};

// Qt's message boxes, file dialogs and input dialog.
EditorDialogs& standardDialogs();

}  // namespace corvane::qedit
