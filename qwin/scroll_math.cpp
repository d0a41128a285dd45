/*
 * Works out scroll ranges and positions by arithmetic alone; the caller measures the window and
 * applies the result.
 */
#include "qwin/scroll_math.h"

#include <algorithm>

#include "platform/win_defs.h"
#include "qwin/output_window.h"

namespace qwin {

using namespace corvane::win;

int16_t rangeMaximum(int content, int client) { return w16(std::max(0, content - client)); }

// Upward moves stop at 0, downward ones at limit: from 20 a line up gives 0, and from 90 with
// limit 100 a line down gives 100.
std::optional<int16_t> scrollTarget(uint16_t code, int pos, int limit, int page, int thumb) {
  switch (code) {
    case SB_LINEUP: return w16(std::max(0, pos - kLineStep));
    case SB_LINEDOWN: return w16(std::min(pos + kLineStep, limit));
    case SB_PAGEUP: return w16(std::max(0, pos - page));
    case SB_PAGEDOWN: return w16(std::min(pos + page, limit));
    case SB_THUMBPOSITION: return w16(std::min(thumb, limit));
    case SB_TOP: return int16_t{0};
    case SB_BOTTOM: return w16(limit);
    default: return std::nullopt;
  }
}

}  // namespace qwin
