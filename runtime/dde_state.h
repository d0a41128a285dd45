// Inside the DDE group: the state the statement (dde.cpp) and the
// conversation windows (dde_window.cpp) share. One for the process.
//
// What the original design kept as one "phase" word is kept here as the
// operations under way, innermost last, because they nest: while one
// waits for another program, calls of other programs are served and their
// events run handlers, which may start operations of their own.
//   broadcasts  our INIT: acknowledgements to its window name partners
//   initiates   an incoming initiate waiting for the handler's DDE "ACK"
//   requests    our REQ: only data for its item on its conversation answers
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_defs.h"

namespace corvane {
class MachineState;
}

namespace corvane::runtime {
class RuntimeHost;
}

namespace corvane::runtime::dde {

inline constexpr const char* kWindowClass = "DDEWnd";
inline constexpr int16_t kEvent = -350;
// The error value of a DDE statement that failed.
inline constexpr uint16_t kFailed = 50;
// Texts are cut to these lengths.
inline constexpr int kApplicationLimit = 29;
inline constexpr int kTopicLimit = 39;
inline constexpr int kItemLimit = 39;
inline constexpr int kDataLimit = 255;
inline constexpr int kEventTextLimit = 79;

// The event kinds (the sub-command numbers of runtime/procedures.h).
enum EventKind : uint16_t {
  kInitiateEvent = 0,
  kTerminateEvent = 3,
  kRequestEvent = 4,
  kDataEvent = 5,
  kAdviseEvent = 6,
  kUnadviseEvent = 7,
};

struct Broadcast {
  win::Hwnd window = 0;
  std::vector<win::Hwnd> partners;  // every window that acknowledged, in order
};

struct PendingInitiate {
  std::string application;  // at most 29 characters
  std::string topic;        // at most 39
  win::Hwnd client = 0;
  win::Hwnd server = 0;
  bool answered = false;
};

struct PendingRequest {
  win::Hwnd window = 0;
  std::string item;
  bool answered = false;
  std::string data;
};

// A DDE event: what DDE "INFO" reports.
struct Event {
  win::Hwnd window = 0;
  uint16_t kind = 0;
  std::string text;  // at most 79 characters
};

struct State {
  RuntimeHost* host = nullptr;
  MachineState* machine = nullptr;
  bool problemShown = false;
  // INFO reports the event whose handler runs (the innermost, when events
  // come while a handler runs), outside handlers the last event.
  Event last;
  std::vector<const Event*> handled;
  // The text of the last data message (at most 255 characters).
  std::string receivedData;
  std::vector<Broadcast*> broadcasts;
  std::vector<PendingInitiate*> initiates;
  std::vector<PendingRequest*> requests;
};

State& state();

// The main window: the parent of the conversation windows (0 without a host).
win::Hwnd mainWindow();
// A live conversation window of this program.
bool isConversation(win::Hwnd hwnd);
// A new conversation window with `partner` in its word 0; 0 on failure.
win::Hwnd newConversation(win::Hwnd partner);
// The partner a conversation window names.
win::Hwnd partnerOf(win::Hwnd conversation);
// Opens the link to other programs; when it cannot, says why on stderr
// (once for the process).
bool openLink();
// Sets what INFO reports and starts the _DDE handler.
void raiseEvent(win::Hwnd window, uint16_t kind, std::string text);
// Cuts a text to `limit` characters.
std::string cut(std::string text, int limit);
// Item names compare as atoms do: without regard to case.
bool sameItem(const std::string& a, const std::string& b);

}  // namespace corvane::runtime::dde
