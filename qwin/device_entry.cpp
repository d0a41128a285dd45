/*
 * Splits the printer entry of the system profile into up to four trimmed fields and accepts it
 * only when a driver is named. The reading function fetches the text and leaves every decision to
 * the parser, which writes the result only on success.
 */
#include "qwin/device_entry.h"

#include <vector>

#include "platform/system.h"

namespace qwin {
namespace {

std::string_view trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

DeviceStatus parseDeviceEntry(std::string_view text, DeviceEntry* out) {
  if (text.size() > kMaxDeviceEntry) return DeviceStatus::TooLong;
  std::string_view fields[4];
  int count = 0;
  size_t at = 0;
  while (count < 4) {
    // The paper is the last field: a further comma belongs to it.
    const size_t comma = count == 3 ? std::string_view::npos : text.find(',', at);
    // "Laser, PS ,LPT1:" gives "Laser", "PS" and "LPT1:"; the paper stays empty.
    fields[count++] = trimmed(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (count < 2 || fields[1].empty()) return DeviceStatus::None;
  *out = DeviceEntry{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                     std::string(fields[3])};
  return DeviceStatus::Ok;
}

DeviceStatus readDeviceEntry(DeviceEntry* out) {
  // One more byte than the longest entry tells a longer one.
  std::vector<char> buffer(kMaxDeviceEntry + 2);
  // The buffer holds 257 bytes, so up to 256 characters and a NUL arrive; 256 is above the limit
  // of 255 and gives TooLong.
  const int n = corvane::win::getProfileString("windows", "device", "", buffer.data(),
                                               static_cast<int>(buffer.size()));
  return parseDeviceEntry(std::string_view(buffer.data(), static_cast<size_t>(n)), out);
}

}  // namespace qwin
