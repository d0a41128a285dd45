/*
 * Prepares the environment for Qt, starts the platform layer and collects what Qt logs. The
 * constructor of QtTestStart sets the variables and installs the handler before start() creates
 * anything, because Qt reads its platform choice at startup. The handler appends to a list shared
 * under a mutex, and takeQtMessages() empties it.
 */
#include "tests/platform/qt_start.h"

#include <QString>
#include <QtGlobal>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/system.h"

namespace corvane::win::testing {
namespace {

std::mutex mutex;
std::vector<std::string> messages;

void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  // Qt may log from any thread.
  std::lock_guard<std::mutex> lock(mutex);
  messages.push_back(text.toStdString());
  std::fprintf(stderr, "Qt: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

std::vector<std::string> takeQtMessages() {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> out;
  out.swap(messages);
  return out;
}

QtTestStart::QtTestStart(QtDisplay display, const std::string& x11Display) {
  switch (display) {
    case QtDisplay::Offscreen:
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      break;
    case QtDisplay::None:
      unsetenv("QT_QPA_PLATFORM");
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      break;
    case QtDisplay::X11:
      setenv("DISPLAY", x11Display.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      break;
  }
  // Qt wants a private runtime folder; CI machines have none.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // An empty value counts as unset.
  if (!runtime || !*runtime) {
    char pattern[] = "/tmp/corvane-runtime-XXXXXX";
    // mkdtemp() writes the real name into pattern. If it fails, runtimeDir_ stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern)) {
      runtimeDir_ = pattern;
      setenv("XDG_RUNTIME_DIR", pattern, 1);
    }
  }
  qInstallMessageHandler(handler);
}

QtTestStart::~QtTestStart() {
  // Shut down while the handler is still installed, so that warnings logged on the way out are
  // recorded too.
  if (started_) corvane::win::shutdown();
  qInstallMessageHandler(nullptr);
  if (!runtimeDir_.empty()) rmdir(runtimeDir_.c_str());
}

bool QtTestStart::start(int& argc, char** argv) {
  started_ = corvane::win::startup(argc, argv);
  if (!started_) std::fprintf(stderr, "the platform layer cannot start Qt\n");
  return started_;
}

}  // namespace corvane::win::testing
