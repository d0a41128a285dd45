// Mapping-mode arithmetic: logical units to device pixels and back.
//
// A mapping mode fixes the window and viewport extents; the origins are
// free. device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg,
// rounded to the nearest integer with halves away from zero; the way back
// divides the other way with the same rounding. The metric and English
// modes have y growing upwards (negative viewport y extent).
#pragma once

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

struct Transform {
  int mode = MM_TEXT;
  Point windowOrg;
  Point viewportOrg;
  Point windowExt{1, 1};
  Point viewportExt{1, 1};
};

// Sets the extents of `mode` for a device with the given resolution (dots
// per inch); returns false for an unknown mode (the transform is unchanged).
CORVANE_PLATFORM_API bool applyMapMode(Transform* t, int mode, int dpiX, int dpiY);
// value * num / den rounded to the nearest integer, halves away from zero.
CORVANE_PLATFORM_API int mulDivRound(int value, int num, int den);
CORVANE_PLATFORM_API Point logicalToDevice(const Transform& t, Point p);
CORVANE_PLATFORM_API Point deviceToLogical(const Transform& t, Point p);
// Lengths (no origins), keeping their sign.
CORVANE_PLATFORM_API int logicalToDeviceX(const Transform& t, int length);
CORVANE_PLATFORM_API int logicalToDeviceY(const Transform& t, int length);
CORVANE_PLATFORM_API int deviceToLogicalX(const Transform& t, int length);
CORVANE_PLATFORM_API int deviceToLogicalY(const Transform& t, int length);

}  // namespace corvane::win
