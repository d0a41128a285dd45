// The Qt widgets of top-level windows: the only place that creates widgets.
// A view shows the window's backing image in its client area, lays out the
// window's scroll bars, and turns Qt's input into messages. It holds no
// state of its own beyond what it mirrors from the window record.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/charset.h"
#include "platform/internal.h"
#include "platform/user.h"

namespace corvane::win::detail {
namespace {

// The virtual key of keys that have none of their own (national letters).
constexpr uint16_t kOtherKey = 0xDF;

uint16_t keyFlagsOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  uint16_t f = 0;
  if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
  if (mods & Qt::ControlModifier) f |= MK_CONTROL;
  if (mods & Qt::AltModifier) f |= 0x8000;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  return f;
}

uint16_t vkOfQtKey(int key, Qt::KeyboardModifiers mods) {
  const bool keypad = (mods & Qt::KeypadModifier) != 0;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    return static_cast<uint16_t>(keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0));
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0xBB;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : 0xBE;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0xBF;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    default: return 0;
  }
}

Qt::CursorShape shapeOf(uint16_t idc) {
  switch (idc) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_UPARROW: return Qt::UpArrowCursor;
    case IDC_SIZE: return Qt::SizeAllCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
  }
}

class TopLevelView;

// The client area: paints the backing image and forwards input.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, Hwnd hwnd) : QWidget(parent), hwnd_(hwnd) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  bool event(QEvent* e) override {
    // Tab and Backtab are keys of the program, not focus moves.
    if (e->type() == QEvent::KeyPress) {
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent* e) override {
    QPainter painter(this);
    WindowRec* w = windowRec(hwnd_);
    if (w && w->image && !w->image->isNull()) {
      painter.drawImage(e->rect().topLeft(), *w->image, e->rect());
      const QRegion outside = QRegion(e->rect()) - QRegion(w->image->rect());
      for (const QRect& r : outside) painter.fillRect(r, Qt::white);
    } else {
      painter.fillRect(e->rect(), Qt::white);
    }
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    mouseMovedOver(hwnd_, p.x(), p.y(), keyFlagsOf(e->modifiers(), e->buttons()), {g.x(), g.y()});
  }
  void mousePressEvent(QMouseEvent* e) override { mouse(e, false, false); }
  void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, true, false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, false, true); }

  void keyPressEvent(QKeyEvent* e) override { key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }

 public:
  void detach() { hwnd_ = 0; }

 private:
  void mouse(QMouseEvent* e, bool up, bool dbl) {
    uint16_t base;
    switch (e->button()) {
      case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
      case Qt::RightButton: base = WM_RBUTTONDOWN; break;
      case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
      default: return;
    }
    const uint16_t message = static_cast<uint16_t>(base + (up ? 1 : dbl ? 2 : 0));
    const QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    setFocus(Qt::MouseFocusReason);
    queueMouse(hwnd_, message, p.x(), p.y(), keyFlagsOf(e->modifiers(), e->buttons()), {g.x(), g.y()});
  }

  void key(QKeyEvent* e, bool down) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    uint16_t scan = 0;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && e->nativeScanCode() > 8 &&
        e->nativeScanCode() < 8 + 0x80) {
      scan = static_cast<uint16_t>(e->nativeScanCode() - 8);
    }
    uint16_t vk = vkOfQtKey(e->key(), mods);
    if (!vk && scan) vk = mapVirtualKey(scan, 1);
    // A key of no known place that types a character still types it.
    if (!vk && !e->text().isEmpty()) vk = kOtherKey;
    if (!vk) return;
    if (!scan) scan = mapVirtualKey(vk, 0);
    // Alt turns keys into system keys; F10 stays a plain key for programs.
    const bool sys = (mods & Qt::AltModifier) || vk == VK_MENU;
    uint16_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t chars = 0;
    if (down && vk != VK_DELETE) {
      const std::string utf8 = e->text().toStdString();
      std::string ansi;
      uint32_t count = 0;
      if (!utf8.empty() && charset::ansiFromUtf8(utf8, &ansi)) {
        for (char c : ansi) {
          if (count == 3) break;
          chars |= static_cast<uint32_t>(static_cast<uint8_t>(c)) << (8 * count);
          ++count;
        }
      }
      chars |= count << 24;
    }
    queueKey(hwnd_, message, vk, scan, e->isAutoRepeat(), chars,
             keyFlagsOf(mods, QGuiApplication::mouseButtons()));
  }

  Hwnd hwnd_;
};

