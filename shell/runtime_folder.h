// Qt keeps its runtime files in $XDG_RUNTIME_DIR and complains on stderr
// when a session has none (no login manager): such a process gets a private
// folder of its own for as long as the RuntimeFolder lives.
#pragma once

#include <string>

namespace corvane::shell {

class RuntimeFolder {
 public:
  RuntimeFolder();
  ~RuntimeFolder() { remove(); }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;
  // Removes the folder it made (also from a signal's stop handler).
  void remove();

 private:
  std::string made_;
};

}  // namespace corvane::shell
