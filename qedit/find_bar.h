// Find and replace under the text: a search field, an optional replace
// field, match-case and whole-word options. Searches wrap around the end
// of the text; Replace All is one step of undo.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QsciScintilla;

namespace corvane::qedit {

class FindBar : public QWidget {
  Q_OBJECT

 public:
  FindBar(QsciScintilla* editor, QWidget* parent = nullptr);

  // Shows the bar with the search field focused (and the replace row when
  // asked), taking the selected text when it is on one line.
  void showFind();
  void showReplace();

  QLineEdit* findField() const { return find_; }
  QLineEdit* replaceField() const { return replace_; }
  QCheckBox* matchCase() const { return matchCase_; }
  QCheckBox* wholeWords() const { return wholeWords_; }

 public Q_SLOTS:
  // The next (previous) place of the search text; false when there is none.
  bool findNext();
  bool findPrevious();
  // Replaces the selected match and selects the next one.
  bool replaceOne();
  // Replaces every place; returns how many.
  int replaceAll();

 Q_SIGNALS:
  // A short report for the status bar.
  void message(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open(bool withReplace);
  bool find(bool forward);
  bool selectionMatches() const;

  QsciScintilla* editor_;
  QLineEdit* find_;
  QLineEdit* replace_;
  QCheckBox* matchCase_;
  QCheckBox* wholeWords_;
  QWidget* replaceRow_;
  QLabel* result_;
};

}  // namespace corvane::qedit
