/*
 * Prints through Qt's QPrinter and QPainter, either to a PDF file or to a system printer.
 * openPrinter picks the printer and its paper, and QtPrinter then reads the page metrics from it
 * once, on construction. A document runs from startDoc through page and endPage for each page to
 * endDoc or abortDoc; it is open exactly while painter_ exists. PDF output grows in a temporary
 * file, which takes its final name in endDoc after the painter has finished.
 */
#include "platform/printer.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/charset.h"

namespace corvane::win::detail {
namespace {

// The n-th file name of a PDF port: the port itself, then NAME-2.EXT ...
std::string numberedFile(const std::string& port, int n) {
  if (n <= 1) return port;
  const size_t slash = port.rfind('/');
  const size_t dot = port.rfind('.');
  // A dot counts as an extension only inside the last path component and not as its first
  // character: "/x/out.pdf" gives "/x/out-2.pdf", but "/a.b/out" gives "/a.b/out-2" and "/x/.pdf"
  // gives "/x/.pdf-2".
  const bool hasExtension = dot != std::string::npos && dot > 0 &&
                            (slash == std::string::npos || dot > slash + 1);
  const std::string stem = hasExtension ? port.substr(0, dot) : port;
  const std::string extension = hasExtension ? port.substr(dot) : std::string();
  return stem + "-" + std::to_string(n) + extension;
}

constexpr int kMaxNumberedFiles = 100000;

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class QtPrinter : public PrinterDevice {
 public:
  QtPrinter(std::unique_ptr<QPrinter> printer, std::string pdfPort)
      : printer_(std::move(printer)), pdfPort_(std::move(pdfPort)) {
    printer_->setResolution(kPrinterDpi);
    // Puts the painter's origin at the printable area's corner instead of the paper's, which is
    // why offset is kept separately.
    printer_->setFullPage(false);
    const QPageLayout layout = printer_->pageLayout();
    const QRect paint = layout.paintRectPixels(kPrinterDpi);
    pagePixels = paint.size();
    offset = paint.topLeft();
    paperPixels = layout.fullRectPixels(kPrinterDpi).size();
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    widthMm = static_cast<int>(std::lround(mm.width()));
    heightMm = static_cast<int>(std::lround(mm.height()));
    color = printer_->colorMode() == QPrinter::Color;
    paper = layout.pageSize().key().toStdString();
    exponentX = scalingExponent(dpiX);
    exponentY = scalingExponent(dpiY);
  }
  ~QtPrinter() override {
    if (painter_) abortDoc();
  }

  bool startDoc(const std::string& utf8Name) override {
    if (painter_) return false;
    printer_->setDocName(QString::fromStdString(utf8Name));
    // The output name must be set before begin(), which starts writing the document.
    if (pdf() && !makeTemporaryFile()) return false;
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
      painter_.reset();
      dropTemporaryFile();
      return false;
    }
    pagesEnded_ = 0;
    pageOpen_ = true;  // begin() opened the first page
    return true;
  }
  // Starts a page only when it is needed. endPage merely closes the current one, so the last
  // endPage before endDoc leaves no extra blank page behind.
  QPainter* page() override {
    if (!painter_) return nullptr;
    if (!pageOpen_) {
      if (pagesEnded_ > 0 && !printer_->newPage()) return nullptr;
      pageOpen_ = true;
    }
    return painter_.get();
  }
  bool endPage() override {
    // Opens the page if nothing was drawn on it, so two endPage calls in a row bring out a blank
    // second page.
    if (!page()) return false;
    pageOpen_ = false;
    ++pagesEnded_;
    return true;
  }
  bool endDoc() override {
    if (!painter_) return false;
    // The PDF is complete only after end(), so publishing has to follow it, and a failed end()
    // publishes nothing.
    bool ok = painter_->end();
    painter_.reset();
    if (pdf()) ok = ok && publish();
    // After a successful link this removes the second name of the same file; after a rename the
    // old name is already gone.
    dropTemporaryFile();
    return ok;
  }
  void abortDoc() override {
    if (!painter_) return;
    printer_->abort();
    painter_->end();
    painter_.reset();
    dropTemporaryFile();
  }

