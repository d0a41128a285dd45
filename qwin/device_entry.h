// The printer of win.ini: the entry "device" of the section [windows],
//
//   device=NAME,DRIVER[,PORT[,PAPER]]
//
// NAME is the text before the first comma; DRIVER, PORT and PAPER follow,
// each after the next comma, without the blanks around them. PAPER names
// the paper (A4, Letter, Legal ...; see docs/platform.md); without it the
// system's default paper is used. An entry without a driver names no
// printer; an entry longer than kMaxDeviceEntry characters is refused
// rather than cut, so that a file name is never shortened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qwin {

inline constexpr size_t kMaxDeviceEntry = 255;

struct DeviceEntry {
  std::string device, driver, port, paper;  // Windows-1252
};

enum class DeviceStatus {
  Ok,
  None,     // no entry, or no driver in it
  TooLong,  // longer than kMaxDeviceEntry: refused
};

DeviceStatus parseDeviceEntry(std::string_view text, DeviceEntry* out);
// Reads and parses the entry of win.ini.
DeviceStatus readDeviceEntry(DeviceEntry* out);

}  // namespace qwin
