// The dialog resources of the library, each a template in the platform's
// byte layout (platform/dialog.h), found by name without regard to case:
//
//   PRINTDLGBOX  the Stop dialog of a print job (printing.cpp): a centred
//                static "Druck Beenden" (id -1) and the default push button
//                "Stop" (id 2); captioned "Printer" when it opens.
//   SETTINGSDLG  the serial port's settings (serial.cpp): radio groups port
//                501-502, baud 101-104, data bits 201-202, stop bits
//                301-302, parity 401-403, the XON/XOFF check box 600, OK (1)
//                and Cancel (2).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qwin {

// Empty for a name the library has no dialog for.
std::vector<uint8_t> dialogResource(std::string_view name);

}  // namespace qwin
