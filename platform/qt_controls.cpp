// The widgets of the predefined controls, hosted in their top-level
// window's client area at the control's place. A view shows its control's
// record and reports what the user does (controls.cpp decides what that
// means). Keys never reach a widget straight from Qt: they are queued as
// messages for the control, go through the program's loop and the dialog
// manager, and come back through the control's procedure (replayKey).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/internal.h"
#include "platform/qt_input.h"
#include "platform/user.h"

namespace corvane::win::detail {
namespace {

QString qtText(const std::string& ansi) { return QString::fromStdString(charset::utf8FromAnsi(ansi)); }

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Continues after the inserted text. Otherwise turning LF into CR LF would find its own LF
    // again and never end.
    pos += to.size();
  }
  return s;
}

// An edit's text (CR LF between lines) and Qt's (LF).
QString qtEditText(const std::string& ansi) { return qtText(replaceAll(ansi, "\r\n", "\n")); }
std::string ansiEditText(const QString& text, bool multiLine) {
  const std::string ansi = charset::ansiFromUtf8Lossy(text.toStdString());
  return multiLine ? replaceAll(ansi, "\n", "\r\n") : ansi;
}

// A position in Qt's text (LF) from a position in the record's (CR LF), and back.
int qtPosition(const std::string& ansi, int pos) {
  // The CR of a CR LF pair is not counted, while a lone CR is. In "ab\r\ncd" the position 4,
  // before the c, becomes 3; the position 3, between CR and LF, becomes 2, the end of the line.
  int out = 0;
  for (int i = 0; i < pos && i < static_cast<int>(ansi.size()); ++i) {
    if (ansi[static_cast<size_t>(i)] == '\r' && i + 1 < static_cast<int>(ansi.size()) &&
        ansi[static_cast<size_t>(i) + 1] == '\n') {
      continue;
    }
    ++out;
  }
  return out;
}
int ansiPosition(const std::string& ansi, int qtPos) {
  // The reverse walk: in "ab\r\ncd" Qt's 3 becomes 4 and Qt's 2 stays 2, before the CR. A position
  // past the end gives the length of the text.
  int q = 0;
  int i = 0;
  for (; i < static_cast<int>(ansi.size()) && q < qtPos; ++i) {
    if (ansi[static_cast<size_t>(i)] == '\r' && i + 1 < static_cast<int>(ansi.size()) &&
        ansi[static_cast<size_t>(i) + 1] == '\n') {
      continue;
    }
    ++q;
  }
  return i;
}

// Check boxes and radio buttons change their state only when the record
// says so (controls.cpp decides what a click does).
class StateButton : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // The click still emits clicked, which goes to controlClicked; the new state comes back from the
  // record through syncState.
  void nextCheckState() override {}
};

class StateRadio : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {}
};

// A combo box that says when its list opens and closes.
class Combo : public QComboBox {
 public:
  Combo(QWidget* parent, Hwnd hwnd) : QComboBox(parent), hwnd_(hwnd) {}
  void showPopup() override {
    // Reported before the list opens, whereas hidePopup reports only after it has closed.
    controlDroppedDown(hwnd_, true);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    controlDroppedDown(hwnd_, false);
  }

 private:
  Hwnd hwnd_;
};

// A static text: '&' underlines the next character unless SS_NOPREFIX;
// words wrap unless SS_LEFTNOWORDWRAP or SS_SIMPLE.
class StaticText : public QLabel {
 public:
  StaticText(QWidget* parent, uint32_t style) : QLabel(parent), style_(style) {}

 protected:
  // Paints the text itself instead of leaving it to QLabel, so alignment, wrapping and mnemonics
  // follow the control's style bits directly.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    int flags = Qt::AlignTop;
    const uint32_t kind = style_ & SS_TYPEMASK;
    flags |= kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    if (kind != SS_LEFTNOWORDWRAP && kind != SS_SIMPLE) flags |= Qt::TextWordWrap;
    flags |= (style_ & SS_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    style()->drawItemText(&p, rect(), flags, palette(), isEnabled(), text(), foregroundRole());
  }

