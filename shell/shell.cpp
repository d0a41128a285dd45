#include "shell/shell.h"

#include <cstdio>
#include <filesystem>
#include <new>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "compiler/message_table.h"
#include "platform/charset.h"
#include "platform/le_words.h"
#include "platform/win.h"
#include "runtime/dde.h"
#include "runtime/library.h"
#include "runtime/runtime.h"
#include "shell/signals.h"

namespace corvane::shell {

using namespace corvane::win;

namespace {

Shell* gShell = nullptr;  // the one shell, for the window procedure

// The window system's message numbers above this are the editor's commands.
constexpr uint16_t kFirstCommand = WM_USER;
// The highest menu command id that is routed (runtime/command_routing.h).
constexpr uint16_t kLastRoutedId = 99;
// The run resets the main window to the system fixed font and black on
// white with a solid pen.
constexpr int16_t kFixedFamily = 6;

std::string baseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A file name as the window system's text: names are UTF-8 on Linux, qwin
// takes Windows-1252 (a name that is not UTF-8 is taken as it is).
std::string ansiName(const std::string& name) {
  return charset::isValidUtf8(name) ? charset::ansiFromUtf8Lossy(name) : name;
}

std::unique_ptr<ProgramImage> newImage() {
  return std::unique_ptr<ProgramImage>(new (std::nothrow) ProgramImage());
}

}  // namespace

std::string programTitleFor(const std::string& path) {
  std::string base = baseName(path);
  base = base.substr(0, base.find('.'));
  return base.empty() ? "TEST" : base;
}

std::string programNameFor(const std::string& path) {
  return (std::filesystem::path(path).parent_path() / programTitleFor(path)).string();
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

Shell::Shell(const runtime::QwinExports& qwin, Editor& editor, UserInterface& ui, ImageAllocator allocate)
    : qwin_(qwin), editor_(editor), ui_(ui), allocate_(allocate ? allocate : &newImage),
      errorTexts_(std::make_unique<ErrorTexts>(qwin)),
      library_(std::make_unique<runtime::StandardLibrary>(*this, qwin)) {
  gShell = this;
  pumpContext_.afterDispatch = &Shell::afterDispatch;
  pumpContext_.user = this;
}

Shell::~Shell() {
  if (isWindow(mainWindow_)) {
    qwin_.deleteWindow(mainWindow_);
    destroyWindow(mainWindow_);
  }
  if (classRegistered_) unregisterClass(moduleName_.c_str(), programInstance());
  if (gShell == this) gShell = nullptr;
}

// --- the program entry -----------------------------------------------------------------

Shell::Started Shell::start(std::string_view commandLine, int showMode) {
  char module[256] = {};
  getModuleFileName(programInstance(), module, sizeof module);
  moduleName_ = baseName(module).substr(0, 60);
  moduleName_ = moduleName_.substr(0, moduleName_.find('.'));
  if (moduleName_.empty()) moduleName_ = "Corvane";

  WndClass c;
  c.className = moduleName_.c_str();
  c.wndProc = &Shell::QWNDPROC;
  c.instance = programInstance();
  c.cursor = loadCursor(0, IDC_ARROW);
  c.background = getStockObject(WHITE_BRUSH);
  classRegistered_ = registerClass(c) != 0;
  if (!classRegistered_) return Started::NoWindow;
  mainWindow_ = createWindow(moduleName_.c_str(), "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, programInstance());
  if (!mainWindow_) return Started::NoWindow;
  ui_.boxes().setOwner(mainWindow_);
  started_ = Started::NoWindow;
  sendMessage(mainWindow_, kStartMessage, static_cast<WParam>(showMode),
              reinterpret_cast<LParam>(&commandLine));
  if (started_ != Started::Running && isWindow(mainWindow_)) {
    qwin_.deleteWindow(mainWindow_);
    destroyWindow(mainWindow_);
  }
  if (started_ != Started::Running) {
    // The quit message the failure posted belongs to no loop now.
    Msg m;
    peekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE | PM_NOYIELD);
    mainWindow_ = 0;
  }
  return started_;
}

// Message 1124: adopt the window, make the areas, show it, open the editor.
LResult Shell::startMessage(Hwnd hwnd, int showMode, std::string_view commandLine) {
  if (qwin_.createWindow(hwnd, -1, 0, 0, 0) == 0) {
    postQuitMessage(0);
    return 0;
  }
  if (!createEvent(commandLine)) {
    started_ = Started::NoMemory;
    return 0;
  }
  qwin_.setSystemFont(hwnd);
  showWindow(hwnd, showMode);
  updateWindow(hwnd);
  started_ = Started::Running;
  openEditorEvent();
  return 0;
}

// Event -100: the window system's version, the image areas (zero-filled),
// the program name and the title.
bool Shell::createEvent(std::string_view commandLine) {
  windowsVersion_ = static_cast<uint8_t>(qwin_.getVersion() & 0xFF);
  errorBlock_.reset(new (std::nothrow) compiler::ErrorBlock());
  image_ = errorBlock_ ? allocate_() : nullptr;
  if (!image_) {
    // Code and data area are the one image.
    ui_.boxes().show("Code", "Out of Memory", MB_OK);
    errorBlock_.reset();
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
  fileName_ = std::string(commandLine);
  takeProgramName(fileName_);
  if (!fileName_.empty()) qwin_.windowTitle(mainWindow_, ansiName(programName_).c_str());
  image_->arrays.clear();
  return true;
}

// Event -102: the editor gets the (empty) error list and opens the file.
void Shell::openEditorEvent() {
  if (!commandLineRun_) qwin_.showWindow(mainWindow_, SW_MINIMIZE);
  editor_.showErrors(*errorBlock_);
  if (!editor_.open(fileName_)) {
    started_ = Started::NoEditor;
    quit();
  }
}

// --- the commands ------------------------------------------------------------------------

Shell::Compiled Shell::compile() {
  if (!machine_) return Compiled::NoSource;
  if (running()) {
    editor_.commandRefused(kCompileCommand);
    return Compiled::Refused;
  }
  library_->closeFiles();
  SourceText source = editor_.sourceText();
  if (!source.ok) return Compiled::NoSource;
  compiler::Compiler c(*image_, *errorBlock_);
  c.boxes = &ui_.boxes();
  c.options.programName = programNameFor(editor_.fileName());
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

bool Shell::run() {
  if (!machine_) return false;
  if (running()) {
    editor_.commandRefused(kRunCommand);
    return false;
  }
  MachineState& m = *machine_;
  // Dialogs of the last run, open or only begun, go, and its timer stops.
  qwin_.killDialog();
  qwin_.setTimer(mainWindow_, 0);
  m.mouseButton = 0;
  m.mousePosition = 0;
  m.eventParameter = 0;
  routing_.runStarting();
  removeProgramMenu();
  qwin_.clearWindow(mainWindow_);
  qwin_.font(mainWindow_, 0, 0, 400, 0, kFixedFamily);
  qwin_.style(mainWindow_, 0, 7, 0, 0, 1);
  qwin_.background(mainWindow_, WHITE_BRUSH);
  qwin_.showWindow(mainWindow_, SW_SHOWNORMAL);
  image_->entryOffset = savedEntry_;
  closeChannels();
  const bool hadRun = hasRun_;
  hasRun_ = true;
  if (hooks.runState) hooks.runState(true, true);
  startProgram(m);
  if (hooks.runState) hooks.runState(false, true);
  mainRunEnd_ = m.lastRunEnd();
  if (mainRunEnd_ == RunEnd::Refused) hasRun_ = hadRun;
  library_->flushFiles();
  afterOutermostRun();
  return true;
}

void Shell::quit() {
  if (running()) {
    quitPending_ = true;
    stopRuns();
    return;
  }
  quitting_ = true;
  if (isWindow(mainWindow_)) sendMessage(mainWindow_, WM_SYSCOMMAND, SC_CLOSE, 0);
  closeChannels();
  library_->closeFiles();
  freeAreas();
}

void Shell::endWithoutClose() {
  closeEventOff_ = true;
  quit();
}

void Shell::freeAreas() {
  if (!image_) return;
  image_->releaseArrays();
  image_->strings.resetHeap();
  machine_.reset();
  image_.reset();
  errorBlock_.reset();
}

// Command 1128: the editor's file has a new name.
void Shell::fileNameChanged() {
  fileName_ = editor_.fileName();
  takeProgramName(fileName_);
  qwin_.windowTitle(mainWindow_, ansiName(programName_).c_str());
  if (!commandLineRun_) qwin_.showWindow(mainWindow_, SW_MINIMIZE);
}

void Shell::takeProgramName(const std::string& fileName) {
  programName_ = programTitleFor(fileName);
  iconFile_ = programNameFor(fileName) + ".ico";
  setDesktopIcon();
}

LResult Shell::command(uint16_t number) {
  switch (number) {
    case kCompileCommand: return compile() == Compiled::Refused ? 0 : 1;
    case kRunCommand: return run() ? 1 : 0;
    case kQuitCommand: quit(); return 1;
    case kFileNameChanged: fileNameChanged(); return 1;
    case kCodeDumpRequest: codeDumpRequest_ = true; return 1;
    case kLineNumberOption: lineNumbers_ = !lineNumbers_; return 1;
    default: return 0;
  }
}

// Every run ends at once; the dialogs they wait in end with them.
void Shell::stopRuns() {
  if (!running()) return;
  machine_->stopRuns();
  qwin_.killDialog();
}

// The places where other statement groups join in: the program's menu bar
// goes and the bar shows empty.
void Shell::removeProgramMenu() {
  qwin_.windowMenu(mainWindow_, "");
  qwin_.windowMenu(mainWindow_, "#");
}
void Shell::closeChannels() {
  if (!library_) return;
  library_->closeDatabases();
  library_->closeSerial();
}

int Shell::messageLoop() {
  Msg msg;
  for (;;) {
    if (hooks.idle && !peekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) hooks.idle();
    if (!getMessage(&msg, 0, 0, 0)) break;
    translateMessage(msg);
    dispatchMessage(msg);
    if (library_) library_->flushFiles();
    // Idle too: the port's notice of arriving bytes (or the end of a run,
    // which armed the event again) brings the loop here.
    afterDispatch(this);
  }
  return static_cast<int>(msg.wParam);
}

bool Shell::hasEventHandlers() const { return image_ && image_->events.count() > 0; }

bool Shell::running() const { return machine_ && machine_->runDepth() > 0; }

bool Shell::windowExists() const { return isWindow(mainWindow_); }

bool Shell::input(MachineState& m, std::string_view prompt, std::string* text, int maxLength) {
  if (ui_.showsInputDialog()) return runtime::inputDialog(qwin_, mainWindow_, m, prompt, text, maxLength);
  return ui_.input(m, prompt, text, maxLength);
}

// --- events --------------------------------------------------------------------------------

bool Shell::dispatch(int16_t code, int32_t parameter) {
  if (!machine_) return false;
  // A handler run from the message loop is a run of its own.
  const bool outermost = hooks.runState && !running() && image_->events.find(code) >= 0;
  if (outermost) hooks.runState(true, false);
  const bool ran = dispatchEvent(*machine_, code, parameter);
  if (outermost) hooks.runState(false, false);
  if (library_) library_->flushFiles();
  afterOutermostRun();
  return ran;
}

// A quit that came while a run executed is taken once every run is over.
void Shell::afterOutermostRun() {
  if (!quitPending_ || running()) return;
  quitPending_ = false;
  quit();
}

bool Shell::event(int16_t code, int32_t parameter) {
  switch (code) {
    case kMouseEvent:
      return false;  // a move
    case kLeftButton:
    case kRightButton:
    case kMiddleButton:
      if (!machine_) return false;
      machine_->mouseButton = code;
      machine_->mousePosition = parameter;
      return dispatch(kMouseEvent, parameter);
    case kTimerEvent:
      // Each TIMER statement gives one tick.
      qwin_.setTimer(mainWindow_, 0);
      return dispatch(code, parameter);
    case kKeyEvent:
      if (routing_.browser) return false;  // the browser takes no characters
      if (machine_) machine_->lastKey = static_cast<int16_t>(parameter);
      return dispatch(code, parameter);
    default:
      return dispatch(code, parameter);
  }
}

// Event -101: the program's close handler runs first (once a run has
// started), then the channels close, so that the handler can still save.
// True when the window may go.
bool Shell::closeEvent(LParam parameter) {
  if (hasRun_ && !closeEventOff_) dispatch(kCloseEvent, static_cast<int32_t>(parameter));
  closeChannels();
  removeProgramMenu();
  if (quitting_) return true;
  if (commandLineRun_) {
    // Closing ends a command-line program, also while a run executes.
    if (running()) stopRuns();
    return true;
  }
  qwin_.showWindow(mainWindow_, SW_MINIMIZE);
  return false;
}

// Menu commands with ids up to 99 (runtime/command_routing.h).
LResult Shell::menuCommand(uint16_t id, LParam parameter) {
  const auto dialog = static_cast<uint16_t>(loWord(static_cast<uint32_t>(parameter)));
  if (routing_.form) return routing_.form->command(id, dialog);
  if (routing_.browser) return routing_.browser->command(id, dialog);
  if (routing_.watchDialogOpen) return id == 1 || id == 3 ? 0 : 1;
  if (!machine_) return 1;
  machine_->lastEventCode = static_cast<int16_t>(id);
  const auto code = static_cast<int16_t>((routing_.currentDialog + 200) * 100 + id);
  const bool ran = dispatch(code, static_cast<int32_t>(parameter));
  // An abandoned run does not wait in its dialog.
  if (machine_->abandoned()) return 0;
  if (!ran) return 1;
  return routing_.dialogEnded ? 0 : 1;
}

// --- the window procedure ----------------------------------------------------------------------

void Shell::processMessages(void* shell) {
  StopSignals::check();
  auto* s = static_cast<Shell*>(shell);
  if (s->hooks.boundary) s->hooks.boundary();
  pumpProcess(&s->pumpContext_);
}

// After every message the interpreter's processing or the message loop
// dispatches: while the serial-data event is armed and bytes wait at the
// port, message 1154 goes to the main window (event -400).
void Shell::afterDispatch(void* shell) {
  auto* s = static_cast<Shell*>(shell);
  if (s->library_ && s->library_->pollSerial() && isWindow(s->mainWindow_)) {
    postMessage(s->mainWindow_, kSerialDataMessage, 0, 0);
  }
}

void Shell::drawIcon(Hwnd hwnd) { qwin_.drawBitmapFile(hwnd, 0, 0, 0, ansiName(iconFile_).c_str()); }

// The icon file is also the window's icon on the desktop, when it exists.
void Shell::setDesktopIcon() {
  if (!isWindow(mainWindow_)) return;
  std::FILE* f = std::fopen(iconFile_.c_str(), "rb");
  uint8_t header[14] = {};
  const bool read = f && std::fread(header, 1, sizeof header, f) == sizeof header;
  if (f) std::fclose(f);
  const int width = readLe16Signed(header + 2), height = readLe16Signed(header + 4);
  if (!read || width <= 0 || height <= 0 || width > 256 || height > 256) {
    win::setWindowIcon(mainWindow_, 0);
    return;
  }
  const Hdc screen = getDC(mainWindow_);
  const Hdc memory = createCompatibleDC(screen);
  const Hbitmap picture = createCompatibleBitmap(screen, width, height);
  releaseDC(mainWindow_, screen);
  const Hgdiobj old = selectObject(memory, picture);
  const bool drawn = qwin_.drawBitmapFile(mainWindow_, memory, 0, 0, ansiName(iconFile_).c_str()) != 0;
  selectObject(memory, old);
  deleteDC(memory);
  win::setWindowIcon(mainWindow_, drawn ? picture : Hbitmap{0});
  deleteObject(picture);
}

void Shell::sizeMessage(Hwnd hwnd, WParam type, LParam size) {
  qwin_.size(hwnd, type, static_cast<uint32_t>(size));
  if (type == SIZE_MINIMIZED) {
    invalidateRect(hwnd, nullptr, true);
    drawIcon(hwnd);
    iconic_ = true;
    setDesktopIcon();
  } else {
    iconic_ = false;
  }
}

void Shell::keyDown(Hwnd hwnd, WParam key) {
  if ((key == VK_PRIOR || key == VK_NEXT) && routing_.browser) {
    routing_.browser->key(key);
  } else if (key == VK_PRIOR || key == VK_NEXT) {
    qwin_.scroll(hwnd, WM_VSCROLL, key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else if (key >= VK_F1 && key <= VK_F10) {
    event(kKeyEvent, functionKeyCode(key, getKeyState(VK_SHIFT) < 0));
  }
}

void Shell::systemCommand(Hwnd hwnd, WParam command, LParam parameter) {
  if (hwnd != mainWindow_) {
    destroyWindow(hwnd);
    return;
  }
  if (!closeEvent(parameter) || !isWindow(hwnd)) return;
  if (hooks.closing) hooks.closing();
  qwin_.deleteWindow(hwnd);
  destroyWindow(hwnd);
  (void)command;
}

LResult Shell::QWNDPROC(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (!gShell) return defWindowProc(hwnd, message, wParam, lParam);
  return gShell->windowProcedure(hwnd, message, wParam, lParam);
}

LResult Shell::windowProcedure(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case kStartMessage:
      if (hwnd != mainWindow_ || lParam == 0) return 0;
      return startMessage(hwnd, static_cast<int16_t>(wParam), *reinterpret_cast<const std::string_view*>(lParam));
    case WM_DESTROY:
      if (hwnd == mainWindow_) {
        qwin_.deletePrinterIC();
        postQuitMessage(0);
      }
      return 0;
    case WM_SIZE:
      sizeMessage(hwnd, wParam, lParam);
      return 0;
    case WM_PAINT:
      if (iconic_) drawIcon(hwnd);
      else qwin_.paint(hwnd, 0, 1);
      return 0;
    case WM_QUERYENDSESSION:
      if (hwnd == mainWindow_) event(kCloseEvent, 0);
      return 1;
    case WM_NCHITTEST: {
      const LResult hit = defWindowProc(hwnd, message, wParam, lParam);
      if (hit == HTCLIENT) qwin_.cursor(-2, hwnd);
      return hit;
    }
    case WM_KEYDOWN:
      keyDown(hwnd, wParam);
      return 0;
    case WM_CHAR:
      event(kKeyEvent, static_cast<int32_t>(wParam));
      return 0;
    case WM_COMMAND:
      if (wParam <= kLastRoutedId) return menuCommand(wParam, lParam);
      event(static_cast<int16_t>(wParam), static_cast<int32_t>(lParam));
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != SC_CLOSE) return defWindowProc(hwnd, message, wParam, lParam);
      systemCommand(hwnd, wParam, lParam);
      return 0;
    case WM_TIMER:
      event(kTimerEvent, static_cast<int32_t>(wParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      qwin_.scroll(hwnd, message, wParam, static_cast<uint32_t>(lParam));
      return 0;
    case WM_MOUSEMOVE:
      qwin_.cursor(-1, hwnd);
      event(kMouseEvent, static_cast<int32_t>(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      event(kLeftButton, static_cast<int32_t>(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      event(kRightButton, static_cast<int32_t>(lParam));
      return 0;
    case WM_MBUTTONDOWN:
      event(kMiddleButton, static_cast<int32_t>(lParam));
      return 0;
    case WM_DDE_INITIATE:
      // A DDE client looks for servers: the DDE statements answer here.
      return hwnd == mainWindow_ ? runtime::ddeInitiateArrived(hwnd, wParam, lParam) : 0;
    case kSerialDataMessage:
      event(kSerialEvent, 0);
      return 0;
    default:
      if (message > kFirstCommand) return command(message);
      return defWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace corvane::shell
