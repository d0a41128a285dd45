// DDE: the data blocks of the DDE messages, and the link that carries
// conversations to other programs over the desktop's session bus.
//
// The messages (WM_DDE_*, platform/win_defs.h) and what their parameters
// hold; "sent" messages go through sendMessage, "posted" ones through
// postMessage. wParam is always the sending window.
//
//   WM_DDE_INITIATE  sent to every top-level window (ddeBroadcastInitiate);
//                    lParam = makeLong(application atom, topic atom)
//   WM_DDE_ACK       the answer to an initiate: sent, lParam as for the
//                    initiate (the server's own atoms, deleted by it after
//                    the send). Any other acknowledgement: posted,
//                    lParam = makeLong(status, item atom), status
//                    kDdeAckPositive or 0
//   WM_DDE_TERMINATE posted, lParam 0
//   WM_DDE_ADVISE    posted, lParam = makeLong(advise block, item atom)
//   WM_DDE_UNADVISE  posted, lParam = makeLong(format, item atom)
//   WM_DDE_REQUEST   sent, lParam = makeLong(format, item atom)
//   WM_DDE_DATA      sent or posted, lParam = makeLong(data block, item
//                    atom). A window that answers a sent data message with
//                    nonzero has taken the block and the atom; with 0 they
//                    stay the sender's.
//
// The receiver of a message owns the atoms and blocks it carries (except
// for the answer to an initiate): it deletes the atom, or hands it back in
// an acknowledgement, whose receiver deletes it.
//
// A partner in another process is a local proxy window: whatever a window
// sends or posts to it, the link carries over the bus (as text, never as a
// handle, an atom or a block), and what the partner sends back arrives as
// the same messages from the proxy. The bus interface is in docs/dde.md.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

// ---- Data blocks ------------------------------------------------------------------
// A data block: flags word, clipboard format word, zero-terminated text.
// An advise block: flags word, format word. Both are global memory blocks
// (platform/system.h).
inline constexpr uint16_t kDdeAckRequested = 0x8000;  // data, advise: acknowledge it
inline constexpr uint16_t kDdeDeferUpdate = 0x4000;   // advise
inline constexpr uint16_t kDdeRelease = 0x2000;       // data: the receiver frees the block
inline constexpr uint16_t kDdeAckPositive = 0x8000;   // the status of a positive acknowledgement

struct DdeData {
  uint16_t flags = 0;
  uint16_t format = 0;
  std::string text;  // up to the first NUL
};

// A data block for `text` in format CF_TEXT: text length + 6 bytes, zero
// filled. 0 when it cannot be allocated.
CORVANE_PLATFORM_API Hglobal ddeMakeDataBlock(const std::string& text, uint16_t flags);
// Reads a data block; false when the handle is no block or too short.
CORVANE_PLATFORM_API bool ddeReadDataBlock(Hglobal block, DdeData* out);
CORVANE_PLATFORM_API Hglobal ddeMakeAdviseBlock(uint16_t flags);
// The flags of an advise block; false when the handle is no block.
CORVANE_PLATFORM_API bool ddeReadAdviseBlock(Hglobal block, uint16_t* flags);
// The name of an atom cut to `limit` characters ("" for atom 0).
CORVANE_PLATFORM_API std::string ddeAtomText(Atom atom, int limit);

// ---- The link to other programs ---------------------------------------------------
// Opens the link: registers this process on the session bus under
// org.corvane.Dde.p<pid> and serves the interface org.corvane.Dde. Nothing
// happens when it is open already. False when there is no session bus or
// it cannot be reached; ddeLinkProblem() then says why. The bus is
// DBUS_SESSION_BUS_ADDRESS, else the socket $XDG_RUNTIME_DIR/bus; no bus
// is started.
CORVANE_PLATFORM_API bool ddeOpenLink();
// Why the last ddeOpenLink failed ("" when it did not).
CORVANE_PLATFORM_API std::string ddeLinkProblem();
// Closes the link: conversations with other programs end without a word to
// them (they learn it from the bus). shutdown() closes it too.
CORVANE_PLATFORM_API void ddeCloseLink();

// Sends WM_DDE_INITIATE from `client` to every top-level window of the
// process and, while the link is open, to every other program on the bus
// that serves the interface; each of those that accepts answers with a
// WM_DDE_ACK sent to `client` from a proxy window before this returns.
// The atoms stay the caller's.
//
// A message sent to another program (an initiate, a request, data) waits
// for its answer at most the timeout of win.ini [dde] timeout= (in
// milliseconds; 10000 when not set, read when the link opens); meanwhile
// the calls of sent messages that other programs make are served.
CORVANE_PLATFORM_API void ddeBroadcastInitiate(Hwnd client, Atom application, Atom topic);

}  // namespace corvane::win