 private:
  uint32_t style_;
};

// The frames, rectangles and icons of statics.
class StaticShape : public QWidget {
 public:
  StaticShape(QWidget* parent, uint32_t style) : QWidget(parent), style_(style) {
    // Clicks on a shape go to the window behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setIcon(uint16_t id) {
    icon_ = id;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    const QColor black(0, 0, 0), gray(128, 128, 128), white(255, 255, 255);
    switch (style_ & SS_TYPEMASK) {
      case SS_BLACKRECT: p.fillRect(r, black); break;
      case SS_GRAYRECT: p.fillRect(r, gray); break;
      case SS_WHITERECT: p.fillRect(r, white); break;
      case SS_BLACKFRAME: frame(p, black); break;
      case SS_GRAYFRAME: frame(p, gray); break;
      case SS_WHITEFRAME: frame(p, white); break;
      case SS_ICON: drawIcon(p); break;
      default: break;
    }
    // Drawn last so that the border lies on top of a filled rectangle.
    if (style_ & WS_BORDER) frame(p, black);
  }

 private:
  void frame(QPainter& p, const QColor& c) {
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    // A 1-pixel outline covers one pixel more than the rectangle's width and height. For a 10 x 10
    // widget the 9 x 9 rectangle puts the lines at 0 and 9; the full one would lose its right and
    // bottom lines to clipping.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

  // The message boxes' icons, 32 x 32, drawn without smoothing so that they
  // look the same everywhere.
  void drawIcon(QPainter& p) {
    if (!icon_) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect box(0, 0, 32, 32);
    QColor fill;
    QString mark;
    switch (icon_) {
      case IDI_HAND: fill = QColor(192, 0, 0); mark = QStringLiteral("X"); break;
      case IDI_QUESTION: fill = QColor(0, 0, 160); mark = QStringLiteral("?"); break;
      case IDI_EXCLAMATION: fill = QColor(224, 192, 0); mark = QStringLiteral("!"); break;
      case IDI_ASTERISK: fill = QColor(0, 0, 160); mark = QStringLiteral("i"); break;
      default: return;
    }
    p.setPen(QColor(0, 0, 0));
    p.setBrush(fill);
    if (icon_ == IDI_EXCLAMATION) {
      const QPoint tri[] = {{16, 1}, {31, 30}, {0, 30}};
      p.drawPolygon(tri, 3);
    } else {
      p.drawEllipse(box.adjusted(0, 0, -1, -1));
    }
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(20);
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(icon_ == IDI_EXCLAMATION ? QColor(0, 0, 0) : QColor(255, 255, 255));
    // Moving the top of the box down by 6 lowers the centred mark by 3, towards the wide part of
    // the triangle.
    p.drawText(box.adjusted(0, icon_ == IDI_EXCLAMATION ? 6 : 0, 0, 0), Qt::AlignCenter, mark);
  }

  uint32_t style_;
  uint16_t icon_ = 0;
};

class ControlWidgetView;

// Takes the keys a widget would get from Qt and queues them for the
// control instead; lets the keys the control's procedure replays through.
class KeyFilter : public QObject {
 public:
  KeyFilter(QObject* parent, Hwnd hwnd) : QObject(parent), hwnd_(hwnd) {}
  // Set by ControlWidgetView::send for as long as a replayed key is being delivered; without it
  // the filter would queue that key again and it would never reach the widget.
  bool replaying = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (replaying) return false;
        queueQtKey(hwnd_, *static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
        return true;
      // An accepted override makes Qt deliver the key as an ordinary KeyPress, which the case
      // above then queues.
      case QEvent::ShortcutOverride:
        // No Qt shortcut takes a key from a focused control.
        if (!replaying) e->accept();
        return false;
      // The focus change is only noted; the widget still gets the event.
      case QEvent::FocusIn:
        viewFocused(hwnd_);
        return false;
      // Text from an input method would enter the widget without passing through the message
      // queue, so the event is swallowed.
      case QEvent::InputMethod:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }

