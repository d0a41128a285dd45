// The file-open dialog: the "OPENBOX" resource run modally with OPENDLG.
//
// A caller passes a path with an optional filter ("data/*.txt") and gets
// back the chosen name and the folder the dialog ended in. Paths are split
// at '/' and, for programs written for the old paths, at '\'; names keep
// their case and blanks; "*.*" is every name; folders are listed as
// "[name]" and there are no drives.
#include "qwin/file_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/charset.h"
#include "platform/win.h"
#include "qwin/dialogs.h"
#include "qwin/library.h"
#include "qwin/qwin.h"
#include "qwin/resources.h"

namespace qwin {

using namespace corvane::win;
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxText = 255;
constexpr uint16_t kAllEntries = DDL_DRIVES | DDL_DIRECTORY;  // files, folders and drives

FileDialogState& state() {
  static FileDialogState s;
  return s;
}

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// Splits a path into its folder part (with its separator) and the pattern.
void splitFilter(const std::string& path, std::string* folder, std::string* pattern) {
  const size_t at = lastSeparator(path);
  *folder = at == std::string::npos ? std::string() : path.substr(0, at + 1);
  *pattern = at == std::string::npos ? path : path.substr(at + 1);
  if (pattern->empty()) *pattern = "*.*";
}

// The extension a typed name without one gets: the pattern's, none for a
// wildcard extension, unchanged for a pattern without one.
void deriveExtension(const std::string& pattern) {
  const size_t dot = pattern.find('.');
  if (dot == std::string::npos) return;
  const std::string ext = pattern.substr(dot);
  state().defaultExtension = ext.find_first_of("*?") == std::string::npos ? ext : std::string();
}

std::string hostName(const std::string& ansi) {
  std::string utf8 = corvane::charset::utf8FromAnsi(ansi);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

std::string currentFolder() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return corvane::charset::ansiFromUtf8Lossy(buffer.data());
}

std::string withSeparator(std::string folder) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder;
}

void fillList(Hwnd dialog) {
  FileDialogState& s = state();
  std::string spec = s.folder + s.pattern;
  std::vector<char> buffer(std::max<size_t>(spec.size() + 1, 256), '\0');
  std::memcpy(buffer.data(), spec.data(), spec.size());
  dlgDirList(dialog, buffer.data(), kOpenList, kOpenFolder, s.attributes);
  // The folder is current now; the pattern stays relative to it.
  s.folder.clear();
  setDlgItemText(dialog, kOpenName, s.pattern.c_str());
}

std::string itemText(Hwnd dialog, int id) {
  char buffer[kMaxText + 1] = {};
  getDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

// OK (or a double click in the list): a filter lists again, a name ends
// the dialog.
LResult choose(Hwnd dialog, int command) {
  FileDialogState& s = state();
  std::string name = itemText(dialog, kOpenName);
  if (name.find_first_of("*?") != std::string::npos) {
    splitFilter(name, &s.folder, &s.pattern);
    deriveExtension(s.pattern);
    fillList(dialog);
    sendDlgItemMessage(dialog, kOpenName, EM_SETSEL, 0, makeLong(0, 32767));
    return 1;
  }
  if (name.empty()) return 1;
  const size_t at = lastSeparator(name);
  const std::string last = at == std::string::npos ? name : name.substr(at + 1);
  if (last.find('.') == std::string::npos) name += s.defaultExtension;
  std::error_code ec;
  const fs::path host(hostName(name));
  if (fs::is_regular_file(host, ec) || (fs::exists(host, ec) && !fs::is_directory(host, ec))) {
    // The folder the name was found in, and the name as it is on disk.
    const fs::path full = fs::absolute(host, ec).lexically_normal();
    s.foundFolder = withSeparator(corvane::charset::ansiFromUtf8Lossy(full.parent_path().string()));
    s.chosen = corvane::charset::ansiFromUtf8Lossy(full.filename().string());
  } else {
    s.foundFolder.clear();
    s.chosen = name;
  }
  endDialog(dialog, command);
  return 1;
}

void copyOut(char* buffer, int16_t size, const std::string& text) {
  if (!buffer || size <= 0) return;
  const size_t n = std::min({text.size(), kMaxText, static_cast<size_t>(size - 1)});
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

void runFileDialog(Hwnd owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize) {
  FileDialogState& s = state();
  std::string given = path ? std::string(path, strnlen(path, pathSize > 0 ? static_cast<size_t>(pathSize) : 0))
                           : std::string();
  splitFilter(given, &s.folder, &s.pattern);
  deriveExtension(s.pattern);
  s.chosen.clear();
  s.foundFolder.clear();
  const std::vector<uint8_t>* box = dialogResource("OpenBox");
  if (box) dialogBoxIndirect(lib().instance, box->data(), box->size(), modalOwner(owner), OPENDLG);
  if (path) copyOut(path, pathSize, s.foundFolder.empty() ? withSeparator(currentFolder()) : s.foundFolder);
  copyOut(fileName, fileNameSize, s.chosen);
}

}  // namespace

FileDialogState& fileDialogState() { return state(); }

void resetFileDialog() { state() = FileDialogState{}; }

void files(Hwnd owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize) {
  state().attributes = kAllEntries;
  state().caption.clear();
  runFileDialog(owner, path, pathSize, fileName, fileNameSize);
}

void filesWithCaption(Hwnd owner, char* path, int16_t pathSize, char* fileName, int16_t fileNameSize,
                      const char* caption) {
  state().caption = caption ? std::string(caption, strnlen(caption, kMaxText)) : std::string();
  runFileDialog(owner, path, pathSize, fileName, fileNameSize);
}

uint16_t fileType(uint16_t attributes) {
  state().attributes = attributes;
  return attributes;
}

LResult openDialogProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  FileDialogState& s = state();
  switch (message) {
    case WM_INITDIALOG:
      pushModalWindow(hwnd);
      s.window = hwnd;
      if (!s.caption.empty()) setWindowText(hwnd, s.caption.c_str());
      sendDlgItemMessage(hwnd, kOpenName, EM_LIMITTEXT, kMaxText, 0);
      fillList(hwnd);
      sendDlgItemMessage(hwnd, kOpenName, EM_SETSEL, 0, makeLong(0, 32767));
      return 1;
    case WM_DESTROY:
      popModalWindow(hwnd);
      if (s.window == hwnd) s.window = 0;
      return 0;
    case WM_COMMAND: {
      const uint16_t code = hiWord(static_cast<uint32_t>(lParam));
      switch (wParam) {
        case IDCANCEL:
          s.chosen.clear();
          s.foundFolder.clear();
          endDialog(hwnd, IDCANCEL);
          return 1;
        case kOpenName:
          if (code == EN_CHANGE) {
            enableWindow(getDlgItem(hwnd, IDOK), getWindowTextLength(getDlgItem(hwnd, kOpenName)) > 0);
          }
          return 1;
        case kOpenList:
          if (code == LBN_SELCHANGE) {
            char selected[kMaxText + 1];
            std::string text;
            if (dlgDirSelect(hwnd, selected, sizeof selected, kOpenList)) {
              text = std::string(selected) + s.pattern;
            } else {
              text = selected;
            }
            setDlgItemText(hwnd, kOpenName, text.c_str());
          } else if (code == LBN_DBLCLK) {
            return choose(hwnd, kOpenList);
          }
          return 1;
        case IDOK:
          return choose(hwnd, IDOK);
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}

}  // namespace qwin
