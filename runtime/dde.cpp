// The DDE statement: its commands take their arguments (and push what the
// compiled code stores: no conversation, no data) and do nothing until DDE
// arrives.
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

uint16_t dde(Call& c) {
  MachineState& m = c.m;
  switch (c.variant()) {
    case PV_DDE_INIT:  // "application|topic"; pushes the conversation
      m.popWord();
      m.pushInteger(0);
      break;
    case PV_DDE_INFO:  // pushes the text, the window and the kind (on top)
      m.pushWord(0);
      m.pushInteger(0);
      m.pushInteger(0);
      break;
    case PV_DDE_ACK:
    case PV_DDE_TERM:
      m.popWord();
      break;
    case PV_DDE_REQ:  // conversation, item; pushes the data
      m.popWord();
      m.popWord();
      m.pushWord(0);
      break;
    case PV_DDE_DATA:  // conversation, item, text
    case PV_DDE_ADVISE:
    case PV_DDE_UNADVISE:  // conversation, item, number
      m.popWord();
      m.popWord();
      m.popWord();
      break;
    default: break;
  }
  return 0;
}

constexpr ProcedureEntry kTable[] = {{PROC_DDE, dde}};

}  // namespace

std::span<const ProcedureEntry> ddeProcedures() { return kTable; }

}  // namespace corvane::runtime
