/*
 * Builds the bar's widgets and runs searches and replacements straight on the editor it is given,
 * keeping no match list of its own. The buttons, Enter in either field and the public slots meet
 * in the same few methods: single searches go through find, which reads the options anew each
 * time, and Replace All runs its own loop. The place reached is the editor's own selection, which
 * decides whether Replace may change anything. Outcomes go to the label in the bar and to the
 * message signal.
 */
#include "qedit/find_bar.h"

#include "qedit/qsci.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace corvane::qedit {

FindBar::FindBar(QsciScintilla* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  find_ = new QLineEdit(this);
  find_->setPlaceholderText(QStringLiteral("Find"));
  replace_ = new QLineEdit(this);
  replace_->setPlaceholderText(QStringLiteral("Replace with"));
  matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
  wholeWords_ = new QCheckBox(QStringLiteral("Whole words"), this);
  result_ = new QLabel(this);

  auto* previous = new QPushButton(QStringLiteral("Previous"), this);
  auto* next = new QPushButton(QStringLiteral("Next"), this);
  auto* replaceOne = new QPushButton(QStringLiteral("Replace"), this);
  auto* replaceAll = new QPushButton(QStringLiteral("Replace All"), this);
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("\u00D7"));
  close->setToolTip(QStringLiteral("Close (Esc)"));
  close->setAutoRaise(true);

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(find_, 1);
  findRow->addWidget(previous);
  findRow->addWidget(next);
  findRow->addWidget(matchCase_);
  findRow->addWidget(wholeWords_);
  findRow->addWidget(result_);
  findRow->addWidget(close);

  replaceRow_ = new QWidget(this);
  auto* replaceLayout = new QHBoxLayout(replaceRow_);
  replaceLayout->setContentsMargins(0, 0, 0, 0);
  replaceLayout->addWidget(replace_, 1);
  replaceLayout->addWidget(replaceOne);
  replaceLayout->addWidget(replaceAll);
  replaceLayout->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  layout->addLayout(findRow);
  layout->addWidget(replaceRow_);

  // Enter finds the next place, Shift+Enter the previous one.
  connect(find_, &QLineEdit::returnPressed, this, [this] {
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) findPrevious();
    else findNext();
  });
  connect(replace_, &QLineEdit::returnPressed, this, &FindBar::replaceOne);
  connect(next, &QPushButton::clicked, this, &FindBar::findNext);
  connect(previous, &QPushButton::clicked, this, &FindBar::findPrevious);
  connect(replaceOne, &QPushButton::clicked, this, &FindBar::replaceOne);
  connect(replaceAll, &QPushButton::clicked, this, &FindBar::replaceAll);
  connect(close, &QToolButton::clicked, this, [this] {
    hide();
    editor_->setFocus();
  });
  // Editing the search text removes an old "Not found", which spoke of the previous text.
  connect(find_, &QLineEdit::textChanged, result_, &QLabel::clear);
  // An explicitly hidden child stays hidden when its parent is shown, so the bar waits for
  // showFind or showReplace.
  hide();
}

void FindBar::showFind() { open(false); }
void FindBar::showReplace() { open(true); }

void FindBar::open(bool withReplace) {
  QString selected = editor_->selectedText();
  // A selection of several lines cannot be a search text in a one-line field; the earlier search
  // text then stays.
  if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) && !selected.contains(QLatin1Char('\r'))) {
    find_->setText(selected);
  }
  replaceRow_->setVisible(withReplace);
  show();
  find_->setFocus();
  // With the whole text selected, typing replaces it and Enter searches for it as it is.
  find_->selectAll();
}

bool FindBar::find(bool forward) {
  const QString text = find_->text();
  if (text.isEmpty()) return false;
  // Searching backwards starts before the selection, so the match just
  // found is not found again.
  int line = -1, index = -1;
  if (!forward && editor_->hasSelectedText()) {
    int lineTo, indexTo;
    editor_->getSelection(&line, &index, &lineTo, &indexTo);
  }
  // A line and index of -1 start at the cursor, which after a forward match stands at its end, so
  // repeated searches move on. The second argument false takes the text literally, not as a
  // regular expression; the fifth, true, wraps around.
  bool found = editor_->findFirst(text, false, matchCase_->isChecked(), wholeWords_->isChecked(), true, forward,
                                  line, index);
  result_->setText(found ? QString() : QStringLiteral("Not found"));
  if (!found) Q_EMIT message(QStringLiteral("\"%1\" was not found").arg(text));
  return found;
}

bool FindBar::findNext() { return find(true); }
bool FindBar::findPrevious() { return find(false); }

bool FindBar::selectionMatches() const {
  if (!editor_->hasSelectedText()) return false;
  Qt::CaseSensitivity cs = matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Compared under the same case option as the search: with "Match case" off, a selected "Foo"
  // counts as a match for "foo".
  return editor_->selectedText().compare(find_->text(), cs) == 0;
}

bool FindBar::replaceOne() {
  if (find_->text().isEmpty()) return false;
  // A selection that is not the search text is left alone, so the first call may only select a
  // match and the second replaces it. The result tells whether a further match was found, not
  // whether one was replaced.
  if (selectionMatches()) editor_->replaceSelectedText(replace_->text());
  return findNext();
}

int FindBar::replaceAll() {
  const QString text = find_->text();
  if (text.isEmpty()) return 0;
  int count = 0;
  editor_->beginUndoAction();
  bool found = editor_->findFirst(text, false, matchCase_->isChecked(), wholeWords_->isChecked(), false, true, 0,
                                  0, false);
  while (found) {
    editor_->replace(replace_->text());
    ++count;
    found = editor_->findNext();
  }
  editor_->endUndoAction();
  result_->setText(count ? QString() : QStringLiteral("Not found"));
  // With no match the label says "Not found" and the signal reports "0 replacements".
  Q_EMIT message(count == 1 ? QStringLiteral("1 replacement") : QStringLiteral("%1 replacements").arg(count));
  return count;
}

void FindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    editor_->setFocus();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace corvane::qedit
