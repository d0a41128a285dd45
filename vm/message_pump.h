// The interpreter's link to the window system's message queue.
//
// Windows stay responsive while a program runs because the interpreter hands
// control to the message queue between statements (after every instruction
// without the chained bit, never inside an expression). Doing that for real
// after every statement would cost more than the statement itself, so the
// interpreter does only two cheap checks inline:
//
//   * a countdown of statements, reloaded from `interval` whenever it fires;
//   * the byte `*queued`, which the window layer sets whenever it queues a
//     message for the program (input, a menu or dialog command, a timer, a
//     serial or DDE notification). The interpreter reads it at every taken
//     jump, call and return: every loop passes through one, so a waiting
//     message is handled at the end of the statement that jumps; code
//     without jumps is covered by the countdown.
//
// Only when one of them fires does it call `process`, which belongs to the
// window layer: it lets the toolkit's own events in when enough time has
// passed (so that a pending message waits at most about 2 ms), then
// peeks, translates and dispatches every message queued for the program
// (which may start nested handler runs) and clears `*queued`.
#pragma once

#include <cstdint>

namespace corvane {

struct MessagePump {
  // Nonzero while a message waits for the program; owned by the window layer.
  // Points at a local zero byte when no window layer is attached.
  const volatile uint8_t* queued = nullptr;
  // Empties the message queue; null when no window layer is attached.
  void (*process)(void* context) = nullptr;
  void* context = nullptr;
  // Statements between two unconditional calls of `process`.
  uint32_t interval = 4096;
};

}  // namespace corvane
