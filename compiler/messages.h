// The compiler's one way of telling the user something outside the error
// list: a message box with a text and a caption ("Out of Memory" / "Code"
// when the code area cannot grow). The application shell installs its own
// implementation that shows a real box; the default writes to stderr.
#pragma once

#include <string_view>

namespace corvane::compiler {

class Messages {
 public:
  virtual ~Messages() = default;
  // Writes "caption: text" as one line to stderr.
  virtual void messageBox(std::string_view text, std::string_view caption) const;
};

// The stderr implementation (stateless, shared by every compiler).
const Messages& defaultMessages();

}  // namespace corvane::compiler
