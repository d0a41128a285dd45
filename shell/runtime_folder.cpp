/*
 * Makes a private folder when XDG_RUNTIME_DIR is unset and points the variable at it; remove()
 * forgets the name, so a second call does nothing.
 */
#include "shell/runtime_folder.h"

#include <cstdlib>
#include <filesystem>

namespace corvane::shell {

RuntimeFolder::RuntimeFolder() {
  if (getenv("XDG_RUNTIME_DIR")) return;
  char pattern[] = "/tmp/corvane-runtime-XXXXXX";
  if (!mkdtemp(pattern)) return;
  made_ = pattern;
  setenv("XDG_RUNTIME_DIR", pattern, 1);
}

void RuntimeFolder::remove() {
  if (made_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(made_, ec);
  made_.clear();
}

}  // namespace corvane::shell
