/*
 * Maps a program's file name to a path on disk and back. The name is first converted and its
 * separators unified, then the path is built from left to right, one part at a time. Each part is
 * looked up in the folder resolved so far, so a corrected spelling carries over to the lookups
 * below it.
 */
#include "runtime/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/charset.h"

namespace corvane::runtime {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Both sides of a comparison pass through the same lossy conversion, so a name that programPath
// returned with a '?' can still find its entry.
std::string folded(std::string_view utf8) {
  return charset::ansiUpper(charset::ansiFromUtf8Lossy(utf8));
}

// The entry of `folder` that matches `part` without regard to case; empty
// when there is none.
std::string caseMatch(const std::string& folder, const std::string& part) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  const std::string wanted = folded(part);
  std::vector<std::string> matches;
  while (dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name != "." && name != ".." && folded(name) == wanted) matches.emplace_back(name);
  }
  closedir(dir);
  if (matches.empty()) return {};
  // readdir promises no order; taking the smallest name keeps the choice the same when README and
  // ReadMe both match readme.
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string hostPath(std::string_view programName) {
  std::string name = charset::utf8FromAnsi(programName);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.erase(0, 2);
  }
  // Without a leading slash the path stays relative, also after a drive: C:\DATA\A.TXT starts at
  // the root, C:A.TXT in the current folder.
  std::string path = !name.empty() && name[0] == '/' ? "/" : "";
  bool resolving = true;  // false once a part does not exist: the rest as written
  size_t at = 0;
  while (at <= name.size()) {
    size_t slash = name.find('/', at);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(at, slash - at);
    at = slash + 1;
    // Doubled and trailing slashes give empty parts, which add nothing to the path.
    if (part.empty()) continue;
    std::string folder = path;
    std::string candidate = path + part;
    if (resolving && part != "." && part != ".." && !exists(candidate)) {
      std::string match = caseMatch(folder, part);
      if (!match.empty()) candidate = path + match;
      else resolving = false;
    }
    path = candidate;
    if (slash < name.size()) path += '/';
  }
  return path;
}

std::string programPath(std::string_view hostPath) { return charset::ansiFromUtf8Lossy(hostPath); }

}  // namespace corvane::runtime
