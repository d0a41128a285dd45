// The Qt widgets of top-level windows. A view shows the window's backing
// image in its client area, lays out the window's scroll bars and menu bar,
// hosts the widgets of the window's controls (qt_controls.cpp), and turns
// Qt's input into messages. It holds no state of its own beyond what it
// mirrors from the window record. Widgets are made only here and in
// qt_controls.cpp.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "platform/charset.h"
#include "platform/internal.h"
#include "platform/qt_input.h"
#include "platform/user.h"

namespace corvane::win::detail {
namespace {

// The virtual key of keys that have none of their own (national letters).
constexpr uint16_t kOtherKey = 0xDF;

}  // namespace

// Folds keyboard and mouse state into one word. Alt has no MK_ bit, so it takes the top bit: Shift
// with the left button gives 0x0005, and Alt on top of that gives 0x8005.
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

namespace {

// Returns 0 for a key it can't place; keyInputOf then tries the scan code. The digit, letter and
// function key ranges are contiguous on both sides, so an offset is enough for them.
uint16_t vkOfQtKey(int key, Qt::KeyboardModifiers mods) {
  const bool keypad = (mods & Qt::KeypadModifier) != 0;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    // The keypad modifier decides which 7 was pressed: VK_NUMPAD0 + 7 on the keypad, '7' on the
    // main row.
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
    // Off the keypad an asterisk is a shifted character whose key depends on the layout, so 0
    // leaves the choice to the scan code.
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

// An unlisted cursor id falls back to the arrow.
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


// The menu bars' style: the application's, with the hint that puts what
// follows a separator of the bar at its right end (MF_HELP). Qt's own Alt
// handling is off: the Alt key comes as a message through the program,
// which may keep it, and opens the bar from the default window procedure.
class MenuBarStyle : public QProxyStyle {
 public:
  // The proxy takes ownership of the Fusion style created here, so the two are deleted together.
  MenuBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_DrawMenuBarSeparator) return 1;
    if (hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// One style serves every bar. QWidget::setStyle takes no ownership, so the application object is
// the parent; the QPointer turns null when that object goes, and the next call makes a new style.
QStyle* menuBarStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new MenuBarStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

QString qtText(const std::string& ansi) { return QString::fromStdString(charset::utf8FromAnsi(ansi)); }

// Widgets whose deletion waits for a control procedure to come out of one.
int guardDepth = 0;
// Weak pointers, because deleting a retired parent also deletes its children, which may have
// entries of their own here.
std::vector<QPointer<QWidget>> retired;

}  // namespace

// Guards nest: a control procedure may cause another to run, and only the outermost guard's end
// releases the waiting widgets.
WidgetCallGuard::WidgetCallGuard() { ++guardDepth; }

WidgetCallGuard::~WidgetCallGuard() {
  if (--guardDepth > 0) return;
  // Controls were retired before the windows that held them.
  std::vector<QPointer<QWidget>> list;
  // Taking the list out first keeps the loop below valid: a destructor that opens a new guard and
  // retires widgets adds to the emptied vector, not to the one being walked.
  list.swap(retired);
  // An entry whose widget has already gone with its parent is null, and deleting null does
  // nothing.
  for (QPointer<QWidget>& w : list) delete w.data();
}

namespace {
// A flag and not a depth, so the last setReplayingKey call wins. ClientArea's key handlers queue
// nothing while it is set.
bool replaying = false;
}  // namespace

bool replayingKey() { return replaying; }
void setReplayingKey(bool on) { replaying = on; }

// Callers must treat the pointer as dead afterwards, since without a guard the deletion is
// immediate. Under a guard the widget is hidden at once, so the user sees it go although the
// object lives on. Null is accepted.
void retireWidget(QWidget* widget) {
  if (!widget) return;
  if (guardDepth > 0) {
    widget->hide();
    retired.emplace_back(widget);
  } else {
    delete widget;
  }
}

// Looks for the virtual key in three steps: the Qt key, the scan code, then kOtherKey for a key
// that only types. When all fail it returns false and leaves out untouched.
bool keyInputOf(const QKeyEvent& e, bool down, KeyInput* out) {
  const Qt::KeyboardModifiers mods = e.modifiers();
  uint16_t scan = 0;
  // X11 key codes lie 8 above the hardware scan codes. Codes 9 to 135 are accepted and become 1 to
  // 127; key code 38, the A key of a US keyboard, becomes 30.
  if (QGuiApplication::platformName() == QLatin1String("xcb") && e.nativeScanCode() > 8 &&
      e.nativeScanCode() < 8 + 0x80) {
    scan = static_cast<uint16_t>(e.nativeScanCode() - 8);
  }
  uint16_t vk = vkOfQtKey(e.key(), mods);
  // The scan code comes second so that the active layout wins over the key's position: where the Q
  // position types an A, Qt's Key_A has already settled it.
  if (!vk && scan) vk = mapVirtualKey(scan, 1);
  // A key of no known place that types a character still types it.
  if (!vk && !e.text().isEmpty()) vk = kOtherKey;
  if (!vk) return false;
  // Other platforms, and X11 codes outside the range above, get their scan code from the virtual
  // key instead.
  if (!scan) scan = mapVirtualKey(vk, 0);
  // Alt turns keys into system keys; F10 stays a plain key for programs.
  const bool sys = (mods & Qt::AltModifier) || vk == VK_MENU;
  out->message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  out->vk = vk;
  out->scan = scan;
  out->repeat = e.isAutoRepeat();
  out->chars = 0;
  // Qt gives the Delete key the text character 127, which must not reach the program as typed
  // input. Releases carry no characters either.
  if (down && vk != VK_DELETE) {
    const std::string utf8 = e.text().toStdString();
    std::string ansi;
    uint32_t count = 0;
    // Text that can't be converted leaves the count at 0; the key is still reported, but types
    // nothing.
    if (!utf8.empty() && charset::ansiFromUtf8(utf8, &ansi)) {
      for (char c : ansi) {
        // The low three bytes hold the characters and the top byte their count, so a fourth has no
        // room.
        if (count == 3) break;
        // The step through uint8_t stops sign extension: byte 0xE9 must enter as 0xE9, not as
        // 0xFFFFFFE9, which would overwrite the other bytes.
        out->chars |= static_cast<uint32_t>(static_cast<uint8_t>(c)) << (8 * count);
        ++count;
      }
    }
    // A single "a" ends as 0x01000061, and two characters "ab" as 0x02006261.
    out->chars |= count << 24;
  }
  // A key event doesn't carry the mouse buttons, so they are asked of the application.
  out->flags = keyFlagsOf(mods, QGuiApplication::mouseButtons());
  return true;
}

void queueQtKey(Hwnd hwnd, const QKeyEvent& e, bool down) {
  KeyInput k;
  if (keyInputOf(e, down, &k)) queueKey(hwnd, k.message, k.vk, k.scan, k.repeat, k.chars, k.flags);
}

// Narrower than vkOfQtKey: keypad digits, punctuation and the modifier keys give 0. VK_TAB always
// gives Key_Tab, even with Shift, although Qt itself would report Key_Backtab.
int qtKeyOf(uint16_t vk) {
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
  }
}

// Undoes the keyboard part of keyFlagsOf; mouse button bits are ignored, so 0x0005 gives Shift
// alone.
Qt::KeyboardModifiers modifiersOf(uint16_t keyFlags) {
  Qt::KeyboardModifiers m;
  if (keyFlags & MK_SHIFT) m |= Qt::ShiftModifier;
  if (keyFlags & MK_CONTROL) m |= Qt::ControlModifier;
  if (keyFlags & 0x8000) m |= Qt::AltModifier;
  return m;
}

namespace {

class TopLevelView;

// The client area: paints the backing image, hosts the controls' widgets
// and forwards input to the window or the child window under the mouse.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, Hwnd hwnd) : QWidget(parent), hwnd_(hwnd) {
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the area before painting, so paintEvent has to cover every pixel of the
    // exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // With input methods off, typing arrives as plain key events, the only form of keyboard input
    // handled here.
    setAttribute(Qt::WA_InputMethodEnabled, false);
  }

