/*
 * Supplies the default message box, which prints to stderr, and its one shared instance.
 */
#include "compiler/messages.h"

#include <cstdio>

namespace corvane::compiler {

void Messages::messageBox(std::string_view text, std::string_view caption) const {
  // Explicit lengths, because a string_view need not end in 0.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
}

const Messages& defaultMessages() {
  static const Messages instance;
  return instance;
}

}  // namespace corvane::compiler
