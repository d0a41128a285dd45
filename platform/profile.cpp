// win.ini: the user's settings file, read like the profile of the 16-bit
// system (sections in brackets, key=value lines, ';' comments).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/charset.h"
#include "platform/system.h"

namespace corvane::win {
namespace {

struct Section {
  std::string name;  // Windows-1252
  std::vector<std::pair<std::string, std::string>> entries;
};

// An empty optional means the file has not been read. A missing file gives an empty list, which
// counts as read, so it is not tried again until reloadProfile.
std::optional<std::vector<Section>>& cached() {
  static std::optional<std::vector<Section>> profile;
  return profile;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::vector<Section> load() {
  std::vector<Section> sections;
  std::ifstream in(configFolder() + "/win.ini", std::ios::binary);
  if (!in) return sections;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // With the byte order mark left in, a '[' on the first line would not be seen as the start of a
  // section.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // The file is UTF-8 as Linux editors write it; a file that is not valid
  // UTF-8 is taken as Windows-1252 bytes.
  if (charset::isValidUtf8(text)) text = charset::ansiFromUtf8Lossy(text);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t end = line.find(']');
      // For "[fonts]" the bracket is at 6 and the name takes 5 characters; without a closing
      // bracket the rest of the line is the name.
      sections.push_back({trim(line.substr(1, end == std::string::npos ? std::string::npos : end - 1)), {}});
      continue;
    }
    size_t eq = line.find('=');
    // Lines without '=' and entries before the first section are dropped. The first '=' splits the
    // line, so "a=b=c" gives key "a" and value "b=c".
    if (eq == std::string::npos || sections.empty()) continue;
    sections.back().entries.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
  }
  return sections;
}

const std::vector<Section>& profile() {
  auto& p = cached();
  if (!p) p = load();
  return *p;
}

bool sameName(const std::string& a, const char* b) {
  return charset::ansiUpper(a) == charset::ansiUpper(b);
}

// Cuts the value to fit and returns its length without the NUL: "Arial" into 4 bytes gives "Ari"
// and 3.
int copyOut(const std::string& value, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::min(static_cast<int>(value.size()), size - 1);
  std::memcpy(buffer, value.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

}  // namespace

std::string configFolder() {
  if (const char* c = std::getenv("CORVANE_CONFIG"); c && *c) return c;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/corvane";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.config/corvane";
}

void reloadProfile() { cached().reset(); }

// The first section of that name is the one used, and in it the first matching key; later
// duplicates have no effect.
int getProfileString(const char* section, const char* key, const char* fallback, char* buffer,
                     int size) {
  if (!buffer || size <= 0) return 0;
  const Section* found = nullptr;
  if (section) {
    for (const Section& s : profile()) {
      if (sameName(s.name, section)) {
        found = &s;
        break;
      }
    }
  }
  if (!key) {
    // Every key of the section, each ended by a NUL, then one more NUL.
    int used = 0;
    if (found) {
      for (const auto& [k, v] : found->entries) {
        // The 2 covers this key's NUL and the final one: a 3-letter key needs 5 free bytes. Keys
        // that no longer fit are left out whole.
        if (used + static_cast<int>(k.size()) + 2 > size) break;
        std::memcpy(buffer + used, k.data(), k.size());
        used += static_cast<int>(k.size());
        buffer[used++] = 0;
      }
    }
    if (used < size) buffer[used] = 0;
    return used;
  }
  if (found) {
    for (const auto& [k, v] : found->entries) {
      if (sameName(k, key)) return copyOut(v, buffer, size);
    }
  }
  return copyOut(fallback ? fallback : "", buffer, size);
}

int getProfileInt(const char* section, const char* key, int fallback) {
  char buffer[64];
  // The empty fallback makes a missing key and an empty value look alike, and both give
  // `fallback`.
  if (getProfileString(section, key, "", buffer, sizeof buffer) == 0) return fallback;
  char* end = nullptr;
  long v = std::strtol(buffer, &end, 10);
  // Leading digits are enough: "12pt" gives 12, while "abc" gives the fallback.
  return end == buffer ? fallback : static_cast<int>(v);
}

uint32_t getVersion() { return 0x0A03; }

}  // namespace corvane::win
