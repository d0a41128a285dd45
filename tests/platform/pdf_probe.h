// Reads a PDF file back for the printing tests (poppler): pages, paper,
// text, fonts, a rendering, and what the page descriptions contain.
#pragma once

#include <QImage>
#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

namespace Poppler {
class Document;
}

namespace corvane::testing {

class PdfProbe {
 public:
  explicit PdfProbe(const std::string& path);
  ~PdfProbe();
  PdfProbe(const PdfProbe&) = delete;
  PdfProbe& operator=(const PdfProbe&) = delete;

  bool ok() const { return document_ != nullptr; }
  int pages() const;
  // The paper of a page in points (1/72 inch).
  QSizeF pageSize(int page = 0) const;
  // The text of a page as pdftotext reads it.
  std::string text(int page = 0) const;
  // The fonts the file uses, and whether each is embedded.
  std::vector<std::pair<std::string, bool>> fonts() const;
  // A part of a page rendered without anti-aliasing at `dpi`, in pixels of
  // that resolution from the paper's top-left corner.
  QImage render(int page, int dpi, int x, int y, int width, int height) const;
  // Every page description (content stream), inflated, one after the other.
  std::string contents() const;
  // How many images the file holds.
  int images() const;

 private:
  std::string path_;
  std::string raw_;
  std::unique_ptr<Poppler::Document> document_;
};

}  // namespace corvane::testing
