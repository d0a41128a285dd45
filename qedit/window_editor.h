// The editor component behind Corvane's editor interface (shell/editor.h):
// the seven calls, carried out by a development window.
//
//   WindowEditor editor;
//   editor.window().setCommandSink([&](uint16_t command) { ... });
//   editor.window().setStopHook([&] { ... });
//   editor.showErrors(block);       // start-up: the empty list
//   editor.open(fileName);          // shows the window
//
// sourceText hands the text as Windows-1252 (refusing, with the place in
// the error list, a character that has none); showErrors fills the error
// list; traceLine marks the line and waits for Step (1) or Continue (0)
// in a nested loop; badSubscript adds a row to the error list; handOver
// writes the text in the output pane; a refused command is said in the
// status bar.
#pragma once

#include <memory>

#include "qedit/development_window.h"
#include "shell/editor.h"

namespace corvane::qedit {

class WindowEditor final : public Editor {
 public:
  WindowEditor();
  ~WindowEditor() override;
  WindowEditor(const WindowEditor&) = delete;
  WindowEditor& operator=(const WindowEditor&) = delete;

  DevelopmentWindow& window() { return *window_; }

  bool open(std::string_view fileName) override;
  SourceText sourceText() override;
  void showErrors(const compiler::ErrorBlock& block) override;
  std::string fileName() const override;
  int traceLine(uint16_t line) override;
  void badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) override;
  void handOver(std::string_view text) override;
  void commandRefused(uint16_t command) override;

 private:
  std::unique_ptr<DevelopmentWindow> window_;
};

}  // namespace corvane::qedit
