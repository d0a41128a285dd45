/*
 * Resolves 16-bit references into text and manages the storage behind them, all within one byte
 * array. Reads and writes first find where the region around a reference ends, and writes to a
 * live heap block are held to its capacity as well. Heap calls share a circular free list, a
 * search position and a bitmap of live block starts; allocation grows the list through the same
 * release path that frees blocks. Temporaries are handed out by advancing one counter, separate
 * from the heap state.
 */
#include "vm/string_memory.h"

#include <algorithm>
#include <cstring>

namespace corvane {

StringMemory::StringMemory() { resetHeap(); }

uint32_t StringMemory::regionEnd(uint16_t ref) const {
  if (ref < kConstBase) return kConstBase;
  if (ref < kConstBase + kConstSize) return kConstBase + kConstSize;
  if (ref < kHeapBase) return kHeapBase;
  if (ref < kHeapBase + kHeapBytes) return kHeapBase + kHeapBytes;
  if (ref < kTempBase) return kTempBase;
  // Rounds up to the next 256-byte boundary: 33000 / 256 is 128, so the end is 33024. The last
  // buffer ends at 65536, which needs the 32-bit result.
  return (static_cast<uint32_t>(ref) / kTempSize + 1) * kTempSize;
}

std::string_view StringMemory::text(uint16_t ref) const {
  // Reference 0 reads the always-zero byte at offset 0: an empty view that
  // still has a valid pointer.
  if (ref == 0) return {reinterpret_cast<const char*>(bytes_.data()), 0};
  // The view points straight into the array, so a later write there changes the text a caller
  // still holds.
  uint32_t limit = std::min<uint32_t>(regionEnd(ref) - ref, kMaxLength);
  const char* p = reinterpret_cast<const char*>(bytes_.data() + ref);
  const void* nul = std::memchr(p, 0, limit);
  size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : limit;
  return {p, len};
}

void StringMemory::write(uint16_t ref, std::string_view text) {
  if (ref == 0) return;
  uint32_t room = regionEnd(ref) - ref;  // includes the terminator
  if (isHeapBlock(ref)) room = std::min(room, blockCapacity(ref));
  // A block allocated for 0 bytes has only its header and capacity 0; without this return, room -
  // 1 would wrap around.
  if (room == 0) return;
  size_t n = std::min<size_t>({text.size(), room - 1, kMaxLength});
  std::memcpy(bytes_.data() + ref, text.data(), n);
  bytes_[ref + n] = 0;
}

// --- string space ------------------------------------------------------------

StringMemory::Header& StringMemory::header(uint16_t unit) {
  if (unit == kBaseUnit) return base_;
  return *reinterpret_cast<Header*>(bytes_.data() + kHeapBase + 4 * unit);
}

const StringMemory::Header& StringMemory::header(uint16_t unit) const {
  if (unit == kBaseUnit) return base_;
  return *reinterpret_cast<const Header*>(bytes_.data() + kHeapBase + 4 * unit);
}

void StringMemory::resetHeap() {
  std::memset(bytes_.data() + kHeapBase, 0, kHeapBytes);
  base_ = {kBaseUnit, 0};
  rover_ = kBaseUnit;
  neverUsed_ = 0;
  live_.reset();
}

bool StringMemory::moreCore(uint16_t units) {
  // A request for 300 units takes 512. With 6252 units in all, at most 24 chunks of 256 fit, and
  // the last 108 units stay unused.
  uint32_t chunk = (units + kChunkUnits - 1u) / kChunkUnits * kChunkUnits;
  if (neverUsed_ + chunk > kHeapUnits) return false;
  uint16_t unit = neverUsed_;
  neverUsed_ = static_cast<uint16_t>(neverUsed_ + chunk);
  header(unit).size = static_cast<uint16_t>(chunk);
  live_.set(unit);  // releaseUnits expects a live block
  releaseUnits(unit);
  return true;
}

uint16_t StringMemory::alloc(uint32_t bytes) {
  // The extra unit is the header: 10 bytes need 3 + 1 = 4 units, giving a capacity of 12.
  uint32_t need32 = (bytes + 3) / 4 + 1;
  if (need32 > kHeapUnits) return 0;
  auto need = static_cast<uint16_t>(need32);
  uint16_t prev = rover_;
  for (uint16_t p = header(prev).next;; prev = p, p = header(p).next) {
    Header& h = header(p);
    // The base block has size 0 and need is at least 1, so the base is never chosen.
    if (h.size >= need) {
      if (h.size == need) {
        header(prev).next = h.next;
      } else {
        h.size = static_cast<uint16_t>(h.size - need);
        // Taking the tail leaves the front linked in place. With 256 units free at unit 0 and need
        // 4, the front keeps 252 and the result is unit 252, reference 7028.
        p = static_cast<uint16_t>(p + h.size);
        header(p).size = need;
      }
      // The predecessor is still on the free list, whereas p may just have been unlinked; both
      // searches must start from a listed block.
      rover_ = prev;
      header(p).next = 0;
      live_.set(p);
      uint16_t ref = unitRef(p);
      std::memset(bytes_.data() + ref, 0, 4u * (need - 1u));
      return ref;
    }
    if (p == rover_) {  // wrapped around the whole free list
      if (!moreCore(need)) return 0;
      // The release moved rover_ next to the new chunk, or onto the free block that absorbed it.
      // In the second case that block is met last, and it is found because the size test precedes
      // the wrap test.
      p = rover_;
    }
  }
}

void StringMemory::free(uint16_t ref) {
  // The live bit is cleared on release, so freeing the same reference twice does nothing until the
  // block start is allocated again.
  if (!isHeapBlock(ref)) return;
  releaseUnits(static_cast<uint16_t>((ref - kHeapBase) / 4 - 1));
}

void StringMemory::releaseUnits(uint16_t b) {
  live_.reset(b);
  Header& bh = header(b);
  // Find p with p < b < p.next in the circular, address-ordered list; the
  // base block sorts before every unit.
  uint16_t p = rover_;
  auto below = [](uint16_t a, uint16_t c) {  // a < c, base lowest
    if (a == kBaseUnit) return c != kBaseUnit;
    if (c == kBaseUnit) return false;
    return a < c;
  };
  for (;;) {
    uint16_t n = header(p).next;
    if (below(p, b) && (n == kBaseUnit || below(b, n))) break;
    p = n;
  }
  Header& ph = header(p);
  uint16_t n = ph.next;
  // The upper merge goes first, because the lower merge copies the size and link of b and must see
  // them final. Releasing 4 units at 252 behind a free block of 252 units at 0 gives one block of
  // 256.
  if (n != kBaseUnit && b + bh.size == n) {  // merge with the upper neighbour
    bh.size = static_cast<uint16_t>(bh.size + header(n).size);
    bh.next = header(n).next;
  } else {
    bh.next = n;
  }
  if (p != kBaseUnit && p + ph.size == b) {  // merge with the lower neighbour
    ph.size = static_cast<uint16_t>(ph.size + bh.size);
    ph.next = bh.next;
  } else {
    ph.next = b;
  }
  rover_ = p;
}

bool StringMemory::isHeapBlock(uint16_t ref) const {
  // The lower bound keeps the unit index from going negative; the highest aligned reference,
  // 31024, gives index 6251, the last bit of live_.
  if (ref < kHeapBase + 4 || ref >= kHeapBase + kHeapBytes) return false;
  if ((ref - kHeapBase) % 4 != 0) return false;
  return live_.test((ref - kHeapBase) / 4 - 1);
}

uint32_t StringMemory::blockCapacity(uint16_t ref) const {
  if (!isHeapBlock(ref)) return 0;
  const Header& h = header(static_cast<uint16_t>((ref - kHeapBase) / 4 - 1));
  return 4u * (h.size - 1u);
}

// --- string constant space -----------------------------------------------------

void StringMemory::clearConstants() {
  std::memset(bytes_.data() + kConstBase, 0, kConstSize);
}

// --- temporary buffers ---------------------------------------------------------

StringMemory::Temp StringMemory::currentTemp() {
  if (nextTemp_ >= kTempCount) {
    // Cleared on every exhausted call, so earlier overflow text does not show. A real buffer is
    // not cleared and may still hold old bytes.
    sink_.fill(0);
    return {0, sink_.data()};
  }
  uint32_t off = kTempBase + static_cast<uint32_t>(nextTemp_) * kTempSize;
  return {static_cast<uint16_t>(off), reinterpret_cast<char*>(bytes_.data() + off)};
}

StringMemory::Temp StringMemory::acquireTemp() {
  Temp t = currentTemp();
  // The counter stops at kTempCount, so marks stay in range however many requests overflow.
  if (t.ref != 0) ++nextTemp_;
  return t;
}

}  // namespace corvane