 protected:
  bool event(QEvent* e) override {
    // Tab and Backtab are keys of the program, not focus moves.
    if (e->type() == QEvent::KeyPress) {
      // Bypasses QWidget::event, which would spend Tab on moving the focus.
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent* e) override {
    QPainter painter(this);
    WindowRec* w = windowRec(hwnd_);
    // The window record is looked up anew on each paint; without one, or before there is an image,
    // the area is simply white.
    if (w && w->image && !w->image->isNull()) {
      // Image and client area share their origin and scale, so the exposed rectangle serves as
      // both target and source.
      painter.drawImage(e->rect().topLeft(), *w->image, e->rect());
      // The client area can be larger than the image. With an image 300 wide and 320 exposed, the
      // strip from x = 300 to 319 is filled white.
      const QRegion outside = QRegion(e->rect()) - QRegion(w->image->rect());
      for (const QRect& r : outside) painter.fillRect(r, Qt::white);
    } else {
      painter.fillRect(e->rect(), Qt::white);
    }
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    QPoint local;
    // The target may be a child window, and local is then the point in that child's coordinates.
    // With no window at the point the move is dropped.
    if (const Hwnd target = windowAtPoint(hwnd_, p, &local)) {
      mouseMovedOver(target, local.x(), local.y(), keyFlagsOf(e->modifiers(), e->buttons()), {g.x(), g.y()});
    }
  }
  void mousePressEvent(QMouseEvent* e) override { mouse(e, false, false); }
  void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, true, false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, false, true); }

