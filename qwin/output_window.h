// The output-window record and the window table.
//
// Every window a program writes into has a record: its text and drawing
// position, scroll state, font, drawing style and repaint list. The table
// holds eight records, searched in slot order; a slot is free when its
// window handle is 0. The printer page is the pseudo window 0xFFFF.
//
// Coordinates are 16-bit. Callers pass y growing downwards; in MM_TEXT the
// stored y is the caller's y, in every other mapping mode its negation, so
// that stored values are logical coordinates of the mode (growing upwards).
// Extents are stored positive downwards in every mode. Arithmetic on these
// fields wraps at 16 bits, as the values are 16-bit everywhere they go.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/win_defs.h"
#include "qwin/repaint_list.h"

namespace qwin {

inline constexpr uint16_t kPrinterPage = 0xFFFF;
inline constexpr int kSlotCount = 8;

// The low 16 bits of v as a signed value.
constexpr int16_t w16(int v) { return static_cast<int16_t>(v); }

struct OutputWindow {
  uint16_t hwnd = 0;                 // 0: slot free; kPrinterPage: the printer page
  int16_t originX = 0, originY = 0;  // how far the view is scrolled (logical units)
  int16_t curX = 0, curY = 0;        // text and drawing position (stored coordinates)
  int16_t extentX = 0, extentY = 0;  // largest content drawn, positive downwards
  int16_t hPos = 0, vPos = 0;        // scroll-bar thumbs (pixels)
  int16_t hMax = 0, vMax = 0;        // scroll ranges (pixels); -1 after a clear
  int16_t lineHeight = 0;            // tmHeight + tmExternalLeading
  int16_t charWidth = 0;             // tmAveCharWidth
  int16_t foreground = 0;            // colour index 0-7
  int16_t background = 7;            // colour index 0-7
  corvane::win::Hfont font = 0;
  int16_t penStyle = 0;  // PS_ value
  int16_t hatch = 0;     // 0: solid background brush; n: hatch style n - 1
  int16_t penWidth = 1;
  int16_t mapMode = corvane::win::MM_TEXT;
  int16_t lastClientWidth = 32000, lastClientHeight = 32000;
  int16_t backgroundBrush = corvane::win::WHITE_BRUSH;  // stock-object index
  corvane::win::Hcursor cursor = 0;
  RepaintList list;
  int16_t sizeState = 0;      // size type of the last WM_SIZE; 1 = minimised
  int16_t timerInterval = 0;  // milliseconds; 0 = no timer
  int32_t invertedLine = -1;  // y of the text line drawn inverted; -1 = none
  // lineHeight and charWidth are still to be measured with a new context's
  // font (ensureMetrics); a FONT measures them at once.
  bool metricsDue = false;

  bool isPrinterPage() const { return hwnd == kPrinterPage; }
  bool textMode() const { return mapMode == corvane::win::MM_TEXT; }
  bool minimised() const { return sizeState == corvane::win::SIZE_MINIMIZED; }
  // Whether drawing goes to the screen at once (not the printer page, not
  // minimised); everything is recorded either way.
  bool drawsAtOnce() const { return !isPrinterPage() && !minimised(); }
  // A caller's y (growing downwards) as stored.
  int16_t storedY(int y) const { return textMode() ? w16(y) : w16(-y); }
  // Where a stored position lands on the window's device context: the view's
  // origin taken off, downwards in MM_TEXT and upwards in the other modes.
  int16_t drawX(int x) const { return w16(x - originX); }
  int16_t drawY(int y) const { return textMode() ? w16(y - originY) : w16(y + originY); }
};

class WindowTable {
 public:
  struct Lookup {
    OutputWindow* window = nullptr;  // null: the lookup failed
    bool taken = false;              // a free slot was taken and reset
  };

  // Handle 0: the current window of the previous call. Otherwise the slot of
  // the handle, or the first free slot, reset to a fresh record for it
  // (taking slot 0 frees slots 1 to 7). The result becomes current; a
  // failure leaves no current window.
  Lookup lookup(uint16_t hwnd);
  // The slot of a handle, without registering or changing the current window.
  OutputWindow* find(uint16_t hwnd);
  bool hasFreeSlot() const;
  // Frees a slot (its record is reset); it stops being current.
  void release(OutputWindow* w);
  // All slots free, no current window.
  void reset();

  OutputWindow* current() const { return current_; }
  OutputWindow& slot(int i) { return slots_[static_cast<std::size_t>(i)]; }
  int slotNumber(const OutputWindow* w) const { return static_cast<int>(w - slots_.data()); }

 private:
  std::array<OutputWindow, kSlotCount> slots_;
  OutputWindow* current_ = nullptr;
};

}  // namespace qwin