 private:
  Hwnd hwnd_;
};

// Keeps one Qt widget in step with one control's record. The sync methods copy the record into the
// widget with its signals blocked, so that the program's own changes do not come back as user
// input; the connections made in the build methods carry the user's actions the other way. The
// record is looked up by handle on each use, because the window may have gone in the meantime.
class ControlWidgetView : public ControlView {
 public:
  explicit ControlWidgetView(WindowRec* w, QWidget* host) : hwnd_(w->hwnd), kind_(w->control->kind) {
    // Must come first: everything after it works on widget_. The text is then set before the
    // state, since the selection refers to positions in the text.
    build(*w, host);
    filter_ = new KeyFilter(widget_, hwnd_);
    widget_->installEventFilter(filter_);
    if (auto* combo = qobject_cast<QComboBox*>(widget_); combo && combo->lineEdit()) {
      // In an editable combo box the keys go to the inner line edit, a widget of its own that the
      // filter on the combo box would not see.
      combo->lineEdit()->installEventFilter(filter_);
    }
    widget_->setAttribute(Qt::WA_InputMethodEnabled, false);
    widget_->setAcceptDrops(false);
    widget_->setContextMenuPolicy(Qt::NoContextMenu);
    syncText();
    syncState();
    syncGeometry();
    syncShown();
    syncEnabled();
  }

  // The widget is retired rather than deleted here, because the view can be destroyed from within
  // an event the widget is still handling (see send).
  ~ControlWidgetView() override { retireWidget(widget_); }

  void syncGeometry() override {
    WindowRec* w = windowRec(hwnd_);
    WindowRec* parent = w ? windowRec(w->parent) : nullptr;
    if (!parent) return;
    // The widget is a child of the top-level window's widget, even when the control sits in a
    // nested child window. The record's position is relative to that parent, so the parent's
    // offset in the top-level client area is added.
    const QPoint at = clientOffsetInRoot(*parent) + QPoint(w->x, w->y);
    int height = w->height;
    // A drop-down combo box is as high as its edit field; its list opens below.
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) height = combo->sizeHint().height();
    widget_->setGeometry(at.x(), at.y(), std::max(0, w->width), std::max(0, height));
  }

  void syncShown() override { widget_->setVisible(isWindowVisible(hwnd_)); }

  void syncEnabled() override {
    // The top-level window's own state reaches the widget through Qt.
    bool enabled = true;
    // Walks up through the child windows and stops at the top-level one; a single disabled
    // ancestor disables the control. Qt cannot work this out, since the windows in between are not
    // parents of the widget.
    for (WindowRec* w = windowRec(hwnd_); w && (w->style & WS_CHILD); w = windowRec(w->parent)) {
      enabled = enabled && w->enabled;
    }
    widget_->setEnabled(enabled);
  }

