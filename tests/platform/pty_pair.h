// A pseudo-terminal pair for the serial-port tests: the program's side
// opens the slave by its path (win.ini maps COM1 to it); the test talks
// through the master.
#pragma once

#include <string>

namespace corvane::testing {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slavePath() const { return slave_; }
  // Writes to the program's side.
  void send(const std::string& bytes) const;
  // What the program's side wrote, waiting at most `ms` for `expected`
  // bytes (all there is when expected is 0, after `ms`).
  std::string receive(size_t expected, int ms = 2000) const;
  // Closes the master: the program's side then fails.
  void hangUp();

 private:
  int master_ = -1;
  std::string slave_;
};

// Writes a win.ini into a fresh folder named after the running test and
// points CORVANE_CONFIG at it; the destructor restores the setting.
class ConfigFolder {
 public:
  explicit ConfigFolder(const std::string& winIni);
  ~ConfigFolder();
  ConfigFolder(const ConfigFolder&) = delete;
  ConfigFolder& operator=(const ConfigFolder&) = delete;
  const std::string& path() const { return folder_; }
  void write(const std::string& winIni) const;

 private:
  std::string folder_;
};

}  // namespace corvane::testing
