// qwin-look: draws a sample of everything the output windows can show (text
// with tabs and line feeds, colours, a font of each family, every primitive
// in several pen styles and hatches, a bitmap file, a scrolled view) into a
// window through qwin's exports, repaints it from its repaint list and saves
// the window's picture as PNG.
//
//   qwin-look [OUTPUT.png]        (default qwin-look.png)
//
// The library is loaded as the main program loads it: dlopen with
// RTLD_LOCAL beside this program (../lib/libqwin.so), then every export is
// bound by name through the table of QWINEXPORTS.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win.h"
#include "qwin/qwin.h"

using namespace corvane::win;

namespace {

struct Qwin {
  QwinCreateWindowFn createWindow;
  QwinPrintFn print;
  QwinLocateFn locate;
  QwinStyleFn style;
  QwinFontFn font;
  QwinPointFn moveTo, lineTo;
  QwinRectFn rect;
  QwinArcFn arc;
  QwinPieFn pie;
  QwinDrawBitmapFn drawBitmap;
  QwinScrollFn scroll;
  QwinWindowFn deleteWindow;
  QwinWepFn wep;
};

std::string besideThisProgram(const char* relative) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return relative;
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1) + relative;
}

bool load(Qwin* q) {
  void* lib = dlopen(besideThisProgram("../lib/libqwin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) lib = dlopen("libqwin.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "qwin-look: cannot load the qwin library: %s\n", dlerror());
    return false;
  }
  auto exports = reinterpret_cast<const QwinExportTable* (*)()>(dlsym(lib, "QWINEXPORTS"));
  const QwinExportTable* table = exports ? exports() : nullptr;
  bool ok = table != nullptr;
  const auto bind = [&](auto* slot, const char* name) {
    QwinProc p = qwinFindExport(table, name);
    if (!p) {
      std::fprintf(stderr, "qwin-look: the library has no export %s\n", name);
      ok = false;
    }
    *slot = reinterpret_cast<std::remove_pointer_t<decltype(slot)>>(p);
  };
  bind(&q->createWindow, "QCREATEWINDOW");
  bind(&q->print, "QWINPRINT");
  bind(&q->locate, "QLOCATE");
  bind(&q->style, "QSTYLE");
  bind(&q->font, "QFONT");
  bind(&q->moveTo, "QMOVETO");
  bind(&q->lineTo, "QLINETO");
  bind(&q->rect, "QRECT");
  bind(&q->arc, "QARC");
  bind(&q->pie, "QPIE");
  bind(&q->drawBitmap, "QDRAWBITMAP");
  bind(&q->scroll, "QSCROLL");
  bind(&q->deleteWindow, "QDELETEWINDOW");
  bind(&q->wep, "WEP");
  return ok;
}

// A 48 x 48 raw bitmap of 8 bits a pixel: the colour cube's red and green
// across, a grey frame.
bool writeBitmap(const std::string& path) {
  const int size = 48;
  std::vector<uint8_t> bits(static_cast<size_t>(size * size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
      const int r = x * 6 / size, g = y * 6 / size;
      bits[static_cast<size_t>(y * size + x)] = static_cast<uint8_t>(frame ? 240 : 16 + 36 * r + 6 * g + 3);
    }
  }
  std::ofstream f(path, std::ios::binary);
  const uint8_t header[14] = {0, 0, size, 0, size, 0, size, 0, 1, 8, 0, 0, 0, 0};
  f.write(reinterpret_cast<const char*>(header), sizeof header);
  f.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
  return static_cast<bool>(f);
}

