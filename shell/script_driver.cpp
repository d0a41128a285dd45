#include "shell/script_driver.h"

#include "platform/user.h"
#include "shell/shell.h"

namespace corvane::shell {

using namespace corvane::win;

ScriptDriver::ScriptDriver(Script& script, Shell& shell, std::ostream& err)
    : script_(script), shell_(shell), err_(err) {}

ScriptDriver::~ScriptDriver() {
  if (timer_) killTimer(0, timer_);
}

void ScriptDriver::attach() {
  shell_.hooks.boundary = [this] { step(false); };
  shell_.hooks.idle = [this] { step(true); };
}

// The wait's end wakes the message loop; the timer itself does nothing.
void ScriptDriver::wakeUp(Hwnd, uint16_t, uint16_t id, uint32_t) { killTimer(0, id); }

void ScriptDriver::wakeUpAfter(uint32_t milliseconds) {
  if (timer_) killTimer(0, timer_);
  timer_ = setTimer(0, 0, milliseconds, &ScriptDriver::wakeUp);
}

void ScriptDriver::step(bool idle) {
  for (;;) {
    if (inFlight_) {
      // The input given last is processed once the program has taken it
      // from the queue (its handler may still run).
      Msg m;
      if (!idle && peekMessage(&m, 0, 0, 0, PM_NOREMOVE | PM_NOYIELD)) return;
      inFlight_ = false;
    }
    if (waiting_) {
      if (static_cast<int32_t>(getTickCount() - waitUntil_) < 0) return;
      waiting_ = false;
      afterWait_ = true;
    }
    const ScriptAction* next = script_.next();
    if (!next) {
      if (idle && !exhausted_) {
        exhausted_ = true;
        if (onExhausted) onExhausted();
      }
      return;
    }
    if (next->kind != ActionKind::Window) {
      // Its modal loop may still open while a run executes.
      if (!idle) return;
      err_ << "script: " << next->written() << " does not fit the open main window\n";
      err_.flush();
      script_.take();
      afterWait_ = false;
      continue;
    }
    // A wait starts as soon as what came before it is processed.
    if (next->word != "wait" && !idle && !afterWait_) return;
    const ScriptAction a = script_.take();
    afterWait_ = false;
    if (!perform(a)) {
      inFlight_ = true;
      return;
    }
  }
}

bool ScriptDriver::perform(const ScriptAction& a) {
  const Hwnd w = shell_.mainWindow();
  if (a.word == "wait") {
    waiting_ = true;
    waitUntil_ = getTickCount() + static_cast<uint32_t>(a.number);
    wakeUpAfter(static_cast<uint32_t>(a.number));
    return true;
  }
  if (a.word == "screenshot") {
    updateWindow(w);  // what is still to be painted
    if (!saveWindowImage(w, a.argument)) {
      err_ << "script: cannot save the screenshot " << a.argument << "\n";
      err_.flush();
    }
    return true;
  }
  if (a.word == "click") userClick(w, a.button, a.x, a.y);
  else if (a.word == "key" && a.virtualKey) userKey(w, a.virtualKey, a.shift);
  else if (a.word == "key") userCharacter(w, a.character);
  else if (a.word == "menu") userCommand(w, static_cast<uint16_t>(a.number));
  else if (a.word == "close") userClose(w);
  return false;
}

}  // namespace corvane::shell
