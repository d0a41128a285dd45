/*
 * Compiles and runs BASIC source inside the test process and plays the other programs with partner
 * windows. SetUp() registers the window classes and joins host, library and machine; run()
 * compiles into that machine, and pump() delivers what was posted. A DDE message to a partner
 * window reaches partnerProc, which finds its Partner in gPartners, answers as the test has set it
 * and adds a record to got. What the program prints gathers in output until printed() takes it.
 * Both stores are global to this file, so SetUp() and TearDown() empty them between tests.
 */
#include "tests/dde/dde_fixture.h"

#include <cstring>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "platform/charset.h"
#include "platform/system.h"
#include "platform/user.h"
#include "runtime/dde.h"
#include "tests/platform/qt_start.h"

namespace corvane::dde::testing {

using namespace corvane::win;

namespace {

constexpr const char* kMainClass = "DdeTestMain";
constexpr const char* kPartnerClass = "DdeTestPartner";

std::string output;
std::map<Hwnd, std::unique_ptr<Partner>> gPartners;

std::string atomText(Atom atom) { return ddeAtomText(atom, 255); }

LResult mainProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_DDE_INITIATE) return runtime::ddeInitiateArrived(hwnd, wParam, lParam);
  return defWindowProc(hwnd, message, wParam, lParam);
}

// Answers as a well-behaved partner: takes what it receives (atoms and
// blocks it owns are freed) and records it.
LResult partnerProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  auto it = gPartners.find(hwnd);
  // partner() enters a window in the map only after createWindow returns, so messages during its
  // creation find no entry and get the default handling.
  if (it == gPartners.end() || message < WM_DDE_FIRST || message > WM_DDE_EXECUTE) {
    return defWindowProc(hwnd, message, wParam, lParam);
  }
  Partner& p = *it->second;
  const uint16_t low = loWord(static_cast<uint32_t>(lParam));
  const Atom atom = hiWord(static_cast<uint32_t>(lParam));
  Received r;
  r.message = message;
  r.from = wParam;
  // Whether a message was sent or posted decides below who owns its atoms and block, so it is
  // noted before anything else is sent.
  r.sent = inSendMessage();
  LResult answer = 0;
  switch (message) {
    case WM_DDE_INITIATE:
      r.first = atomText(low);
      r.second = atomText(atom);
      if (p.acceptInitiate) {
        const Atom a = globalAddAtom(r.first.c_str()), t = globalAddAtom(r.second.c_str());
        // The acknowledgement carries references of its own. sendMessage returns only when the
        // receiver is done with them, so they can be deleted right after.
        sendMessage(wParam, WM_DDE_ACK, hwnd, makeLong(a, t));
        globalDeleteAtom(a);
        globalDeleteAtom(t);
      }
      break;
    case WM_DDE_ACK:
      if (r.sent) {  // the answer to an initiate: the atoms stay the sender's
        r.first = atomText(low);
        r.second = atomText(atom);
      } else {
        r.flags = low;
        r.first = atomText(atom);
        globalDeleteAtom(atom);
      }
      break;
    case WM_DDE_DATA: {
      DdeData d;
      ddeReadDataBlock(low, &d);
      r.first = atomText(atom);
      r.second = d.text;
      r.flags = d.flags;
      answer = r.sent ? p.dataAnswer : 0;
      // Data that was sent belongs to the receiver only if it answers nonzero: with dataAnswer 0
      // neither block nor atom is freed here, and the sender must do it. Posted data has no
      // answer, so its block goes by the release flag and its atom is deleted regardless.
      if (answer || (!r.sent && (d.flags & kDdeRelease))) globalFree(low);
      if (answer || !r.sent) globalDeleteAtom(atom);
      break;
    }
    case WM_DDE_REQUEST: {
      r.first = atomText(atom);
      globalDeleteAtom(atom);
      if (p.answerRequests == Partner::Answer::None) break;
      const std::string item = p.answerItem.empty() ? r.first : p.answerItem;
      const Hwnd to = p.answerTo ? p.answerTo : wParam;
      const Atom a = globalAddAtom(item.c_str());
      if (p.answerRequests == Partner::Answer::Send) {
        const Hglobal block = ddeMakeDataBlock(p.answerText, 0);
        // An answer of 0 means the data was not taken, so block and atom are still this side's to
        // free. The posted form below has no answer to look at and hands the block over with
        // kDdeRelease.
        if (!sendMessage(to, WM_DDE_DATA, hwnd, makeLong(block, a))) {
          globalFree(block);
          globalDeleteAtom(a);
        }
      } else {
        postMessage(to, WM_DDE_DATA, hwnd,
                    makeLong(ddeMakeDataBlock(p.answerText, kDdeRelease), a));
      }
      break;
    }
    case WM_DDE_ADVISE:
      ddeReadAdviseBlock(low, &r.flags);
      r.first = atomText(atom);
      globalFree(low);
      globalDeleteAtom(atom);
      break;
    case WM_DDE_UNADVISE:
      r.first = atomText(atom);
      globalDeleteAtom(atom);
      break;
    default: break;
  }
  // Recorded after the answer, so messages that reach this partner during a nested send stand
  // before this one in got.
  p.got.push_back(r);
  return answer;
}

