// The window and graphics statements: clearing, the text position,
// colours, pen and font, the primitives, bitmaps and mapping modes on the
// main window and the printer page, the mouse position, the window cursor,
// the size and visibility of program windows, the timer and END.
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

constexpr int16_t kKeepPen = -1;
// CONVERT1's direction from client pixels to logical units.
constexpr int16_t kPixelsToLogical = 2;
// Target bits of the drawing statements.
constexpr uint16_t kTargetMain = 1;
constexpr uint16_t kTargetPrinter = 2;

uint16_t mainWindow(Call& c) { return c.rt.host.mainWindow(); }
const QwinExports& qwin(Call& c) { return c.rt.qwin; }

// The target bits of a drawing statement: on top of the stack (variant 0)
// or the variant itself.
uint16_t targets(Call& c) {
  return c.variant() == PV_TARGET_ON_STACK ? c.m.popWord() : uint16_t{c.variant()};
}

// Calls `draw` for the main window, then the printer page, as the target
// bits ask. The arguments are popped before.
template <typename Draw>
void onTargets(Call& c, uint16_t bits, Draw draw) {
  if (bits & kTargetMain) draw(mainWindow(c));
  if (bits & kTargetPrinter) draw(uint16_t{QWIN_PRINTER_PAGE});
}

// CLS [brush]: clears the main window; a brush other than -1 becomes its
// background.
uint16_t cls(Call& c) {
  int16_t brush = c.m.popInteger();
  qwin(c).clearWindow(mainWindow(c));
  if (brush != kKeepBackground) qwin(c).background(mainWindow(c), brush);
  return 0;
}

uint16_t locate(Call& c) {
  int16_t row = c.m.popInteger();
  int16_t column = c.m.popInteger();
  qwin(c).locate(mainWindow(c), column, row);
  return 0;
}

// END / STOP [program name]: without a name the main window is asked to
// close and the run ends; with one, that program's windows are asked to
// close and the run goes on.
uint16_t end(Call& c) {
  std::string name = c.popText();
  qwin(c).stopApp(mainWindow(c), name.c_str());
  return name.empty() ? 0xFFFF : 0;
}

uint16_t colour(Call& c) {
  int16_t background = c.m.popInteger();
  int16_t foreground = c.m.popInteger();
  qwin(c).style(mainWindow(c), foreground, background, kKeepPen, kKeepPen, kKeepPen);
  return 0;
}

// MOUSE button%, x%, y%: the last click's button (0 none, 1 left, 2 right,
// 3 middle) and position in the main window's content, in logical units.
// Each argument is where an Integer lives: a word index or, for a VAR
// parameter, an element reference.
uint16_t mouse(Call& c) {
  const uint16_t yAt = c.m.popWord();
  const uint16_t xAt = c.m.popWord();
  const uint16_t buttonAt = c.m.popWord();
  int16_t button = 0, x = 0, y = 0;
  if (c.m.mouseButton != 0) {
    int16_t h = 0, v = 0;
    qwin(c).getScroll(mainWindow(c), &h, &v);
    x = static_cast<int16_t>(static_cast<int16_t>(c.m.mousePosition & 0xFFFF) + h);
    y = static_cast<int16_t>(static_cast<int16_t>(static_cast<uint32_t>(c.m.mousePosition) >> 16) + v);
    qwin(c).convert(mainWindow(c), &x, &y, kPixelsToLogical);
    button = static_cast<int16_t>(-200 - c.m.mouseButton);
  }
  *c.m.wordsAt(c.m.locateWord(yAt)) = static_cast<uint16_t>(y);
  *c.m.wordsAt(c.m.locateWord(xAt)) = static_cast<uint16_t>(x);
  *c.m.wordsAt(c.m.locateWord(buttonAt)) = static_cast<uint16_t>(button);
  return 0;
}

uint16_t moveTo(Call& c) {
  uint16_t bits = targets(c);
  int16_t y = c.m.popInteger();
  int16_t x = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).moveTo(w, x, y); });
  return 0;
}

uint16_t lineTo(Call& c) {
  uint16_t bits = targets(c);
  int16_t y = c.m.popInteger();
  int16_t x = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).lineTo(w, x, y); });
  return 0;
}