  void syncText() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    const QSignalBlocker block(widget_);
    const QString text = qtText(w->title);
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      // setText makes a shortcut out of the '&' in the text, so the shortcut has to be cleared
      // after every change of text.
      button->setText(text);
      // The dialog manager handles mnemonics, not Qt's shortcuts.
      button->setShortcut(QKeySequence());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
      group->setTitle(withoutMnemonic(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
      label->setText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget_)) {
      line->setText(text);
      // Setting the text moves the cursor and drops the selection; the record's selection is put
      // back.
      syncSelection();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) {
      edit->setPlainText(qtEditText(w->title));
      syncSelection();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_); combo && combo->isEditable()) {
      // A QSignalBlocker silences one object only, so the inner line edit needs its own.
      const QSignalBlocker blockEdit(combo->lineEdit());
      combo->setEditText(text);
    } else if (auto* shape = dynamic_cast<StaticShape*>(widget_)) {
      // An icon's title is '#' and a decimal id: "#12" selects 12. Any other title, a lone '#'
      // included, gives 0, which draws nothing.
      shape->setIcon(w->title.size() > 1 && w->title[0] == '#' ? static_cast<uint16_t>(std::atoi(w->title.c_str() + 1))
                                                               : 0);
    }
  }

  void syncState() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w || !w->control) return;
    const ControlState& c = *w->control;
    const QSignalBlocker block(widget_);
    if (auto* check = qobject_cast<QCheckBox*>(widget_)) {
      // In the record 2 is the third state, 0 is unchecked and any other value is checked.
      check->setCheckState(c.check == 2 ? Qt::PartiallyChecked : c.check ? Qt::Checked : Qt::Unchecked);
      check->setDown(c.pushed);
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget_)) {
      radio->setChecked(c.check != 0);
      radio->setDown(c.pushed);
    } else if (auto* push = qobject_cast<QPushButton*>(widget_)) {
      push->setDefault((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      push->setDown(c.pushed);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget_)) {
      // A limit of 0 or less means none was set; 32767 is Qt's own default.
      line->setMaxLength(c.limit > 0 ? c.limit : 32767);
      syncSelection();
    } else if (qobject_cast<QPlainTextEdit*>(widget_)) {
      syncSelection();
    } else if (auto* list = qobject_cast<QListWidget*>(widget_)) {
      // Selection changes are signalled by the selection model, which the blocker on the list does
      // not cover.
      const QSignalBlocker blockModel(list->selectionModel());
      if (list->selectionMode() == QAbstractItemView::SingleSelection) {
        if (c.current >= 0) {
          list->setCurrentRow(c.current);
        } else {
          // Clearing the selection leaves the current row as it was, so that is reset separately.
          list->clearSelection();
          list->setCurrentRow(-1);
        }
      } else {
        // Stops at the shorter of the widget's list and the record's, so neither is indexed past
        // its end.
        for (int i = 0; i < list->count() && i < static_cast<int>(c.items.size()); ++i) {
          list->item(i)->setSelected(c.items[static_cast<size_t>(i)].selected);
        }
        if (c.current >= 0 && c.current < list->count()) {
          // NoUpdate moves the current row without touching the selection set just above.
          list->setCurrentRow(c.current, QItemSelectionModel::NoUpdate);
        }
      }
      if (c.top >= 0 && c.top < list->count()) list->scrollToItem(list->item(c.top), QAbstractItemView::PositionAtTop);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      // In an editable combo box a new index would overwrite what the user has typed, so it is set
      // only for a plain drop-down list.
      if (!combo->isEditable()) combo->setCurrentIndex(c.current);
      if (combo->lineEdit()) combo->lineEdit()->setMaxLength(c.limit > 0 ? c.limit : 32767);
    } else if (auto* bar = qobject_cast<QScrollBar*>(widget_)) {
      // The range goes first because Qt clamps the position to the range in force.
      bar->setRange(c.bar.min, c.bar.max);
      bar->setValue(c.bar.pos);
      bar->setSliderPosition(c.bar.pos);
    }
  }

  // Rebuilds the whole list from the record. This loses the selection, the current row and the
  // scroll position, which syncState then restores.
  void syncItems() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w || !w->control) return;
    const QSignalBlocker block(widget_);
    QStringList items;
    for (const ListItem& i : w->control->items) items << qtText(i.text);
    if (auto* list = qobject_cast<QListWidget*>(widget_)) {
      const QSignalBlocker blockModel(list->selectionModel());
      list->clear();
      list->addItems(items);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      combo->clear();
      combo->addItems(items);
      // Clearing and refilling also changes the edit field, so its text is taken from the record
      // again.
      if (combo->isEditable()) combo->setEditText(qtText(w->title));
    }
    syncState();
  }

  // The record must already hold the new item at `index`, since its text is read from there.
  void itemInserted(int index) override {
    WindowRec* w = windowRec(hwnd_);
    if (!w || !w->control) return;
    const QSignalBlocker block(widget_);
    const QString text = qtText(w->control->items[static_cast<size_t>(index)].text);
    if (auto* list = qobject_cast<QListWidget*>(widget_)) {
      const QSignalBlocker blockModel(list->selectionModel());
      list->insertItem(index, text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      // The first item put into an empty combo box becomes current and would replace the typed
      // text, so that is saved and put back.
      const QString edit = combo->currentText();
      combo->insertItem(index, text);
      if (combo->isEditable()) combo->setEditText(edit);
    }
    syncState();
  }

  // The record must have dropped the item before this call: syncState matches rows to the record's
  // items by index, and the selection of a multiple-selection list would otherwise land one row
  // off.
  void itemRemoved(int index) override {
    const QSignalBlocker block(widget_);
    if (auto* list = qobject_cast<QListWidget*>(widget_)) {
      const QSignalBlocker blockModel(list->selectionModel());
      // takeItem hands the item over to the caller, who has to delete it.
      delete list->takeItem(index);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
      combo->removeItem(index);
    }
    syncState();
  }

  void syncFont(const QFont* font) override { widget_->setFont(font ? *font : QFont()); }

  void takeFocus() override {
    QWidget* target = keyTarget();
    // The new policy stays, so a scroll bar, built with NoFocus, can be focused by a click from
    // then on.
    if (target->focusPolicy() == Qt::NoFocus) target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus(Qt::OtherFocusReason);
  }

  // Gives a key message that has been through the program's loop to the widget as a Qt key event.
  // WM_CHAR brings text and the key-down and key-up messages bring keys; each path leaves out what
  // the other handles, so that nothing acts twice.
  void replayKey(uint16_t message, WParam wParam, uint16_t keyFlags) override {
    QWidget* target = keyTarget();
    // An edit types what WM_CHAR brings, Backspace and Enter included, as
    // the platform's edit controls do; the key itself only moves.
    const bool typing = qobject_cast<QLineEdit*>(target) || qobject_cast<QPlainTextEdit*>(target);
    if (message == WM_CHAR) {
      const auto ch = static_cast<uint8_t>(wParam);
      // Backspace and Enter arrive here as characters but act in Qt by key code, so they are
      // turned into key presses.
      if (typing && (ch == '\b' || ch == '\r')) {
        QKeyEvent press(QEvent::KeyPress, ch == '\b' ? Qt::Key_Backspace : Qt::Key_Return, Qt::NoModifier);
        send(target, &press);
        return;
      }
      // Other control characters (Ctrl and a letter) act through their keys.
      if (ch < 0x20 && ch != '\t') return;
      // The byte is Windows-1252 and has to be converted: 0x80 becomes U+20AC, the euro sign.
      const QString text(QChar(static_cast<char32_t>(charset::unicodeFromAnsi(ch))));
      // Carries the text alone with key code 0, because the key itself is replayed separately by
      // WM_KEYDOWN.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
      send(target, &press);
      return;
    }
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    // Tab moves the focus in a dialog; in an edit it types through WM_CHAR.
    if (wParam == VK_TAB) return;
    // WM_CHAR has its own press for these two; acting on the key as well would delete two
    // characters or break the line twice.
    if (typing && (wParam == VK_BACK || wParam == VK_RETURN)) return;
    const int key = qtKeyOf(wParam);
    if (!key) return;
    // The text is left empty so that pressing a letter key inserts nothing in an edit; the letter
    // comes with WM_CHAR.
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiersOf(keyFlags), QString());
    send(target, &event);
  }

  void showDropDown(bool show) override {
    auto* combo = qobject_cast<QComboBox*>(widget_);
    if (!combo) return;
    if (show) {
      // Runs Combo's override, so a list opened by the program is reported like one opened by the
      // user.
      combo->showPopup();
    } else {
      combo->hidePopup();
    }
  }

 private:
  // "&Font" becomes "Font" and "A && B" becomes "A & B"; a single '&' at the very end is kept.
  static QString withoutMnemonic(QString text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
      out += text[i];
    }
    return out;
  }

  // The widget that really takes keys and focus: for an editable combo box its inner line edit.
  QWidget* keyTarget() const {
    if (auto* combo = qobject_cast<QComboBox*>(widget_); combo && combo->lineEdit()) return combo->lineEdit();
    return widget_;
  }

  void send(QWidget* target, QKeyEvent* e) {
    // A notification the widget sends may destroy the window and this view
    // with it; the widget and its filter live on until the control's
    // procedure has returned (WidgetCallGuard).
    KeyFilter* filter = filter_;
    filter->replaying = true;
    // The earlier value is restored afterwards, as a replayed key may lead to another replay
    // inside this one.
    const bool was = replayingKey();
    setReplayingKey(true);
    // No member may be used after this call, since the view may be gone; the rest works on the
    // local `filter`.
    QCoreApplication::sendEvent(target, e);
    setReplayingKey(was);
    filter->replaying = false;
  }

  // Puts the record's selection into an edit. The signals are blocked, or moving the cursor would
  // report the intermediate positions back to the record.
  void syncSelection() {
    WindowRec* w = windowRec(hwnd_);
    if (!w || !w->control) return;
    const ControlState& c = *w->control;
    const QSignalBlocker block(widget_);
    if (auto* line = qobject_cast<QLineEdit*>(widget_)) {
      // QLineEdit takes a start and a length, so the two ends are put in order first: 7 and 3 give
      // start 3 and length 4.
      const int start = std::min(c.selStart, c.selEnd), end = std::max(c.selStart, c.selEnd);
      if (start == end) {
        line->setCursorPosition(start);
      } else {
        line->setSelection(start, end - start);
      }
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget_)) {
      QTextCursor cursor = edit->textCursor();
      // The anchor goes to selStart and the cursor to selEnd, which keeps the direction of the
      // selection. Both are converted because Qt's text has no CR.
      cursor.setPosition(qtPosition(w->title, c.selStart));
      cursor.setPosition(qtPosition(w->title, c.selEnd), QTextCursor::KeepAnchor);
      edit->setTextCursor(cursor);
    }
  }

  void build(const WindowRec& w, QWidget* host) {
    const uint32_t style = w.style;
    switch (kind_) {
      case ControlKind::Button: buildButton(style, host); break;
      case ControlKind::Edit: buildEdit(style, host); break;
      case ControlKind::Static: buildStatic(style, host); break;
      case ControlKind::ListBox: buildList(style, host); break;
      case ControlKind::ComboBox: buildCombo(style, host); break;
      case ControlKind::ScrollBar: buildScrollBar(style, host); break;
    }
  }

  void buildButton(uint32_t style, QWidget* host) {
    // The handlers capture the handle, not the view, because the widget can outlive the view; the
    // other build methods do the same.
    const Hwnd hwnd = hwnd_;
    QAbstractButton* button = nullptr;
    switch (style & BS_TYPEMASK) {
      case BS_GROUPBOX: {
        auto* group = new QGroupBox(host);
        // The controls inside a group box are its siblings, not its children, so the box must let
        // the mouse through to them.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->setFocusPolicy(Qt::NoFocus);
        widget_ = group;
        return;
      }
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: {
        auto* check = new StateButton(host);
        check->setTristate((style & BS_TYPEMASK) == BS_3STATE || (style & BS_TYPEMASK) == BS_AUTO3STATE);
        button = check;
        break;
      }
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: {
        auto* radio = new StateRadio(host);
        // All radio buttons of a window share one Qt parent, and Qt would treat them as a single
        // group. Which one is checked is left to the records.
        radio->setAutoExclusive(false);
        button = radio;
        break;
      }
      default:
        button = new QPushButton(host);
        // Keeps Qt from choosing a default button by itself; syncState sets it from
        // BS_DEFPUSHBUTTON.
        static_cast<QPushButton*>(button)->setAutoDefault(false);
        break;
    }
    // The reversed layout puts the text to the left of the box or circle.
    if (style & BS_LEFTTEXT) button->setLayoutDirection(Qt::RightToLeft);
    button->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(button, &QAbstractButton::clicked, button, [hwnd] { controlClicked(hwnd, false); });
    widget_ = button;
  }

  void buildEdit(uint32_t style, QWidget* host) {
    const Hwnd hwnd = hwnd_;
    if (style & ES_MULTILINE) {
      auto* edit = new QPlainTextEdit(host);
      edit->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
      edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      edit->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      edit->setReadOnly((style & ES_READONLY) != 0);
      // Tab is typed into the text here; replayKey passes it on from WM_CHAR.
      edit->setTabChangesFocus(false);
      QTextOption option = edit->document()->defaultTextOption();
      // The two lowest style bits hold the alignment; values other than centre and right count as
      // left.
      option.setAlignment((style & 3) == ES_CENTER ? Qt::AlignHCenter
                          : (style & 3) == ES_RIGHT ? Qt::AlignRight
                                                    : Qt::AlignLeft);
      edit->document()->setDefaultTextOption(option);
      // textChanged also fires when the program sets the text, but syncText blocks it, so that
      // change is not reported as an edit.
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, hwnd] {
        controlEdited(hwnd, ansiEditText(edit->toPlainText(), true));
      });
      QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, edit, [edit, hwnd] {
        const WindowRec* w = windowRec(hwnd);
        if (!w) return;
        const QTextCursor c = edit->textCursor();
        // Anchor and cursor are passed in that order, so a selection made backwards arrives with
        // its start after its end. Positions are converted to the record's CR LF text.
        controlSelectionMoved(hwnd, ansiPosition(w->title, c.anchor()), ansiPosition(w->title, c.position()));
      });
      widget_ = edit;
      return;
    }
    auto* line = new QLineEdit(host);
    line->setFrame((style & WS_BORDER) != 0);
    line->setAlignment((style & 3) == ES_CENTER ? Qt::AlignHCenter
                       : (style & 3) == ES_RIGHT ? Qt::AlignRight
                                                 : Qt::AlignLeft);
    line->setReadOnly((style & ES_READONLY) != 0);
    if (style & ES_PASSWORD) line->setEchoMode(QLineEdit::Password);
    // textEdited fires only for the user's changes, not for setText. One character is one byte in
    // Windows-1252, so the positions in a single line need no conversion.
    QObject::connect(line, &QLineEdit::textEdited, line, [line, hwnd](const QString& text) {
      std::string ansi = ansiEditText(text, false);
      // What Windows-1252 lacks (pasted text) cannot stay.
      if (qtText(ansi) != text) {
        const QSignalBlocker block(line);
        line->setText(qtText(ansi));
      }
      controlEdited(hwnd, ansi);
    });
    QObject::connect(line, &QLineEdit::cursorPositionChanged, line, [line, hwnd] {
      // Without a selection both ends are the cursor position.
      const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
      const int end = line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
      controlSelectionMoved(hwnd, start, end);
    });
    QObject::connect(line, &QLineEdit::selectionChanged, line, [line, hwnd] {
      // An emptied selection is not reported from here; the handler above reports the cursor when
      // it moves.
      if (!line->hasSelectedText()) return;
      controlSelectionMoved(hwnd, line->selectionStart(), line->selectionEnd());
    });
    widget_ = line;
  }

  void buildStatic(uint32_t style, QWidget* host) {
    const uint32_t kind = style & SS_TYPEMASK;
    if (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) {
      auto* label = new StaticText(host, style);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget_ = label;
      return;
    }
    // Styles other than the five text kinds become a shape, which paints nothing for a kind it
    // does not know.
    widget_ = new StaticShape(host, style);
  }

  void buildList(uint32_t style, QWidget* host) {
    const Hwnd hwnd = hwnd_;
    auto* list = new QListWidget(host);
    list->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The extended style is tested first and wins when both bits are set.
    list->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                           : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    auto report = [list, hwnd] {
      std::vector<int> selected;
      for (const QListWidgetItem* item : list->selectedItems()) selected.push_back(list->row(item));
      // Qt can keep a current row with nothing selected; in a single-selection list that is
      // reported as -1, no selection.
      const int current = list->selectionMode() == QAbstractItemView::SingleSelection && selected.empty()
                              ? -1
                              : list->currentRow();
      controlListChanged(hwnd, current, selected);
    };
    // Both signals are needed: in a multiple-selection list the current row can move without the
    // selection changing. One action may therefore report twice, each time with the full state at
    // that moment.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, report);
    QObject::connect(list, &QListWidget::currentRowChanged, list, report);
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [hwnd] { controlListActivated(hwnd); });
    widget_ = list;
  }

  void buildCombo(uint32_t style, QWidget* host) {
    const Hwnd hwnd = hwnd_;
    auto* combo = new Combo(host, hwnd);
    // Any combo box style but the plain drop-down list gets an edit field.
    combo->setEditable((style & 3) != CBS_DROPDOWNLIST);
    // Enter in the edit field would otherwise add the typed text to the widget's list, which would
    // then no longer match the record's items.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(10);
    // activated comes only from the user's choice, and also when the item already current is
    // chosen again.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                     [hwnd](int index) { controlListChanged(hwnd, index, {}); });
    if (combo->lineEdit()) {
      QLineEdit* line = combo->lineEdit();
      QObject::connect(line, &QLineEdit::textEdited, line, [hwnd](const QString& text) {
        controlEdited(hwnd, ansiEditText(text, false));
      });
    }
    widget_ = combo;
  }

  void buildScrollBar(uint32_t style, QWidget* host) {
    const Hwnd hwnd = hwnd_;
    auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, host);
    // With a page step of 0 a click beside the thumb still triggers its action but does not move
    // the thumb; how far a page goes is for the program to decide.
    bar->setPageStep(0);
    // Using the bar with the mouse does not take the focus from another control.
    bar->setFocusPolicy(Qt::NoFocus);
    // Qt sends this signal after moving the slider position but before the value follows it, so
    // the position set at the end of the handler is the one that counts. The record is looked up
    // only then, because the program may have moved the thumb or destroyed the window while
    // handling the messages.
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [bar, hwnd](int action) {
      uint16_t code;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove:
          // During a drag the thumb stays where the user holds it, so this returns before the
          // position is reset. The end of the drag is reported by sliderReleased.
          controlScrolled(hwnd, SB_THUMBTRACK, bar->sliderPosition());
          return;
        default: return;
      }
      // A step or page is complete in itself, so the end of scrolling follows at once.
      controlScrolled(hwnd, code, 0);
      controlScrolled(hwnd, SB_ENDSCROLL, 0);
      // The program moves the thumb itself (setScrollPos with SB_CTL).
      if (const WindowRec* w = windowRec(hwnd); w && w->control) bar->setSliderPosition(w->control->bar.pos);
    });
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [bar, hwnd] {
      controlScrolled(hwnd, SB_THUMBPOSITION, bar->sliderPosition());
      controlScrolled(hwnd, SB_ENDSCROLL, 0);
    });
    widget_ = bar;
  }

  Hwnd hwnd_;
  ControlKind kind_;
  QWidget* widget_ = nullptr;
  // A child of widget_, so it lives as long as the widget and not as long as this view.
  KeyFilter* filter_ = nullptr;
};

}  // namespace

// Returns null when the top-level window has no widget or the window is not a control. The caller
// owns the view and gives it back through destroyControlView.
ControlView* createControlView(WindowRec* w) {
  WindowRec* root = rootOf(w);
  QWidget* host = root ? hostWidgetOf(root->view) : nullptr;
  if (!host || !w->control) return nullptr;
  return new ControlWidgetView(w, host);
}

void destroyControlView(ControlView* view) { delete view; }

}  // namespace corvane::win::detail
