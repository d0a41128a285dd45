// The pixels of each primitive: rectangle edges, lines, pen styles, hatches
// aligned to the device origin, arcs and pies from the start to the end
// radial, and XOR drawing that undoes itself.
#include <QImage>
#include <algorithm>
#include <cmath>

#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

class DrawingTest : public PlatformTest {};

struct Objects {
  // Selects a new pen and brush into hdc and deletes them afterwards.
  Objects(Hdc dc, Hpen p, Hbrush b) : hdc(dc), pen(p), brush(b) {
    oldPen = selectObject(hdc, pen);
    oldBrush = selectObject(hdc, brush);
  }
  ~Objects() {
    selectObject(hdc, oldPen);
    selectObject(hdc, oldBrush);
    deleteObject(pen);
    deleteObject(brush);
  }
  Hdc hdc;
  Hpen pen, oldPen;
  Hbrush brush, oldBrush;
};

TEST_F(DrawingTest, RectanglesExcludeTheirRightAndBottomEdge) {
  struct Case {
    int pen;
    int l, t, r, b;
    const char* art;
  } cases[] = {
      {PS_SOLID, 1, 1, 6, 5,
       "......."
       "\n.#####."
       "\n.#ooo#."
       "\n.#ooo#."
       "\n.#####."
       "\n......."},
      // Corners in any order give the same rectangle.
      {PS_SOLID, 6, 5, 1, 1,
       "......."
       "\n.#####."
       "\n.#ooo#."
       "\n.#ooo#."
       "\n.#####."
       "\n......."},
      // Without a pen the fill is one pixel smaller each way.
      {PS_NULL, 1, 1, 6, 5,
       "......."
       "\n.oooo.."
       "\n.oooo.."
       "\n.oooo.."
       "\n......."
       "\n......."},
      {PS_SOLID, 1, 1, 2, 2,
       "..."
       "\n.#."
       "\n..."},
      {PS_SOLID, 1, 1, 1, 4, "..."},  // empty: nothing
  };
  for (const Case& k : cases) {
    MemoryCanvas c(7, 6);
    {
      Objects o(c.hdc, createPen(k.pen, 1, 0), createSolidBrush(rgb(255, 0, 0)));
      rectangle(c.hdc, k.l, k.t, k.r, k.b);
    }
    const std::string want = k.art;
    const int w = static_cast<int>(want.find('\n') == std::string::npos ? want.size() : want.find('\n'));
    const int h = static_cast<int>(std::count(want.begin(), want.end(), '\n')) + 1;
    EXPECT_EQ(c.art(0, 0, w, h), want) << k.l << "," << k.t << "," << k.r << "," << k.b;
  }
}

TEST_F(DrawingTest, LinesStopBeforeTheirEndAndPensKeepTheirStyle) {
  struct Case {
    int style, width;
    int x0, y0, x1, y1;
    int bkMode;
    const char* art;  // rows 0..2 of a 14 x 3 canvas
  } cases[] = {
      {PS_SOLID, 1, 1, 1, 6, 1, OPAQUE, "..............\n.#####........\n.............."},
      {PS_SOLID, 1, 6, 1, 1, 1, OPAQUE, "..............\n..#####.......\n.............."},
      {PS_SOLID, 1, 1, 0, 4, 2, OPAQUE, ".#............\n..##..........\n.............."},
      // Dots: three on, three off; the gaps take the background colour
      // (red here) in OPAQUE mode and stay as they are in TRANSPARENT mode.
      {PS_DOT, 1, 0, 1, 13, 1, OPAQUE, "..............\n###ooo###ooo#.\n.............."},
      {PS_DOT, 1, 0, 1, 13, 1, TRANSPARENT, "..............\n###...###...#.\n.............."},
      {PS_NULL, 1, 0, 1, 13, 1, OPAQUE, "..............\n..............\n.............."},
      // A wide pen is solid, covers its width and takes its end point.
      {PS_DASH, 3, 2, 1, 8, 1, OPAQUE, ".#########....\n.#########....\n.#########...."},
  };
  for (const Case& k : cases) {
    MemoryCanvas c(14, 3);
    setBkColor(c.hdc, rgb(255, 0, 0));
    setBkMode(c.hdc, k.bkMode);
    {
      Objects o(c.hdc, createPen(k.style, k.width, 0), createSolidBrush(0));
      moveTo(c.hdc, k.x0, k.y0);
      lineTo(c.hdc, k.x1, k.y1);
    }
    EXPECT_EQ(c.art(0, 0, 14, 3), k.art) << "style " << k.style << " width " << k.width;
    EXPECT_EQ(getCurrentPosition(c.hdc), (Point{k.x1, k.y1}));
  }
}

