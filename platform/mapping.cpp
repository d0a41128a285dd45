/*
 * Converts points and lengths between logical units and device pixels. applyMapMode sets the
 * extents in a Transform, and the conversions pass their ratio to mulDivRound, swapping the two
 * extents for the way back. Point conversions also apply the origins, which applyMapMode leaves
 * alone.
 */
#include "platform/mapping.h"

#include <cstdint>
#include <cstdlib>

namespace corvane::win {

// A zero den gives 0, so a point converted over a zero extent lands on the target origin.
int mulDivRound(int value, int num, int den) {
  if (den == 0) return 0;
  int64_t p = static_cast<int64_t>(value) * num;
  int64_t d = den;
  // Moves the sign into p, because the rounding below needs a positive divisor.
  if (d < 0) {
    p = -p;
    d = -d;
  }
  // Rounds the magnitude, then restores the sign: 5 * 1 / 2 gives (10 + 2) / 4 = 3, and -5 gives
  // -3.
  int64_t q = (std::llabs(p) * 2 + d) / (2 * d);
  return static_cast<int>(p < 0 ? -q : q);
}

bool applyMapMode(Transform* t, int mode, int dpiX, int dpiY) {
  // Logical units per inch of each fixed mode.
  int perInch = 0;
  switch (mode) {
    case MM_TEXT:
      t->mode = mode;
      t->windowExt = {1, 1};
      t->viewportExt = {1, 1};
      return true;
    case MM_LOMETRIC: perInch = 254; break;     // 0.1 mm
    case MM_HIMETRIC: perInch = 2540; break;    // 0.01 mm
    case MM_LOENGLISH: perInch = 100; break;    // 0.01 inch
    case MM_HIENGLISH: perInch = 1000; break;   // 0.001 inch
    case MM_TWIPS: perInch = 1440; break;       // 1/1440 inch
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // Keep the current scale until the program sets the extents.
      t->mode = mode;
      return true;
    default:
      return false;
  }
  t->mode = mode;
  t->windowExt = {perInch, perInch};
  // At 96 dpi MM_LOMETRIC maps y = 254 to -96 with zero origins.
  t->viewportExt = {dpiX, -dpiY};
  return true;
}

Point logicalToDevice(const Transform& t, Point p) {
  return {mulDivRound(p.x - t.windowOrg.x, t.viewportExt.x, t.windowExt.x) + t.viewportOrg.x,
          mulDivRound(p.y - t.windowOrg.y, t.viewportExt.y, t.windowExt.y) + t.viewportOrg.y};
}

Point deviceToLogical(const Transform& t, Point p) {
  return {mulDivRound(p.x - t.viewportOrg.x, t.windowExt.x, t.viewportExt.x) + t.windowOrg.x,
          mulDivRound(p.y - t.viewportOrg.y, t.windowExt.y, t.viewportExt.y) + t.windowOrg.y};
}

int logicalToDeviceX(const Transform& t, int length) {
  return mulDivRound(length, t.viewportExt.x, t.windowExt.x);
}
int logicalToDeviceY(const Transform& t, int length) {
  return mulDivRound(length, t.viewportExt.y, t.windowExt.y);
}
int deviceToLogicalX(const Transform& t, int length) {
  // Rounding can lose small lengths: 1 MM_LOMETRIC unit at 96 dpi becomes 0 pixels, and 0 comes
  // back.
  return mulDivRound(length, t.windowExt.x, t.viewportExt.x);
}
int deviceToLogicalY(const Transform& t, int length) {
  return mulDivRound(length, t.windowExt.y, t.viewportExt.y);
}

}  // namespace corvane::win