 private:
  bool pdf() const { return !pdfPort_.empty(); }

  // The document is written beside the port under a name of its own and
  // takes the port's name (or the next free numbered one) only when it is
  // complete, so that a stopped or failed job leaves no file behind and no
  // job replaces another's file.
  bool makeTemporaryFile() {
    // The temporary file goes into the port's own folder because link() and rename() work only
    // within one file system.
    const std::string folder = QFileInfo(QString::fromStdString(pdfPort_)).absolutePath().toStdString();
    std::vector<char> name(folder.begin(), folder.end());
    static const char kPattern[] = "/.corvane-print-XXXXXX.pdf";
    // sizeof counts the terminating NUL too, which mkstemps needs. The 4 below is the length of
    // ".pdf", the part after the X's that stays unchanged.
    name.insert(name.end(), kPattern, kPattern + sizeof kPattern);
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return false;
    ::close(fd);
    temporary_ = name.data();
    printer_->setOutputFileName(QString::fromStdString(temporary_));
    return true;
  }
  void dropTemporaryFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  bool publish() {
    for (int n = 1; n <= kMaxNumberedFiles; ++n) {
      const std::string target = numberedFile(pdfPort_, n);
      // link() never replaces a file, so two jobs at once cannot take the
      // same name.
      if (::link(temporary_.c_str(), target.c_str()) == 0) return true;
      if (errno == EEXIST) continue;
      // A file system without hard links: take the name if it is free.
      if (exists(target)) continue;
      return ::rename(temporary_.c_str(), target.c_str()) == 0;
    }
    return false;
  }

  // Declared before painter_ and so destroyed after it: a painter must not outlive its device.
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  std::string pdfPort_;  // the PDF file asked for; empty for a system printer
  std::string temporary_;
  int pagesEnded_ = 0;
  bool pageOpen_ = false;
};

}  // namespace

int scalingExponent(int dpi) {
  if (dpi <= 96) return 0;
  // For 300 dpi log2(3.125) is about 1.64, which rounds to 2: a 96-dpi picture grows fourfold.
  return static_cast<int>(std::lround(std::log2(dpi / 96.0)));
}

bool paperByName(const std::string& name, QPageSize* out) {
  const QString wanted = QString::fromStdString(name).trimmed();
  if (wanted.isEmpty()) return false;
  for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
    const auto pageId = static_cast<QPageSize::PageSizeId>(id);
    // Custom stands for no fixed size, so it cannot be chosen by name.
    if (pageId == QPageSize::Custom) continue;
    if (QPageSize::key(pageId).compare(wanted, Qt::CaseInsensitive) == 0) {
      *out = QPageSize(pageId);
      return true;
    }
  }
  return false;
}

QPageSize localePaper() {
  int width = 0, height = 0;
  if (locale_t locale = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
    // glibc answers these two items with the number itself in the pointer.
    width = static_cast<int>(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
    height = static_cast<int>(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
    ::freelocale(locale);
  }
  if (width <= 0 || height <= 0) return QPageSize(QPageSize::A4);
  // The locale gives whole millimetres, so 216 x 279 is still matched to Letter, which is 215.9 x
  // 279.4.
  return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

std::unique_ptr<PrinterDevice> openPrinter(const std::string& driver, const std::string& device,
                                           const std::string& port, const std::string& paper) {
  QPageSize size;
  if (!paper.empty() && !paperByName(paper, &size)) return nullptr;
  if (charset::ansiUpper(driver) == "PDF") {
    if (port.empty()) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setColorMode(QPrinter::Color);
    if (!printer->setPageSize(paper.empty() ? localePaper() : size)) return nullptr;
    // The paper must be set by now, since the constructor reads the layout.
    return std::make_unique<QtPrinter>(std::move(printer), port);
  }
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(device));
  if (info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (!printer->isValid()) return nullptr;
  if (!paper.empty() && !printer->setPageSize(size)) return nullptr;
  return std::make_unique<QtPrinter>(std::move(printer), std::string());
}

}  // namespace corvane::win::detail