class TopLevelView : public QWidget, public WindowView {
 public:
  explicit TopLevelView(WindowRec* w) : hwnd_(w->hwnd) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    client_ = new ClientArea(this, hwnd_);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {hbar_, vbar_}) {
      bar->setFocusPolicy(Qt::NoFocus);
      bar->setPageStep(0);
      bar->hide();
    }
    setFocusProxy(client_);
    connect(hbar_, &QScrollBar::actionTriggered, this, [this](int a) { action(SB_HORZ, a); });
    connect(vbar_, &QScrollBar::actionTriggered, this, [this](int a) { action(SB_VERT, a); });
    connect(hbar_, &QScrollBar::sliderReleased, this, [this] { released(SB_HORZ); });
    connect(vbar_, &QScrollBar::sliderReleased, this, [this] { released(SB_VERT); });
    repaintTimer_.setSingleShot(true);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] {
      client_->update(dirty_);
      dirty_ = QRect();
    });
    syncTitle();
    syncGeometry();
    syncScrollBars();
  }

  void syncGeometry() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    Guard g(this);
    if (!w->maximized && !w->minimized) setGeometry(w->x, w->y, std::max(1, w->width), std::max(1, w->height));
    layoutChildren();
  }

  void syncVisibility() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    Guard g(this);
    if (!w->visible) hide();
    else if (w->minimized) showMinimized();
    else if (w->maximized) showMaximized();
    else showNormal();
  }

  void syncTitle() override {
    WindowRec* w = windowRec(hwnd_);
    if (w) setWindowTitle(QString::fromStdString(charset::utf8FromAnsi(w->title)));
  }

  void syncScrollBars() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    Guard g(this);
    sync(hbar_, w->hbar);
    sync(vbar_, w->vbar);
  }

  void syncEnabled() override {
    WindowRec* w = windowRec(hwnd_);
    if (w) setEnabled(w->enabled);
  }

  void imageChanged(const QRect& area) override {
    dirty_ |= area;
    if (!repaintTimer_.isActive()) repaintTimer_.start(frameIntervalMs());
  }

  void syncCursor(uint16_t idc) override { client_->setCursor(shapeOf(idc)); }

  void raise() override {
    // The offscreen platform has no stacking order to change.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QWidget::raise();
    if (isVisible()) activateWindow();
  }

  void menuChanged() override {}

  // The window is gone; the widget only waits to be deleted.
  void detach() {
    hwnd_ = 0;
    client_->detach();
    repaintTimer_.stop();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    layoutChildren();
    if (!syncing_) viewResized(hwnd_, width(), height());
  }
  void moveEvent(QMoveEvent*) override {
    if (!syncing_) viewMoved(hwnd_, x(), y());
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange && !syncing_) {
      viewStateChanged(hwnd_, isMinimized(), isMaximized());
    }
    QWidget::changeEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    viewCloseRequested(hwnd_);
  }

 private:
  struct Guard {
    explicit Guard(TopLevelView* v) : view(v), was(v->syncing_) { v->syncing_ = true; }
    ~Guard() { view->syncing_ = was; }
    TopLevelView* view;
    bool was;
  };

  void layoutChildren() {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    const int cw = clientWidth(*w), ch = clientHeight(*w), top = w->menuHeight;
    client_->setGeometry(0, top, std::max(cw, 0), std::max(ch, 0));
    hbar_->setGeometry(0, top + ch, cw, kScrollBarSize);
    vbar_->setGeometry(cw, top, kScrollBarSize, ch);
    hbar_->setVisible(w->hbar.shown);
    vbar_->setVisible(w->vbar.shown);
  }

  static void sync(QScrollBar* bar, const ScrollBarState& s) {
    const QSignalBlocker block(bar);
    bar->setRange(s.min, s.max);
    bar->setValue(s.pos);
    bar->setSliderPosition(s.pos);
  }

  void action(int which, int a) {
    QScrollBar* bar = which == SB_HORZ ? hbar_ : vbar_;
    const uint16_t message = which == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    uint16_t code;
    switch (a) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove:
        // The thumb follows the mouse while it is dragged.
        queueScroll(hwnd_, message, SB_THUMBTRACK, bar->sliderPosition());
        return;
      default: return;
    }
    queueScroll(hwnd_, message, code, 0);
    queueScroll(hwnd_, message, SB_ENDSCROLL, 0);
    // The program moves the thumb itself (setScrollPos).
    WindowRec* w = windowRec(hwnd_);
    if (w) bar->setSliderPosition(which == SB_HORZ ? w->hbar.pos : w->vbar.pos);
  }

  void released(int which) {
    QScrollBar* bar = which == SB_HORZ ? hbar_ : vbar_;
    const uint16_t message = which == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    queueScroll(hwnd_, message, SB_THUMBPOSITION, bar->sliderPosition());
    queueScroll(hwnd_, message, SB_ENDSCROLL, 0);
    WindowRec* w = windowRec(hwnd_);
    if (w) sync(bar, which == SB_HORZ ? w->hbar : w->vbar);
  }

  Hwnd hwnd_;
  ClientArea* client_;
  QScrollBar* hbar_;
  QScrollBar* vbar_;
  QTimer repaintTimer_;
  QRect dirty_;
  bool syncing_ = false;
};

}  // namespace

WindowView* createView(WindowRec* w) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  return new TopLevelView(w);
}

void destroyView(WindowView* view) {
  auto* widget = dynamic_cast<TopLevelView*>(view);
  if (!widget) return;
  widget->detach();
  widget->hide();
  // Deleted later: the view may be in the middle of one of its own events.
  widget->deleteLater();
}

int frameIntervalMs() {
  static int interval = 0;
  if (interval == 0) {
    double rate = 60.0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) rate = screen->refreshRate();
    if (rate < 10.0 || rate > 250.0) rate = 60.0;
    interval = std::max(4, static_cast<int>(1000.0 / rate));
  }
  return interval;
}

}  // namespace corvane::win::detail
