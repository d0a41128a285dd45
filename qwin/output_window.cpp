/*
 * Hands out the slots of a fixed table by window handle and keeps the pointer to the current
 * record in step with them. A handle of 0 marks a free slot, so freeing one means assigning a
 * default record. Slots never move, but a pointer kept by a caller may later lead to another
 * window's record.
 */
#include "qwin/output_window.h"

namespace qwin {

WindowTable::Lookup WindowTable::lookup(uint16_t hwnd) {
  Lookup result;
  if (hwnd == 0) {
    // A record can be emptied through slot() while current_ still points at it; a free slot is not
    // returned as current.
    if (current_ && current_->hwnd == 0) current_ = nullptr;
    result.window = current_;
    return result;
  }
  if (OutputWindow* w = find(hwnd)) {
    current_ = w;
    result.window = w;
    return result;
  }
  for (int i = 0; i < kSlotCount; ++i) {
    OutputWindow& w = slot(i);
    if (w.hwnd != 0) continue;
    w = OutputWindow{};
    w.hwnd = hwnd;
    if (i == 0) {
      // A new first window starts a new set: the other slots become free.
      for (int j = 1; j < kSlotCount; ++j) slot(j) = OutputWindow{};
    }
    current_ = &w;
    result.window = &w;
    result.taken = true;
    return result;
  }
  current_ = nullptr;
  return result;
}

OutputWindow* WindowTable::find(uint16_t hwnd) {
  if (hwnd == 0) return nullptr;
  for (OutputWindow& w : slots_) {
    if (w.hwnd == hwnd) return &w;
  }
  return nullptr;
}

bool WindowTable::hasFreeSlot() const {
  for (const OutputWindow& w : slots_) {
    if (w.hwnd == 0) return true;
  }
  return false;
}

void WindowTable::release(OutputWindow* w) {
  if (!w) return;
  if (current_ == w) current_ = nullptr;
  *w = OutputWindow{};
}

void WindowTable::reset() {
  for (OutputWindow& w : slots_) w = OutputWindow{};
  current_ = nullptr;
}

}  // namespace qwin