  void keyPressEvent(QKeyEvent* e) override {
    // A control's widget that ignores a replayed key lets it travel up to here; queueing it again
    // would feed the program the same key twice.
    if (!replayingKey()) queueQtKey(hwnd_, *e, true);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!replayingKey()) queueQtKey(hwnd_, *e, false);
  }

  void focusInEvent(QFocusEvent* e) override {
    QWidget::focusInEvent(e);
    viewFocused(hwnd_);
  }

 public:
  // A retired widget can outlive its window, so the handle is cleared to keep late events from
  // naming the old window.
  void detach() { hwnd_ = 0; }

 private:
  void mouse(QMouseEvent* e, bool up, bool dbl) {
    uint16_t base;
    switch (e->button()) {
      case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
      case Qt::RightButton: base = WM_RBUTTONDOWN; break;
      case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
      // Extra buttons have no message here and are dropped before the focus moves.
      default: return;
    }
    // For each button the down, up and double-click messages are consecutive: a right button
    // release is WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP. Qt sends the second press of a double
    // click as a double-click event, so it isn't reported as a press too.
    const uint16_t message = static_cast<uint16_t>(base + (up ? 1 : dbl ? 2 : 0));
    const QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    // Comes before the message is queued, so a focus change caused by the click is reported first.
    setFocus(Qt::MouseFocusReason);
    QPoint local;
    if (const Hwnd target = windowAtPoint(hwnd_, p, &local)) {
      // On a release, Qt's button set no longer holds the released button, so the flags don't show
      // it.
      queueMouse(target, message, local.x(), local.y(), keyFlagsOf(e->modifiers(), e->buttons()),
                 {g.x(), g.y()});
    }
  }

  Hwnd hwnd_;
};

