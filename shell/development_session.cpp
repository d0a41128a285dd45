#include "shell/development_session.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>

#include "platform/dialog.h"
#include "platform/system.h"
#include "platform/user.h"
#include "runtime/library.h"
#include "shell/runtime_folder.h"
#include "shell/signals.h"

namespace corvane::shell {

using namespace corvane::win;
using qedit::DevelopmentWindow;

DevelopmentSession::DevelopmentSession(const runtime::QwinExports& qwin)
    : shell_(qwin, editor_, ui_) {
  DevelopmentWindow& w = window();
  w.setCommandSink([this](uint16_t command) { post(command); });
  w.setStopHook([this] { stop(); });
  w.setWaitFunction([this](const std::function<bool()>& done) { wait(done); });
  shell_.hooks.runState = [this](bool executing, bool mainRun) {
    window().setRunning(executing, mainRun ? DevelopmentWindow::RunKind::Program
                                           : DevelopmentWindow::RunKind::Handler);
  };
}

DevelopmentSession::~DevelopmentSession() {
  DevelopmentWindow& w = window();
  w.setCommandSink(nullptr);
  w.setStopHook(nullptr);
  w.setWaitFunction(nullptr);
  shell_.hooks.runState = nullptr;
}

Shell::Started DevelopmentSession::start(const std::string& file) {
  const Shell::Started started = shell_.start(file, SW_SHOWNORMAL);
  if (started != Shell::Started::Running) return started;
  placeBesideOutput();
  return started;
}

// The commands go through the main window's queue, as the window system
// would carry them.
void DevelopmentSession::post(uint16_t command) {
  const Hwnd main = shell_.mainWindow();
  if (main && isWindow(main)) postMessage(main, command, 0, 0);
}

void DevelopmentSession::stop() { shell_.stopRuns(); }

// The trace's wait for the user: the program's messages go on as in any
// modal loop of the window system, and Qt's events (the answer) come in
// between. It ends without an answer when the runs were ended meanwhile.
void DevelopmentSession::wait(const std::function<bool()>& done) {
  while (!done()) {
    StopSignals::check();
    if (shell_.running() && shell_.machine().abandoned()) return;
    Msg m;
    if (!peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (!waitMessage()) return;
      continue;
    }
    if (m.message == WM_QUIT) {
      postQuitMessage(static_cast<int>(m.wParam));  // for the main loop
      return;
    }
    if (isAnyDialogMessage(&m)) continue;
    translateMessage(m);
    dispatchMessage(m);
  }
}

// A first start puts the development window to the right of the output
// window when the screen has room for it; later starts take the place the
// window had last.
void DevelopmentSession::placeBesideOutput() {
  DevelopmentWindow& w = window();
  Rect output;
  QScreen* screen = w.screen();
  if (w.hasSavedGeometry() || !screen || !getWindowRect(shell_.mainWindow(), &output)) return;
  constexpr int kGap = 24;
  const QRect area = screen->availableGeometry();
  const QSize frame = w.frameGeometry().size() - w.size();
  const int x = output.right + kGap;
  const int y = std::max(area.top(), static_cast<int>(output.top));
  const int width = std::min(w.width(), area.right() + 1 - x - frame.width());
  const int height = std::min(w.height(), area.bottom() + 1 - y - frame.height());
  if (width < w.minimumWidth() || height < w.minimumHeight()) return;
  w.resize(width, height);
  w.move(x, y);
}

int runDevelopmentWindow(const std::string& file, std::ostream& err) {
  constexpr int kFailed = 2;
  RuntimeFolder runtimeFolder;
  static char name[] = "corvane";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  if (!startup(argc, argv)) {
    err << "corvane: the window system cannot start\n";
    return kFailed;
  }
  if (platformName() == "offscreen") {
    err << "corvane: the development window needs a display; 'corvane run FILE.bas' runs a program "
           "without one\n";
    shutdown();
    return kFailed;
  }
  QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
  int status = 0;
  {
    runtime::QwinLibrary qwin;
    std::string problem;
    if (!qwin.load(runtime::QwinLibrary::defaultPath(), &problem)) {
      err << "corvane: cannot load the window library: " << problem << "\n";
      shutdown();
      return kFailed;
    }
    DevelopmentSession session(qwin.exports());
    // A signal ends the program as a quit does: its files are written.
    StopSignals::install([&] {
      session.shell().library().closeFiles();
      runtimeFolder.remove();
      std::fflush(nullptr);
    });
    StopSignals::watchInEventLoop();
    switch (session.start(file)) {
      case Shell::Started::Running: session.messageLoop(); break;
      case Shell::Started::NoMemory:
        err << "corvane: there is no memory for the program\n";
        status = kFailed;
        break;
      case Shell::Started::NoWindow:
        err << "corvane: cannot make the main window\n";
        status = kFailed;
        break;
      case Shell::Started::NoEditor:  // it has said why
        status = kFailed;
        break;
    }
    session.shell().quit();
    StopSignals::install(nullptr);
  }
  StopSignals::stopWatching();
  shutdown();
  StopSignals::check();
  return status;
}

}  // namespace corvane::shell
