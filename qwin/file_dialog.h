// The file-open dialog (QFILES, QFILES1, QFILETYPE, OPENDLG) inside the
// library.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_defs.h"

namespace qwin {

// What persists between runs: the pattern and the default extension (a run
// derives them again from the caller's path, the extension only when the
// new pattern has one), the list attributes and the caption.
struct FileDialogState {
  std::string folder;                     // the filter's folder part, with its separator
  std::string pattern = "*.*";
  std::string defaultExtension = ".txt";  // appended to a typed name without one
  uint16_t attributes = 0x4010;           // DDL_DRIVES | DDL_DIRECTORY
  std::string caption;                    // empty: the resource's
  std::string chosen;                     // the name the dialog returns
  std::string foundFolder;                // where the chosen file was found; empty: none
  corvane::win::Hwnd window = 0;          // the dialog while it runs
};

FileDialogState& fileDialogState();
void resetFileDialog();

void files(corvane::win::Hwnd owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize);
void filesWithCaption(corvane::win::Hwnd owner, char* path, int16_t pathSize, char* fileName,
                      int16_t fileNameSize, const char* caption);
uint16_t fileType(uint16_t attributes);
corvane::win::LResult openDialogProc(corvane::win::Hwnd hwnd, uint16_t message, corvane::win::WParam wParam,
                                     corvane::win::LParam lParam);

}  // namespace qwin
