// Little-endian 16- and 32-bit words in byte buffers: the byte order of every
// file format and memory block of the system (error block, code dump, bitmap
// files, .dbf and .ndx files, dialog templates). Plain C++, no Qt: every
// module may include it, the database engine too.
#pragma once

#include <cstdint>

namespace corvane {

inline uint16_t readLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t readLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t readLe16Signed(const uint8_t* p) { return static_cast<int16_t>(readLe16(p)); }

inline void writeLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace corvane