Qt::WindowFlags flagsOf(const WindowRec& w) {
  const uint32_t s = w.style;
  const bool popup = (s & WS_POPUP) != 0;
  // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared: a popup
  // with just a border stays frameless. Windows that aren't popups get a title bar whatever their
  // bits say.
  const bool caption = !popup || (s & WS_CAPTION) == WS_CAPTION;
  if (!caption) return Qt::Window | Qt::FramelessWindowHint;
  // CustomizeWindowHint switches off Qt's default set of title bar buttons, leaving those the
  // style asks for.
  Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (s & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (s & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
  if (s & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
  return f;
}

// Data flows two ways: the sync methods copy the window record into the widgets, and Qt's events
// report user changes back. syncing_ keeps the first from being taken for the second.
class TopLevelView : public QWidget, public WindowView {
 public:
  explicit TopLevelView(WindowRec* w) : QWidget(nullptr, flagsOf(*w)), hwnd_(w->hwnd) {
    // Closing must not delete the view; destroyView alone ends it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resizable_ = (w->style & WS_THICKFRAME) != 0;
    client_ = new ClientArea(this, hwnd_);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {hbar_, vbar_}) {
      bar->setFocusPolicy(Qt::NoFocus);
      // Qt's own page action then moves nothing; a click beside the thumb still triggers the
      // action, which becomes a message.
      bar->setPageStep(0);
      bar->hide();
    }
    // Focus given to the view lands in the client area, where keys are turned into messages.
    setFocusProxy(client_);
    connect(hbar_, &QScrollBar::actionTriggered, this, [this](int a) { action(SB_HORZ, a); });
    connect(vbar_, &QScrollBar::actionTriggered, this, [this](int a) { action(SB_VERT, a); });
    connect(hbar_, &QScrollBar::sliderReleased, this, [this] { released(SB_HORZ); });
    connect(vbar_, &QScrollBar::sliderReleased, this, [this] { released(SB_VERT); });
    repaintTimer_.setSingleShot(true);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] {
      // dirty_ is emptied only once its area has been handed to Qt, so the next imageChanged
      // starts a fresh rectangle.
      client_->update(dirty_);
      dirty_ = QRect();
    });
    // These calls need the children made above. Nothing is shown yet; that takes syncVisibility.
    syncTitle();
    syncGeometry();
    syncScrollBars();
    syncEnabled();
  }

  ~TopLevelView() override { clearMenus(); }

  void syncGeometry() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    // setGeometry can deliver move and resize events at once, and these must not come back as if
    // the user had moved the window.
    Guard g(this);
    // While maximized or minimized the widget's size is the desktop's business, so the record's
    // normal rectangle is not applied.
    if (!w->maximized && !w->minimized) {
      const int width = std::max(1, w->width), height = std::max(1, w->height);
      // Must precede setGeometry: the previous fixed size would otherwise clamp the new one.
      if (!resizable_) setFixedSize(width, height);
      setGeometry(w->x, w->y, width, height);
    }
    // Called even if the size stayed the same, as Qt then sends no resize event though bars may
    // have come or gone.
    layoutChildren();
  }

  void syncVisibility() override {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    Guard g(this);
    // The owner link is set before showing, so that the desktop knows it when the window appears.
    // If both state flags are set below, minimized wins.
    if (w->visible) placeOverOwner(*w);
    if (!w->visible) hide();
    else if (w->minimized) showMinimized();
    else if (w->maximized) showMaximized();
    else showNormal();
  }

  void syncTitle() override {
    WindowRec* w = windowRec(hwnd_);
    if (w) setWindowTitle(qtText(w->title));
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
    // United areas form one bounding rectangle: 10 by 10 squares at (0,0) and (90,90) repaint 100
    // by 100.
    dirty_ |= area;
    // A running timer is not restarted; a steady stream of changes would otherwise put off the
    // repaint forever.
    if (!repaintTimer_.isActive()) repaintTimer_.start(frameIntervalMs());
  }

  void syncCursor(uint16_t idc) override { client_->setCursor(shapeOf(idc)); }

  void raise() override {
    // The offscreen platform has no stacking order to change.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QWidget::raise();
    if (isVisible()) activateWindow();
  }

  // Returns the height the bar needs, 0 without a menu. It doesn't store it: layoutChildren takes
  // the height from the window record.
  int rebuildMenuBar() override {
    WindowRec* w = windowRec(hwnd_);
    const MenuRec* menu = w ? menuRec(w->menu) : nullptr;
    // Done even when no menu follows, so that actions with old command ids are gone.
    clearMenus();
    if (!menu) {
      if (bar_) bar_->hide();
      return 0;
    }
    if (!bar_) {
      bar_ = new QMenuBar(this);
      bar_->setStyle(menuBarStyle());
      // Keeps the bar inside the window on every platform, where its height is part of the layout.
      bar_->setNativeMenuBar(false);
      bar_->setFocusPolicy(Qt::NoFocus);
    }
    bool right = false;
    for (const MenuItemRec& item : menu->items) {
      if (item.flags & MF_SEPARATOR) continue;  // a separator of the bar would move items right
      // One separator is enough: the first MF_HELP item and all items after it move to the right
      // end.
      if ((item.flags & MF_HELP) && !right) {
        right = true;
        bar_->addSeparator();
      }
      QString text = qtText(item.text);
      // "Help\tF1" shows as "Help" on the bar. In popups the part after the tab stays, as QMenu
      // puts it in the shortcut column.
      text = text.left(text.indexOf(QLatin1Char('\t')) < 0 ? text.size() : text.indexOf(QLatin1Char('\t')));
      QAction* a;
      if (item.flags & MF_POPUP) {
        auto* popup = new QMenu(text, bar_);
        popups_.push_back(popup);
        watchPopup(popup, item.popup);
        a = bar_->addMenu(popup);
      } else {
        a = bar_->addAction(text);
        // Copied by value because the item belongs to the menu record, which can change before the
        // action is chosen.
        const uint16_t id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { menuChosen(hwnd_, id); });
      }
      a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    }
    bar_->show();
    const int height = bar_->sizeHint().height();
    bar_->setGeometry(0, 0, std::max(1, width()), height);
    return height;
  }

  // With mnemonic 0 the first enabled item opens. Otherwise the letter after the first '&' has to
  // match without regard to case: 'f' finds "&File". Without a match nothing opens.
  void activateMenuBar(uint8_t mnemonic) override {
    // The offscreen platform can neither raise a menu nor give it the
    // keyboard, and nobody could use it there.
    if (!bar_ || !bar_->isVisible() || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    const QChar wanted = QChar(static_cast<char32_t>(charset::unicodeFromAnsi(mnemonic))).toUpper();
    for (QAction* a : bar_->actions()) {
      if (a->isSeparator() || !a->isEnabled()) continue;
      const QString text = a->text();
      const qsizetype amp = text.indexOf(QLatin1Char('&'));
      if (mnemonic && (amp < 0 || amp + 1 >= text.size() || text[amp + 1].toUpper() != wanted)) continue;
      bar_->setActiveAction(a);  // opens its menu, as Alt and a mnemonic would
      return;
    }
  }

  void takeFocus() override { client_->setFocus(Qt::OtherFocusReason); }

  QWidget* host() const { return client_; }

  // The window is gone: the widget is about to be deleted.
  void detach() {
    // The widget may linger until the last WidgetCallGuard ends. A cleared handle and a stopped
    // timer keep it from acting for the old window meanwhile.
    hwnd_ = 0;
    client_->detach();
    repaintTimer_.stop();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    layoutChildren();
    // The children are laid out in any case, but only a size that didn't come from a sync method
    // is reported.
    if (!syncing_) viewResized(hwnd_, width(), height());
  }
  void moveEvent(QMoveEvent*) override {
    if (!syncing_) viewMoved(hwnd_, x(), y());
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange && !syncing_) {
      viewStateChanged(hwnd_, isMinimized(), isMaximized());
    }
    // Activation is reported even during a sync, unlike the window state above.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) viewActivated(hwnd_);
    QWidget::changeEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // The widget stays open; whether the window closes is left to the handling of the request.
    e->ignore();
    viewCloseRequested(hwnd_);
  }

 private:
  // Saves the former value so that guards nest: an inner one restores true, and only the outermost
  // returns syncing_ to false.
  struct Guard {
    explicit Guard(TopLevelView* v) : view(v), was(v->syncing_) { v->syncing_ = true; }
    ~Guard() { view->syncing_ = was; }
    TopLevelView* view;
    bool was;
  };

  // An owned window stays over its owner (a transient window for the
  // desktop).
  void placeOverOwner(const WindowRec& w) {
    const WindowRec* owner = windowRec(w.owner);
    auto* ownerView = owner ? dynamic_cast<TopLevelView*>(owner->view) : nullptr;
    if (!ownerView) return;
    // Called for its effect: before the first show there is no native window, and windowHandle()
    // would be null. The owner needs the same.
    winId();
    ownerView->winId();
    if (windowHandle() && ownerView->windowHandle()) {
      windowHandle()->setTransientParent(ownerView->windowHandle());
    }
  }

  // Fills a popup from its menu each time it opens.
  void watchPopup(QMenu* popup, Hmenu menu) {
    // Filled once up front so that the popup has entries before it is first opened. Later fillings
    // pick up changed texts, checks and grayed items.
    fill(popup, menu);
    // Keeps the handle, not the record, so each opening looks the menu up again; if it has gone,
    // the popup ends up empty.
    connect(popup, &QMenu::aboutToShow, this, [this, popup, menu] { fill(popup, menu); });
  }

  void fill(QMenu* popup, Hmenu handle) {
    // Submenus of the last filling go with it.
    for (QMenu* sub : popup->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!sub->isVisible()) delete sub;
    }
    popup->clear();
    const MenuRec* menu = menuRec(handle);
    if (!menu) return;
    for (const MenuItemRec& item : menu->items) {
      if (item.flags & MF_SEPARATOR) {
        popup->addSeparator();
        continue;
      }
      // Column breaks are shown as separators within a single column.
      if (item.flags & (MF_MENUBARBREAK | MF_MENUBREAK)) popup->addSeparator();
      QAction* a;
      if (item.flags & MF_POPUP) {
        auto* sub = new QMenu(qtText(item.text), popup);
        // watchPopup fills the submenu at once, so one filling builds the whole tree below. The
        // recursion ends at menus without popup items; a menu must therefore not contain itself at
        // any depth.
        watchPopup(sub, item.popup);
        a = popup->addMenu(sub);
      } else {
        a = popup->addAction(qtText(item.text));
        const uint16_t id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { menuChosen(hwnd_, id); });
        if (item.flags & MF_CHECKED) {
          // Qt toggles a checkable action when it is clicked, but the next filling sets the mark
          // from the record again.
          a->setCheckable(true);
          a->setChecked(true);
        }
      }
      a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    }
  }

  void clearMenus() {
    // QMenuBar::clear takes the actions off but leaves the popup menus alive, so they are deleted
    // one by one below.
    if (bar_) bar_->clear();
    for (QMenu* m : popups_) delete m;
    popups_.clear();
  }

  // Places everything from the record's client size. For a client of 300 by 200 and a menu height
  // of 20, the client sits at (0,20), the horizontal bar at (0,220) and the vertical one at
  // (300,20).
  void layoutChildren() {
    WindowRec* w = windowRec(hwnd_);
    if (!w) return;
    const int cw = clientWidth(*w), ch = clientHeight(*w), top = w->menuHeight;
    if (bar_) bar_->setGeometry(0, 0, std::max(1, width()), top);
    client_->setGeometry(0, top, std::max(cw, 0), std::max(ch, 0));
    hbar_->setGeometry(0, top + ch, cw, kScrollBarSize);
    vbar_->setGeometry(cw, top, kScrollBarSize, ch);
    hbar_->setVisible(w->hbar.shown);
    vbar_->setVisible(w->vbar.shown);
  }

  static void sync(QScrollBar* bar, const ScrollBarState& s) {
    const QSignalBlocker block(bar);
    // The range goes first because setValue clamps to it: position 50 would be cut to 10 under an
    // old range of 0 to 10. Signals are blocked, so the update isn't announced as a change by the
    // user.
    bar->setRange(s.min, s.max);
    bar->setValue(s.pos);
    bar->setSliderPosition(s.pos);
  }

  // Qt emits actionTriggered after proposing a new slider position but before the value follows
  // it, so the position can still be taken back here.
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
    // Cancels Qt's proposal: at position 40 an arrow click proposes 41, the program gets
    // SB_LINEDOWN, and the thumb stays at 40 until the program moves it.
    if (w) bar->setSliderPosition(which == SB_HORZ ? w->hbar.pos : w->vbar.pos);
  }

  void released(int which) {
    QScrollBar* bar = which == SB_HORZ ? hbar_ : vbar_;
    const uint16_t message = which == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    // The drop position has to be read before sync() returns the thumb to the recorded one.
    queueScroll(hwnd_, message, SB_THUMBPOSITION, bar->sliderPosition());
    queueScroll(hwnd_, message, SB_ENDSCROLL, 0);
    WindowRec* w = windowRec(hwnd_);
    if (w) sync(bar, which == SB_HORZ ? w->hbar : w->vbar);
  }

  // 0 once detach() has run.
  Hwnd hwnd_;
  ClientArea* client_;
  QScrollBar* hbar_;
  QScrollBar* vbar_;
  // Made with the first menu and then kept; a window without a menu merely hides it.
  QMenuBar* bar_ = nullptr;
  // The bar's own popups only; submenus belong to the popup above them.
  std::vector<QMenu*> popups_;
  QTimer repaintTimer_;
  QRect dirty_;
  bool syncing_ = false;
  bool resizable_ = true;
};

}  // namespace

