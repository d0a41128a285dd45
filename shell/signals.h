// SIGINT, SIGTERM, SIGHUP and SIGPIPE under `corvane run`: the signal
// handler only notes the signal; the process stops at the next safe point (Qt's event loop, the
// interpreter's message processing, the wait for input), where `onStop`
// flushes and closes what the program wrote. Then the signal is raised
// again with its default action, so the parent sees how the process ended.
#pragma once

#include <functional>

namespace corvane::shell {

class StopSignals {
 public:
  // Installs the handlers and, once the window system runs, wakes its event
  // loop when a signal arrives. `onStop` runs once, at a safe point.
  static void install(std::function<void()> onStop);
  // The safe point outside Qt's event loop: stops the process if a signal
  // has arrived.
  static void check();
  // Watches the signal pipe from Qt's event loop (after the window system
  // has started).
  static void watchInEventLoop();
  // Before the window system shuts down.
  static void stopWatching();
};

}  // namespace corvane::shell
