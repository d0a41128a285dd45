// The window and graphics statements. END ends the run; the others take
// their arguments and draw nothing until the window statements arrive.
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

void drop(MachineState& m, int words) {
  for (int i = 0; i < words; ++i) m.popWord();
}

// END / STOP [program name]: without a name the run ends and the main
// window is asked to close; closing other programs comes with the window
// statements.
uint16_t end(Call& c) {
  std::string name = c.popText();
  if (!name.empty()) return 0;
  c.rt.host.requestClose();
  return 0xFFFF;
}

// The statements with an optional target (variant 0: the target lies on
// top of the other arguments).
template <int kWords>
uint16_t targetStatement(Call& c) {
  drop(c.m, kWords + (c.variant() == PV_TARGET_ON_STACK ? 1 : 0));
  return 0;
}

template <int kWords>
uint16_t later(Call& c) {
  drop(c.m, kWords);
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_CLS, later<1>},            // brush
    {PROC_LOCATE, later<2>},         // column, row
    {PROC_END, end},
    {PROC_COLOUR, later<2>},         // foreground, background
    {PROC_MOUSE, later<3>},          // three locations
    {PROC_MOVETO, targetStatement<2>},
    {PROC_LINETO, targetStatement<2>},
    {PROC_ARC, targetStatement<3>},
    {PROC_PIE, targetStatement<3>},
    {PROC_RECT, targetStatement<2>},
    {PROC_ELLIPSE, targetStatement<4>},
    {PROC_STYLE, targetStatement<3>},
    {PROC_FONT, targetStatement<5>},
    {PROC_BITMAP, targetStatement<1>},   // file name
    {PROC_MAPMODE, targetStatement<1>},
    {PROC_CURSOR, later<1>},
    {PROC_SIZE, later<5>},           // x, y, width, height, program name
    {PROC_SHOW, later<2>},           // show command, program name
    {PROC_TIMER, later<1>},
};

}  // namespace

std::span<const ProcedureEntry> windowProcedures() { return kTable; }

}  // namespace corvane::runtime
