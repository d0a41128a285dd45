// qwin's cost against bare QPainter: replaying a repaint list of 100 000
// mixed records, and writing 100 000 lines of text with QWINPRINT, each
// against the same primitives drawn straight with one QPainter on an image
// of the window's size and format, measured in the same run. Each figure is
// the median of several passes; the ratios are what the target (at most
// 1.5) is about.
//
//   qwin_bench [passes [count]]     (default 5 passes of 100 000)
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win.h"
#include "qwin/library.h"
#include "qwin/qwin.h"

using namespace corvane::win;
using Clock = std::chrono::steady_clock;

namespace {

int kRecords = 100000;
int kLines = 100000;
constexpr int kWidth = 640, kHeight = 480;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double millis(F f) {
  const auto t = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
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
  const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (argc > 2) kRecords = kLines = std::max(10, std::atoi(argv[2]));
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
  for (int p = 0; p < passes; ++p) {
    replayQwin.push_back(millis([&] {
      invalidateRect(h, nullptr, false);
      QPAINT(h, 0, 1);
    }));
    reference.fill(Qt::white);
    replayBare.push_back(millis([&] {
      BarePainter bare(&reference);
      bare.replay(words.data(), static_cast<uint32_t>(words.size()));
    }));
  }

  // ---- Writing 100 000 lines ---------------------------------------------------------
  char line[80];
  std::vector<double> printQwin, printBare;
  const int rows = client.height() / 16;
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
    reference.fill(Qt::white);
    printBare.push_back(millis([&] {
      BarePainter bare(&reference);
      for (int i = 0; i < kLines; ++i) {
        std::snprintf(line, sizeof line, "Line %6d: the quick brown fox jumps over the dog", i);
        bare.text(0, (i % rows) * 16, line, 48);
      }
    }));
  }

  const double rq = median(replayQwin), rb = median(replayBare);
  const double pq = median(printQwin), pb = median(printBare);
  std::printf("qwin_bench (%d passes, medians)\n", passes);
  std::printf("  replay %d records, bare QPainter (ref.)  %8.1f ms\n", kRecords, rb);
  std::printf("  replay %d records, QPAINT               %8.1f ms  = %.2f x bare (target 1.5)\n", kRecords,
              rq, rq / rb);
  std::printf("  %d lines, bare QPainter (ref.)          %8.1f ms\n", kLines, pb);
  std::printf("  %d lines, QWINPRINT                     %8.1f ms  = %.2f x bare (target 1.5)\n", kLines, pq,
              pq / pb);
  QDELETEWINDOW(h);
  destroyWindow(h);
  WEP(0);
  shutdown();
  return 0;
}
