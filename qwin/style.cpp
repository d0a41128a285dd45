/*
 * Turns the numeric style arguments of drawing calls into values the window system can use. The
 * functions share no state: each works from its arguments and constant tables alone. Out-of-range
 * colours are clamped, while an unknown family code is reported to the caller.
 */
#include "qwin/style.h"

#include <algorithm>
#include <cmath>

#include "qwin/output_window.h"

namespace qwin {

using namespace corvane::win;

ColorRef colourOf(int index) {
  static constexpr ColorRef kColours[8] = {
      rgb(0, 0, 0),     rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
      rgb(255, 0, 0),   rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255)};
  return kColours[std::clamp(index, 0, 7)];
}

bool familyWord(int code, uint16_t* word) {
  // Code 6 has the word 0 and is still valid, so the returned bool, not the word, tells success
  // from failure.
  static constexpr uint16_t kWords[8] = {0, 0x0010, 0x0020, 0xFF30, 0xFF40, 0xFF10, 0x0000, 0x0030};
  if (code < 1 || code > 7) {
    *word = 0;
    return false;
  }
  *word = kWords[code];
  return true;
}

StyleValues resolveStyle(const StyleValues& current, int foreground, int background, int penStyle,
                         int hatch, int penWidth) {
  StyleValues v;
  v.foreground = w16(std::clamp(foreground == kKeepColour ? current.foreground : foreground, 0, 7));
  // The keep marker is tested before the clamp; clamped first, -32000 would become -7.
  v.background = w16(std::clamp(background == kKeepColour ? current.background : background, -7, 7));
  v.penStyle = w16(penStyle == kKeep ? current.penStyle : penStyle);
  v.hatch = w16(hatch == kKeep ? current.hatch : hatch);
  v.penWidth = w16(penWidth == kKeep ? current.penWidth : penWidth);
  return v;
}

Point arcOffset(int rx, int ry, int degrees) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kPerDegree = 1.0 / 180.0;
  const double a = degrees * kPi * kPerDegree;
  // Truncated toward zero, then cut to 16 bits as the coordinates are.
  const auto cut = [](double v) { return static_cast<int>(w16(static_cast<int>(std::trunc(v)))); };
  // With rx 100 at 45 degrees, 70.71 becomes 70; at -45 degrees it becomes -70.
  return {cut(rx * std::sin(a)), cut(ry * std::cos(a))};
}

}  // namespace qwin
