// The clipboard transfer of QCLIPBOARD: a copy of the clipboard's data in
// a block the caller owns, or the caller's text handed to the clipboard.
#include <cstring>

#include "platform/win.h"
#include "qwin/library.h"

namespace qwin {

using namespace corvane::win;

namespace {

enum ClipboardOperation : int16_t { kGet = 1, kPut = 2, kAvailable = 3 };

// A copy of the clipboard's data up to its first NUL, in a zero-filled
// block one byte longer; 0 when there is none or no memory.
uint16_t getClipboard(Hwnd owner, uint16_t format) {
  if (!isClipboardFormatAvailable(format) || !openClipboard(owner)) return 0;
  Hglobal copy = 0;
  if (const Hglobal data = getClipboardData(format)) {
    const auto* bytes = static_cast<const char*>(globalLock(data));
    const size_t size = bytes ? globalSize(data) : 0;
    const size_t length = bytes ? strnlen(bytes, size) : 0;
    if (bytes) {
      copy = globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<uint32_t>(length + 1));
      if (void* to = copy ? globalLock(copy) : nullptr) {
        std::memcpy(to, bytes, length);
        globalUnlock(copy);
      }
      globalUnlock(data);
    }
  }
  closeClipboard();
  return copy;
}

uint16_t putClipboard(Hwnd owner, const char* text, uint16_t format) {
  const size_t length = text ? std::strlen(text) : 0;
  const Hglobal block = globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<uint32_t>(length + 1));
  if (!block) return 0;
  if (void* to = globalLock(block)) {
    if (length) std::memcpy(to, text, length);
    globalUnlock(block);
  }
  if (!openClipboard(owner)) {
    globalFree(block);
    return 0;
  }
  emptyClipboard();
  const bool handed = setClipboardData(format, block) != 0;
  closeClipboard();
  if (!handed) globalFree(block);
  return handed ? 1 : 0;
}

}  // namespace

uint16_t clipboard(Hwnd owner, int16_t operation, const char* text, uint16_t format) {
  switch (operation) {
    case kGet: return getClipboard(owner, format);
    case kPut: return putClipboard(owner, text, format);
    case kAvailable: return isClipboardFormatAvailable(format) ? 1 : 0;
    default: return 0;
  }
}

}  // namespace qwin
