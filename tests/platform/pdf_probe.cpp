/*
 * Reads a PDF back in three independent ways. Poppler answers for pages, sizes, fonts and
 * renderings, the pdftotext program extracts text from the file by its path, and a plain search of
 * the raw bytes finds content streams and images. The constructor loads the bytes and the document
 * once, so a probe must be made after the file is finished. Without a document the poppler queries
 * return zero or empty values instead of failing.
 */
#include "tests/platform/pdf_probe.h"

#include <poppler-qt6.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvane::testing {

PdfProbe::PdfProbe(const std::string& path) : path_(path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  raw_ = bytes.str();
  if (!in) return;  // no file: not ok, and poppler says nothing
  document_ = Poppler::Document::load(QString::fromStdString(path));
  // A file that needs a password counts as unreadable, so ok() is false for it.
  if (document_ && document_->isLocked()) document_.reset();
}

// Defined here because the header only declares Poppler::Document, and unique_ptr needs the full
// type to delete it.
PdfProbe::~PdfProbe() = default;

int PdfProbe::pages() const { return document_ ? document_->numPages() : 0; }

QSizeF PdfProbe::pageSize(int page) const {
  if (!document_) return {};
  auto p = document_->page(page);
  return p ? p->pageSizeF() : QSizeF();
}

// Pages count from 0 here but from 1 in pdftotext, so page 0 becomes "-f 1 -l 1". The result is
// empty when the tool cannot run.
std::string PdfProbe::text(int page) const {
  // pdftotext, keeping the layout of the lines.
  const std::string command = "pdftotext -q -layout -f " + std::to_string(page + 1) + " -l " +
                              std::to_string(page + 1) + " '" + path_ + "' -";
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    ::pclose(pipe);
  }
  return out;
}

std::vector<std::pair<std::string, bool>> PdfProbe::fonts() const {
  std::vector<std::pair<std::string, bool>> out;
  if (!document_) return out;
  for (const Poppler::FontInfo& f : document_->fonts()) {
    out.emplace_back(f.name().toStdString(), f.isEmbedded());
  }
  return out;
}

QImage PdfProbe::render(int page, int dpi, int x, int y, int width, int height) const {
  if (!document_) return {};
  // Without smoothing, edges stay hard, so callers can compare single pixels as black or white.
  document_->setRenderHint(Poppler::Document::Antialiasing, false);
  document_->setRenderHint(Poppler::Document::TextAntialiasing, false);
  auto p = document_->page(page);
  if (!p) return {};
  return p->renderToImage(dpi, dpi, x, y, width, height).convertToFormat(QImage::Format_RGB32);
}

namespace {

// The inflated bytes of a deflated stream; empty when it is not one.
std::string inflated(const char* data, size_t size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(size);
  char chunk[65536];
  int status = Z_OK;
  // Each turn yields up to 64 KB. Truncated or foreign data ends the loop with a status other than
  // Z_STREAM_END, and the partial output is dropped.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : std::string();
}

}  // namespace

std::string PdfProbe::contents() const {
  // Qt writes each page description as a deflated stream; keep those that
  // draw (text or paths).
  std::string out;
  size_t at = 0;
  while ((at = raw_.find("stream", at)) != std::string::npos) {
    size_t begin = at + 6;
    if (raw_.compare(begin, 2, "\r\n") == 0) {
      begin += 2;
    } else if (begin < raw_.size() && raw_[begin] == '\n') {
      begin += 1;
    } else {
      // The word was not followed by a line end, so it opens no stream; the search goes on behind
      // it.
      at = begin;
      continue;
    }
    const size_t end = raw_.find("endstream", begin);
    if (end == std::string::npos) break;
    const std::string plain = inflated(raw_.data() + begin, end - begin);
    if (plain.find(" Tj") != std::string::npos || plain.find(" m\n") != std::string::npos) {
      out += plain;
      out += '\n';
    }
    // Skips the 9 letters of "endstream", whose tail would otherwise match as a new "stream".
    at = end + 9;
  }
  return out;
}

int PdfProbe::images() const {
  int n = 0;
  for (size_t at = 0; (at = raw_.find("/Subtype /Image", at)) != std::string::npos; ++at) ++n;
  return n;
}

}  // namespace corvane::testing
