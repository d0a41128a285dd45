// The editor component as the shell sees it: the seven calls Corvane makes
// into the source editor, as one interface. The real editor window comes
// later; FileEditor serves the command line and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/errors.h"
#include "vm/hooks.h"

namespace corvane {

// The text for a compile.
struct SourceText {
  bool ok = false;        // false: do not compile (the editor has said why)
  std::string_view text;  // Windows-1252 bytes, valid until the next call
};

// Calling order: showErrors then open once at start-up; for each compile
// sourceText, the compile, showErrors. traceLine, badSubscript and handOver
// (the calls of EditorLink) come only while a program runs.
class Editor : public EditorLink {
 public:
  // Opens the editor with the file named on the command line (may be
  // empty). false: the editor could not start, and Corvane shuts down.
  virtual bool open(std::string_view fileName) = 0;
  // The source text to compile.
  virtual SourceText sourceText() = 0;
  // Presents the errors of a compile (the compiler's error list); the block
  // stays the caller's.
  virtual void showErrors(const compiler::ErrorBlock& block) = 0;
  // The current file name, as the file system spells it (the shell builds
  // the listing and code-dump names from it, so it is never cut short).
  virtual std::string fileName() const = 0;
  // A compile (1125) or run (1126) command was refused because a run
  // executes; nothing changed.
  virtual void commandRefused(uint16_t command) { (void)command; }
};

// Where a source file has a character that Windows-1252 cannot hold.
struct EncodingProblem {
  uint32_t line = 0;    // from 1
  uint32_t column = 0;  // from 1, in characters
  char32_t character = 0;
};

// Source bytes to the system's text: a file that is valid UTF-8 (after an
// optional byte-order mark) is converted to Windows-1252; any other file is
// taken as Windows-1252 bytes. Returns false, with the place, when a UTF-8
// character has no Windows-1252 form.
bool sourceToAnsi(std::string_view bytes, std::string* out, EncodingProblem* problem);

// The editor for the command line and the tests, and the one reader of
// source files: the text comes from the file named at open, read again for
// every compile (so that edits made elsewhere are picked up). Problems are
// written to `diagnostics` (none: silent), one line each:
//   corvane: cannot read FILE: REASON
//   FILE:LINE:COLUMN: error: the character U+XXXX has no Windows-1252 form;
//   the program is not compiled
// Each of the running program's calls can be echoed there too:
//   trace: LINE
//   bad subscript: line L, dimension D, subscript S
//   FILE: TEXT                       (a hand-over)
//   corvane: the program is running; the compile was refused   (or the run)
class FileEditor : public Editor {
 public:
  struct SubscriptReport {
    uint16_t line, dimension, subscript;
    bool operator==(const SubscriptReport&) const = default;
  };

  explicit FileEditor(std::ostream* diagnostics = nullptr) : diagnostics_(diagnostics) {}

  bool open(std::string_view fileName) override;
  SourceText sourceText() override;
  void showErrors(const compiler::ErrorBlock& block) override;
  std::string fileName() const override { return fileName_; }
  int traceLine(uint16_t line) override;
  void badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) override;
  void handOver(std::string_view text) override;
  void commandRefused(uint16_t command) override;

  // What the trace call answers (1: go on tracing).
  void setTraceAnswer(int answer) { traceAnswer_ = answer; }
  // Which calls are written to the diagnostics (refused commands always
  // are).
  void setTraceEcho(bool on) { traceEcho_ = on; }
  void setSubscriptEcho(bool on) { subscriptEcho_ = on; }
  void setHandOverEcho(bool on) { handOverEcho_ = on; }
  // Whether traced lines, bad subscripts and hand-overs are kept for
  // tracedLines() and the others (on by default; a long traced run keeps
  // them all).
  void setRecording(bool on) { recording_ = on; }

  const std::optional<compiler::ErrorBlock>& lastErrors() const { return lastErrors_; }
  // Set when the last sourceText found a character without a Windows-1252
  // form (the file itself was read).
  const std::optional<EncodingProblem>& encodingProblem() const { return problem_; }
  const std::vector<uint16_t>& tracedLines() const { return traced_; }
  const std::vector<SubscriptReport>& badSubscripts() const { return badSubscripts_; }
  const std::vector<std::string>& handedOver() const { return handedOver_; }

 private:
  bool readFile(std::string* bytes);
  void report(const std::string& line);

  std::ostream* diagnostics_;
  std::string fileName_;
  std::string text_;
  std::optional<compiler::ErrorBlock> lastErrors_;
  std::optional<EncodingProblem> problem_;
  std::vector<uint16_t> traced_;
  std::vector<SubscriptReport> badSubscripts_;
  std::vector<std::string> handedOver_;
  int traceAnswer_ = 1;
  bool traceEcho_ = false;
  bool subscriptEcho_ = false;
  bool handOverEcho_ = false;
  bool recording_ = true;
};

}  // namespace corvane
