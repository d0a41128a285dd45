// The DDE statement (procedure 142): its variant is the sub-command.
//
// Error values: INIT sets 0, or 50 when it found no partner. TERM, REQ,
// DATA, ADVISE and UNADVISE on handle 0 do nothing at all (REQ yields the
// empty string); on a handle that is no live conversation of the program
// they set 50 and do nothing else. Otherwise they set 0, or 50 when the
// partner did not take the message: REQ when no data for the item came
// back while it waited, DATA when the partner did not take the data, the
// others when the message could not be posted. INFO and ACK leave the
// error value alone.
#include "platform/dde.h"
#include "platform/system.h"
#include "platform/user.h"
#include "runtime/dde.h"
#include "runtime/dde_state.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

using namespace corvane::win;
using namespace corvane::runtime::dde;

Atom addAtom(const std::string& name) { return name.empty() ? 0 : globalAddAtom(name.c_str()); }

void deleteAtom(Atom atom) {
  if (atom) globalDeleteAtom(atom);
}

// DDE "INIT", "application|topic", handle%
void init(Call& c) {
  MachineState& m = c.m;
  const std::string text = c.popText();
  const size_t bar = text.find('|');
  Hwnd window = 0;
  if (bar != std::string::npos && bar > 0 && bar + 1 < text.size()) window = newConversation(0);
  if (!window) {
    m.errorValue = kFailed;
    m.pushInteger(0);
    return;
  }
  State& st = state();
  Broadcast b;
  b.window = window;
  const Atom application = addAtom(text.substr(0, bar));
  const Atom topic = addAtom(text.substr(bar + 1));
  openLink();
  st.broadcasts.push_back(&b);
  ddeBroadcastInitiate(window, application, topic);
  std::erase(st.broadcasts, &b);
  deleteAtom(application);
  deleteAtom(topic);
  std::erase_if(b.partners, [](Hwnd p) { return !isWindow(p); });
  if (b.partners.empty() || !isWindow(window)) {
    if (isWindow(window)) destroyWindow(window);
    m.errorValue = kFailed;
    m.pushInteger(0);
    return;
  }
  // The last server to acknowledge is kept; the others are let go.
  const Hwnd partner = b.partners.back();
  for (Hwnd other : b.partners) {
    if (other != partner) postMessage(other, WM_DDE_TERMINATE, window, 0);
  }
  setWindowWord(window, 0, partner);
  m.errorValue = 0;
  m.pushWord(window);
}

// DDE "INFO", kind%, window%, text$
void info(Call& c) {
  const State& st = state();
  const Event& e = st.handled.empty() ? st.last : *st.handled.back();
  c.m.pushWord(c.m.newTemp(e.text));
  c.m.pushWord(e.window);
  c.m.pushWord(e.kind);
}

// DDE "ACK", flag: answers the incoming initiate the handler runs for.
void ack(Call& c) {
  const int16_t flag = c.m.popInteger();
  State& st = state();
  if (st.initiates.empty() || st.initiates.back()->answered) return;
  PendingInitiate& p = *st.initiates.back();
  p.answered = true;
  if (flag != 0 && isWindow(p.server) && isWindow(p.client)) {
    const Atom application = addAtom(p.application);
    const Atom topic = addAtom(p.topic);
    sendMessage(p.client, WM_DDE_ACK, p.server, makeLong(application, topic));
    deleteAtom(application);
    deleteAtom(topic);
  } else if (isWindow(p.server)) {
    destroyWindow(p.server);
  }
  p.application.clear();
  p.topic.clear();
}

// The handle of TERM, REQ, DATA, ADVISE, UNADVISE: true when the statement
// goes on with it.
bool conversation(Call& c, Hwnd hwnd) {
  if (hwnd == 0) return false;
  if (isConversation(hwnd)) return true;
  c.m.errorValue = kFailed;
  return false;
}

