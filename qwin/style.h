// Drawing style values: the colour table, the font families of QFONT, the
// arguments of QSTYLE and the points of arcs and pies.
#pragma once

#include <cstdint>

#include "platform/win_defs.h"

namespace qwin {

// Colour index 0-7 to RGB: black, blue, green, cyan, red, magenta, yellow,
// white. Indexes outside 0-7 are clamped.
corvane::win::ColorRef colourOf(int index);

// A QFONT family code to its family word (high byte character set, low byte
// pitch and family); false for a code outside 1-7, which stands for the
// system fixed font.
bool familyWord(int code, uint16_t* word);

// QSTYLE's arguments after the keep markers and clamps.
struct StyleValues {
  int16_t foreground = 0;  // 0..7
  int16_t background = 7;  // -7..7; negative: transparent text background
  int16_t penStyle = 0;
  int16_t hatch = 0;
  int16_t penWidth = 1;
};
inline constexpr int kKeepColour = -32000;
inline constexpr int kKeep = -1;
// Foreground or background -32000 keeps the current value, pen style, hatch
// or width -1 keeps it; then the foreground is clamped to 0..7 and the
// background to -7..7.
StyleValues resolveStyle(const StyleValues& current, int foreground, int background, int penStyle,
                         int hatch, int penWidth);

// The offset of the point at `degrees` on an ellipse with radii (rx, ry):
// (rx sin a, ry cos a), each truncated toward zero to 16 bits. With y
// growing downwards, 0 degrees points down and 90 to the right.
corvane::win::Point arcOffset(int rx, int ry, int degrees);

}  // namespace qwin
