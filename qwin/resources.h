// The library's dialog resources, found by name as the library's name table
// maps them: "OPENBOX" is dialog 1 (the file-open dialog). Each is a
// template in the byte layout of platform/dialog.h.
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