// DDE "TERM", handle%
void term(Call& c) {
  const Hwnd hwnd = c.m.popWord();
  if (!conversation(c, hwnd)) return;
  const Hwnd partner = partnerOf(hwnd);
  if (partner) postMessage(partner, WM_DDE_TERMINATE, hwnd, 0);
  destroyWindow(hwnd);
  c.m.errorValue = 0;
}

// DDE "REQ", handle%, item, result$
void req(Call& c) {
  MachineState& m = c.m;
  const std::string item = c.popText();
  const Hwnd hwnd = m.popWord();
  if (!conversation(c, hwnd)) {
    m.pushWord(0);
    return;
  }
  State& st = state();
  PendingRequest r;
  r.window = hwnd;
  r.item = cut(item, kItemLimit);
  // Unanswered, the result is the data received before the request.
  const std::string previous = st.receivedData;
  const Hwnd partner = partnerOf(hwnd);
  if (isWindow(partner)) {
    st.requests.push_back(&r);
    sendMessage(partner, WM_DDE_REQUEST, hwnd, makeLong(CF_TEXT, addAtom(item)));
    std::erase(st.requests, &r);
  }
  m.errorValue = r.answered ? 0 : kFailed;
  m.pushWord(m.newTemp(r.answered ? r.data : previous));
}

// DDE "DATA", handle%, item, text
void data(Call& c) {
  MachineState& m = c.m;
  const std::string text = c.popText();
  const std::string item = c.popText();
  const Hwnd hwnd = m.popWord();
  if (!conversation(c, hwnd)) return;
  const Hwnd partner = partnerOf(hwnd);
  const Atom atom = addAtom(item);
  const Hglobal block = ddeMakeDataBlock(text, 0);
  if (!block) {
    if (!postMessage(partner, WM_DDE_ACK, hwnd, makeLong(0, atom))) deleteAtom(atom);
    m.errorValue = kFailed;
    return;
  }
  // Answered nonzero, the block and the atom are the partner's.
  const bool taken =
      isWindow(partner) && sendMessage(partner, WM_DDE_DATA, hwnd, makeLong(block, atom)) != 0;
  if (!taken) {
    globalFree(block);
    deleteAtom(atom);
  }
  m.errorValue = taken ? 0 : kFailed;
}

// DDE "ADVISE" or "UNADVISE", handle%, item, number: the number decides.
void advise(Call& c) {
  MachineState& m = c.m;
  const int16_t number = m.popInteger();
  const std::string item = c.popText();
  const Hwnd hwnd = m.popWord();
  if (!conversation(c, hwnd)) return;
  const Hwnd partner = partnerOf(hwnd);
  bool posted = false;
  if (number != 0) {
    const Hglobal block = ddeMakeAdviseBlock(0);
    if (!block) {
      m.errorValue = kFailed;
      return;
    }
    const Atom atom = addAtom(item);
    posted = postMessage(partner, WM_DDE_ADVISE, hwnd, makeLong(block, atom));
    if (!posted) {
      globalFree(block);
      deleteAtom(atom);
    }
  } else {
    const Atom atom = addAtom(item);
    posted = postMessage(partner, WM_DDE_UNADVISE, hwnd, makeLong(CF_TEXT, atom));
    if (!posted) deleteAtom(atom);
  }
  m.errorValue = posted ? 0 : kFailed;
}

uint16_t dde(Call& c) {
  state().machine = &c.m;
  switch (c.variant()) {
    case PV_DDE_INIT: init(c); break;
    case PV_DDE_INFO: info(c); break;
    case PV_DDE_ACK: ack(c); break;
    case PV_DDE_TERM: term(c); break;
    case PV_DDE_REQ: req(c); break;
    case PV_DDE_DATA: data(c); break;
    case PV_DDE_ADVISE:
    case PV_DDE_UNADVISE: advise(c); break;
    default: break;
  }
  return 0;
}

constexpr ProcedureEntry kTable[] = {{PROC_DDE, dde}};

}  // namespace

std::span<const ProcedureEntry> ddeProcedures() { return kTable; }

}  // namespace corvane::runtime
