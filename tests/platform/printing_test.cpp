// Printing into PDF files, read back with poppler: text stays text in its
// fonts, shapes are paths drawn under the screen's geometry rules, the
// paper comes from the setup or the locale, and jobs never replace a file.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/platform/pdf_probe.h"
#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

using corvane::testing::PdfProbe;

class PrintingTest : public PlatformTest {
 protected:
  void SetUp() override {
    folder = ::testing::TempDir() + "corvane_printing_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string cmd = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    pdf = folder + "/page.pdf";
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
      }
      closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string folder, pdf;
};

// One job of one page with `text` at (100, 100).
void printOnePage(const std::string& port, const char* text) {
  Hdc dc = createDC("PDF", "Office", port.c_str());
  ASSERT_NE(dc, 0);
  ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
  textOut(dc, 100, 100, text, static_cast<int>(std::string(text).size()));
  EXPECT_GT(escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  deleteDC(dc);
}

TEST_F(PrintingTest, TextStaysTextAndShapesArePaths) {
  Hdc dc = createDC("PDF", "Office", pdf.c_str());
  ASSERT_NE(dc, 0);
  ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
  Rect band;
  ASSERT_GT(escape(dc, NEXTBAND, 0, nullptr, &band), 0);
  selectObject(dc, getStockObject(SYSTEM_FIXED_FONT));
  textOut(dc, 100, 100, "Corvane prints text", 19);
  Hfont serif = createFont(-80, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 2,
                           VARIABLE_PITCH | FF_ROMAN, nullptr);
  const Hgdiobj old = selectObject(dc, serif);
  textOut(dc, 100, 300, "in the fonts it chose", 21);
  selectObject(dc, old);
  deleteObject(serif);
  rectangle(dc, 100, 500, 1100, 900);
  ellipse(dc, 1200, 500, 1600, 900);
  moveTo(dc, 100, 1000);
  lineTo(dc, 2000, 1200);
  ASSERT_GT(escape(dc, NEXTBAND, 0, nullptr, &band), 0);
  EXPECT_TRUE(band.empty());
  textOut(dc, 100, 100, "page two", 8);
  ASSERT_GT(escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  for (int i = 0; i < 40; ++i) textOut(dc, 100, 100 + 70 * i, "a third page of text lines", 26);
  ASSERT_GT(escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  ASSERT_GT(escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  deleteDC(dc);

  PdfProbe probe(pdf);
  ASSERT_TRUE(probe.ok());
  EXPECT_EQ(probe.pages(), 3);
  const std::string first = probe.text(0);
  EXPECT_NE(first.find("Corvane prints text"), std::string::npos) << first;
  EXPECT_NE(first.find("in the fonts it chose"), std::string::npos) << first;
  EXPECT_NE(probe.text(1).find("page two"), std::string::npos);
  bool terminus = false, serifFont = false;
  for (const auto& [name, embedded] : probe.fonts()) {
    EXPECT_TRUE(embedded) << name;
    terminus = terminus || name.find("Terminus") != std::string::npos;
    serifFont = serifFont || name.find("LiberationSerif") != std::string::npos;
  }
  EXPECT_TRUE(terminus && serifFont);
  EXPECT_EQ(probe.images(), 0) << "no page is a picture";
  const std::string contents = probe.contents();
  EXPECT_NE(contents.find(" m\n"), std::string::npos) << "shapes are paths";
  EXPECT_NE(contents.find(" c\n"), std::string::npos) << "the ellipse is made of curves";
  std::FILE* f = std::fopen(pdf.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_LT(std::ftell(f), 200 * 1024) << "three pages of text and lines stay small";
  std::fclose(f);
}

TEST_F(PrintingTest, ThePaperComesFromTheSetupOrTheLocale) {
  struct Case {
    const char* paper;
    double width, height;  // points
    Point dots;            // GETPHYSPAGESIZE at 300 dpi
  } cases[] = {
      {nullptr, 595, 842, {2479, 3508}},  // the tests' locale (C) names A4
      {"", 595, 842, {2479, 3508}},
      {"letter", 612, 792, {2550, 3300}},
      {"Legal", 612, 1008, {2550, 4200}},
      {"A5", 420, 595, {1750, 2479}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper ? c.paper : "(none)");
    PrinterSetup setup;
    setup.paper = c.paper;
    Hdc ic = createIC("PDF", "Office", pdf.c_str(), &setup);
    ASSERT_NE(ic, 0);
    Point paper;
    EXPECT_GT(escape(ic, GETPHYSPAGESIZE, 0, nullptr, &paper), 0);
    EXPECT_EQ(paper, c.dots);
    EXPECT_LT(getDeviceCaps(ic, HORZRES), c.dots.x) << "the printable area lies inside";
    deleteDC(ic);
    std::remove(pdf.c_str());
    Hdc dc = createDC("PDF", "Office", pdf.c_str(), &setup);
    ASSERT_NE(dc, 0);
    ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
    ASSERT_GT(escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    deleteDC(dc);
    PdfProbe probe(pdf);
    EXPECT_NEAR(probe.pageSize().width(), c.width, 1);
    EXPECT_NEAR(probe.pageSize().height(), c.height, 1);
  }
  PrinterSetup unknown;
  unknown.paper = "Napkin";
  EXPECT_EQ(createIC("PDF", "Office", pdf.c_str(), &unknown), 0) << "an unknown paper is no printer";
  EXPECT_EQ(createDC("PDF", "Office", pdf.c_str(), &unknown), 0);
}

TEST_F(PrintingTest, JobsIntoOnePortNeverReplaceAFile) {
  printOnePage(pdf, "job one");
  printOnePage(pdf, "job two");
  printOnePage(folder + "/noext", "no extension");
  printOnePage(folder + "/noext", "no extension again");
  // A job stopped on the way leaves nothing behind.
  Hdc dc = createDC("PDF", "Office", pdf.c_str());
  ASSERT_NE(dc, 0);
  ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
  textOut(dc, 100, 100, "stopped", 7);
  EXPECT_GT(escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
  ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
  deleteDC(dc);  // the second document is abandoned with its context
  printOnePage(pdf, "job three");
  EXPECT_EQ(files(), (std::vector<std::string>{"noext", "noext-2", "page-2.pdf", "page-3.pdf", "page.pdf"}));
  EXPECT_NE(PdfProbe(pdf).text().find("job one"), std::string::npos);
  EXPECT_NE(PdfProbe(folder + "/page-2.pdf").text().find("job two"), std::string::npos);
  EXPECT_NE(PdfProbe(folder + "/page-3.pdf").text().find("job three"), std::string::npos);
  // A folder that does not exist cannot take a job.
  Hdc nowhere = createDC("PDF", "Office", (folder + "/missing/page.pdf").c_str());
  ASSERT_NE(nowhere, 0);
  EXPECT_LT(escape(nowhere, STARTDOC, 6, "qPrint", nullptr), 0);
  deleteDC(nowhere);
}

struct Tools {
  explicit Tools(Hdc dc, Hpen p, Hbrush b) : hdc(dc), pen(p), brush(b) {
    oldPen = selectObject(hdc, pen);
    oldBrush = selectObject(hdc, brush);
  }
  ~Tools() {
    selectObject(hdc, oldPen);
    selectObject(hdc, oldBrush);
    deleteObject(pen);
    deleteObject(brush);
  }
  Hdc hdc;
  Hpen pen, oldPen = 0;
  Hbrush brush, oldBrush = 0;
};

// The same drawing on any context, in device dots.
void drawSample(Hdc dc) {
  {
    Tools t(dc, createPen(PS_SOLID, 1, 0), createSolidBrush(rgb(255, 255, 255)));
    rectangle(dc, 2, 2, 12, 8);      // frame excludes right and bottom
    moveTo(dc, 14, 2);
    lineTo(dc, 24, 2);               // end point left out
    moveTo(dc, 14, 4);
    lineTo(dc, 24, 9);
    arc(dc, 26, 2, 42, 18, 42, 10, 34, 2);  // from the right radial up to the top
    pie(dc, 44, 2, 60, 18, 52, 18, 60, 10);  // from the bottom radial to the right
  }
  {
    Tools t(dc, createPen(PS_NULL, 1, 0), createSolidBrush(0));
    rectangle(dc, 2, 10, 12, 16);    // without a pen the fill is a dot smaller
  }
  {
    Tools t(dc, createPen(PS_SOLID, 3, 0), createHatchBrush(HS_CROSS, 0));
    rectangle(dc, 2, 20, 22, 36);
    moveTo(dc, 26, 24);
    lineTo(dc, 40, 24);
  }
  {
    Tools t(dc, createPen(PS_INSIDEFRAME, 3, 0), createHatchBrush(HS_FDIAGONAL, 0));
    rectangle(dc, 44, 20, 60, 36);
  }
  {
    Tools t(dc, createPen(PS_DOT, 1, 0), createHatchBrush(HS_BDIAGONAL, 0));
    moveTo(dc, 2, 40);
    lineTo(dc, 40, 40);
    ellipse(dc, 26, 28, 40, 38);
  }
}

// The rendered page at 1200 dpi, read back at the printer's dots: the
// centre of every 4 x 4 block.
std::string pageArt(const PdfProbe& probe, Point offset, int width, int height) {
  const QImage image = probe.render(0, 1200, offset.x * 4, offset.y * 4, width * 4, height * 4);
  std::string out;
  for (int y = 0; y < height; ++y) {
    if (y) out += '\n';
    for (int x = 0; x < width; ++x) {
      const QRgb c = image.pixel(4 * x + 2, 4 * y + 2) & 0xFFFFFF;
      out += c == 0xFFFFFF ? '.' : c == 0 ? '#' : 'o';
    }
  }
  return out;
}

int differences(const std::string& a, const std::string& b) {
  int n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n + static_cast<int>(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

TEST_F(PrintingTest, PaperFollowsTheScreensGeometry) {
  constexpr int kWidth = 64, kHeight = 44;
  Hdc dc = createDC("PDF", "Office", pdf.c_str());
  ASSERT_NE(dc, 0);
  Point offset;
  ASSERT_GT(escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
  ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
  drawSample(dc);
  ASSERT_GT(escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  deleteDC(dc);
  MemoryCanvas screen(kWidth, kHeight);
  drawSample(screen.hdc);

  PdfProbe probe(pdf);
  const std::string paper = pageArt(probe, offset, kWidth, kHeight);
  const std::string expected = screen.art(0, 0, kWidth, kHeight);
  // Part of a picture: columns x0..x1 - 1 of rows y0..y1 - 1.
  auto part = [](const std::string& art, int x0, int y0, int x1, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y) {
      out += art.substr(static_cast<size_t>(y * (kWidth + 1) + x0), static_cast<size_t>(x1 - x0));
      out += '\n';
    }
    return out;
  };
  struct Region {
    const char* what;
    int x0, y0, x1, y1;
    int tolerance;  // dots that may differ
  } regions[] = {
      // Straight edges land on the very dots of the screen.
      {"a frame, a fill without a pen", 0, 0, 13, 18, 0},
      {"a line without its end point", 13, 0, 26, 4, 0},
      {"a wide frame, a cross hatch and a wide line", 0, 18, 43, 27, 0},
      {"the lower half of the hatched frame", 0, 27, 24, 38, 0},
      {"an inside frame", 43, 18, 62, 23, 0},
      {"a dotted line", 0, 38, kWidth, kHeight, 0},
      // Slanted and curved edges: the renderer that reads the file back
      // takes a dot on the edge that the screen leaves, and the other way.
      {"a slanted line", 13, 4, 26, 10, 12},
      {"an arc from the right up to the top", 25, 0, 43, 19, 16},
      {"a pie from the bottom to the right", 43, 0, kWidth, 19, 16},
      {"a dotted ellipse", 24, 27, 43, 38, 30},
  };
  for (const Region& r : regions) {
    const std::string a = part(paper, r.x0, r.y0, r.x1, r.y1), b = part(expected, r.x0, r.y0, r.x1, r.y1);
    EXPECT_LE(differences(a, b), r.tolerance) << r.what << ", paper:\n" << a << "screen:\n" << b;
  }
  // The arc and the pie run counter-clockwise: nothing of the arc lies
  // below its centre or left of it, nothing of the pie above or left.
  auto dark = [&](int x0, int y0, int x1, int y1) {
    const std::string a = part(paper, x0, y0, x1, y1);
    return std::count(a.begin(), a.end(), '#');
  };
  EXPECT_EQ(dark(25, 11, 43, 19) + dark(25, 0, 33, 19), 0) << "the arc stays in its quadrant";
  EXPECT_GT(dark(34, 0, 43, 10), 10);
  EXPECT_EQ(dark(43, 0, kWidth, 9) + dark(43, 0, 51, 19), 0) << "the pie stays in its quadrant";
  EXPECT_GT(dark(53, 11, kWidth, 19), 10);
}

}  // namespace
}  // namespace corvane::win::testing
