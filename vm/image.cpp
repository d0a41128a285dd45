/*
 * Keeps the storage that a compile fills and a run uses. resetForCompile empties it; then
 * instructions are appended, while variables grow upward and constants downward in one data area
 * until they would meet. Arrays are only registered during that phase: their blocks come into
 * being in prepareRun, which links each to its descriptor through a handle. Exhausted space is
 * reported through the return value, with the allocators unchanged.
 */
#include "vm/image.h"

#include <algorithm>
#include <new>

namespace corvane {

// --- code area -------------------------------------------------------------

int32_t CodeArea::append(PcodeInstruction ins) {
  if (size_ == code_.size()) {
    // Checked before growing, so instruction numbers stay within 16 bits; at full capacity the
    // append fails.
    if (code_.size() + kGrowth > kMaxInstructions) return -1;
    try {
      code_.resize(code_.size() + kGrowth);
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }
  code_[size_] = ins;
  ++generation_;
  return static_cast<int32_t>(size_++);
}

void CodeArea::clear() {
  std::fill(code_.begin(), code_.end(), PcodeInstruction{});
  size_ = 0;
  ++generation_;
}

// --- arrays ----------------------------------------------------------------

bool ArrayStore::registerArray(uint32_t sizeWords, uint16_t descriptor) {
  for (auto& e : entries_) {
    // Size 0 marks a free entry, so an array registered with size 0 does not occupy one.
    if (e.sizeWords == 0) {
      e = ArrayEntry{0, descriptor, sizeWords};
      return true;
    }
  }
  return false;
}

void ArrayStore::clear() {
  entries_.fill(ArrayEntry{});
  // Swapping with an empty vector frees the memory, which clear() need not do.
  for (auto& b : blocks_) std::vector<uint16_t>().swap(b);
  live_.fill(BlockRef{});
}

void ArrayStore::releaseAll(DataArea& data) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    ArrayEntry& e = entries_[i];
    if (e.handle != 0) {
      data[e.descriptor] = 0;
      e.handle = 0;
    }
    std::vector<uint16_t>().swap(blocks_[i]);
    live_[i] = BlockRef{};
  }
}

bool ArrayStore::allocateAll(DataArea& data) {
  releaseAll(data);
  for (size_t i = 0; i < entries_.size(); ++i) {
    ArrayEntry& e = entries_[i];
    if (e.sizeWords == 0) continue;
    if (e.sizeWords > kMaxWords) {  // larger than a block can be: as a failed allocation
      releaseAll(data);
      return false;
    }
    try {
      // The tail words are allocated but left out of the size in live_, so bounds checks do not
      // count them.
      blocks_[i].assign(e.sizeWords + kTailWords, 0);
      live_[i] = BlockRef{blocks_[i].data(), e.sizeWords};
    } catch (const std::bad_alloc&) {
      releaseAll(data);
      return false;
    }
    // Handles start at 1 because 0 means no block; block() subtracts the 1 again.
    e.handle = static_cast<uint16_t>(i + 1);
    data[e.descriptor] = e.handle;
  }
  return true;
}

// --- events ----------------------------------------------------------------

bool EventTable::registerHandler(int16_t code, uint16_t instruction) {
  if (count_ >= kEntries) return false;
  codes_[static_cast<size_t>(count_)] = code;
  handlers_[static_cast<size_t>(count_)] = instruction;
  ++count_;
  return true;
}

void EventTable::clear() {
  codes_.fill(0);
  handlers_.fill(0);
  count_ = 0;
}

int32_t EventTable::find(int16_t code) const {
  // The search ends at the first code 0, not at count_, and the earliest of duplicate codes wins.
  for (int i = 0; i < kEntries && codes_[static_cast<size_t>(i)] != 0; ++i) {
    if (codes_[static_cast<size_t>(i)] == code) return handlers_[static_cast<size_t>(i)];
  }
  return -1;
}

// --- the image -------------------------------------------------------------

void ProgramImage::resetForCompile() {
  code.clear();
  data.clear();
  strings.clearConstants();
  arrays.clear();
  events.clear();
  symbols.clear();
  lastVariableWord = DataArea::kFirstVariable - 1;
  lowestConstantWord = DataArea::kConstantLimit;
  constTop = StringMemory::kConstBase;
  entryOffset = 0;
}

int32_t ProgramImage::appendInstruction(uint8_t opcode, uint8_t t, uint8_t r, uint16_t operand,
                                        bool chained) {
  return code.append(PcodeInstruction::make(opcode, t, r, operand, chained));
}

uint16_t ProgramImage::allocVariableWords(int n) {
  if (n < 0) {
    // Giving back stops at word 3, so the scratch words are never handed out.
    lastVariableWord = static_cast<uint16_t>(std::max(lastVariableWord + n, 3));
    return 0;
  }
  // With the last variable at 99 and the lowest constant at 102, two words fit (100 and 101) and
  // three do not.
  if (lastVariableWord + n >= lowestConstantWord) return 0;
  auto first = static_cast<uint16_t>(lastVariableWord + 1);
  for (int i = 0; i < n; ++i) data[static_cast<uint16_t>(first + i)] = 0;
  lastVariableWord = static_cast<uint16_t>(lastVariableWord + n);
  return first;
}

uint16_t ProgramImage::allocConstantWords(int n) {
  if (n < 0 || lowestConstantWord - n <= lastVariableWord) return 0;
  lowestConstantWord = static_cast<uint16_t>(lowestConstantWord - n);
  for (int i = 0; i < n; ++i) data[static_cast<uint16_t>(lowestConstantWord + i)] = 0;
  return lowestConstantWord;
}

uint16_t ProgramImage::allocStringConstant(uint32_t bytes) {
  uint32_t end = StringMemory::kConstBase + StringMemory::kConstSize;
  if (constTop + bytes > end) return 0;
  auto at = constTop;
  constTop = static_cast<uint16_t>(constTop + bytes);
  return at;
}

bool ProgramImage::prepareRun() {
  // Arrays come first, so a failure leaves variables and strings untouched.
  if (!arrays.allocateAll(data)) return false;
  // Clears the scratch words too, but stops below the constants, where the descriptors hold their
  // new handles.
  for (uint32_t i = 0; i <= lastVariableWord; ++i) data[static_cast<uint16_t>(i)] = 0;
  strings.resetHeap();
  strings.resetTemps(0);
  return true;
}

}  // namespace corvane
