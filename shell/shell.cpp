#include "shell/shell.h"

#include <filesystem>
#include <new>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "compiler/message_table.h"
#include "platform/win.h"
#include "runtime/library.h"
#include "runtime/runtime.h"
#include "shell/signals.h"

namespace corvane::shell {

using namespace corvane::win;

namespace {

Shell* gShell = nullptr;  // the one shell, for the window procedure

// The close event the window procedure hands the program.
constexpr int16_t kCloseEvent = -101;

std::string baseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string programNameFor(const std::string& path) {
  std::filesystem::path p(path);
  std::string base = p.filename().string();
  base = base.substr(0, base.find('.'));
  if (base.empty()) base = "TEST";
  return (p.parent_path() / base).string();
}

// The run-time error box's text: the message table's, in the window
// system's character set.
class Shell::ErrorTexts final : public corvane::ErrorTexts {
 public:
  explicit ErrorTexts(const runtime::QwinExports& q) : qwin_(q) {}
  std::string text(uint16_t number) override {
    return runtime::oemToAnsi(qwin_, compiler::messageFor(number));
  }

 private:
  const runtime::QwinExports& qwin_;
};

Shell::Shell(const runtime::QwinExports& qwin, Editor& editor, UserInterface& ui)
    : qwin_(qwin), editor_(editor), ui_(ui),
      errorTexts_(std::make_unique<ErrorTexts>(qwin)),
      library_(std::make_unique<runtime::StandardLibrary>(*this, qwin)) {
  gShell = this;
}

Shell::~Shell() {
  if (isWindow(mainWindow_)) destroyWindow(mainWindow_);
  if (classRegistered_) unregisterClass(moduleName_.c_str(), programInstance());
  if (gShell == this) gShell = nullptr;
}

bool Shell::start(std::string_view fileName, int showMode) {
  char module[256] = {};
  getModuleFileName(programInstance(), module, sizeof module);
  moduleName_ = baseName(module);
  moduleName_ = moduleName_.substr(0, moduleName_.find('.'));
  if (moduleName_.empty()) moduleName_ = "Corvane";
  fileName_ = std::string(fileName);

  WndClass c;
  c.className = moduleName_.c_str();
  c.wndProc = &Shell::QWNDPROC;
  c.instance = programInstance();
  c.cursor = loadCursor(0, IDC_ARROW);
  c.background = getStockObject(WHITE_BRUSH);
  classRegistered_ = registerClass(c) != 0;
  if (!classRegistered_) return false;
  mainWindow_ = createWindow(moduleName_.c_str(), "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, programInstance());
  if (!mainWindow_) return false;
  if (!startMessage(mainWindow_, showMode)) {
    if (isWindow(mainWindow_)) destroyWindow(mainWindow_);
    mainWindow_ = 0;
    return false;
  }
  return true;
}

// Message 1124: adopt the window, make the areas, show it, open the editor.
bool Shell::startMessage(Hwnd hwnd, int showMode) {
  if (qwin_.createWindow(hwnd, -1, 0, 0, 0) == 0) return false;
  if (!createEvent()) return false;
  qwin_.font(hwnd, 0, 0, 400, 0, 6);  // the system fixed font
  showWindow(hwnd, showMode);
  updateWindow(hwnd);
  editor_.showErrors(*errorBlock_);
  return editor_.open(fileName_);
}

// Event -100: the window system's version, the image areas (zero-filled),
// the program name and the title.
bool Shell::createEvent() {
  windowsVersion_ = static_cast<uint8_t>(qwin_.getVersion() & 0xFF);
  try {
    errorBlock_ = std::make_unique<compiler::ErrorBlock>();
    image_ = std::make_unique<ProgramImage>();
  } catch (const std::bad_alloc&) {
    ui_.boxes().show(image_ ? "Data" : "Code", "Out of Memory", MB_OK);
    return false;
  }
  machine_ = std::make_unique<MachineState>(*image_);
  machine_->attachRuntime(library_.get());
  machine_->attachBoxes(&ui_.boxes());
  machine_->attachErrorTexts(errorTexts_.get());
  machine_->attachEditor(&editor_);
  machine_->moduleName = moduleName_;
  machine_->pump.queued = pumpQueuedFlag();
  machine_->pump.process = &Shell::processMessages;
  machine_->pump.context = this;
  if (!fileName_.empty()) {
    programName_ = baseName(fileName_);
    programName_ = programName_.substr(0, programName_.find('.'));
    if (programName_.empty()) programName_ = "TEST";
    setWindowText(mainWindow_, programName_.c_str());
  }
  image_->arrays.clear();
  return true;
}

Shell::Compiled Shell::compile() {
  library_->closeFiles();
  SourceText source = editor_.sourceText();
  if (!source.ok) return Compiled::NoSource;
  compiler::Compiler c(*image_, *errorBlock_);
  c.boxes = &ui_.boxes();
  c.options.programName = programNameFor(editor_.fileName().empty() ? "TEST" : editor_.fileName());
  c.options.codeDumpRequested = codeDumpRequest_;
  c.options.lineNumbers = lineNumbers_;
  compiler::compileProgram(c, reinterpret_cast<const uint8_t*>(source.text.data()), source.text.size());
  codeDumpRequest_ = false;
  savedEntry_ = image_->entryOffset;
  unlistedErrors_ = c.err.unlisted;
  machine_->lineNumberOption = lineNumbers_;
  editor_.showErrors(*errorBlock_);
  return compiler::compileSucceeded(c) ? Compiled::Succeeded : Compiled::Failed;
}

void Shell::run() {
  MachineState& m = *machine_;
  m.mouseButton = 0;
  m.eventParameter = 0;
  qwin_.clearWindow(mainWindow_);
  qwin_.font(mainWindow_, 0, 0, 400, 0, 6);
  qwin_.style(mainWindow_, 0, 7, 0, 0, 1);
  showWindow(mainWindow_, SW_SHOWNORMAL);
  image_->entryOffset = savedEntry_;
  hasRun_ = true;
  startProgram(m);
  library_->flushFiles();
}

void Shell::quit() {
  quitting_ = true;
  if (isWindow(mainWindow_)) sendMessage(mainWindow_, WM_SYSCOMMAND, SC_CLOSE, 0);
  library_->closeFiles();
  if (image_) {
    image_->releaseArrays();
    image_->strings.resetHeap();
  }
}

int Shell::messageLoop() {
  Msg msg;
  while (getMessage(&msg, 0, 0, 0)) {
    translateMessage(msg);
    dispatchMessage(msg);
    library_->flushFiles();
  }
  return static_cast<int>(msg.wParam);
}

bool Shell::hasEventHandlers() const { return image_ && image_->events.count() > 0; }

bool Shell::windowExists() const { return isWindow(mainWindow_); }

bool Shell::input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) {
  return ui_.input(m, prompt, text, maxLength);
}

void Shell::requestClose() { postMessage(mainWindow_, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Event -101: the database channels close, the program's close handler
// runs (once it has ever run); true when the window may go.
bool Shell::closeEvent(LParam parameter) {
  library_->closeDatabases();
  if (hasRun_ && machine_) dispatchEvent(*machine_, kCloseEvent, static_cast<int32_t>(parameter));
  library_->flushFiles();
  return quitting_ || closeEndsProgram_;
}

void Shell::processMessages(void*) {
  StopSignals::check();
  pumpProcess(nullptr);
}

LResult Shell::QWNDPROC(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (!gShell) return defWindowProc(hwnd, message, wParam, lParam);
  return gShell->windowProcedure(hwnd, message, wParam, lParam);
}

LResult Shell::windowProcedure(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_PAINT:
      qwin_.paint(hwnd, 0, 1);
      return 0;
    case WM_SIZE:
      qwin_.size(hwnd, wParam, static_cast<uint32_t>(lParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      qwin_.scroll(hwnd, message, wParam, static_cast<uint32_t>(lParam));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_PRIOR || wParam == VK_NEXT) {
        qwin_.scroll(hwnd, WM_VSCROLL, wParam == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != SC_CLOSE) return defWindowProc(hwnd, message, wParam, lParam);
      if (hwnd != mainWindow_) {
        destroyWindow(hwnd);
      } else if (closeEvent(lParam)) {
        qwin_.deleteWindow(hwnd);
        destroyWindow(hwnd);
      } else {
        showWindow(hwnd, SW_MINIMIZE);
      }
      return 0;
    case WM_DESTROY:
      if (hwnd == mainWindow_) {
        qwin_.deletePrinterIC();
        postQuitMessage(0);
      }
      return 0;
    default:
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace corvane::shell
