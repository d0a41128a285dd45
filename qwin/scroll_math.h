// The arithmetic of scrolling: scroll-range maxima and the new thumb
// position for each scroll code. All values are pixels.
#pragma once

#include <cstdint>
#include <optional>

namespace qwin {

// The pixels one SB_LINEUP or SB_LINEDOWN moves, whatever the font.
inline constexpr int kLineStep = 32;

// How far content of `content` pixels can scroll in a client of `client`
// pixels: content - client, at least 0.
int16_t rangeMaximum(int content, int client);

// The new position for scroll code `code` from `pos`, with `limit` =
// content - page and `thumb` the thumb position of SB_THUMBPOSITION.
// Nothing (no move at all) for SB_THUMBTRACK, SB_ENDSCROLL and unknown codes.
std::optional<int16_t> scrollTarget(uint16_t code, int pos, int limit, int page, int thumb);

}  // namespace qwin