runtime::QwinExports testQwin() {
  runtime::QwinExports q;
  q.print = [](uint16_t, const char* text) { output += text; };
  q.clearWindow = [](uint16_t) {};
  q.ansiUpper = [](char* t) {
    for (char* p = t; *p; ++p) *p = static_cast<char>(charset::ansiUpper(static_cast<uint8_t>(*p)));
    return t;
  };
  q.ansiLower = q.ansiUpper;
  q.oemToAnsi = [](const char* s, char* d) { std::strcpy(d, s); };
  q.ansiToOem = q.oemToAnsi;
  q.getVersion = [] { return uint32_t{0x0A03}; };
  return q;
}

}  // namespace

struct DdeWindowTest::Host : runtime::RuntimeHost {
  Hwnd main = 0;
  runtime::CommandRouting routing;
  MachineState* machine = nullptr;
  uint16_t mainWindow() const override { return main; }
  bool programEvent(int16_t code, int32_t parameter) override {
    return machine && dispatchEvent(*machine, code, parameter);
  }
  runtime::CommandRouting& commandRouting() override { return routing; }
  bool input(MachineState&, std::string_view, std::string*, int) override { return false; }
};

DdeWindowTest::DdeWindowTest() = default;
// Defined here, where Host is complete: the unique_ptr in the header could not delete an
// incomplete type.
DdeWindowTest::~DdeWindowTest() = default;

int Partner::count(uint16_t message) const {
  int n = 0;
  for (const Received& r : got) n += r.message == message;
  return n;
}

// Searches from the newest record back. The pointer goes into got, so it holds only until the
// partner receives another message or the test clears the list.
const Received* Partner::last(uint16_t message) const {
  for (auto it = got.rbegin(); it != got.rend(); ++it) {
    if (it->message == message) return &*it;
  }
  return nullptr;
}

std::map<Hwnd, std::unique_ptr<Partner>>& DdeWindowTest::partners() { return gPartners; }

