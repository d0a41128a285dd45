// What the editor component tells the application: the command numbers it
// sends, and the small seams the application plugs in (where commands go,
// how a run is stopped, how the trace waits for the user).
#pragma once

#include <cstdint>
#include <functional>

namespace corvane::qedit {

// The command messages the editor sends to the main window.
enum Command : uint16_t {
  kCompileCommand = 1125,      // compile the text (the shell then asks for it)
  kRunCommand = 1126,          // run the last compiled program
  kQuitCommand = 1127,         // end Corvane
  kFileNameCommand = 1128,     // the file name changed (the shell reads it again)
  kCodeDumpCommand = 1129,     // write the code dump with the next compile
  kLineNumbersCommand = 1130,  // toggle the line-number option
};

// Where commands go. The shell connects it to its main window's message
// queue; it may handle the command at once or later.
using CommandSink = std::function<void(uint16_t command)>;

// Ends the running program (the shell connects it to the machine's abandon
// state).
using StopHook = std::function<void()>;

// Runs a nested event loop until `done()` turns true; `done` becomes true
// only while events are processed (a key, a button, a closing window). The
// default lets Qt's events in through a QEventLoop; the shell may put the
// platform layer's own modal loop here.
using WaitFunction = std::function<void(const std::function<bool()>& done)>;

}  // namespace corvane::qedit
