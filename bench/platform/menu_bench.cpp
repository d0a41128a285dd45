// What drawMenuBar costs: qwin calls it on every repaint, so a call that
// finds nothing changed must cost next to nothing against one that rebuilds
// the bar. Prints both per call and their ratio, measured in this run.
#include <chrono>
#include <cstdio>

#include "platform/menu.h"
#include "platform/system.h"
#include "platform/user.h"

using namespace corvane::win;
using Clock = std::chrono::steady_clock;

namespace {

double nsPerCall(Clock::duration d, int n) {
  return std::chrono::duration<double, std::nano>(d).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  if (!startup(argc, argv)) return 1;
  WndClass c;
  c.className = "MenuBench";
  c.wndProc = defWindowProc;
  registerClass(c);
  const Hwnd hwnd = createWindow("MenuBench", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 200, 0, 0, 0);
  const Hmenu bar = createMenu();
  for (int t = 0; t < 6; ++t) {
    const Hmenu popup = createPopupMenu();
    for (int k = 0; k < 10; ++k) appendMenu(popup, MF_STRING, static_cast<uint16_t>(1000 * t + 1001 + k), "&Item");
    appendMenu(bar, MF_POPUP, popup, "&Menu");
  }
  setMenu(hwnd, bar);

  const int unchanged = 1000000, rebuilt = 2000;
  auto t0 = Clock::now();
  for (int i = 0; i < unchanged; ++i) drawMenuBar(hwnd);
  const double same = nsPerCall(Clock::now() - t0, unchanged);
  t0 = Clock::now();
  for (int i = 0; i < rebuilt; ++i) {
    checkMenuItem(bar, 1001, MF_BYCOMMAND | ((i & 1) ? MF_CHECKED : MF_UNCHECKED));
    drawMenuBar(hwnd);
  }
  const double changed = nsPerCall(Clock::now() - t0, rebuilt);
  std::printf("menu_bench (a bar of 6 menus of 10 items)\n");
  std::printf("  drawMenuBar after a change (reference) %10.1f ns\n", changed);
  std::printf("  drawMenuBar, nothing changed           %10.1f ns  = %.5f x after a change\n", same, same / changed);
  destroyWindow(hwnd);
  destroyMenu(bar);
  shutdown();
  return 0;
}
