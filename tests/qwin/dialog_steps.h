// What the tests of qwin's dialogs share: an owner window that records the
// commands it receives and answers them as the test says, and steps that
// run one after the other inside a modal dialog's loop (each when the loop
// is idle, on the innermost dialog of the library).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "qwin/dialogs.h"
#include "tests/platform/qt_fixture.h"

namespace qwin::testing {

using namespace corvane::win;

struct Command {
  uint16_t id;
  Hwnd dialog;  // lParam's low word
  uint16_t high;
};

using Step = std::function<void(Hwnd dialog)>;

class DialogFixture : public corvane::win::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The steps the next modal dialog runs; the dialog must be closed by the
  // last one (a dialog still open then is a failure and is ended).
  void expectSteps(std::deque<Step> steps);
  // Runs the current block's dialog through the steps.
  void run(std::deque<Step> steps);
  // Whether every step ran.
  bool stepsDone() const;

  const DialogBlock* current() const;
  const DialogBlock& block() const;

  Hwnd owner = 0;

 public:
  static std::vector<Command> commands;
  // The owner's answer to a command (0 ends the dialog); 1 when unset.
  static std::function<LResult(const Command&)> answer;
};

// The innermost running dialog of the library (0: none).
Hwnd innermostDialog();
// Posts a key to a window as the keyboard does (its scan code in lParam).
void postKey(Hwnd hwnd, uint16_t key);
std::string itemText(Hwnd dialog, int id);
// An item's rectangle in its dialog's client area.
Rect itemRect(Hwnd dialog, int id);

}  // namespace qwin::testing
