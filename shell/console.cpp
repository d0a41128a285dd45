/*
 * Answers message boxes and input requests for a program run from a terminal. Boxes arrive through
 * the platform's hook and are logged, then settled from the script or by a default. Input comes
 * from the script first and then from a file descriptor, whose bytes collect in a buffer shared by
 * successive requests. Text is Windows-1252 on the program's side and UTF-8 on the streams, so it
 * is converted at each crossing.
 */
#include "shell/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/charset.h"
#include "vm/machine.h"

namespace corvane::shell {
namespace {

constexpr int kPollMillis = 20;

std::string ansiFromInput(std::string_view bytes) {
  // A lone byte 0xE9, for example, is not valid UTF-8 and is passed on unchanged.
  if (!charset::isValidUtf8(bytes)) return std::string(bytes);  // taken as Windows-1252
  return charset::ansiFromUtf8Lossy(bytes);
}

}  // namespace

Console::Console(Script* script, std::ostream& out, std::ostream& err, int inputFd,
                 bool showUnanswered)
    : script_(script), out_(out), err_(err), inputFd_(inputFd), showUnanswered_(showUnanswered) {
  // The hook keeps a bare pointer to this object, so the destructor has to clear it.
  win::setMessageBoxHook(&Console::answerHook, this);
}

Console::~Console() { win::setMessageBoxHook(nullptr, nullptr); }

int Console::answerHook(void* console, const win::MessageBoxRequest& box) {
  return static_cast<Console*>(console)->answer(box.caption, box.text, box.style);
}

int Console::answer(std::string_view caption, std::string_view text, uint16_t style) {
  // Program output is flushed first, so that it comes before the box's line when both streams go
  // to one terminal.
  out_.flush();
  err_ << "message box: " << charset::utf8FromAnsi(caption) << ": " << charset::utf8FromAnsi(text)
       << "\n";
  err_.flush();
  // The hook's 0 leaves the box to be shown. This applies only when no script action is left; a
  // mismatched action below still gets the default button.
  if (!script_ || script_->exhausted()) return showUnanswered_ ? 0 : defaultAnswer(style);
  ScriptAction a;
  if (script_->deliver(ActionKind::MessageBox, "message box", err_, &a) != Script::Delivery::Taken) {
    return defaultAnswer(style);
  }
  if (!boxHasButton(style, a.number)) {
    err_ << "script: " << a.written() << " is not a button of the open message box\n";
    err_.flush();
    return defaultAnswer(style);
  }
  return a.number;
}

bool Console::input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) {
  (void)maxLength;  // the caller cuts the answer
  out_.flush();
  if (script_) {
    ScriptAction a;
    switch (script_->deliver(ActionKind::InputDialog, "input dialog", err_, &a)) {
      case Script::Delivery::Taken: *text = charset::ansiFromUtf8Lossy(a.argument); return true;
      case Script::Delivery::Mismatch: return true;  // the old value
      case Script::Delivery::Exhausted: break;
    }
  }
  if (isatty(inputFd_)) {
    err_ << charset::utf8FromAnsi(prompt) << " [" << charset::utf8FromAnsi(*text) << "]: ";
    err_.flush();
  }
  std::string line;
  if (readLine(m, &line)) *text = ansiFromInput(line);
  // The end of input still counts as an answer, with the text left as it was; only an abandoned
  // run returns false.
  return !m.abandoned();
}

bool Console::readLine(MachineState& m, std::string* line) {
  for (;;) {
    // One read may bring several lines. After "a\nb\n" the first call returns "a" and the next
    // finds "b" here without polling.
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    if (inputEnded_) {
      if (pending_.empty()) return false;
      *line = std::move(pending_);  // a last line without its line end
      pending_.clear();
      return true;
    }
    pollfd p{inputFd_, POLLIN, 0};
    // With a callback set, the poll wakes every 20 ms to let it run; without one it blocks until
    // input arrives.
    int ready = poll(&p, 1, whileWaiting ? kPollMillis : -1);
    if (ready > 0) {
      char buffer[4096];
      ssize_t n = read(inputFd_, buffer, sizeof buffer);
      if (n > 0) pending_.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN)) inputEnded_ = true;
    } else if (ready < 0 && errno != EINTR) {
      inputEnded_ = true;
    }
    // The callback may itself cause the run to be abandoned, so the check comes after it.
    if (whileWaiting) whileWaiting();
    if (m.abandoned()) return false;
  }
}

void Console::mirror(std::string_view text) { out_ << charset::utf8FromAnsi(text); }

}  // namespace corvane::shell
