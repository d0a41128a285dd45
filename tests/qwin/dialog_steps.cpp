/*
 * Drives modal dialogs from a test by running queued steps on a timer that fires inside the
 * dialog's own message loop. A test fills the queue and opens a dialog; each tick takes one step,
 * arms the timer for the next and calls the step with the innermost dialog. Meanwhile the owner
 * window records each command and replies with the test's answer. The queue, the timer, the
 * commands and the answer are shared by all fixtures, so SetUp and TearDown reset them.
 */
#include "tests/qwin/dialog_steps.h"

#include "qwin/file_dialog.h"
#include "qwin/qwin.h"

namespace qwin::testing {

std::vector<Command> DialogFixture::commands;
std::function<LResult(const Command&)> DialogFixture::answer;

namespace {

std::deque<Step> steps;
// 0 means that no timer is armed, which lets armSteps be called repeatedly without starting a
// second one.
uint16_t stepTimer = 0;

LResult ownerProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_COMMAND) {
    const Command c{wParam, loWord(static_cast<uint32_t>(lParam)), hiWord(static_cast<uint32_t>(lParam))};
    DialogFixture::commands.push_back(c);
    return DialogFixture::answer ? DialogFixture::answer(c) : 1;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

// Declared ahead because runStep and armSteps refer to each other.
void armSteps();

void runStep(Hwnd, uint16_t, uint16_t id, uint32_t) {
  // A timer repeats until it is killed, so killing it here gives one step for each arming.
  killTimer(0, id);
  stepTimer = 0;
  // With no dialog open the timer is not armed again, and the steps left over are reported by
  // run().
  if (!innermostDialog()) return;
  if (steps.empty()) {
    ADD_FAILURE() << "the dialog is still open after the last step";
    // Ends the dialog so that its modal loop returns and the test can finish as failed instead of
    // hanging.
    KILLDIALOG();
    if (const Hwnd file = fileDialogState().window) endDialog(file, IDCANCEL);
    return;
  }
  // Moved out and popped before the call, because a step that runs a nested dialog takes further
  // steps from the same queue.
  Step step = std::move(steps.front());
  steps.pop_front();
  // Armed first: a step may run a dialog of its own.
  armSteps();
  step(innermostDialog());
}

void armSteps() {
  if (!stepTimer) stepTimer = setTimer(0, 0, 1, runStep);
}

void disarm() {
  if (stepTimer) killTimer(0, stepTimer);
  stepTimer = 0;
}

}  // namespace

Hwnd innermostDialog() {
  const auto& stack = dialogTable().modalWindows;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    // The search goes from the newest entry back and passes over handles whose window is already
    // gone.
    if (isWindow(*it)) return *it;
  }
  return 0;
}

void DialogFixture::SetUp() {
  WndClass c;
  c.className = "DialogOwner";
  c.wndProc = ownerProc;
  c.background = getStockObject(WHITE_BRUSH);
  registerClass(c);
  owner = createWindow("DialogOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 500, 400, 0, 0, 0);
  ASSERT_NE(owner, 0);
  commands.clear();
  answer = nullptr;
  steps.clear();
}

void DialogFixture::TearDown() {
  disarm();
  steps.clear();
  answer = nullptr;
  WEP(0);
  destroyWindow(owner);
  unregisterClass("DialogOwner", 0);
  PlatformTest::TearDown();
}

void DialogFixture::expectSteps(std::deque<Step> s) {
  // Drops a timer left from an earlier queue before the new steps are set.
  disarm();
  steps = std::move(s);
  armSteps();
}

bool DialogFixture::stepsDone() const { return steps.empty(); }

void DialogFixture::run(std::deque<Step> s) {
  expectSteps(std::move(s));
  EXPECT_EQ(QMAKEDIALOG(owner, 0, 0, 0, 0, 0, kRunDialog, nullptr), 0);
  EXPECT_TRUE(steps.empty()) << steps.size() << " steps were not run";
  steps.clear();
  disarm();
}

const DialogBlock* DialogFixture::current() const {
  const DialogTable& t = dialogTable();
  return t.current < 0 ? nullptr : t.blocks[static_cast<size_t>(t.current)].get();
}

const DialogBlock& DialogFixture::block() const {
  static const DialogBlock none;
  const DialogBlock* b = current();
  EXPECT_NE(b, nullptr) << "no current block";
  // After the failure is recorded, an empty block keeps the reference valid for the caller.
  return b ? *b : none;
}

void postKey(Hwnd hwnd, uint16_t key) {
  // The low word is a repeat count of 1 and the scan code starts at bit 16: Enter, with scan code
  // 0x1C, gives 0x001C0001.
  postMessage(hwnd, WM_KEYDOWN, key, static_cast<LParam>((static_cast<uint32_t>(mapVirtualKey(key, 0)) << 16) | 1));
}

std::string itemText(Hwnd dialog, int id) {
  char buffer[512] = {};
  getDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

Rect itemRect(Hwnd dialog, int id) {
  Rect r;
  getWindowRect(getDlgItem(dialog, id), &r);
  // Only the top left corner is converted from screen to client coordinates; width and height
  // carry over as they are.
  const Point p = screenToClient(dialog, {r.left, r.top});
  return {p.x, p.y, p.x + r.width(), p.y + r.height()};
}

}  // namespace qwin::testing