// Returns null when there is no QApplication, since widgets can't exist without one, so callers
// must cope with a window that has no view. The view is released through destroyView.
WindowView* createView(WindowRec* w) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  return new TopLevelView(w);
}

void destroyView(WindowView* view) {
  auto* widget = dynamic_cast<TopLevelView*>(view);
  if (!widget) return;
  // Detaching comes before hiding, because hiding can raise events that would still be reported
  // for the window.
  widget->detach();
  widget->hide();
  retireWidget(widget);
}

QWidget* hostWidgetOf(WindowView* view) {
  auto* v = dynamic_cast<TopLevelView*>(view);
  return v ? v->host() : nullptr;
}

int menuBarHeight() {
  static int height = 0;
  if (height == 0) {
    // This fallback is not cached, so the real height is measured once an application exists.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 20;
    // A bar that is never shown, given the shared style and one item, so that its height agrees
    // with what rebuildMenuBar gets.
    QMenuBar probe;
    probe.setStyle(menuBarStyle());
    probe.addAction(QStringLiteral("X"));
    height = probe.sizeHint().height();
  }
  return height;
}

// Worked out on the first call and kept, so a later change of screen or refresh rate has no
// effect.
int frameIntervalMs() {
  static int interval = 0;
  if (interval == 0) {
    double rate = 60.0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) rate = screen->refreshRate();
    // An implausible rate counts as 60, which gives 1000 / 60 = 16 ms after truncation. The
    // accepted limits give 100 ms at 10 Hz and 4 ms at 250 Hz.
    if (rate < 10.0 || rate > 250.0) rate = 60.0;
    interval = std::max(4, static_cast<int>(1000.0 / rate));
  }
  return interval;
}

}  // namespace corvane::win::detail
