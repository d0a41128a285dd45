// The run-time library: the standard procedures (PRO) and built-in
// functions (FUN) that compiled code calls, as the machine's RuntimeLibrary.
// What each procedure pops and pushes is runtime/procedures.h; the user's
// view is docs/language.md.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/host.h"
#include "runtime/qwin_exports.h"
#include "vm/hooks.h"

namespace corvane::runtime {

struct RuntimeState;
struct Call;

class StandardLibrary final : public RuntimeLibrary {
 public:
  StandardLibrary(RuntimeHost& host, const QwinExports& qwin);
  ~StandardLibrary() override;

  uint16_t callProcedure(MachineState& m, PcodeInstruction ins) override;
  void callFunction(MachineState& m, PcodeInstruction ins) override;
  RealFunction realFunction(uint16_t number) override;
  // A user's run starts: every file and database channel of the last run
  // is closed, the two window entries and the USING format start afresh.
  void runStarting(MachineState& m) override;
  // Any run ended: the files' buffered data is written; while a program's
  // serial port is open, its data event is armed again.
  void runEnded(MachineState& m) override;

  // The serial-data event, asked after every message the interpreter's
  // message processing dispatches: true when it was armed and bytes wait
  // at the port; it is then disarmed, and the caller posts message 1154
  // (event -400) to the main window.
  bool pollSerial();
  // Closes the serial port (a run starting, the main window closed, quit);
  // the statements' open flag stays, so the next run end arms an event
  // that a closed port never fires.
  void closeSerial();

  // Writes what files still buffer (after an abandoned run, before waiting
  // for events).
  void flushFiles();
  // Closes every open file and database channel (a compile, quit, the end
  // of the process); false when writing a file's last data failed.
  bool closeFiles();
  // Closes the database channels only (the main window's close event).
  bool closeDatabases();

 private:
  using Procedure = uint16_t (*)(Call&);
  using Function = void (*)(Call&);
  std::unique_ptr<RuntimeState> state_;
  std::array<Procedure, 256> procedures_{};
  std::array<Function, 256> functions_{};
};

// The keyboard INPUT's dialog on a display (QINPUT, owned by `owner`):
// *text is shown and, when the dialog is answered, replaced by the answer;
// false when it was not answered (the run was abandoned, the dialog ended
// by the system, or no dialog block was free).
bool inputDialog(const QwinExports& qwin, uint16_t owner, MachineState& m, std::string_view prompt,
                 std::string* text, int maxLength);

}  // namespace corvane::runtime
