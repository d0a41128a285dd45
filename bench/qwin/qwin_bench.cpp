// qwin's cost against bare QPainter: replaying a repaint list of 100 000
// mixed records, and writing 100 000 lines of text with QWINPRINT, each
// against the same primitives drawn straight with one QPainter on an image
// of the window's size and format, measured in the same run, on one
// processor, in the thread's processor time. Passes
// alternate between the two sides; each pass gives a ratio, and the median
// ratio is what the targets (replay at most 1.2, text at most 1.5) are
// about. The quartiles and range of the pass ratios show how noisy the
// machine was.
//
//   qwin_bench [passes [count]]              (default 9 passes of 100 000)
//   qwin_bench --only replay|print [passes]  (qwin's side alone, for a profiler)
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <sched.h>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win.h"
#include "qwin/library.h"
#include "qwin/qwin.h"

using namespace corvane::win;

namespace {

int kRecords = 100000;
int kLines = 100000;
constexpr int kWidth = 640, kHeight = 480;

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}
double median(const std::vector<double>& v) { return quantile(v, 0.5); }

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

void report(const char* what, const std::vector<double>& qwin, const std::vector<double>& bare,
            double target) {
  const std::vector<double> r = ratios(qwin, bare);
  std::printf("  %-26s bare QPainter %8.1f ms   qwin %8.1f ms   ratio %.2f (target %.1f)\n", what,
              median(bare), median(qwin), median(r), target);
  std::printf("  %-26s pass ratios: quartiles %.2f - %.2f, range %.2f - %.2f\n", "", quantile(r, 0.25),
              quantile(r, 0.75), quantile(r, 0.0), quantile(r, 1.0));
}

double cpuMillis() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The thread's processor time of f: a shared machine's other work does not
// count, its cache misses do.
template <class F>
double millis(F f) {
  const double t = cpuMillis();
  f();
  return cpuMillis() - t;
}

LResult proc(Hwnd h, uint16_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_PAINT: QPAINT(h, 0, 1); return 0;
    case WM_SIZE: QSIZE(h, wParam, static_cast<uint32_t>(lParam)); return 0;
    default: return defWindowProc(h, message, wParam, lParam);
  }
}

// A deterministic stream of small numbers.
struct Numbers {
  uint32_t state = 12345;
  int next(int lo, int hi) {
    state = state * 1103515245u + 12345u;
    return lo + static_cast<int>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
  }
};

// Records the mixed list: every ten records a style, two moves, two lines,
// a rectangle, an arc, a pie and two texts.
void recordMixedList(Hwnd h) {
  Numbers n;
  char text[32];
  for (int i = 0; i < kRecords / 10; ++i) {
    QSTYLE(h, static_cast<int16_t>(i % 7), 7, static_cast<int16_t>(i % 5), static_cast<int16_t>(i % 7), 1);
    QMOVETO(h, static_cast<int16_t>(n.next(0, 560)), static_cast<int16_t>(n.next(0, 400)));
    QLINETO(h, static_cast<int16_t>(n.next(0, 620)), static_cast<int16_t>(n.next(0, 460)));
    QLINETO(h, static_cast<int16_t>(n.next(0, 620)), static_cast<int16_t>(n.next(0, 460)));
    QRECT(h, static_cast<int16_t>(n.next(10, 60)), static_cast<int16_t>(n.next(10, 40)));
    QMOVETO(h, static_cast<int16_t>(n.next(40, 560)), static_cast<int16_t>(n.next(40, 400)));
    QARC(h, static_cast<int16_t>(n.next(10, 40)), static_cast<int16_t>(n.next(10, 40)),
         static_cast<int16_t>(n.next(0, 359)), static_cast<int16_t>(n.next(0, 359)));
    QPIE(h, static_cast<int16_t>(n.next(10, 30)), static_cast<int16_t>(n.next(0, 359)),
         static_cast<int16_t>(n.next(0, 359)));
    std::snprintf(text, sizeof text, "Record %d", i);
    QWINPRINT(h, text);
    QWINPRINT(h, " and more");
  }
}

// The same records straight on QPainter: one painter for the whole pass.
class BarePainter {
 public:
  explicit BarePainter(QImage* image) : painter_(image) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    QFont font(QStringLiteral("Terminus (TTF)"));
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::NoAntialias);
    painter_.setFont(font);
    ascent_ = QFontMetrics(font).ascent();
    painter_.setBackgroundMode(Qt::OpaqueMode);
    style(0, 7, 0, 0, 1);
  }

  void style(int fg, int bg, int pen, int hatch, int width) {
    static const Qt::PenStyle pens[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine, Qt::NoPen};
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    fg_ = colour(fg);
    bg_ = colour(std::abs(bg));
    painter_.setPen(QPen(fg_, width, pens[std::clamp(pen, 0, 5)]));
    painter_.setBrush(hatch == 0 ? QBrush(bg_) : QBrush(fg_, hatches[std::clamp(hatch - 1, 0, 5)]));
    painter_.setBackground(bg_);
  }

  void text(int x, int y, const char* chars, int n) {
    const QString s = QString::fromLatin1(chars, n);
    const QPen pen = painter_.pen();
    painter_.setPen(fg_);
    painter_.drawText(x, y + ascent_, s);
    painter_.setPen(pen);
  }

  void replay(const uint16_t* words, uint32_t length) {
    QPoint cur;
    for (uint32_t at = 0; at < length;) {
      const auto f = [&](int i) { return static_cast<int16_t>(words[at + 1 + i]); };
      switch (words[at]) {
        case QWIN_REC_STYLE: style(f(0), f(1), f(2), f(3), f(4)); at += 6; break;
        case QWIN_REC_FONT: at += 6; break;  // the one font there is
        case QWIN_REC_MOVE: cur = QPoint(f(0), f(1)); at += 3; break;
        case QWIN_REC_LINE:
          painter_.drawLine(cur, QPoint(f(0), f(1)));
          cur = QPoint(f(0), f(1));
          at += 3;
          break;
        case QWIN_REC_RECT: painter_.drawRect(f(0), f(1), f(2) - 1, f(3) - 1); at += 5; break;
        case QWIN_REC_ARC:
          painter_.drawArc(f(0) - f(2), f(1) - f(3), 2 * f(2), 2 * f(3), (f(4) - 90) * 16,
                           ((f(5) - f(4) + 360) % 360) * 16);
          at += 7;
          break;
        case QWIN_REC_PIE:
          painter_.drawPie(f(0) - f(2), f(1) - f(2), 2 * f(2), 2 * f(2), (f(3) - 90) * 16,
                           ((f(4) - f(3) + 360) % 360) * 16);
          at += 6;
          break;
        case QWIN_REC_TEXT:
          text(f(0), f(1), reinterpret_cast<const char*>(words + at + 4), f(2));
          at += 5 + static_cast<uint32_t>(f(2)) / 2;
          break;
        default: return;
      }
    }
  }

 private:
  static QColor colour(int i) {
    static const QRgb table[] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return QColor::fromRgb(table[std::clamp(i, 0, 7)]);
  }
  QPainter painter_;
  QColor fg_, bg_;
  int ascent_ = 0;
};