TEST_F(DrawingTest, HatchesAlignToTheDeviceOrigin) {
  // The same hatch drawn at different places lines up: its pixels depend on
  // the device position only.
  struct Case {
    int hatch;
    bool (*hit)(int x, int y);
  } cases[] = {
      {HS_HORIZONTAL, [](int, int y) { return y % 8 == 0; }},
      {HS_VERTICAL, [](int x, int) { return x % 8 == 0; }},
      {HS_FDIAGONAL, [](int x, int y) { return x % 8 == y % 8; }},
      {HS_BDIAGONAL, [](int x, int y) { return x % 8 == 7 - y % 8; }},
      {HS_CROSS, [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
      {HS_DIAGCROSS, [](int x, int y) { return x % 8 == y % 8 || x % 8 == 7 - y % 8; }},
  };
  for (const Case& k : cases) {
    MemoryCanvas c(40, 30);
    setBkColor(c.hdc, rgb(255, 0, 0));
    {
      Objects o(c.hdc, createPen(PS_NULL, 1, 0), createHatchBrush(k.hatch, 0));
      rectangle(c.hdc, 3, 2, 20, 13);   // fills 3..18 x 2..11
      rectangle(c.hdc, 21, 13, 38, 29);  // fills 21..36 x 13..27
    }
    int wrong = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inside = (x >= 3 && x <= 18 && y >= 2 && y <= 11) ||
                            (x >= 21 && x <= 36 && y >= 13 && y <= 27);
        const ColorRef want = !inside ? rgb(255, 255, 255) : k.hit(x, y) ? 0 : rgb(255, 0, 0);
        if (c.at(x, y) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "hatch " << k.hatch;
  }
  // In TRANSPARENT mode the gaps keep what was there.
  MemoryCanvas c(16, 4);
  setBkMode(c.hdc, TRANSPARENT);
  Objects o(c.hdc, createPen(PS_NULL, 1, 0), createHatchBrush(HS_VERTICAL, 0));
  rectangle(c.hdc, 0, 0, 17, 5);
  EXPECT_EQ(c.art(0, 0, 16, 1), "#.......#.......");
}

// Pixels of a circle of radius 16 about (20, 20) drawn from `start` to
// `end` degrees, with 0 pointing down and 90 to the right as the output
// windows compute their radials.
struct Circle {
  static Point radial(int degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return {20 + static_cast<int>(16 * std::sin(a)), 20 + static_cast<int>(16 * std::cos(a))};
  }
};

TEST_F(DrawingTest, ArcsRunCounterClockwiseFromStartToEnd) {
  struct Case {
    int start, end;
    // Points on the circle (screen directions) that must or must not show.
    bool down, right, up, left, downRight;
  } cases[] = {
      {0, 90, true, true, false, false, true},     // down to right: the lower-right quarter
      {90, 0, true, true, true, true, false},      // right to down: the other three quarters
      {90, 270, false, true, true, true, false},   // right over the top to the left
      {0, 0, true, true, true, true, true},        // equal radials: the whole circle
  };
  for (const Case& k : cases) {
    MemoryCanvas c(41, 41);
    const Point s = Circle::radial(k.start), e = Circle::radial(k.end);
    arc(c.hdc, 4, 4, 36, 36, s.x, s.y, e.x, e.y);
    auto near = [&](int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (c.at(x + dx, y + dy) == 0) return true;
      return false;
    };
    const std::string label = std::to_string(k.start) + " to " + std::to_string(k.end);
    EXPECT_EQ(near(20, 35), k.down) << label;
    EXPECT_EQ(near(35, 20), k.right) << label;
    EXPECT_EQ(near(20, 4), k.up) << label;
    EXPECT_EQ(near(4, 20), k.left) << label;
    EXPECT_EQ(near(31, 31), k.downRight) << label;
    EXPECT_EQ(c.at(20, 20), rgb(255, 255, 255)) << "an arc is not filled";
  }
}

TEST_F(DrawingTest, PiesFillTheirWedgeAndDrawBothRadii) {
  MemoryCanvas c(41, 41);
  const Point s = Circle::radial(0), e = Circle::radial(90);
  {
    Objects o(c.hdc, createPen(PS_SOLID, 1, 0), createSolidBrush(rgb(255, 0, 0)));
    pie(c.hdc, 4, 4, 36, 36, s.x, s.y, e.x, e.y);
  }
  EXPECT_EQ(c.at(27, 27), rgb(255, 0, 0)) << "inside the lower-right wedge";
  EXPECT_EQ(c.at(13, 13), rgb(255, 255, 255)) << "outside the wedge";
  EXPECT_EQ(c.at(13, 27), rgb(255, 255, 255));
  EXPECT_EQ(c.at(27, 13), rgb(255, 255, 255));
  EXPECT_EQ(c.at(20, 28), 0u) << "the radius down";
  EXPECT_EQ(c.at(28, 20), 0u) << "the radius to the right";
  EXPECT_EQ(c.at(20, 20), 0u) << "the centre";
}

TEST_F(DrawingTest, XorDrawingTwiceLeavesThePictureAsItWas) {
  MemoryCanvas c(48, 48);
  {
    Objects o(c.hdc, createPen(PS_SOLID, 1, rgb(0, 0, 255)), createHatchBrush(HS_CROSS, rgb(0, 128, 0)));
    rectangle(c.hdc, 5, 5, 40, 30);
  }
  const ColorRef before[] = {c.at(5, 5), c.at(8, 8), c.at(20, 20)};
  std::vector<ColorRef> picture;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) picture.push_back(c.at(x, y));
  struct Case {
    int style, width;
  } pens[] = {{PS_SOLID, 1}, {PS_DOT, 1}, {PS_SOLID, 4}};
  for (const auto& k : pens) {
    setROP2(c.hdc, R2_NOTXORPEN);
    Objects o(c.hdc, createPen(k.style, k.width, rgb(255, 0, 0)), createSolidBrush(0));
    for (int pass = 0; pass < 2; ++pass) {
      moveTo(c.hdc, 0, 47);
      lineTo(c.hdc, 47, 2);
      lineTo(c.hdc, 3, 3);
      const Point s = Circle::radial(30), e = Circle::radial(300);
      arc(c.hdc, 4, 4, 36, 36, s.x, s.y, e.x, e.y);
      if (pass == 0) {
        int changed = 0;
        for (int y = 0; y < 48; ++y)
          for (int x = 0; x < 48; ++x) changed += c.at(x, y) != picture[static_cast<size_t>(y * 48 + x)];
        EXPECT_GT(changed, 50) << "the first pass draws";
      }
    }
    int differ = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) differ += c.at(x, y) != picture[static_cast<size_t>(y * 48 + x)];
    EXPECT_EQ(differ, 0) << "style " << k.style << " width " << k.width;
    setROP2(c.hdc, R2_COPYPEN);
  }
  EXPECT_EQ(c.at(5, 5), before[0]);
  (void)before;
}

TEST_F(DrawingTest, WindowContextsDrawIntoTheBackingImage) {
  WndClass cls;
  cls.className = "DrawWin";
  cls.wndProc = defWindowProc;
  cls.background = getStockObject(WHITE_BRUSH);
  registerClass(cls);
  const Hwnd hwnd = createWindow("DrawWin", "Draw", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 64, 48, 0, 0, 0);
  Hdc hdc = getDC(hwnd);
  moveTo(hdc, 2, 3);
  lineTo(hdc, 10, 3);
  EXPECT_EQ(getPixel(hdc, 5, 3), 0u);
  EXPECT_EQ(getPixel(hdc, 64, 3), 0xFFFFFFFFu) << "outside the client area";
  releaseDC(hwnd, hdc);
  const std::string png = scratchFile("window.png");
  ASSERT_TRUE(saveWindowImage(hwnd, png));
  QImage saved(QString::fromStdString(png));
  ASSERT_EQ(saved.size(), QSize(64, 48));
  EXPECT_EQ(saved.pixel(5, 3) & 0xFFFFFF, 0u);
  EXPECT_EQ(saved.pixel(5, 4) & 0xFFFFFF, 0xFFFFFFu);
  // A paint context only touches the update region.
  Msg m;
  while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) dispatchMessage(m);
  Rect part{0, 0, 4, 48};
  invalidateRect(hwnd, &part, false);
  PaintStruct ps;
  hdc = beginPaint(hwnd, &ps);
  EXPECT_EQ(ps.rcPaint, part);
  Rect all{0, 0, 64, 48};
  fillRect(hdc, all, getStockObject(BLACK_BRUSH));
  endPaint(hwnd, &ps);
  hdc = getDC(hwnd);
  EXPECT_EQ(getPixel(hdc, 3, 20), 0u);
  EXPECT_EQ(getPixel(hdc, 4, 20), rgb(255, 255, 255));
  releaseDC(hwnd, hdc);
  destroyWindow(hwnd);
  unregisterClass("DrawWin", 0);
}

}  // namespace
}  // namespace corvane::win::testing