// ARC radius, start, end: a circular arc about the current position.
uint16_t arc(Call& c) {
  uint16_t bits = targets(c);
  int16_t last = c.m.popInteger();
  int16_t first = c.m.popInteger();
  int16_t radius = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).arc(w, radius, radius, first, last); });
  return 0;
}

uint16_t pie(Call& c) {
  uint16_t bits = targets(c);
  int16_t last = c.m.popInteger();
  int16_t first = c.m.popInteger();
  int16_t radius = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).pie(w, radius, first, last); });
  return 0;
}

uint16_t rect(Call& c) {
  uint16_t bits = targets(c);
  int16_t height = c.m.popInteger();
  int16_t width = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).rect(w, width, height); });
  return 0;
}

uint16_t ellipse(Call& c) {
  uint16_t bits = targets(c);
  int16_t last = c.m.popInteger();
  int16_t first = c.m.popInteger();
  int16_t ry = c.m.popInteger();
  int16_t rx = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).arc(w, rx, ry, first, last); });
  return 0;
}

// STYLE pen, hatch, width: the pen and fill; the colours stay.
uint16_t style(Call& c) {
  uint16_t bits = targets(c);
  int16_t width = c.m.popInteger();
  int16_t hatch = c.m.popInteger();
  int16_t pen = c.m.popInteger();
  onTargets(c, bits,
            [&](uint16_t w) { qwin(c).style(w, kKeepColour, kKeepColour, pen, hatch, width); });
  return 0;
}

uint16_t font(Call& c) {
  uint16_t bits = targets(c);
  int16_t family = c.m.popInteger();
  int16_t flags = c.m.popInteger();
  int16_t weight = c.m.popInteger();
  int16_t width = c.m.popInteger();
  int16_t height = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).font(w, height, width, weight, flags, family); });
  return 0;
}

uint16_t bitmap(Call& c) {
  uint16_t bits = targets(c);
  std::string file = c.popText();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).drawBitmap(w, file.c_str()); });
  return 0;
}

uint16_t mapMode(Call& c) {
  uint16_t bits = targets(c);
  int16_t mode = c.m.popInteger();
  onTargets(c, bits, [&](uint16_t w) { qwin(c).mapMode(w, mode); });
  return 0;
}

uint16_t cursor(Call& c) {
  qwin(c).cursor(c.m.popInteger(), mainWindow(c));
  return 0;
}

// The window of SIZE and SHOW: the main window, or with a program name the
// top-level window of that program; 0 when it does not run (the statement
// then does nothing: handle 0 would name the window of the previous call).
uint16_t programWindow(Call& c, const std::string& name) {
  if (name.empty()) return mainWindow(c);
  return qwin(c).programWindow(mainWindow(c), name.c_str());
}

uint16_t size(Call& c) {
  std::string name = c.popText();
  int16_t height = c.m.popInteger();
  int16_t width = c.m.popInteger();
  int16_t y = c.m.popInteger();
  int16_t x = c.m.popInteger();
  if (uint16_t w = programWindow(c, name)) qwin(c).sizeWindow(w, x, y, width, height);
  return 0;
}

uint16_t show(Call& c) {
  std::string name = c.popText();
  int16_t command = c.m.popInteger();
  if (uint16_t w = programWindow(c, name)) qwin(c).showWindow(w, command);
  return 0;
}

uint16_t timer(Call& c) {
  qwin(c).setTimer(mainWindow(c), c.m.popInteger());
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_CLS, cls},         {PROC_LOCATE, locate},   {PROC_END, end},
    {PROC_COLOUR, colour},   {PROC_MOUSE, mouse},     {PROC_MOVETO, moveTo},
    {PROC_LINETO, lineTo},   {PROC_ARC, arc},         {PROC_PIE, pie},
    {PROC_RECT, rect},       {PROC_ELLIPSE, ellipse}, {PROC_STYLE, style},
    {PROC_FONT, font},       {PROC_BITMAP, bitmap},   {PROC_MAPMODE, mapMode},
    {PROC_CURSOR, cursor},   {PROC_SIZE, size},       {PROC_SHOW, show},
    {PROC_TIMER, timer},
};

}  // namespace

std::span<const ProcedureEntry> windowProcedures() { return kTable; }

}  // namespace corvane::runtime
