// The system services that need no window: case and character-set
// conversions of Windows-1252 text, on the platform's character tables.
#include <cstdint>

#include "platform/charset.h"
#include "qwin/library.h"

namespace qwin {
namespace {

// Converts byte by byte, each byte read before it is written, so that the
// destination may be the source.
template <typename Convert>
void convertText(const char* source, char* destination, Convert convert) {
  if (source == nullptr || destination == nullptr) return;
  for (size_t i = 0;; ++i) {
    const auto c = static_cast<uint8_t>(source[i]);
    destination[i] = static_cast<char>(convert(c));
    if (c == 0) return;
  }
}

}  // namespace

char* ansiUpperInPlace(char* text) {
  convertText(text, text, [](uint8_t c) { return corvane::charset::ansiUpper(c); });
  return text;
}

char* ansiLowerInPlace(char* text) {
  convertText(text, text, [](uint8_t c) { return corvane::charset::ansiLower(c); });
  return text;
}

void oemToAnsiText(const char* source, char* destination) {
  convertText(source, destination, [](uint8_t c) { return corvane::charset::oemToAnsi(c); });
}

void ansiToOemText(const char* source, char* destination) {
  convertText(source, destination, [](uint8_t c) { return corvane::charset::ansiToOem(c); });
}

}  // namespace qwin