void drawSample(const Qwin& q, Hwnd h, const std::string& bitmap) {
  // Above the view once it is scrolled.
  q.font(h, 0, 0, 400, 0, 6);
  q.style(h, 7, 1, 0, 0, 1);
  q.print(h, " This line scrolls out of view.\n");
  q.style(h, 0, 7, 0, 0, 1);
  q.print(h, "\n\n\n");

  // Text with tabs and line feeds, in the eight colours.
  q.style(h, 1, 7, -1, -1, -1);
  q.print(h, "qwin-look: text, tabs and line feeds\n");
  q.style(h, 0, 7, -1, -1, -1);
  q.print(h, "Index\tColour\tOn white\n");
  const char* names[] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};
  for (int i = 0; i < 8; ++i) {
    q.style(h, 0, 7, -1, -1, -1);
    char line[64];
    std::snprintf(line, sizeof line, "%d\t%s\t", i, names[i]);
    q.print(h, line);
    q.style(h, static_cast<int16_t>(i), static_cast<int16_t>(i == 7 ? 0 : 7), -1, -1, -1);
    q.print(h, "Sample\n");
  }
  q.style(h, 4, -7, -1, -1, -1);
  q.print(h, "Red on a transparent background\n");

  // A font of each family code, in a second column.
  const char* families[] = {"", "1 roman", "2 swiss", "3 OEM modern", "4 OEM script", "5 OEM roman",
                            "6 system fixed", "7 modern"};
  q.style(h, 0, 7, -1, -1, -1);
  for (int code = 1; code <= 7; ++code) {
    q.font(h, 20, 0, code == 2 ? 700 : 400, code == 5 ? 1 : 0, static_cast<int16_t>(code));
    q.moveTo(h, 330, static_cast<int16_t>(64 + (code - 1) * 24));
    q.print(h, "Family ");
    q.print(h, families[code]);
  }
  q.font(h, 0, 0, 400, 0, 6);

  // Rectangles: a solid fill and the six hatches (hatch n is style n - 1).
  const int16_t hatchColours[] = {0, 2, 3, 4, 5, 1, 0};
  for (int hatch = 0; hatch <= 6; ++hatch) {
    q.style(h, hatchColours[hatch], static_cast<int16_t>(hatch == 0 ? 6 : 7), 0, static_cast<int16_t>(hatch), 1);
    q.moveTo(h, static_cast<int16_t>(10 + hatch * 60), 260);
    q.rect(h, 50, 40);
  }

  // Lines in the five pen styles and a wide pen.
  for (int pen = 0; pen <= 5; ++pen) {
    q.style(h, static_cast<int16_t>(pen == 5 ? 4 : 0), 7, static_cast<int16_t>(pen == 5 ? 0 : pen), 0,
            static_cast<int16_t>(pen == 5 ? 4 : 1));
    const int16_t y = static_cast<int16_t>(320 + pen * 12);
    q.moveTo(h, 10, y);
    q.lineTo(h, 200, y);
  }

  // Arcs and an ellipse, pies in colours and hatches.
  q.style(h, 1, 7, 0, 0, 2);
  q.moveTo(h, 260, 360);
  q.arc(h, 40, 40, 0, 90);
  q.style(h, 4, 7, 0, 0, 1);
  q.arc(h, 50, 25, 90, 270);
  q.style(h, 2, 7, 2, 0, 1);
  q.arc(h, 60, 30, 0, 0);
  const int16_t pieColours[] = {4, 2, 1, 6};
  for (int i = 0; i < 4; ++i) {
    q.style(h, 0, pieColours[i], 0, static_cast<int16_t>(i == 3 ? 5 : 0), 1);
    q.moveTo(h, 400, 370);
    q.pie(h, 45, static_cast<int16_t>(i * 90), static_cast<int16_t>(i * 90 + 90));
  }

  // A bitmap file.
  q.style(h, 0, 7, 0, 0, 1);
  q.moveTo(h, 480, 330);
  q.drawBitmap(h, bitmap.c_str());
  q.moveTo(h, 470, 390);
  q.print(h, "a bitmap file");

  // More lines below the window, so that the view can scroll.
  q.locate(h, 0, 27);
  q.style(h, 5, 7, -1, -1, -1);
  for (int i = 1; i <= 6; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Line %d of the text below\tthe first page\n", i);
    q.print(h, line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string output = argc > 1 ? argv[1] : "qwin-look.png";
  if (argc > 2 || output == "--help" || output == "-h") {
    std::fprintf(stderr, "usage: qwin-look [OUTPUT.png]\n");
    return 2;
  }
  if (!startup(argc, argv)) {
    std::fprintf(stderr, "qwin-look: the window system cannot start\n");
    return 1;
  }
  Qwin q{};
  if (!load(&q)) return 1;
  const std::string bitmap = "/tmp/qwin-look-" + std::to_string(getpid()) + ".bmp";
  if (!writeBitmap(bitmap)) {
    std::fprintf(stderr, "qwin-look: cannot write %s\n", bitmap.c_str());
    return 1;
  }
  int rc = 1;
  if (q.createWindow(programInstance(), 0, 0, 640, 480) != 0) {
    const Hwnd h = getActiveWindow();
    drawSample(q, h, bitmap);
    // Scroll down by 64 pixels; then repaint everything from the repaint list.
    q.scroll(h, WM_VSCROLL, SB_THUMBPOSITION, 64);
    invalidateRect(h, nullptr, true);
    updateWindow(h);
    if (saveWindowImage(h, output)) {
      std::printf("%s\n", output.c_str());
      rc = 0;
    } else {
      std::fprintf(stderr, "qwin-look: cannot write %s\n", output.c_str());
    }
    q.deleteWindow(h);
    destroyWindow(h);
  } else {
    std::fprintf(stderr, "qwin-look: cannot create the window\n");
  }
  std::remove(bitmap.c_str());
  q.wep(0);
  shutdown();
  return rc;
}
