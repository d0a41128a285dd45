// DDE conversations of the running program: what the shell and the window
// system reach of them. The statement itself (procedure 142) is in dde.cpp,
// the conversation windows in dde_window.cpp; docs/dde.md tells the user's
// side and the bus interface.
#pragma once

#include "platform/win_defs.h"

namespace corvane {
class MachineState;
}

namespace corvane::runtime {

class RuntimeHost;

// The window procedure of the conversation windows (class "DDEWnd"): turns
// the DDE messages of a conversation into the program's DDE events.
win::LResult QDDEWNDPROC(win::Hwnd hwnd, uint16_t message, win::WParam wParam, win::LParam lParam);

// The main window's procedure hands it WM_DDE_INITIATE: the program is
// asked to be a server (its _DDE handler answers with DDE "ACK").
win::LResult ddeInitiateArrived(win::Hwnd mainWindow, win::WParam client, win::LParam atoms);

// The run-time library's part: the host gives the main window (the
// parent of the conversation windows); each run started by the user
// brings the machine that the DDE events go to. A program with a _DDE
// handler opens the link to other programs when its run starts, so that
// they find it.
void ddeAttach(RuntimeHost* host);
void ddeDetach(RuntimeHost* host);
void ddeRunStarting(MachineState& m);

}  // namespace corvane::runtime
