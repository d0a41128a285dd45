// The conversation windows ("DDEWnd") and the server side of DDE: the DDE
// messages of a conversation become the program's DDE events (code -350),
// which its _DDE handler reads with DDE "INFO".
//
// Each conversation is a hidden child window of the main window; its
// handle is the conversation handle the program sees, and its word 0 names
// the partner's window (in another process: the link's proxy window,
// platform/dde.h).
#include <cstdio>

#include "platform/charset.h"
#include "platform/dde.h"
#include "platform/system.h"
#include "platform/user.h"
#include "runtime/dde.h"
#include "runtime/dde_state.h"
#include "runtime/host.h"
#include "vm/machine.h"

namespace corvane::runtime {

using namespace corvane::win;

namespace dde {

State& state() {
  static State s;
  return s;
}

Hwnd mainWindow() { return state().host ? state().host->mainWindow() : 0; }

bool isConversation(Hwnd hwnd) {
  if (!hwnd || !isWindow(hwnd) || getParent(hwnd) != mainWindow()) return false;
  char name[16] = {};
  getClassName(hwnd, name, sizeof name);
  return charset::ansiUpper(name) == charset::ansiUpper(kWindowClass);
}

Hwnd newConversation(Hwnd partner) {
  const Hwnd parent = mainWindow();
  if (!isWindow(parent)) return 0;
  // Registered on first use; when the class is there already this fails
  // and the window is made of the class that exists.
  WndClass c;
  c.wndProc = &QDDEWNDPROC;
  c.wndExtra = 2;
  c.instance = programInstance();
  c.className = kWindowClass;
  registerClass(c);
  const Hwnd hwnd =
      createWindow(kWindowClass, "", WS_CHILD, 0, 0, 0, 0, parent, 0, programInstance());
  if (hwnd) setWindowWord(hwnd, 0, partner);
  return hwnd;
}

Hwnd partnerOf(Hwnd conversation) { return getWindowWord(conversation, 0); }

bool openLink() {
  if (ddeOpenLink()) return true;
  State& st = state();
  if (!st.problemShown) {
    st.problemShown = true;
    std::fprintf(stderr, "corvane: %s\n", ddeLinkProblem().c_str());
    std::fflush(stderr);
  }
  return false;
}

std::string cut(std::string text, int limit) {
  if (text.size() > static_cast<size_t>(limit)) text.resize(static_cast<size_t>(limit));
  return text;
}

bool sameItem(const std::string& a, const std::string& b) {
  return charset::ansiUpper(a) == charset::ansiUpper(b);
}

void raiseEvent(Hwnd window, uint16_t kind, std::string text) {
  State& st = state();
  const Event e{window, kind, cut(std::move(text), kEventTextLimit)};
  st.last = e;
  if (!st.machine) return;
  st.handled.push_back(&e);
  // Through the shell when there is one, so that the run ends as any
  // event's run does (files written out, a quit that waited taken).
  if (st.host) {
    st.host->programEvent(kEvent, 0);
  } else {
    dispatchEvent(*st.machine, kEvent, 0);
  }
  std::erase(st.handled, &e);
}

namespace {

void deleteAtom(Atom atom) {
  if (atom) globalDeleteAtom(atom);
}

// Acknowledges a message positively with its item atom (which goes with
// the acknowledgement), or deletes the atom.
void acknowledgeOrDelete(Hwnd to, Hwnd from, Atom item, bool acknowledge) {
  if (!acknowledge || !postMessage(to, WM_DDE_ACK, from, makeLong(kDdeAckPositive, item)))
    deleteAtom(item);
}

}  // namespace

}  // namespace dde

using namespace dde;

LResult QDDEWNDPROC(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  State& st = state();
  const uint16_t low = loWord(static_cast<uint32_t>(lParam));
  const Atom atom = hiWord(static_cast<uint32_t>(lParam));
  switch (message) {
    case WM_DDE_TERMINATE:
      // Only the partner ends the conversation: the answer to a terminate
      // of our own, or one from a server we let go during INIT, is not.
      if (!wParam || wParam != partnerOf(hwnd)) return 0;
      postMessage(wParam, WM_DDE_TERMINATE, hwnd, 0);
      destroyWindow(hwnd);
      // The event names the conversation that ended (it is no longer one).
      raiseEvent(hwnd, kTerminateEvent, "");
      return 0;
    case WM_DDE_ADVISE: {
      const std::string item = ddeAtomText(atom, kItemLimit);
      uint16_t flags = 0;
      ddeReadAdviseBlock(low, &flags);
      acknowledgeOrDelete(wParam, hwnd, atom, (flags & kDdeAckRequested) != 0);
      globalFree(low);
      raiseEvent(hwnd, kAdviseEvent, item);
      return 0;
    }
    case WM_DDE_UNADVISE: {
      const std::string item = ddeAtomText(atom, kItemLimit);
      deleteAtom(atom);
      raiseEvent(hwnd, kUnadviseEvent, item);
      return 0;
    }
    case WM_DDE_ACK:
      if (inSendMessage()) {
        // The answer to an initiate: during this window's INIT the sender
        // is a partner (the last one is kept). The atoms stay the sender's.
        for (auto it = st.broadcasts.rbegin(); it != st.broadcasts.rend(); ++it) {
          if ((*it)->window != hwnd) continue;
          auto& partners = (*it)->partners;
          std::erase(partners, wParam);
          partners.push_back(wParam);
          return 1;
        }
        return 0;
      }
      deleteAtom(atom);
      return 0;
    case WM_DDE_DATA: {
      // A sent data message is answered 1: this window takes the atom and
      // the block. A posted one leaves the block to its sender unless it
      // asks to be released.
      const bool sent = inSendMessage();
      const std::string item = ddeAtomText(atom, kItemLimit);
      DdeData d;
      ddeReadDataBlock(low, &d);
      const std::string text = cut(d.text, kDataLimit);
      st.receivedData = text;
      acknowledgeOrDelete(wParam, hwnd, atom, (d.flags & kDdeAckRequested) != 0);
      if (sent || (d.flags & kDdeRelease)) globalFree(low);
      // The answer to a REQ on this conversation for this item raises no
      // event; any other data does.
      for (auto it = st.requests.rbegin(); it != st.requests.rend(); ++it) {
        PendingRequest& r = **it;
        if (r.window != hwnd || r.answered || !sameItem(r.item, item)) continue;
        r.answered = true;
        r.data = text;
        return sent ? 1 : 0;
      }
      raiseEvent(hwnd, kDataEvent, item + "|" + text);
      return sent ? 1 : 0;
    }
    case WM_DDE_REQUEST: {
      const std::string item = ddeAtomText(atom, kItemLimit);
      deleteAtom(atom);
      raiseEvent(hwnd, kRequestEvent, item);
      return 0;
    }
    default: return defWindowProc(hwnd, message, wParam, lParam);
  }
}

LResult ddeInitiateArrived(Hwnd, WParam client, LParam atoms) {
  State& st = state();
  // A program does not converse with itself.
  if (isConversation(client)) return 0;
  PendingInitiate pending;
  pending.application = ddeAtomText(loWord(static_cast<uint32_t>(atoms)), kApplicationLimit);
  pending.topic = ddeAtomText(hiWord(static_cast<uint32_t>(atoms)), kTopicLimit);
  pending.client = client;
  pending.server = newConversation(client);
  if (!pending.server) return 0;
  st.initiates.push_back(&pending);
  raiseEvent(pending.server, kInitiateEvent, pending.application + "|" + pending.topic);
  std::erase(st.initiates, &pending);
  // Not answered while the handler ran (or no handler): refused.
  if (!pending.answered && isWindow(pending.server)) destroyWindow(pending.server);
  return 0;
}

void ddeAttach(RuntimeHost* host) { state().host = host; }

void ddeDetach(RuntimeHost* host) {
  State& st = state();
  if (st.host != host) return;
  st.host = nullptr;
  st.machine = nullptr;
}

void ddeRunStarting(MachineState& m) {
  State& st = state();
  st.machine = &m;
  // A server must be on the bus before a client looks for it.
  if (m.image.events.find(kEvent) >= 0) openLink();
}

}  // namespace corvane::runtime
