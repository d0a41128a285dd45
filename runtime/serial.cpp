// The serial-port statements: OPENCOMM, CLOSECOMM, READCOMM and WRITECOMM
// through qwin's serial exports, each leaving the export's result code in
// the error value; and the serial-data event's armed flag.
#include <algorithm>
#include <cstring>

#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

constexpr size_t kReadBuffer = 256;  // 255 bytes and a NUL

uint16_t openComm(Call& c) {
  const std::string settings = c.popText();
  RuntimeState& rt = c.rt;
  const int16_t result = rt.qwin.openComm(rt.host.mainWindow(), settings.c_str());
  c.m.errorValue = static_cast<uint16_t>(result);
  if (result == 0) {
    rt.serialOpen = true;
    rt.serialArmed = true;
    rt.serialLastText.clear();
  }
  return 0;
}

uint16_t closeComm(Call& c) {
  RuntimeState& rt = c.rt;
  c.m.errorValue = static_cast<uint16_t>(rt.qwin.closeComm(rt.host.mainWindow()));
  rt.serialOpen = false;
  rt.serialArmed = false;
  return 0;
}

// The buffer starts with the last text received: with nothing waiting (or
// no port) qwin leaves it, and that is what the variable gets.
uint16_t readComm(Call& c) {
  RuntimeState& rt = c.rt;
  char buffer[kReadBuffer] = {};
  std::memcpy(buffer, rt.serialLastText.data(), std::min(rt.serialLastText.size(), kReadBuffer - 1));
  const int16_t result = rt.qwin.readComm(rt.host.mainWindow(), buffer);
  c.m.errorValue = static_cast<uint16_t>(result);
  buffer[kReadBuffer - 1] = 0;
  rt.serialLastText = buffer;
  c.m.pushWord(c.m.newTemp(rt.serialLastText));
  return 0;
}

uint16_t writeComm(Call& c) {
  const std::string text = c.popText();
  RuntimeState& rt = c.rt;
  c.m.errorValue = static_cast<uint16_t>(
      rt.qwin.writeComm(rt.host.mainWindow(), text.data(), static_cast<int16_t>(text.size())));
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_OPENCOMM, openComm},
    {PROC_CLOSECOMM, closeComm},
    {PROC_READCOMM, readComm},
    {PROC_WRITECOMM, writeComm},
};

}  // namespace

std::span<const ProcedureEntry> serialProcedures() { return kTable; }

}  // namespace corvane::runtime
