#include "vm/message_box.h"

#include <cstdio>
#include <iterator>

namespace corvane {

int defaultAnswer(uint16_t style) {
  using namespace win;
  int position = (style & MB_DEFMASK) == MB_DEFBUTTON3   ? 2
                 : (style & MB_DEFMASK) == MB_DEFBUTTON2 ? 1
                                                         : 0;
  static constexpr int kButtons[][3] = {
      {IDOK, IDOK, IDOK},             // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},            // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
  };
  unsigned set = style & MB_TYPEMASK;
  if (set >= std::size(kButtons)) return IDOK;
  return kButtons[set][position];
}

namespace {

class StderrBoxes final : public MessageBoxes {
 public:
  int show(std::string_view caption, std::string_view text, uint16_t style) override {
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
