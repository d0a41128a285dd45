// Start-up of Qt, the interpreter's message pump and the layer's clock.
#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <chrono>
#include <memory>
#include <set>

#include "platform/dde.h"
#include "platform/dialog.h"
#include "platform/internal.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQtInterval = std::chrono::microseconds(2000);

volatile uint8_t queuedFlag = 0;
Clock::time_point startTime = Clock::now();
Clock::time_point lastQtPass;
// Qt passes nest (a loop run from inside one lets Qt in again), up to a
// depth that only a runaway recursion reaches.
int qtPassDepth = 0;
constexpr int kMaxQtPassDepth = 16;
bool started = false;
QApplication* ownedApp = nullptr;
QTimer* waker = nullptr;
// startup may rewrite argc/argv for Qt; keep a copy alive for Qt's lifetime.
int fallbackArgc = 1;
char fallbackName[] = "corvane";
char* fallbackArgv[] = {fallbackName, nullptr};

}  // namespace

void letQtInAt(Clock::time_point now, bool force);

void noteQueued() { queuedFlag = 1; }
void clearQueued() { queuedFlag = 0; }

bool qtRunning() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

uint32_t tickAt(Clock::time_point t) {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t - startTime).count());
}

uint32_t tickNow() { return tickAt(Clock::now()); }

void maybeLetQtIn(bool force) { letQtInAt(Clock::now(), force); }

bool inQtPass() { return qtPassDepth > 0; }

void letQtInAt(Clock::time_point now, bool force) {
  if (!qtRunning() || qtPassDepth >= kMaxQtPassDepth) return;
  if (!force && now - lastQtPass < kQtInterval) return;
  lastQtPass = now;
  ++qtPassDepth;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --qtPassDepth;
}

void waitForEvents(int ms) {
  if (!qtRunning()) return;
  if (ms >= 0) {
    if (!waker) {
      waker = new QTimer();
      waker->setSingleShot(true);
      waker->setTimerType(Qt::PreciseTimer);
    }
    waker->start(ms);
  }
  if (qtPassDepth >= kMaxQtPassDepth) return;
  ++qtPassDepth;
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  --qtPassDepth;
  lastQtPass = Clock::now();
  if (waker) waker->stop();
}

}  // namespace detail

using namespace detail;

bool startup(int& argc, char** argv) {
  if (started) return true;
  if (!QCoreApplication::instance()) {
    // Qt aborts when its platform cannot connect to a display; without one
    // the offscreen platform runs everything just the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Pictures are drawn pixel by pixel: show them one to one.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
      qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    QGuiApplication::setDesktopSettingsAware(false);
    if (!argv || argc <= 0) {
      ownedApp = new QApplication(fallbackArgc, fallbackArgv);
    } else {
      ownedApp = new QApplication(argc, argv);
    }
  }
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    app->setQuitOnLastWindowClosed(false);
    // The same look everywhere: our own style, palette and widget font.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
      QApplication::setStyle(style);
      QApplication::setPalette(style->standardPalette());
    }
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);
  } else if (!qtRunning()) {
    return false;
  }
  started = true;
  return true;
}

void shutdown() {
  if (!started) return;
  ddeCloseLink();
  destroyAllWindows();
  destroyAllMenus();
  destroyAllGdi();
  clearModules();
  clearAtoms();
  clearClipboard();
  if (qtRunning()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete waker;
  waker = nullptr;
  delete ownedApp;
  ownedApp = nullptr;
  clearQueued();
  started = false;
}

bool isStarted() { return started; }

std::string platformName() {
  return qtRunning() ? QGuiApplication::platformName().toStdString() : std::string();
}

const volatile uint8_t* pumpQueuedFlag() { return &queuedFlag; }

uint32_t pumpQtIntervalMicros() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(kQtInterval).count());
}

void letQtIn() { maybeLetQtIn(true); }

void messageBeep(uint16_t) {
  if (qtRunning() && platformName() != "offscreen") QApplication::beep();
}

void pumpProcess(void* context) {
  // One look at the clock serves both the Qt gate and the timers.
  const auto now = Clock::now();
  letQtInAt(now, false);
  clearQueued();
  if (!messageWaiting(tickAt(now))) return;
  const auto* pump = static_cast<const PumpContext*>(context);
  std::set<Hwnd> painted;
  Msg m;
  while (peekMessage(&m, 0, 0, 0, PM_NOREMOVE | PM_NOYIELD)) {
    // The main message loop ends on WM_QUIT: leave it there.
    if (m.message == WM_QUIT) {
      noteQueued();
      break;
    }
    // A window that does not validate itself gets WM_PAINT again and again;
    // the program goes on and the window is painted at the next call.
    if (m.message == WM_PAINT && !painted.insert(m.hwnd).second) {
      noteQueued();
      break;
    }
    peekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD);
    if (!isAnyDialogMessage(&m)) {
      translateMessage(m);
      dispatchMessage(m);
    }
    if (pump && pump->afterDispatch) pump->afterDispatch(pump->user);
  }
}

}  // namespace corvane::win
