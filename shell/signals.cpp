/*
 * A signal is carried out of its handler as a number and a pipe byte, then acted on in normal
 * code. The byte wakes Qt's loop through a notifier, whose callback empties the pipe and calls
 * check(); other loops poll check() themselves.
 */
#include "shell/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace corvane::shell {
namespace {

volatile std::sig_atomic_t gSignal = 0;
int gPipe[2] = {-1, -1};
std::function<void()>* gOnStop = nullptr;

void noteSignal(int number) {
  gSignal = number;
  char byte = 1;
  (void)!write(gPipe[1], &byte, 1);
}

}  // namespace

void StopSignals::install(std::function<void()> onStop) {
  static std::function<void()> stop;
  stop = std::move(onStop);
  gOnStop = &stop;
  // A second install replaces the callback but keeps the open pipe. Non-blocking ends stop the
  // handler hanging on a full pipe and let the drain loop end.
  if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
  struct sigaction action{};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGHUP: the terminal went away; SIGPIPE: stdout's reader did.
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(number, &action, nullptr);
}

void StopSignals::check() {
  const int number = gSignal;
  if (number == 0) return;
  if (gOnStop && *gOnStop) (*gOnStop)();
  // Without this reset, raise would only run noteSignal again.
  std::signal(number, SIG_DFL);
  std::raise(number);
  _exit(128 + number);  // when the default action does not end the process
}

namespace {
QSocketNotifier* gNotifier = nullptr;
}  // namespace

void StopSignals::stopWatching() {
  delete gNotifier;
  gNotifier = nullptr;
}

void StopSignals::watchInEventLoop() {
  if (gPipe[0] < 0 || gNotifier) return;
  gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read);
  QObject::connect(gNotifier, &QSocketNotifier::activated, [] {
    char drain[16];
    while (read(gPipe[0], drain, sizeof drain) > 0) {
    }
    check();
  });
}

}  // namespace corvane::shell
