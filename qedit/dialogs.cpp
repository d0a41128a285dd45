/*
 * Asks each question in a modal Qt box and turns the answer into the plain value the caller works
 * with: an enum, a bool, a path or an optional line. A call returns only once its box has closed,
 * and Qt keeps handling events meanwhile. The object holds no state, so one instance serves every
 * caller.
 */
#include "qedit/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace corvane::qedit {
namespace {

const QString kFilter = QStringLiteral("BASIC programs (*.bas *.BAS);;All files (*)");

class StandardDialogs final : public EditorDialogs {
 public:
  SaveChoice askSaveChanges(QWidget* parent, const QString& document) override {
    auto answer = QMessageBox::warning(
        parent, QStringLiteral("Unsaved changes"),
        QStringLiteral("%1 has changes that are not saved.\nSave them first?").arg(document),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return SaveChoice::Save;
    if (answer == QMessageBox::Discard) return SaveChoice::Discard;
    // Escape and the close button also end here, because QMessageBox maps them to Cancel: changes
    // are dropped only on an explicit Discard.
    return SaveChoice::Cancel;
  }

  bool askReload(QWidget* parent, const QString& file) override {
    // No is the default button and Escape picks it too, so a hasty key press keeps the unsaved
    // text.
    return QMessageBox::question(parent, QStringLiteral("File changed"),
                                 QStringLiteral("%1 was changed by another program.\n"
                                                "Reload it and lose the changes made here?")
                                     .arg(file),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  }

  void showProblem(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::warning(parent, title, text);
  }

  QString chooseFileToOpen(QWidget* parent, const QString& folder) override {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), folder, kFilter);
  }

  QString chooseFileToSave(QWidget* parent, const QString& suggestion) override {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), suggestion, kFilter);
  }

  std::optional<int> askLine(QWidget* parent, int current, int lines) override {
    bool ok = false;
    int line = QInputDialog::getInt(parent, QStringLiteral("Go to Line"),
                                    QStringLiteral("Line (1 - %1):").arg(lines), current, 1, lines, 1, &ok);
    // A cancelled getInt still returns a number, so only `ok` tells it from an answer.
    if (!ok) return std::nullopt;
    return line;
  }
};

}  // namespace

EditorDialogs& standardDialogs() {
  static StandardDialogs dialogs;
  return dialogs;
}

}  // namespace corvane::qedit
