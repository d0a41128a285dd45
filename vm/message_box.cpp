/*
 * Stands in for real message boxes with one shared instance that prints and answers at once.
 */
#include "vm/message_box.h"

#include <cstdio>

namespace corvane {

namespace {

class StderrBoxes final : public MessageBoxes {
 public:
  int show(std::string_view caption, std::string_view text, uint16_t style) override {
    // The explicit lengths are needed because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return defaultAnswer(style);
  }
};

}  // namespace

MessageBoxes& stderrMessageBoxes() {
  static StderrBoxes instance;
  return instance;
}

}  // namespace corvane
