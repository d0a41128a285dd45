// Modal loops and the message-filter hooks they call.
//
// A modal loop is the layer's own message loop: it takes every message of
// the program (so timers fire and other windows repaint while a dialog
// runs), shows each to the message-filter hooks, then to the dialog
// manager of the dialog it belongs to, and translates and dispatches the
// rest. It ends when its dialog ends, is destroyed, or WM_QUIT comes (which
// it leaves in the queue for the main loop).
#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/dialog.h"
#include "platform/internal.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

struct Hook {
  Hhook handle;
  HookProc proc;
};

struct Hooks {
  std::vector<Hook> chain;  // the oldest first: the newest is called first
  Hhook next = 1;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace

int filterCodeOf(Hwnd dialog) {
  const WindowRec* w = windowRec(dialog);
  return w && w->dialog ? w->dialog->filterCode : MSGF_DIALOGBOX;
}

int runModalLoop(Hwnd dialog) {
  const int code = filterCodeOf(dialog);
  int result = 0;
  while (isWindow(dialog) && !dialogEnded(dialog, &result)) {
    Msg m;
    if (!peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (!waitForMessage()) return -1;
      continue;
    }
    if (m.message == WM_QUIT) {
      postQuitMessage(static_cast<int>(m.wParam));
      return 0;
    }
    if (callMsgFilter(&m, code)) continue;
    // Keys of this dialog, or of another dialog open meanwhile.
    const Hwnd target = dialogOf(m.hwnd);
    if (target && handleDialogKeys(target, &m)) continue;
    translateMessage(m);
    dispatchMessage(m);
  }
  dialogEnded(dialog, &result);
  return result;
}

}  // namespace detail

using namespace detail;

Hhook setWindowsHookEx(int kind, HookProc proc, Hinstance, int) {
  if (kind != WH_MSGFILTER || !proc) return 0;
  Hooks& h = hooks();
  const Hhook handle = h.next++;
  if (h.next == 0) h.next = 1;
  h.chain.push_back(Hook{handle, proc});
  return handle;
}

bool unhookWindowsHookEx(Hhook hook) {
  auto& chain = hooks().chain;
  auto it = std::find_if(chain.begin(), chain.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == chain.end()) return false;
  chain.erase(it);
  return true;
}

LResult callNextHookEx(Hhook hook, int code, WParam wParam, LParam lParam) {
  const auto& chain = hooks().chain;
  auto it = std::find_if(chain.begin(), chain.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == chain.end() || it == chain.begin()) return 0;
  const HookProc next = std::prev(it)->proc;
  return next(code, wParam, lParam);
}

bool callMsgFilter(Msg* msg, int code) {
  const auto& chain = hooks().chain;
  if (!msg || chain.empty()) return false;
  // The newest hook decides; it passes the message on with callNextHookEx.
  const HookProc first = chain.back().proc;
  return first(code, 0, reinterpret_cast<LParam>(msg)) != 0;
}

}  // namespace corvane::win