void DdeWindowTest::SetUp() {
  output.clear();
  WndClass c;
  c.instance = programInstance();
  c.wndProc = &mainProc;
  c.className = kMainClass;
  registerClass(c);
  c.wndProc = &partnerProc;
  c.className = kPartnerClass;
  registerClass(c);
  mainWindow = createWindow(kMainClass, "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                            programInstance());
  ASSERT_NE(mainWindow, 0);
  host_ = std::make_unique<Host>();
  host_->main = mainWindow;
  qwin_ = testQwin();
  library_ = std::make_unique<runtime::StandardLibrary>(*host_, qwin_);
  image_ = std::make_unique<ProgramImage>();
  block_ = std::make_unique<compiler::ErrorBlock>();
  machine_ = std::make_unique<MachineState>(*image_);
  // Host is made before the machine, and programEvent() reports false until this pointer is set.
  host_->machine = machine_.get();
  machine_->attachRuntime(library_.get());
  machine_->pump.queued = pumpQueuedFlag();
  machine_->pump.process = &pumpProcess;
}

void DdeWindowTest::TearDown() {
  // Posted messages are delivered while the partners and the machine still exist. The partner
  // windows are then destroyed before their entries are cleared, so partnerProc can look them up
  // to the last, and the machine goes before the library attached to it.
  pump();
  for (auto& [h, p] : gPartners) destroyWindow(h);
  gPartners.clear();
  destroyWindow(mainWindow);
  machine_.reset();
  library_.reset();
  // All windows of the test are gone by now, so a count above 0 is a window left behind.
  EXPECT_EQ(topLevelWindowCount(), 0);
  for (const std::string& m : win::testing::takeQtMessages()) ADD_FAILURE() << "Qt logged: " << m;
}

void DdeWindowTest::run(const std::string& source) {
  compiler::Compiler c(*image_, *block_);
  c.options.programName = "TEST";
  compiler::compileProgram(c, reinterpret_cast<const uint8_t*>(source.data()), source.size());
  // A failed assertion returns from run() alone; the calling test goes on with its next line.
  ASSERT_TRUE(compiler::compileSucceeded(c))
      << "error " << block_->entry(0).number << " line " << block_->entry(0).line;
  startProgram(*machine_);
  EXPECT_EQ(machine_->lastRunEnd(), RunEnd::Instruction);
}

void DdeWindowTest::pump() {
  // Handling one message can post another, so a single round might leave an answer in the queue.
  for (int k = 0; k < 3; ++k) pumpProcess(nullptr);
}

Partner& DdeWindowTest::partner(bool acceptInitiate) {
  auto p = std::make_unique<Partner>();
  p->acceptInitiate = acceptInitiate;
  p->hwnd = createWindow(kPartnerClass, "partner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0,
                         programInstance());
  // The Partner lives on the heap and only its pointer moves into the map, so the reference stays
  // good until TearDown(), however many partners follow.
  Partner& ref = *p;
  gPartners[p->hwnd] = std::move(p);
  return ref;
}

std::string DdeWindowTest::printed() {
  std::string out;
  out.swap(output);
  return out;
}

std::vector<Hwnd> DdeWindowTest::conversations() const {
  std::vector<Hwnd> out;
  // Lists every child of the main window in sibling order, so tests that use [0] and [1] rely on
  // that order.
  for (Hwnd h = getWindow(mainWindow, GW_CHILD); h; h = getWindow(h, GW_HWNDNEXT)) out.push_back(h);
  return out;
}

void DdeWindowTest::initiateFrom(Hwnd client, const std::string& application,
                                 const std::string& topic) {
  const Atom a = application.empty() ? 0 : globalAddAtom(application.c_str());
  const Atom t = topic.empty() ? 0 : globalAddAtom(topic.c_str());
  // An empty name travels as atom 0. The send returns after the main window has handled it, so the
  // atoms can go at once.
  sendMessage(mainWindow, WM_DDE_INITIATE, client, makeLong(a, t));
  if (a) globalDeleteAtom(a);
  if (t) globalDeleteAtom(t);
}

AtomWatch::AtomWatch(std::string name)
    : name_(std::move(name)), atom_(globalAddAtom(name_.c_str())) {}

bool AtomWatch::released() {
  // Call it once, at the end. If the program leaked one reference, two were held: the delete
  // leaves one, the name is still found and the result is false.
  return globalDeleteAtom(atom_) == 0 && globalFindAtom(name_.c_str()) == 0;
}

}  // namespace corvane::dde::testing
