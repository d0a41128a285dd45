// The serial-port statements: they take their arguments (READCOMM pushes
// the empty text) and do nothing until the serial port arrives.
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

uint16_t dropOne(Call& c) {
  c.m.popWord();
  return 0;
}
uint16_t nothing(Call&) { return 0; }
uint16_t readComm(Call& c) {
  c.m.pushWord(0);
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_OPENCOMM, dropOne},   // settings
    {PROC_CLOSECOMM, nothing},
    {PROC_READCOMM, readComm},
    {PROC_WRITECOMM, dropOne},  // text
};

}  // namespace

std::span<const ProcedureEntry> serialProcedures() { return kTable; }

}  // namespace corvane::runtime
