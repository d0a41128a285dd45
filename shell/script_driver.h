// The window actions of a `corvane run` script (click, key, menu, close,
// screenshot, wait), given to the main window as a user gives them: through
// the platform's input (win::userClick ...), so that they come out of the
// message queue as real window messages.
//
// When an action is taken (shell/script.h, rule (b)): once the one before
// it has been processed and the program is idle (no run executing, nothing
// queued: the shell's message loop has nothing to do), or, right after a
// `wait`, as soon as its time has passed: then at the next statement
// boundary even while a run executes. A `wait` itself starts as soon as
// the action before it is processed, also while a run executes. An input
// action (click, key, menu, close) counts as processed once the program has
// taken it from the queue (its handler may still run: a wait and the next
// action can then interrupt it); a screenshot and the start of a wait at
// once. While a wait's time passes the program
// runs, its timers fire, and a box or dialog that opens meanwhile may take
// the actions that follow the wait. An action of a modal loop's kind that
// comes up while the program is idle has nothing to take it: it is dropped
// with "script: ACTION does not fit the open main window".
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "platform/win_defs.h"
#include "shell/script.h"

namespace corvane::shell {

class Shell;

class ScriptDriver {
 public:
  ScriptDriver(Script& script, Shell& shell, std::ostream& err);
  ~ScriptDriver();
  ScriptDriver(const ScriptDriver&) = delete;
  ScriptDriver& operator=(const ScriptDriver&) = delete;

  // Takes the shell's boundary and idle hooks.
  void attach();
  // Called once, when the script is used up and the program is idle.
  std::function<void()> onExhausted;

  // At a statement boundary (a run executes) or when the program is idle.
  void step(bool idle);

 private:
  // Carries out a window action; true when it is processed at once.
  bool perform(const ScriptAction& a);
  void wakeUpAfter(uint32_t milliseconds);
  static void wakeUp(win::Hwnd hwnd, uint16_t message, uint16_t id, uint32_t time);

  Script& script_;
  Shell& shell_;
  std::ostream& err_;
  bool inFlight_ = false;  // an input action is not processed yet
  bool waiting_ = false;
  bool afterWait_ = false;
  bool exhausted_ = false;
  uint32_t waitUntil_ = 0;
  uint16_t timer_ = 0;
};

}  // namespace corvane::shell
