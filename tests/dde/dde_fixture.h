// A BASIC program in this process, with a main window whose procedure hands
// WM_DDE_INITIATE to the server side and partner windows that answer DDE
// messages as a test tells them: the conversation windows and the DDE
// statement seen at the level of window messages.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/errors.h"
#include "platform/dde.h"
#include "platform/win_defs.h"
#include "runtime/host.h"
#include "runtime/library.h"
#include "runtime/qwin_exports.h"
#include "vm/machine.h"

namespace corvane::dde::testing {

// What a partner window received, its texts read from the atoms and blocks.
struct Received {
  uint16_t message = 0;
  win::Hwnd from = 0;
  std::string first;   // initiate, initiate ack: the application; others: the item
  std::string second;  // initiate, initiate ack: the topic; data: the text
  uint16_t flags = 0;  // data, advise: the block's flags; ack: the status
  bool sent = false;
};

// A window of another program, as the Part's partners behave.
struct Partner {
  win::Hwnd hwnd = 0;
  bool acceptInitiate = false;  // acknowledges initiates for any topic
  enum class Answer { None, Send, Post } answerRequests = Answer::None;
  std::string answerItem;  // the item of the answer ("" the requested item)
  std::string answerText = "answer";
  win::Hwnd answerTo = 0;       // the window it answers requests to (0: the requester)
  win::LResult dataAnswer = 1;  // what it answers to sent data (1: takes it)
  std::vector<Received> got;
  int count(uint16_t message) const;
  const Received* last(uint16_t message) const;
};

class DdeWindowTest : public ::testing::Test {
 protected:
  DdeWindowTest();
  ~DdeWindowTest() override;
  void SetUp() override;
  void TearDown() override;

  // Compiles `source` (must succeed) and runs its main program.
  void run(const std::string& source);
  // Lets posted messages be dispatched (handlers may run).
  void pump();
  Partner& partner(bool acceptInitiate = true);
  // What the program printed since the last call.
  std::string printed();
  // The conversation windows of the program, oldest first.
  std::vector<win::Hwnd> conversations() const;

  // Sends the main window an initiate from `client` with these names (the
  // atoms are the caller's and deleted after the send, as a broadcast does).
  void initiateFrom(win::Hwnd client, const std::string& application, const std::string& topic);

  win::Hwnd mainWindow = 0;
  std::map<win::Hwnd, std::unique_ptr<Partner>>& partners();

 private:
  struct Host;
  std::unique_ptr<Host> host_;
  runtime::QwinExports qwin_;
  std::unique_ptr<runtime::StandardLibrary> library_;
  std::unique_ptr<ProgramImage> image_;
  std::unique_ptr<compiler::ErrorBlock> block_;
  std::unique_ptr<MachineState> machine_;
};

// One reference held on an atom name for the length of a test: at the end
// the system must have given back exactly what it took (a double delete
// would have removed this reference too, a leak would keep the name).
class AtomWatch {
 public:
  explicit AtomWatch(std::string name);
  // Gives the reference back: true when it was the only one left.
  bool released();

 private:
  std::string name_;
  win::Atom atom_;
};

}  // namespace corvane::dde::testing
