// Helpers for the index tests: keys from numbers and texts, and walks.
#ifndef TESTS_QDBSERV_INDEX_HELPERS_H
#define TESTS_QDBSERV_INDEX_HELPERS_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qdbserv/format.h"
#include "qdbserv/index.h"

namespace qdbtest {

inline std::string numKey(double v) {
  std::string k(8, '\0');
  qdb::putDouble(reinterpret_cast<uint8_t*>(k.data()), v);
  return k;
}

inline std::string textKey(std::string s, int length) {
  s.resize(static_cast<size_t>(length), ' ');
  return s;
}

inline const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Every (key, record number) from the first key on, by rewind and next.
inline std::vector<std::pair<std::string, uint32_t>> walkForward(qdb::Index& x) {
  std::vector<std::pair<std::string, uint32_t>> out;
  std::string key(static_cast<size_t>(x.keyLength()), '\0');
  uint32_t r = 0;
  x.rewind();
  while (x.next(reinterpret_cast<uint8_t*>(key.data()), &r).isOk()) out.emplace_back(key, r);
  return out;
}

inline std::vector<std::pair<std::string, uint32_t>> walkBackward(qdb::Index& x) {
  std::vector<std::pair<std::string, uint32_t>> out;
  std::string key(static_cast<size_t>(x.keyLength()), '\0');
  uint32_t r = 0;
  x.forward();
  while (x.previous(reinterpret_cast<uint8_t*>(key.data()), &r).isOk()) out.emplace_back(key, r);
  return out;
}

}  // namespace qdbtest

#endif
