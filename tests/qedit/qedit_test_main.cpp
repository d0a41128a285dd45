// main() of the editor component's tests: Qt on its offscreen platform,
// started by the platform layer as the application starts it, with every
// Qt warning turned into a test failure.
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "platform/system.h"
#include "tests/qedit/qedit_fixture.h"

namespace corvane::qedit::testing {
namespace {

std::mutex mutex;
std::vector<std::string> messages;

void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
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

}  // namespace corvane::qedit::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static char runtimeDir[] = "/tmp/corvane-runtime-XXXXXX";
  bool madeRuntimeDir = false;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && mkdtemp(runtimeDir)) {
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    madeRuntimeDir = true;
  }
  qInstallMessageHandler(corvane::qedit::testing::handler);
  if (!corvane::win::startup(argc, argv)) {
    std::fprintf(stderr, "Qt cannot start\n");
    return 1;
  }
  int rc = RUN_ALL_TESTS();
  corvane::win::shutdown();
  if (madeRuntimeDir) rmdir(runtimeDir);
  return rc;
}
