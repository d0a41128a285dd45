#include "platform/printer.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

#include "platform/charset.h"

namespace corvane::win::detail {
namespace {

class QtPrinter : public PrinterDevice {
 public:
  explicit QtPrinter(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
    printer_->setResolution(kPrinterDpi);
    printer_->setFullPage(false);
    const QRect page = printer_->pageLayout().paintRectPixels(kPrinterDpi);
    pagePixels = page.size();
    const QRectF mm = printer_->pageLayout().paintRect(QPageLayout::Millimeter);
    widthMm = static_cast<int>(std::lround(mm.width()));
    heightMm = static_cast<int>(std::lround(mm.height()));
    color = printer_->colorMode() == QPrinter::Color;
    exponentX = scalingExponent(dpiX);
    exponentY = scalingExponent(dpiY);
  }
  ~QtPrinter() override {
    if (painter_) abortDoc();
  }

  bool startDoc(const std::string& utf8Name) override {
    if (painter_) return false;
    printer_->setDocName(QString::fromStdString(utf8Name));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
      painter_.reset();
      return false;
    }
    pages_ = 0;
    return true;
  }
  bool printPage(const QImage& page) override {
    if (!painter_) return false;
    if (pages_ > 0 && !printer_->newPage()) return false;
    painter_->drawImage(QPoint(0, 0), page);
    ++pages_;
    return true;
  }
  bool endDoc() override {
    if (!painter_) return false;
    bool ok = painter_->end();
    painter_.reset();
    return ok;
  }
  void abortDoc() override {
    if (!painter_) return;
    printer_->abort();
    painter_->end();
    painter_.reset();
  }

 private:
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  int pages_ = 0;
};

}  // namespace

int scalingExponent(int dpi) {
  if (dpi <= 96) return 0;
  return static_cast<int>(std::lround(std::log2(dpi / 96.0)));
}

std::unique_ptr<PrinterDevice> openPrinter(const std::string& driver, const std::string& device,
                                           const std::string& port) {
  if (charset::ansiUpper(driver) == "PDF") {
    if (port.empty()) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(port));
    printer->setColorMode(QPrinter::Color);
    return std::make_unique<QtPrinter>(std::move(printer));
  }
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(device));
  if (info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (!printer->isValid()) return nullptr;
  return std::make_unique<QtPrinter>(std::move(printer));
}

}  // namespace corvane::win::detail
