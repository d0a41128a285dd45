// The string memory: one 64 KB byte space that holds every region a string
// can live in, so that a String value (one 16-bit word) is an offset into it
// and 0 is the empty string.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

namespace corvane {

/*
  Layout of the 64 KB space (offsets in bytes):

      0 ..    15   reserved, always zero (offset 0 = the empty string)
     16 ..  6015   string constant space (6000 bytes), filled by the compiler
   6016 .. 31025   string space (25010 bytes), first-fit allocator
  31026 .. 32767   unused, zero
  32768 .. 65535   temporary buffers: 128 buffers of 256 bytes

  The space is followed by 256 zero bytes that nothing writes, so a read of
  up to 255 characters from any offset stays inside the object; reads also
  stop at the end of the region they start in.

  String space: units of 4 bytes; every block starts with a one-unit header
  (link to the next free block, size in units). A request for k bytes takes
  (k + 3) / 4 + 1 units. The free list is circular and in address order,
  headed by a size-0 base block outside the space; the search starts at the
  block after the one last used; a larger block is split and its tail end
  handed out; an exact fit is unlinked. When no free block fits, a chunk of
  the never-used part, rounded up to a multiple of 256 units, joins the free
  list and the search repeats; when the never-used part cannot supply the
  chunk the request fails. Releasing inserts in address order and merges with
  free neighbours on both sides. Only the start of a live block can be
  released; any other reference is ignored.

  Temporary buffers: short-lived string results (function results, fixed
  string reads, strings stored into scratch words 0..3, concatenations).
  Each temporary result gets a buffer of its own, so every operand keeps its
  text until the instruction that consumes it. The interpreter reclaims the
  buffers at each statement boundary (resetTemps to the mark of the current
  statement: its run level and subroutine call; see the notes in
  vm/pcode.h). When all buffers are in use, acquireTemp yields reference 0
  and a sink that nothing reads.
*/
class StringMemory {
 public:
  static constexpr uint32_t kSize = 65536;
  static constexpr uint16_t kConstBase = 16;
  static constexpr uint16_t kConstSize = 6000;
  static constexpr uint16_t kHeapBase = 6016;
  static constexpr uint16_t kHeapBytes = 25010;
  static constexpr uint16_t kHeapUnits = kHeapBytes / 4;  // 6252
  static constexpr uint16_t kChunkUnits = 256;
  static constexpr uint32_t kTempBase = 32768;
  static constexpr uint16_t kTempSize = 256;
  static constexpr uint16_t kTempCount = 128;
  static constexpr uint16_t kMaxLength = 255;

  StringMemory();

  // Raw bytes (for the compiler's constant space and the code dump).
  uint8_t* bytes() { return bytes_.data(); }
  const uint8_t* bytes() const { return bytes_.data(); }

  // The text a reference designates: at most 255 characters, stopping at the
  // terminator or at the end of the region the reference points into.
  std::string_view text(uint16_t ref) const;

  // Writes text (cut to the room of the block, at most 255) and terminator.
  void write(uint16_t ref, std::string_view text);

  // --- string space ---------------------------------------------------------
  // Allocates a block of at least `bytes` bytes; 0 when the space is full.
  uint16_t alloc(uint32_t bytes);
  // Releases a block; 0, constants, temporaries and non-block values are
  // ignored.
  void free(uint16_t ref);
  // Empties the whole string space (start of every user run).
  void resetHeap();
  // Bytes a live block can hold (0 if ref is not a live block).
  uint32_t blockCapacity(uint16_t ref) const;
  bool isHeapBlock(uint16_t ref) const;

  // --- string constant space ------------------------------------------------
  void clearConstants();  // zero-fills the area (start of every compile)

  // --- temporary buffers ----------------------------------------------------
  struct Temp {
    uint16_t ref;   // 0 when no buffer was free
    char* data;     // kTempSize bytes to write into
  };
  static bool isTemp(uint16_t ref) { return ref >= kTempBase; }
  // The buffer the next acquireTemp hands out, without taking it.
  Temp currentTemp();
  Temp acquireTemp();
  uint16_t tempMark() const { return nextTemp_; }
  void resetTemps(uint16_t mark) { nextTemp_ = mark; }
  bool tempsExhausted() const { return nextTemp_ >= kTempCount; }

 private:
  struct Header {
    uint16_t next;  // unit index of the next free block (kBaseUnit = base)
    uint16_t size;  // size in units
  };
  static constexpr uint16_t kBaseUnit = 0xFFFF;

  Header& header(uint16_t unit);
  const Header& header(uint16_t unit) const;
  bool moreCore(uint16_t units);
  void releaseUnits(uint16_t unit);
  static uint16_t unitRef(uint16_t unit) {
    return static_cast<uint16_t>(kHeapBase + 4 * (unit + 1));
  }
  uint32_t regionEnd(uint16_t ref) const;

  alignas(4) std::array<uint8_t, kSize + 256> bytes_{};
  std::array<char, kTempSize> sink_{};
  Header base_{kBaseUnit, 0};
  uint16_t rover_ = kBaseUnit;  // free block the search starts after
  uint16_t neverUsed_ = 0;      // first unit never handed out
  std::bitset<kHeapUnits> live_;  // units that start a live block
  uint16_t nextTemp_ = 0;
};

}  // namespace corvane
