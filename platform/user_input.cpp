// Input made by the program itself (scripts and tests): the Qt events of a
// user's action handed to the window's view, so that they take the path of
// the desktop's input; the desktop's icon of a window; the picture of a
// window as it is shown.
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include "platform/charset.h"
#include "platform/gdi_internal.h"
#include "platform/internal.h"
#include "platform/qt_input.h"
#include "platform/user.h"

namespace corvane::win {
namespace {

using namespace detail;

QWidget* topLevelWidget(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  if (!w || (w->style & WS_CHILD) || !w->view) return nullptr;
  return dynamic_cast<QWidget*>(w->view);
}

QWidget* clientWidget(Hwnd hwnd) {
  WindowRec* w = windowRec(hwnd);
  return w && !(w->style & WS_CHILD) && w->view ? hostWidgetOf(w->view) : nullptr;
}

// What a key types: Qt's text of the keys that type a control character.
QString textOf(uint16_t vk) {
  switch (vk) {
    case VK_RETURN: return QStringLiteral("\r");
    case VK_TAB: return QStringLiteral("\t");
    case VK_ESCAPE: return QString(QChar(0x1B));
    case VK_BACK: return QString(QChar(0x08));
    case VK_SPACE: return QStringLiteral(" ");
    default: return {};
  }
}

bool pressAndRelease(QWidget* client, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(client, &press);
  QApplication::sendEvent(client, &release);
  return true;
}

}  // namespace

bool userClick(Hwnd hwnd, int button, int x, int y) {
  QWidget* client = clientWidget(hwnd);
  if (!client) return false;
  Qt::MouseButton b;
  switch (button) {
    case 1: b = Qt::LeftButton; break;
    case 2: b = Qt::RightButton; break;
    case 3: b = Qt::MiddleButton; break;
    default: return false;
  }
  const QPointF local(x, y);
  const QPointF global = client->mapToGlobal(local);
  // The pointer comes to the place first, as a hand moves it there.
  QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, b, b, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(client, &move);
  QApplication::sendEvent(client, &press);
  QApplication::sendEvent(client, &release);
  return true;
}

bool userKey(Hwnd hwnd, uint16_t vk, bool shift) {
  QWidget* client = clientWidget(hwnd);
  const int key = qtKeyOf(vk);
  if (!client || !key) return false;
  return pressAndRelease(client, key, shift ? Qt::ShiftModifier : Qt::NoModifier, textOf(vk));
}

bool userCharacter(Hwnd hwnd, uint8_t character) {
  QWidget* client = clientWidget(hwnd);
  if (!client || character < 0x20 || character == 0x7F) return false;
  const QChar c(static_cast<char16_t>(charset::unicodeFromAnsi(character)));
  const QChar upper = c.toUpper();
  // Qt's key of a printable character is its capital's code.
  const int key = upper.unicode() < 0x80 || c.isLetter() ? int{upper.unicode()} : int{Qt::Key_unknown};
  const Qt::KeyboardModifiers mods = c != upper ? Qt::NoModifier
                                     : c.isLetter() ? Qt::ShiftModifier
                                                    : Qt::NoModifier;
  return pressAndRelease(client, key, mods, QString(c));
}

bool userClose(Hwnd hwnd) {
  QWidget* view = topLevelWidget(hwnd);
  if (!view) return false;
  QCloseEvent close;
  QApplication::sendEvent(view, &close);
  return true;
}

bool userCommand(Hwnd hwnd, uint16_t id) {
  if (!isWindow(hwnd) || !isWindowEnabled(hwnd)) return false;
  menuChosen(hwnd, id);
  return true;
}

bool setWindowIcon(Hwnd hwnd, Hbitmap bitmap) {
  QWidget* view = topLevelWidget(hwnd);
  if (!view) return false;
  if (bitmap == 0) {
    view->setWindowIcon(QIcon());
    return true;
  }
  const BitmapObj* b = objectAs<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || b->image.isNull()) return false;
  view->setWindowIcon(QIcon(QPixmap::fromImage(b->image)));
  return true;
}

bool saveWindowPicture(Hwnd hwnd, const std::string& utf8Path) {
  QWidget* client = clientWidget(hwnd);
  if (!client) return false;
  return client->grab().save(QString::fromStdString(utf8Path), "PNG");
}

}  // namespace corvane::win
