// The data and advise blocks of the DDE messages.
#include <algorithm>
#include <cstring>

#include "platform/dde.h"
#include "platform/le_words.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win {

// Packs DDE flags, a format and text into movable global memory and reads them back, touching the
// bytes only between globalLock and globalUnlock. The makers return an unlocked block, which the
// caller then owns, or 0. The readers copy the contents out and leave the block allocated.
Hglobal ddeMakeDataBlock(const std::string& text, uint16_t flags) {
  // Flags, format, the text and its NUL, and one byte to spare.
  const Hglobal block =
      globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<uint32_t>(text.size() + 6));
  auto* p = static_cast<uint8_t*>(globalLock(block));
  if (!p) {
    if (block) globalFree(block);
    return 0;
  }
  writeLe16(p, flags);
  writeLe16(p + 2, CF_TEXT);
  // The NUL comes from the zero fill: "abc" gets 9 bytes, text at offsets 4 to 6 and zeros at 7
  // and 8.
  std::memcpy(p + 4, text.data(), text.size());
  globalUnlock(block);
  return block;
}

bool ddeReadDataBlock(Hglobal block, DdeData* out) {
  const uint32_t size = globalSize(block);
  // Also keeps the unsigned size - 4 below from wrapping round.
  if (size < 4) return false;
  const auto* p = static_cast<const uint8_t*>(globalLock(block));
  if (!p) return false;
  out->flags = readLe16(p);
  out->format = readLe16(p + 2);
  const char* text = reinterpret_cast<const char*>(p + 4);
  // The bound stops the scan at the block's end when the text has no NUL; a 4-byte block gives "".
  out->text.assign(text, strnlen(text, size - 4));
  globalUnlock(block);
  return true;
}

Hglobal ddeMakeAdviseBlock(uint16_t flags) {
  const Hglobal block = globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
  auto* p = static_cast<uint8_t*>(globalLock(block));
  if (!p) {
    if (block) globalFree(block);
    return 0;
  }
  writeLe16(p, flags);
  writeLe16(p + 2, CF_TEXT);
  globalUnlock(block);
  return block;
}

bool ddeReadAdviseBlock(Hglobal block, uint16_t* flags) {
  // Two bytes suffice, as the format word is not read.
  if (globalSize(block) < 2) return false;
  const auto* p = static_cast<const uint8_t*>(globalLock(block));
  if (!p) return false;
  *flags = readLe16(p);
  globalUnlock(block);
  return true;
}

std::string ddeAtomText(Atom atom, int limit) {
  char name[256] = {};
  const int n = atom ? globalGetAtomName(atom, name, sizeof name) : 0;
  // A 12-character name with limit 8 keeps its first 8; limit must not be negative, since the cast
  // would make it huge.
  return std::string(name, static_cast<size_t>(std::min(n, limit)));
}

}  // namespace corvane::win
