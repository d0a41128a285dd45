// Printers behind the printer contexts: Qt's PDF printer writing to a file,
// or a system (CUPS) printer by name. Not exported.
//
// A printer context draws through a QPainter on the printer (print_paint.h):
// text stays text in the fonts the program chose, lines and shapes become
// vector paths. Coordinates are printer dots at kPrinterDpi.
#pragma once

#include <QPageSize>
#include <QPoint>
#include <QSize>
#include <memory>
#include <string>

class QPainter;

namespace corvane::win::detail {

// Printers work at this resolution whatever the device offers, so that
// programs see the same page everywhere.
inline constexpr int kPrinterDpi = 300;

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  int dpiX = kPrinterDpi;
  int dpiY = kPrinterDpi;
  QSize pagePixels;  // printable area
  QPoint offset;     // the printable area's top-left corner on the paper, in dots
  QSize paperPixels; // the whole paper
  int widthMm = 0;
  int heightMm = 0;
  bool color = true;
  std::string paper;  // the paper in use, as QPageSize names it ("A4")
  // GETSCALINGFACTOR: powers of two that bring a 96-dpi picture to about
  // its size on paper.
  int exponentX = 0;
  int exponentY = 0;
  virtual bool startDoc(const std::string& utf8Name) = 0;
  // The painter of the page being drawn, its origin at the printable area's
  // top-left corner; the page begins with the first call after startDoc or
  // endPage. Null outside a document.
  virtual QPainter* page() = 0;
  // Ends the page; a page nothing was drawn on comes out blank.
  virtual bool endPage() = 0;
  virtual bool endDoc() = 0;
  // Abandons the document: nothing of it comes out.
  virtual void abortDoc() = 0;
};

// driver "PDF": a PDF file named by port; anything else: the system printer
// named by device. `paper` names the paper (any case: "A4", "Letter",
// "Legal" ... every key of QPageSize); empty: the system's default (the
// CUPS printer's own, for PDF the paper of the locale's LC_PAPER, else A4).
// Null when the printer or the paper does not exist.
std::unique_ptr<PrinterDevice> openPrinter(const std::string& driver, const std::string& device,
                                           const std::string& port, const std::string& paper);
// The exponent for a resolution: round(log2(dpi / 96)), at least 0.
int scalingExponent(int dpi);
// The paper called `name` (any case); false for an unknown name.
bool paperByName(const std::string& name, QPageSize* out);
// The paper of the locale (LC_PAPER), A4 when it names none.
QPageSize localePaper();

}  // namespace corvane::win::detail
