// How every test program of the window system starts Qt: the platform it
// asks for, a private runtime folder when the machine has none, and every
// warning Qt logs recorded so that the tests can fail on it.
#pragma once

#include <string>
#include <vector>

namespace corvane::win::testing {

enum class QtDisplay {
  Offscreen,  // Qt's offscreen platform, whatever the environment says
  None,       // no display at all: the layer must choose offscreen itself
  X11,        // the X server named by `display` (":90" ...)
};

// Lives for the whole test program: set up before the first test, taken
// down after the last one.
class QtTestStart {
 public:
  explicit QtTestStart(QtDisplay display, const std::string& x11Display = {});
  ~QtTestStart();
  QtTestStart(const QtTestStart&) = delete;
  QtTestStart& operator=(const QtTestStart&) = delete;
  // Starts the layer (corvane::win::startup); false when Qt cannot start.
  bool start(int& argc, char** argv);

 private:
  bool started_ = false;
  std::string runtimeDir_;
};

// The warnings (and worse) Qt logged since the last call; each is also
// written to stderr as it comes.
std::vector<std::string> takeQtMessages();

}  // namespace corvane::win::testing
