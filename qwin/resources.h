// The library's dialog resources, found by name as the library's name table
// maps them. Each is a template in the byte layout of platform/dialog.h.
//
//   1 OPENBOX      the file-open dialog (file_dialog.cpp)
//   2 PRINTDLGBOX  the Stop dialog of a print job (printing.cpp): a centred
//                  static "Druck Beenden" (id -1) and the default push
//                  button "Stop" (id 2); captioned "Printer" when it opens
//   3 SETTINGSDLG  the serial port's settings (serial.cpp): radio groups
//                  port 501-502, baud 101-104, data bits 201-202, stop bits
//                  301-302, parity 401-403, the XON/XOFF check box 600, OK
//                  (1) and Cancel (2)
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qwin {

// The file-open dialog's controls.
enum OpenBoxId : uint16_t {
  kOpenNameLabel = 400,
  kOpenName = 401,    // the file name or a filter
  kOpenListLabel = 402,
  kOpenFolder = 403,  // shows the current folder
  kOpenList = 404,    // files, [folders]
};

// The template of a dialog resource by name (any case), or null.
const std::vector<uint8_t>* dialogResource(std::string_view name);

}  // namespace qwin
