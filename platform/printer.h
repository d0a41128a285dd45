// Printers behind the printer contexts: Qt's PDF printer writing to a file,
// or a system (CUPS) printer by name. Not exported.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <string>

namespace corvane::win::detail {

// Printers work at this resolution whatever the device offers, so that
// page images stay a sensible size and output looks the same everywhere.
inline constexpr int kPrinterDpi = 300;

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  int dpiX = kPrinterDpi;
  int dpiY = kPrinterDpi;
  QSize pagePixels;  // printable area
  int widthMm = 0;
  int heightMm = 0;
  bool color = true;
  // GETSCALINGFACTOR: powers of two that bring a 96-dpi picture to about
  // its size on paper.
  int exponentX = 0;
  int exponentY = 0;
  virtual bool startDoc(const std::string& utf8Name) = 0;
  virtual bool printPage(const QImage& page) = 0;
  virtual bool endDoc() = 0;
  virtual void abortDoc() = 0;
};

// driver "PDF": a PDF file named by port; anything else: the system printer
// named by device. Null when the printer does not exist.
std::unique_ptr<PrinterDevice> openPrinter(const std::string& driver, const std::string& device,
                                           const std::string& port);
// The exponent for a resolution: round(log2(dpi / 96)), at least 0.
int scalingExponent(int dpi);

}  // namespace corvane::win::detail
