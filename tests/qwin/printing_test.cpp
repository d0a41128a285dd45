// Print jobs into PDF files, read back with poppler: the printer page as
// one page (text in order, shapes as paths), a page that is not printed
// stays, one job at a time with its owner disabled, Stop, and an edit
// control's lines page by page.
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/platform/pdf_probe.h"
#include "tests/qwin/qwin_fixture.h"

namespace qwin::testing {
namespace {

using corvane::testing::PdfProbe;

// What runs while a job runs: the abort procedure dispatches a message
// posted to this window before the job starts.
std::function<void()> duringJob;

// The handler runs inside whatever message loop dispatches the posted message, which is how a test
// gets control in the middle of a blocking QPRINT or QPRINTEDIT.
LResult probeProc(Hwnd h, uint16_t message, WParam wParam, LParam lParam) {
  if (message == WM_USER + 1) {
    if (duringJob) duringJob();
    return 0;
  }
  return defWindowProc(h, message, wParam, lParam);
}

// The tests share one hidden top-level window, `probe`, and the global `duringJob`. Together with
// the fixture's own window it makes a base of two top-level windows, which the window counts below
// rely on.
class PrintingTest : public QwinTest {
 protected:
  void SetUp() override {
    QwinTest::SetUp();
    WndClass c;
    c.className = "JobProbe";
    c.wndProc = probeProc;
    registerClass(c);
    probe = createWindow("JobProbe", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0);
    duringJob = nullptr;
  }
  void TearDown() override {
    // The stored function captures locals of a finished test by reference, so it is dropped before
    // the window that could still call it is taken down.
    duringJob = nullptr;
    destroyWindow(probe);
    unregisterClass("JobProbe", 0);
    QwinTest::TearDown();
  }
  // Runs `f` inside the next job.
  void whileJobRuns(std::function<void()> f) {
    duringJob = std::move(f);
    // One message is posted, so the function runs once, although it stays stored. A later job in
    // the same test finds no message and runs undisturbed.
    postMessage(probe, WM_USER + 1, 0, 0);
  }
  // A PDF printer, and the page measured with it (as it is when the
  // program starts with the printer configured).
  void usePdfPrinter() {
    // The printer has to be configured before QFONT, because the page's font is measured with the
    // printer that is current at that moment.
    usePrinter(true);
    QFONT(kPage, 0, 0, 400, 0, 6);
  }
  bool exists(const std::string& name) const { return ::access(tempPath(name).c_str(), F_OK) == 0; }
  Hwnd probe = 0;
  static constexpr uint16_t kPage = QWIN_PRINTER_PAGE;
};

TEST_F(PrintingTest, ThePrinterPageComesOutAsOnePage) {
  usePdfPrinter();
  QWINPRINT(kPage, "first line\n");
  QWINPRINT(kPage, "second line\n");
  QWINPRINT(kPage, "third line\n");
  QLOCATE(kPage, 0, 10);
  QFONT(kPage, 20, 0, 700, 0, 2);
  QWINPRINT(kPage, "in a swiss font\n");
  QMOVETO(kPage, 100, 300);
  QRECT(kPage, 200, 100);
  QMOVETO(kPage, 400, 300);
  QPIE(kPage, 50, 0, 90);
  // QPRINT returns 1 only when the page was printed. The list is then empty and the position back
  // at the top, ready for the next page.
  EXPECT_EQ(QPRINT(hwnd), 1);
  EXPECT_EQ(rec(kPage).list.length(), 0u) << "a printed page is emptied";
  EXPECT_EQ(rec(kPage).curY, 0);

  PdfProbe pdf(tempPath("page.pdf"));
  ASSERT_TRUE(pdf.ok());
  EXPECT_EQ(pdf.pages(), 1);
  const std::string text = pdf.text();
  // The offsets in the extracted text stand for the order on the page.
  const size_t first = text.find("first line"), second = text.find("second line"),
               third = text.find("third line"), swiss = text.find("in a swiss font");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  ASSERT_NE(third, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, swiss);
  bool swissFont = false;
  // Weight 700 and family 2 from the QFONT call must arrive as the bold sans face. The name is
  // searched for and not compared, since an embedded subset carries a prefix before the font name.
  for (const auto& [name, embedded] : pdf.fonts()) swissFont = swissFont || name.find("LiberationSans-Bold") != std::string::npos;
  EXPECT_TRUE(swissFont) << "the font the program chose";
  // No images and at least one "m" operator, which starts a path in PDF, show that the shapes were
  // drawn as vectors and not as a bitmap of the page.
  EXPECT_EQ(pdf.images(), 0);
  EXPECT_NE(pdf.contents().find(" m\n"), std::string::npos) << "the rectangle and the pie are paths";
  EXPECT_TRUE(isWindowEnabled(hwnd)) << "the owner is enabled again";
  EXPECT_EQ(topLevelWindowCount(), 2) << "the Stop dialog is gone";
}

TEST_F(PrintingTest, AnEmptyPageIsOneBlankPage) {
  usePrinter(true);
  EXPECT_EQ(QPRINT(hwnd), 1);
  PdfProbe pdf(tempPath("page.pdf"));
  EXPECT_EQ(pdf.pages(), 1);
  // Only blanks, line ends and the form feed between pages may come out of the text extraction, so
  // finding no other character proves the page blank.
  EXPECT_EQ(pdf.text().find_first_not_of(" \n\f"), std::string::npos);
}

// Every case makes the job fail at a different part of the device entry: missing, without a
// driver, with a blank one, too long, with an unknown paper, or with a path that cannot be
// created. Each time QPRINT must return 0 and leave the page, the owner and the window count
// alone.
TEST_F(PrintingTest, APageThatIsNotPrintedStaysAsItWas) {
  const std::string longName = std::string(300, 'p') + ".pdf";
  struct Case {
    const char* what;
    std::string winIni;
  } cases[] = {
      {"no printer", "[windows]\n"},
      {"no driver", "[windows]\ndevice=Office\n"},
      {"an empty driver", "[windows]\ndevice=Office, ,x.pdf\n"},
      {"an entry too long for the buffer", "[windows]\ndevice=Office,PDF," + tempPath(longName) + "\n"},
      {"a paper that does not exist", "[windows]\ndevice=Office,PDF," + tempPath("page.pdf") + ",Napkin\n"},
      {"a folder that does not exist", "[windows]\ndevice=Office,PDF," + tempPath("no/page.pdf") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeWinIni(c.winIni);
    // Clearing first gives each case the same short page, so nothing from the case before is mixed
    // into the comparison.
    QCLEARWINDOW(kPage);
    QMOVETO(kPage, 10, 10);
    QRECT(kPage, 20, 20);
    const std::vector<uint16_t> before = allWords(kPage);
    EXPECT_EQ(QPRINT(hwnd), 0);
    EXPECT_EQ(allWords(kPage), before) << "nothing is lost";
    EXPECT_TRUE(isWindowEnabled(hwnd));
    EXPECT_EQ(topLevelWindowCount(), 2);
  }
  EXPECT_FALSE(exists("page.pdf"));
  // The first 255 characters of the long name are no file either.
  EXPECT_FALSE(exists(longName.substr(0, 200)));
}

TEST_F(PrintingTest, OneJobAtATimeWithItsOwnerDisabled) {
  usePdfPrinter();
  QWINPRINT(kPage, "the first job\n");
  // The starting values are the opposite of what is expected, so the test also fails if the
  // handler never runs: -1 is neither printed nor refused, and the owner counts as enabled.
  int nested = -1;
  bool ownerEnabled = true;
  whileJobRuns([&] {
    ownerEnabled = isWindowEnabled(hwnd);
    nested = QPRINT(hwnd);  // a form feed in an event handler
    QPRINTEDIT(hwnd);
    // A handler writes into the page while the job runs.
    QWINPRINT(kPage, "written meanwhile\n");
  });
  EXPECT_EQ(QPRINT(hwnd), 1);
  EXPECT_FALSE(ownerEnabled) << "the owner was disabled during the job";
  EXPECT_EQ(nested, 0) << "a second job is refused";
  EXPECT_TRUE(isWindowEnabled(hwnd));
  // A second output file does not overwrite page.pdf but gets the name page-2.pdf, so its absence
  // shows that neither nested call printed.
  EXPECT_FALSE(exists("page-2.pdf")) << "the refused jobs printed nothing";
  const std::string first = PdfProbe(tempPath("page.pdf")).text();
  EXPECT_NE(first.find("the first job"), std::string::npos);
  EXPECT_EQ(first.find("written meanwhile"), std::string::npos);
  // What was written meanwhile is the next page.
  EXPECT_GT(rec(kPage).list.length(), 0u);
  // The posted message was used up by the first job, so this one runs without the handler and
  // prints just what the handler wrote.
  EXPECT_EQ(QPRINT(hwnd), 1);
  const std::string second = PdfProbe(tempPath("page-2.pdf")).text();
  EXPECT_NE(second.find("written meanwhile"), std::string::npos) << second;
  EXPECT_EQ(second.find("the first job"), std::string::npos);
  EXPECT_EQ(rec(kPage).list.length(), 0u);
}

// The handler plays the user: it finds the dialog, reads its texts and presses Stop while QPRINT
// is still running. What it sees goes into locals that are checked after the job.
TEST_F(PrintingTest, StopCancelsTheJobAndEnablesTheOwnerAtOnce) {
  usePdfPrinter();
  QWINPRINT(kPage, "never printed\n");
  std::string caption, label;
  bool enabledAfterStop = false;
  whileJobRuns([&] {
    const Hwnd stop = findWindow(nullptr, "Printer");
    ASSERT_NE(stop, 0) << "the Stop dialog is open";
    char text[64];
    getWindowText(stop, text, sizeof text);
    caption = text;
    // 0xFFFF is -1 as a 16-bit control id, the usual id of a static text.
    getDlgItemText(stop, 0xFFFF, text, sizeof text);
    label = text;
    // Close is greyed in the system menu, which leaves the button as the way to end the job.
    EXPECT_EQ(getMenuState(getSystemMenu(stop, false), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // sendMessage returns only after the dialog has handled the command, so the next lines see the
    // state right after Stop. The owner has to be enabled and the dialog gone by then, not just
    // when QPRINT returns.
    sendMessage(stop, WM_COMMAND, IDCANCEL, 0);  // the Stop button
    enabledAfterStop = isWindowEnabled(hwnd);
    EXPECT_FALSE(isWindow(stop));
  });
  EXPECT_EQ(QPRINT(hwnd), 0) << "a stopped page was not printed";
  EXPECT_EQ(caption, "Printer");
  EXPECT_EQ(label, "Druck Beenden");
  EXPECT_TRUE(enabledAfterStop);
  EXPECT_FALSE(exists("page.pdf")) << "a stopped job leaves no file";
  EXPECT_GT(rec(kPage).list.length(), 0u) << "the page stays for the next try";
  EXPECT_EQ(topLevelWindowCount(), 2);
  // A cancelled job must not leave its cancelled state behind: the same page prints on the next
  // call, and under the first file name, because no file was left.
  EXPECT_EQ(QPRINT(hwnd), 1);
  EXPECT_NE(PdfProbe(tempPath("page.pdf")).text().find("never printed"), std::string::npos);
}

// An edit control of `lines` lines (each its number and a filling) in a
// parent window of its own.
struct EditWindow {
  // Each filling character depends on its column, 'a' + column % 26, so a test can rebuild a line
  // and see exactly where it was cut. The last line gets no line end, as that would add an empty
  // line and shift the page count.
  EditWindow(int lines, int width) {
    parent = createWindow("JobProbe", "Editor", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0);
    edit = createWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, parent, 0, 0);
    std::string text;
    for (int i = 1; i <= lines; ++i) {
      std::string line = "line" + std::to_string(i) + " ";
      while (static_cast<int>(line.size()) < width) line += static_cast<char>('a' + line.size() % 26);
      text += line;
      if (i < lines) text += "\r\n";
    }
    setWindowText(edit, text.c_str());
  }
  // Destroying the parent destroys the child edit control with it.
  ~EditWindow() { destroyWindow(parent); }
  Hwnd parent = 0, edit = 0;
};

// Lines of the printer's default font on a page.
int linesPerPage() {
  // The metrics come from the configured printer, so usePrinter(true) has to be called first.
  const Hdc ic = printerIC();
  TextMetric tm;
  getTextMetrics(ic, &tm);
  // The division drops the part of a line that no longer fits at the bottom of the page.
  return getDeviceCaps(ic, VERTRES) / (tm.height + tm.externalLeading);
}

TEST_F(PrintingTest, AnEditControlPrintsPageByPage) {
  usePrinter(true);
  const int perPage = linesPerPage();
  ASSERT_GT(perPage, 10);
  {
    // Exactly one page of lines: the page break, then one more page.
    EditWindow editor(perPage, 100);
    QPRINTEDIT(editor.edit);
    EXPECT_TRUE(isWindowEnabled(editor.parent));
  }
  PdfProbe one(tempPath("page.pdf"));
  // The page is ended as soon as it is full, before it is known whether more text follows. Exactly
  // perPage lines therefore give a second page with nothing on it.
  EXPECT_EQ(one.pages(), 2);
  const std::string text = one.text(0);
  EXPECT_NE(text.find("line1 "), std::string::npos);
  EXPECT_NE(text.find("line" + std::to_string(perPage) + " "), std::string::npos);
  // A line of 100 characters is cut at 80.
  std::string full = "line1 ";
  while (full.size() < 100) full += static_cast<char>('a' + full.size() % 26);
  EXPECT_NE(text.find(full.substr(0, 80)), std::string::npos) << text;
  // Finding 80 characters but not 81 pins the cut to one column.
  EXPECT_EQ(text.find(full.substr(0, 81)), std::string::npos);
  EXPECT_EQ(one.text(1).find_first_not_of(" \n\f"), std::string::npos) << "the last page is empty";
  {
    EditWindow editor(perPage + 3, 20);
    QPRINTEDIT(editor.edit);
  }
  PdfProbe two(tempPath("page-2.pdf"));
  EXPECT_EQ(two.pages(), 2);
  // Three lines more than a page put the last one on page index 1. At 20 characters they stay well
  // below the cut.
  EXPECT_NE(two.text(1).find("line" + std::to_string(perPage + 3)), std::string::npos);
}

TEST_F(PrintingTest, StopWhilePrintingAnEditEnablesItsParent) {
  usePrinter(true);
  // Three pages of text keep the job from being a single page when Stop arrives.
  EditWindow editor(3 * linesPerPage(), 20);
  bool parentDisabled = false, parentEnabledAfterStop = false;
  whileJobRuns([&] {
    parentDisabled = !isWindowEnabled(editor.parent);
    sendMessage(findWindow(nullptr, "Printer"), WM_COMMAND, IDCANCEL, 0);
    parentEnabledAfterStop = isWindowEnabled(editor.parent);
  });
  QPRINTEDIT(editor.edit);
  EXPECT_TRUE(parentDisabled);
  EXPECT_TRUE(parentEnabledAfterStop) << "the window the job disabled";
  EXPECT_TRUE(isWindowEnabled(editor.edit));
  EXPECT_FALSE(exists("page.pdf"));
  // The editor's parent is a third top-level window beside the usual two; a Stop dialog left open
  // would make it four.
  EXPECT_EQ(topLevelWindowCount(), 3);
}

// A job that simply enabled its owner at the end would fail here. It has to restore the state it
// found.
TEST_F(PrintingTest, AWindowDisabledBeforeTheJobStaysDisabled) {
  usePrinter(true);
  enableWindow(hwnd, false);
  EXPECT_EQ(QPRINT(hwnd), 1);
  EXPECT_FALSE(isWindowEnabled(hwnd));
  enableWindow(hwnd, true);
}

}  // namespace
}  // namespace qwin::testing
