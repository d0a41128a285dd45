// Global memory blocks with 16-bit handles.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/internal.h"
#include "platform/system.h"

namespace corvane::win {
namespace {

struct Block {
  std::vector<uint8_t> bytes;
  int locks = 0;
};

detail::HandleTable<Block>& blocks() {
  static detail::HandleTable<Block> table(0x0010, 0xFFFE);
  return table;
}

}  // namespace

Hglobal globalAlloc(uint16_t flags, uint32_t bytes) {
  if (bytes > kGlobalBlockLimit) return 0;
  auto b = std::make_unique<Block>();
  // Blocks are always zero-filled: a program never sees stale bytes.
  (void)flags;
  b->bytes.assign(bytes, 0);
  return blocks().add(std::move(b));
}

Hglobal globalReAlloc(Hglobal block, uint32_t bytes, uint16_t flags) {
  Block* b = blocks().get(block);
  if (!b || b->locks > 0 || bytes > kGlobalBlockLimit) return 0;
  (void)flags;
  b->bytes.resize(bytes, 0);
  return block;
}

void* globalLock(Hglobal block) {
  Block* b = blocks().get(block);
  if (!b) return nullptr;
  ++b->locks;
  // A block of 0 bytes has no address worth handing out, as on the 16-bit system.
  return b->bytes.empty() ? nullptr : b->bytes.data();
}

bool globalUnlock(Hglobal block) {
  Block* b = blocks().get(block);
  if (!b || b->locks == 0) return false;
  --b->locks;
  return b->locks > 0;
}

Hglobal globalFree(Hglobal block) {
  Block* b = blocks().get(block);
  if (!b || b->locks > 0) return block;
  blocks().take(block);
  return 0;
}

uint32_t globalSize(Hglobal block) {
  Block* b = blocks().get(block);
  return b ? static_cast<uint32_t>(b->bytes.size()) : 0;
}

}  // namespace corvane::win