// The words of the window's repaint list (the bench links qwin's objects).
std::vector<uint16_t> wordsOf(Hwnd h) {
  const qwin::RepaintList& list = qwin::lib().windows.find(h)->list;
  return std::vector<uint16_t>(list.words(), list.words() + list.length());
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  int arg = 1;
  if (argc > 2 && std::string(argv[1]) == "--only") {
    only = argv[2];
    arg = 3;
  }
  const int passes = argc > arg ? std::max(1, std::atoi(argv[arg])) : (only.empty() ? 9 : 5);
  if (argc > arg + 1) kRecords = kLines = std::max(10, std::atoi(argv[arg + 1]));
  // Both sides on one processor.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  if (!startup(argc, argv)) return 1;
  WndClass c;
  c.className = "QwinBench";
  c.wndProc = proc;
  c.background = getStockObject(WHITE_BRUSH);
  registerClass(c);
  const Hwnd h = createWindow("QwinBench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth, kHeight, 0,
                              0, programInstance());
  QCREATEWINDOW(h, -1, 0, 0, 0);
  QFONT(h, 0, 0, 400, 0, 6);
  Rect client;
  getClientRect(h, &client);
  QImage reference(client.width(), client.height(), QImage::Format_RGB32);

  // ---- Replaying 100 000 mixed records --------------------------------------
  QSIZE(h, SIZE_MINIMIZED, 0);  // record without drawing
  recordMixedList(h);
  QSIZE(h, SIZE_RESTORED, static_cast<uint32_t>(makeLong(client.width(), client.height())));
  const std::vector<uint16_t> words = wordsOf(h);
  std::vector<double> replayQwin, replayBare;
  if (only.empty() || only == "replay") {
    for (int p = 0; p < passes; ++p) {
      replayQwin.push_back(millis([&] {
        invalidateRect(h, nullptr, false);
        QPAINT(h, 0, 1);
      }));
      if (!only.empty()) continue;
      reference.fill(Qt::white);
      replayBare.push_back(millis([&] {
        BarePainter bare(&reference);
        bare.replay(words.data(), static_cast<uint32_t>(words.size()));
      }));
    }
  }

  // ---- Writing 100 000 lines ---------------------------------------------------------
  char line[80];
  std::vector<double> printQwin, printBare;
  const int rows = client.height() / 16;
  if (only.empty() || only == "print") {
    for (int p = 0; p < passes; ++p) {
      QCLEARWINDOW(h);
      QFONT(h, 0, 0, 400, 0, 6);
      printQwin.push_back(millis([&] {
        for (int i = 0; i < kLines; ++i) {
          if (i % rows == 0) QLOCATE(h, 0, 0);
          std::snprintf(line, sizeof line, "Line %6d: the quick brown fox jumps over the dog\n", i);
          QWINPRINT(h, line);
        }
      }));
      if (!only.empty()) continue;
      reference.fill(Qt::white);
      printBare.push_back(millis([&] {
        BarePainter bare(&reference);
        for (int i = 0; i < kLines; ++i) {
          std::snprintf(line, sizeof line, "Line %6d: the quick brown fox jumps over the dog", i);
          bare.text(0, (i % rows) * 16, line, 48);
        }
      }));
    }
  }

  if (only.empty()) {
    std::printf("qwin_bench (%d passes, alternating; medians)\n", passes);
    char what[64];
    std::snprintf(what, sizeof what, "replay of %d records", kRecords);
    report(what, replayQwin, replayBare, 1.2);
    std::snprintf(what, sizeof what, "%d lines of QWINPRINT", kLines);
    report(what, printQwin, printBare, 1.5);
  } else {
    const std::vector<double>& t = only == "replay" ? replayQwin : printQwin;
    if (t.empty()) {
      std::fprintf(stderr, "qwin_bench: --only replay or --only print\n");
      return 2;
    }
    std::printf("qwin_bench --only %s: %.1f ms (median of %d)\n", only.c_str(), median(t), passes);
  }
  QDELETEWINDOW(h);
  destroyWindow(h);
  WEP(0);
  shutdown();
  return 0;
}
