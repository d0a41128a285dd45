// Event latency: from a click the platform delivers to the main window (the
// input queued as a user's click is, win::userClick) to the first statement
// of the program's _MOUSE handler, while the main program runs a tight loop
// and while it is idle in the message loop. The reference, measured in the
// same run, is the bare platform: the same click to a plain window
// procedure, without shell or interpreter. Target: at most 2 ms worst case.
//
//   build/release/bin/event_latency_bench [clicks]     (default 1000)
#include <QTimer>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win.h"
#include "runtime/qwin_exports.h"
#include "shell/shell.h"

using namespace corvane;
using namespace corvane::win;
using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point clickedAt;
std::vector<double> latencies;  // microseconds
int wanted = 1000;

void arrived() {
  latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - clickedAt).count());
}

// Clicks at (10, 10) of the window.
void click(Hwnd hwnd) {
  clickedAt = Clock::now();
  userClick(hwnd, 1, 10, 10);
}

// A click every 1 to 3 ms from Qt's event loop, as input comes while the
// program waits for it; the last one posts the quit message.
void clickWhileIdle(Hwnd hwnd) {
  static unsigned seed = 12345;
  seed = seed * 1103515245u + 12345u;
  QTimer::singleShot(1 + static_cast<int>((seed >> 16) % 3), [hwnd] {
    if (static_cast<int>(latencies.size()) >= wanted) {
      postQuitMessage(0);
      return;
    }
    click(hwnd);
    clickWhileIdle(hwnd);
  });
}

struct Figures {
  double mean = 0, p99 = 0, max = 0;
};

Figures summary() {
  Figures f;
  if (latencies.empty()) return f;
  std::vector<double> v = latencies;
  std::sort(v.begin(), v.end());
  for (double x : v) f.mean += x;
  f.mean /= static_cast<double>(v.size());
  f.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  f.max = v.back();
  latencies.clear();
  return f;
}

// The editor: EDITOR "click" in the loop makes a click, EDITOR "handler"
// is the handler's first statement.
class BenchEditor final : public FileEditor {
 public:
  Hwnd window = 0;
  void handOver(std::string_view text) override {
    if (text == "handler") arrived();
    else if (text == "click") click(window);
  }
};

class Quiet final : public shell::UserInterface {
 public:
  bool input(MachineState&, std::string_view, std::string*, int) override { return true; }
  void mirror(std::string_view) override {}
  shell::PlatformBoxes& boxes() override { return boxes_; }

 private:
  shell::PlatformBoxes boxes_;
};

// The reference: a plain window whose procedure notes the click.
LResult plainProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_LBUTTONDOWN) {
    arrived();
    return 0;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

void pumpAll() {
  Msg m;
  while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    translateMessage(m);
    dispatchMessage(m);
  }
}

void messageLoop() {
  Msg m;
  while (getMessage(&m, 0, 0, 0)) {
    translateMessage(m);
    dispatchMessage(m);
  }
}

void print(const char* what, const Figures& f, const Figures& reference) {
  std::printf("%-22s mean %7.1f us   p99 %7.1f us   max %7.1f us   max/reference %6.1fx   %s\n", what,
              f.mean, f.p99, f.max, reference.max > 0 ? f.max / reference.max : 0.0,
              f.max <= 2000.0 ? "within 2 ms" : "OVER 2 ms");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) wanted = std::max(1, std::atoi(argv[1]));
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt wants a private runtime folder.
  std::string runtimeFolder;
  if (!getenv("XDG_RUNTIME_DIR")) {
    char pattern[] = "/tmp/corvane-runtime-XXXXXX";
    if (mkdtemp(pattern)) {
      runtimeFolder = pattern;
      setenv("XDG_RUNTIME_DIR", pattern, 1);
    }
  }
  if (!startup(argc, argv)) return 2;

  // The reference, both ways.
  WndClass c;
  c.className = "Plain";
  c.wndProc = plainProc;
  c.background = getStockObject(WHITE_BRUSH);
  registerClass(c);
  const Hwnd plain = createWindow("Plain", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0);
  pumpAll();
  for (int i = 0; i < wanted; ++i) {
    click(plain);
    pumpAll();
  }
  const Figures plainBusy = summary();
  clickWhileIdle(plain);
  messageLoop();
  const Figures plainIdle = summary();
  destroyWindow(plain);
  pumpAll();

  // The program: a tight loop that clicks now and then, at a statement
  // that changes from click to click, until the handler has run `wanted`
  // times; then the same clicks while it is idle.
  const std::string folder = std::filesystem::temp_directory_path() / "corvane_event_latency";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/latency.bas";
  std::ofstream(file) << "AT& = 100\nWHILE C% < " << wanted
                      << "\n"
                         "N& = N& + 1\n"
                         "IF N& = AT& THEN\n"
                         "EDITOR \"click\"\n"
                         "AT& = N& + 200 + 37 * (C% AND 63)\n"
                         "ENDIF\n"
                         "WEND\n"
                         "_MOUSE:\n"
                         "EDITOR \"handler\"\n"
                         "C% = C% + 1\n";
  Figures busy, idle;
  {
    runtime::QwinLibrary qwin;
    std::string problem;
    if (!qwin.load(QWIN_LIBRARY, &problem)) {
      std::fprintf(stderr, "event_latency_bench: %s\n", problem.c_str());
      return 2;
    }
    BenchEditor editor;
    Quiet ui;
    shell::Shell shell(qwin.exports(), editor, ui);
    shell.setCommandLineRun(true);
    if (shell.start(file, SW_SHOWNORMAL) != shell::Shell::Started::Running ||
        shell.compile() != shell::Shell::Compiled::Succeeded) {
      std::fprintf(stderr, "event_latency_bench: the program does not start\n");
      return 2;
    }
    editor.window = shell.mainWindow();
    shell.run();
    busy = summary();
    clickWhileIdle(shell.mainWindow());
    shell.messageLoop();
    idle = summary();
    shell.quit();
  }
  std::filesystem::remove_all(folder);
  shutdown();
  if (!runtimeFolder.empty()) std::filesystem::remove_all(runtimeFolder);

  std::printf("event latency over %d clicks: the platform's click to the _MOUSE handler's first statement\n",
              wanted);
  print("reference, busy", plainBusy, plainBusy);
  print("program in a loop", busy, plainBusy);
  print("reference, idle", plainIdle, plainIdle);
  print("program idle", idle, plainIdle);
  return 0;
}
