// The shell in-process on Qt's offscreen platform, with the real qwin
// library: a program is written to a file of its own folder, started,
// compiled and run as the development window would, and the test then gives
// the main window messages and input and looks at what the program did.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win.h"
#include "runtime/qwin_exports.h"
#include "shell/shell.h"
#include "tests/platform/qt_fixture.h"

namespace corvane::shell::testing {

// The editor: the file-backed one, with a hook on the running program's
// hand-overs (the EDITOR statement), the way a handler can reach it.
class TestEditor final : public FileEditor {
 public:
  explicit TestEditor(std::ostream* diagnostics) : FileEditor(diagnostics) {}
  void handOver(std::string_view text) override {
    FileEditor::handOver(text);
    if (onHandOver) onHandOver(text);
  }
  std::function<void(std::string_view)> onHandOver;
};

// Text the program printed, and every box as "CAPTION: TEXT" (answered with
// its default button through the platform's answer hook).
class TestInterface final : public UserInterface {
 public:
  TestInterface();
  ~TestInterface() override;
  bool input(MachineState&, std::string_view, std::string*, int) override { return true; }
  void mirror(std::string_view text) override { printed += text; }
  PlatformBoxes& boxes() override { return boxes_; }

  std::string printed;
  std::vector<std::string> shown;

 private:
  PlatformBoxes boxes_;
};

class ShellTest : public win::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `source` as `file` in the test's folder and starts the shell
  // with it (not yet compiled).
  Shell::Started start(const std::string& source, const std::string& file = "prog.bas");
  // start, compile (which must succeed) and run.
  void runProgram(const std::string& source, const std::string& file = "prog.bas");
  // Takes every message waiting, as the message loop would.
  void pump();
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  win::Hwnd main() const { return shell->mainWindow(); }
  // What the program printed since the last call.
  std::string printed();

  static const runtime::QwinExports& qwin();

  std::ostringstream diagnostics;
  TestEditor editor{&diagnostics};
  TestInterface ui;
  Shell::ImageAllocator allocate = nullptr;
  std::unique_ptr<Shell> shell;

 private:
  std::string dir_;
};

}  // namespace corvane::shell::testing
