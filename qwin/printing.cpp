// Print jobs: the printer page as one page (band by band), an edit
// control's lines page by page, the Stop dialog and the abort procedure
// that keeps the application's messages flowing meanwhile.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "qwin/device_entry.h"
#include "qwin/library.h"
#include "qwin/resources.h"

namespace qwin {

using namespace corvane::win;

namespace {

constexpr char kDocumentName[] = "qPrint";
constexpr int kDocumentNameLength = 6;
constexpr int kEditLineMax = 80;  // the characters of a line that are printed

int abortProcAdapter(uint16_t hdc, int code) { return printAbortProc(hdc, static_cast<int16_t>(code)); }

LResult stopDialogAdapter(Hwnd dialog, uint16_t message, WParam wParam, LParam lParam) {
  return printDialogProc(dialog, message, wParam, lParam);
}

// The printer of win.ini as a printer device context; 0 when there is none.
Hdc createPrinterDC() {
  DeviceEntry entry;
  if (readDeviceEntry(&entry) != DeviceStatus::Ok) return 0;
  PrinterSetup setup;
  setup.paper = entry.paper.c_str();
  return createDC(entry.driver.c_str(), entry.device.c_str(), entry.port.c_str(), &setup);
}

// The start of a job: the Stop dialog owned by `owner`, `disable` disabled
// (and enabled again at the end only when it was enabled before).
void beginJob(Hdc dc, Hwnd owner, Hwnd disable) {
  Library& l = lib();
  l.printerDC = dc;
  l.cancelled = false;
  l.disabledWindow = disable && !enableWindow(disable, false) ? disable : 0;
  const std::vector<uint8_t>* tmpl = dialogResource("PRINTDLGBOX");
  l.abortDialog = tmpl ? createDialogIndirect(l.instance, tmpl->data(), tmpl->size(), owner, stopDialogAdapter) : 0;
}

// Gives the window back that the job disabled.
void enableDisabledWindow() {
  Library& l = lib();
  if (l.disabledWindow) enableWindow(l.disabledWindow, true);
  l.disabledWindow = 0;
}

void endJob() {
  Library& l = lib();
  if (!l.cancelled) {
    enableDisabledWindow();
    if (l.abortDialog) destroyWindow(l.abortDialog);
  }
  l.abortDialog = 0;
  l.disabledWindow = 0;
  deleteDC(l.printerDC);
  l.printerDC = 0;
}

bool jobRunning() { return lib().abortDialog != 0 || lib().printerDC != 0; }

// After a printed page: what was printed goes; what was written into the
// page while the job ran (a handler's LPRINT) stays for the next page.
void dropPrinted(uint32_t printed) {
  OutputWindow* page = lookupWindow(kPrinterPage);
  if (!page) return;
  if (page->list.length() <= printed) {
    clearWindow(kPrinterPage);
    return;
  }
  page->list.dropFront(printed);
}

}  // namespace

int16_t printPage(uint16_t owner) {
  Library& l = lib();
  if (jobRunning()) return 0;
  OutputWindow* page = lookupWindow(kPrinterPage);
  if (!page) return 0;
  const Hdc dc = createPrinterDC();
  if (!dc) return 0;
  beginJob(dc, owner, owner);
  const int16_t index = 0;
  ColorRef probe = 0;
  const int16_t colour = escape(dc, GETCOLORTABLE, sizeof index, &index, &probe) > 0 ? 1 : 0;
  escape(dc, SETABORTPROC, 0, reinterpret_cast<const void*>(abortProcAdapter), nullptr);
  bool failed = escape(dc, STARTDOC, kDocumentNameLength, kDocumentName, nullptr) <= 0;
  // The page as it is now is what this job prints.
  const uint32_t printed = page->list.length();
  if (!failed) {
    while (true) {
      if (escape(dc, NEXTBAND, 0, nullptr, &l.band) < 0) {
        failed = true;
        break;
      }
      if (l.band.empty() || l.cancelled) break;
      paint(kPrinterPage, dc, colour, printed);
      printAbortProc(dc, 0);
    }
  }
  if (!failed) failed = escape(dc, l.cancelled ? ABORTDOC : ENDDOC, 0, nullptr, nullptr) < 0;
  const bool done = !failed && !l.cancelled;
  endJob();
  if (done) dropPrinted(printed);
  return done ? 1 : 0;
}

void printEdit(uint16_t edit) {
  Library& l = lib();
  if (jobRunning()) return;
  const Hdc dc = createPrinterDC();
  if (!dc) return;
  beginJob(dc, edit, getParent(edit));
  const int16_t index = 0;
  ColorRef probe = 0;
  escape(dc, GETCOLORTABLE, sizeof index, &index, &probe);
  escape(dc, SETABORTPROC, 0, reinterpret_cast<const void*>(abortProcAdapter), nullptr);
  int result = 1;
  if (escape(dc, STARTDOC, kDocumentNameLength, kDocumentName, nullptr) > 0) {
    TextMetric tm;
    getTextMetrics(dc, &tm);
    const int lineHeight = std::max(1, tm.height + tm.externalLeading);
    const int linesPerPage = std::max(1, getDeviceCaps(dc, VERTRES) / lineHeight);
    setTextAlign(dc, TA_BASELINE);
    const int lines = static_cast<int>(sendMessage(edit, EM_GETLINECOUNT, 0, 0));
    int pageLine = 1;
    result = 0;
    // The first word of the buffer tells the control how much it takes;
    // the line comes back without a NUL, which the byte after it holds.
    char line[kEditLineMax + 1];
    for (int i = 0; i < lines; ++i) {
      std::memset(line, 0, sizeof line);
      line[0] = static_cast<char>(kEditLineMax & 0xFF);
      line[1] = static_cast<char>(kEditLineMax >> 8);
      const int n = std::clamp(static_cast<int>(sendMessage(edit, EM_GETLINE, static_cast<WParam>(i),
                                                            reinterpret_cast<LParam>(line))),
                               0, kEditLineMax);
      line[n] = 0;
      if (n > 0) tabbedTextOut(dc, 0, pageLine * lineHeight, line, n, 0, nullptr, 0);
      if (++pageLine > linesPerPage) {
        result = escape(dc, NEWFRAME, 0, nullptr, nullptr);
        pageLine = 1;
        if (result < 0 || l.cancelled) break;
      }
    }
  }
  if (result >= 0 && !l.cancelled && escape(dc, NEWFRAME, 0, nullptr, nullptr) > 0) {
    escape(dc, ENDDOC, 0, nullptr, nullptr);
  }
  endJob();
}

int16_t printDialogProc(uint16_t dialog, uint16_t message, uint16_t, intptr_t) {
  Library& l = lib();
  switch (message) {
    case WM_INITDIALOG:
      setWindowText(dialog, "Printer");
      enableMenuItem(getSystemMenu(dialog, false), SC_CLOSE, MF_GRAYED);
      return 1;
    case WM_COMMAND:
      // Stop: the window the job disabled is itself again at once.
      l.cancelled = true;
      enableDisabledWindow();
      destroyWindow(dialog);
      if (l.abortDialog == dialog) l.abortDialog = 0;
      return 1;
    default:
      return 0;
  }
}

int16_t printAbortProc(uint16_t, int16_t) {
  Library& l = lib();
  std::set<Hwnd> painted;
  Msg m;
  while (!l.cancelled && peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The main message loop ends on it.
      postQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // A window that does not validate itself would be painted for ever.
    if (m.message == WM_PAINT && !painted.insert(m.hwnd).second) break;
    // The Stop dialog's keys (and any other dialog's) go through the
    // dialog manager.
    if (isAnyDialogMessage(&m)) continue;
    translateMessage(m);
    dispatchMessage(m);
  }
  return l.cancelled ? 0 : 1;
}

}  // namespace qwin
