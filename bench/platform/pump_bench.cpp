// The interpreter's message pump: what it costs when nothing waits, and how
// soon a message that arrives through Qt is dispatched while a program runs.
// Figures are printed with ratios against references measured in this run.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "platform/user.h"
#include "vm/message_pump.h"

using namespace corvane;
using namespace corvane::win;
using Clock = std::chrono::steady_clock;

namespace {

double nsPer(Clock::duration d, long n) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

volatile long sink = 0;

// One "statement" of the fake interpreter: a little arithmetic.
inline void work(long i) { sink = sink + (i ^ 0x5A5A); }

// Input arriving from outside: a Qt event posted by another thread.
struct StampEvent : QEvent {
  explicit StampEvent(Clock::time_point when) : QEvent(QEvent::User), t0(when) {}
  Clock::time_point t0;
};

std::vector<Clock::time_point> stamps;
std::vector<double> latencies;  // microseconds
Hwnd window = 0;

struct Receiver : QObject {
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    stamps.push_back(static_cast<StampEvent*>(e)->t0);
    postMessage(window, WM_USER, 0, static_cast<LParam>(stamps.size() - 1));
    return true;
  }
};

LResult proc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_USER) {
    auto d = Clock::now() - stamps[static_cast<size_t>(lParam)];
    latencies.push_back(std::chrono::duration<double, std::micro>(d).count());
    return 0;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (!startup(argc, argv)) return 1;
  WndClass c;
  c.className = "Bench";
  c.wndProc = proc;
  registerClass(c);
  window = createWindow("Bench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0);

  // Reference: a bare pass of Qt's event loop with nothing to do.
  const long passes = 20000;
  auto t = Clock::now();
  for (long i = 0; i < passes; ++i) QCoreApplication::processEvents();
  const double qtPass = nsPer(Clock::now() - t, passes);

  // The process call with nothing pending (Qt is let in every 2 ms only).
  const long calls = 2000000;
  t = Clock::now();
  for (long i = 0; i < calls; ++i) pumpProcess(nullptr);
  const double emptyCall = nsPer(Clock::now() - t, calls);

  // A running program: statements with the inline checks of the hook,
  // against the same statements without any.
  MessagePump pump;
  pump.queued = pumpQueuedFlag();
  pump.process = pumpProcess;
  const long statements = 50000000;
  t = Clock::now();
  for (long i = 0; i < statements; ++i) work(i);
  const double bare = nsPer(Clock::now() - t, statements);
  uint32_t countdown = pump.interval;
  t = Clock::now();
  for (long i = 0; i < statements; ++i) {
    work(i);
    if (*pump.queued || --countdown == 0) {
      countdown = pump.interval;
      pump.process(pump.context);
    }
  }
  const double hooked = nsPer(Clock::now() - t, statements);

  // Latency: another thread posts Qt events at random moments while the
  // program runs; each becomes a posted message that the pump dispatches.
  Receiver receiver;
  const int events = 300;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> gap(500, 3000);
    for (int i = 0; i < events; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(gap(rng)));
      QCoreApplication::postEvent(&receiver, new StampEvent(Clock::now()));
    }
    done = true;
  });
  countdown = pump.interval;
  while (!done || latencies.size() < static_cast<size_t>(events)) {
    for (int i = 0; i < 1000; ++i) {
      work(i);
      if (*pump.queued || --countdown == 0) {
        countdown = pump.interval;
        pump.process(pump.context);
      }
    }
    if (done && latencies.size() < static_cast<size_t>(events) &&
        Clock::now() - stamps.back() > std::chrono::seconds(2)) {
      break;
    }
  }
  producer.join();
  std::sort(latencies.begin(), latencies.end());
  double mean = 0;
  for (double l : latencies) mean += l;
  mean /= std::max<size_t>(1, latencies.size());
  const double p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  const double worst = latencies.empty() ? 0 : latencies.back();
  const double target = pumpQtIntervalMicros();

  std::printf("pump_bench\n");
  std::printf("  bare Qt event pass (reference)      %8.1f ns\n", qtPass);
  std::printf("  process call, nothing pending       %8.1f ns  = %.3f x a bare Qt pass\n", emptyCall,
              emptyCall / qtPass);
  std::printf("  statement without the hook (ref.)   %8.2f ns\n", bare);
  std::printf("  statement with the hook's checks    %8.2f ns  = %.3f x without\n", hooked, hooked / bare);
  std::printf("  message latency, %zu of %d events:  mean %.0f us, 99%% %.0f us, worst %.0f us\n",
              latencies.size(), events, mean, p99, worst);
  std::printf("  worst latency / the %.0f us target   %8.2f\n", target, worst / target);
  destroyWindow(window);
  shutdown();
  return 0;
}
