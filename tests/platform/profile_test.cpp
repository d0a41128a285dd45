// Settings from win.ini, the printer information context and printing to
// a PDF file.
#include <QFile>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

// Gives every test an empty folder of its own and points CORVANE_CONFIG at it. write() puts a
// win.ini there, and reloadProfile() follows each change the fixture makes to the folder or the
// file, so that the next lookup sees the new state. TearDown() drops the setting before the base
// class checks for leftover windows and Qt warnings.
class ProfileTest : public PlatformTest {
 protected:
  void SetUp() override {
    // The test's name is part of the path because cases may run side by side; with one shared
    // folder, the rm -rf of one would delete the files of another.
    folder = ::testing::TempDir() + "corvane_profile_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string cmd = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
    // A fatal failure here skips the test body, but TearDown() still runs.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    setenv("CORVANE_CONFIG", folder.c_str(), 1);
    reloadProfile();
  }
  void TearDown() override {
    unsetenv("CORVANE_CONFIG");
    reloadProfile();
    PlatformTest::TearDown();
  }
  void write(const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before reloadProfile() runs.
    std::ofstream(folder + "/win.ini", std::ios::binary) << text;
    reloadProfile();
  }
  std::string folder;
};

// The default fallback tells a missing key ("none") from a key with an empty value (""). Values
// longer than 79 characters would be cut by the buffer.
std::string profile(const char* section, const char* key, const char* fallback = "none") {
  char buffer[80];
  getProfileString(section, key, fallback, buffer, sizeof buffer);
  return buffer;
}

TEST_F(ProfileTest, ReadsWinIniFromTheConfigurationFolder) {
  EXPECT_EQ(configFolder(), folder);
  EXPECT_EQ(profile("windows", "device"), "none") << "no file yet";
  // Mixes LF and CR LF, an indented key, blanks around '=' and empty values. The literals are
  // split before "e" because a hex escape would otherwise swallow it as another digit.
  write("; printer\n[Windows]\r\n  Device = Office, PDF, /tmp/out.pdf \r\nload=\n\n[Ports]\nLPT1:=\n"
        "[Gr\xC3\xBC\xC3\x9F" "e]\nwort=\xC3\xA4\n");
  EXPECT_EQ(profile("windows", "device"), "Office, PDF, /tmp/out.pdf");
  EXPECT_EQ(profile("WINDOWS", "DEVICE"), "Office, PDF, /tmp/out.pdf") << "names ignore case";
  EXPECT_EQ(profile("windows", "load"), "");
  EXPECT_EQ(profile("windows", "missing"), "none");
  EXPECT_EQ(profile("Gr\xFC\xDF" "e", "wort"), "\xE4") << "UTF-8 in the file, Windows-1252 out";
  char small[6];
  // Six bytes hold five characters and the NUL; the result counts only the characters.
  EXPECT_EQ(getProfileString("windows", "device", "", small, sizeof small), 5);
  EXPECT_STREQ(small, "Offic");
  char keys[32];
  // A null key lists the section's keys, each ended by a NUL: "Device" takes 7 bytes and "load" 5,
  // so 12.
  EXPECT_EQ(getProfileString("windows", nullptr, "", keys, sizeof keys), 12);
  EXPECT_EQ(std::string(keys, 12), std::string("Device\0load\0", 12));
  // The key exists but its value is empty, so the default 7 comes back.
  EXPECT_EQ(getProfileInt("ports", "LPT1:", 7), 7);
  // Without CORVANE_CONFIG: $XDG_CONFIG_HOME/corvane, then ~/.config/corvane.
  const char* home = std::getenv("HOME");
  // Copied, because the pointer from getenv() may not survive the setenv() and unsetenv() calls
  // below.
  const std::string savedHome = home ? home : "";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  unsetenv("CORVANE_CONFIG");
  setenv("XDG_CONFIG_HOME", "/somewhere", 1);
  // No reloadProfile() comes before this, so configFolder() has to look at the environment when it
  // is called.
  EXPECT_EQ(configFolder(), "/somewhere/corvane");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/user", 1);
  EXPECT_EQ(configFolder(), "/home/user/.config/corvane");
  if (home) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
  // With no earlier value nothing is left to do: the variable was already unset above.
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

TEST_F(ProfileTest, PdfPrinterMeasuresAndPrints) {
  const std::string pdf = folder + "/page.pdf";
  Hdc ic = createIC("PDF", "Office", pdf.c_str());
  ASSERT_NE(ic, 0);
  Point scale;
  EXPECT_EQ(escape(ic, GETSCALINGFACTOR, 0, nullptr, &scale), 1);
  EXPECT_EQ(scale, (Point{2, 2})) << "300 dpi: 2^2 printer dots per screen pixel";
  EXPECT_EQ(getDeviceCaps(ic, LOGPIXELSX), 300);
  EXPECT_EQ(getDeviceCaps(ic, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_GT(getDeviceCaps(ic, HORZRES), 2000);
  // The system fixed font on the printer is the screen's cell scaled by 2^2.
  selectObject(ic, getStockObject(SYSTEM_FIXED_FONT));
  TextMetric tm;
  getTextMetrics(ic, &tm);
  // The scaling factor is a shift: a cell of 8 by 16 pixels becomes 8 * 4 = 32 wide and 16 * 4 =
  // 64 high, and three characters measure 3 * 32 = 96.
  EXPECT_EQ(tm.height, 64);
  EXPECT_EQ(tm.aveCharWidth, 32);
  EXPECT_EQ(loWord(getTabbedTextExtent(ic, "abc", 3, 0, nullptr)), 96);
  EXPECT_EQ(escape(ic, STARTDOC, 6, "qPrint", nullptr), -1) << "an information context prints nothing";
  EXPECT_TRUE(deleteDC(ic));
  // Checked before the printing part, which creates this very file.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));

  Hdc dc = createDC("PDF", "Office", pdf.c_str());
  ASSERT_NE(dc, 0);
  ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
  Rect band;
  // The first NEXTBAND hands out the page's area to draw in; the next one ends the page and
  // returns an empty rectangle. Drawing belongs between the two.
  ASSERT_GT(escape(dc, NEXTBAND, 0, nullptr, &band), 0);
  EXPECT_FALSE(band.empty());
  selectObject(dc, getStockObject(SYSTEM_FIXED_FONT));
  textOut(dc, 400, 400, "Corvane", 7);
  rectangle(dc, 100, 100, 1000, 600);
  ASSERT_GT(escape(dc, NEXTBAND, 0, nullptr, &band), 0);
  EXPECT_TRUE(band.empty()) << "one band a page";
  EXPECT_GT(escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  deleteDC(dc);
  QFile file(QString::fromStdString(pdf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5) == "%PDF-");
}

TEST_F(ProfileTest, UnknownPrintersGiveNoContext) {
  EXPECT_EQ(createIC("PDF", "x", ""), 0) << "the PDF driver needs a file";
  EXPECT_EQ(createIC("HPPCL", "No Such Printer 4711", "LPT1:"), 0);
  Hdc display = createIC("DISPLAY", nullptr, nullptr);
  ASSERT_NE(display, 0);
  EXPECT_EQ(getDeviceCaps(display, LOGPIXELSY), 96);
  // Zero means that the display does not offer this escape, unlike the printer above.
  EXPECT_EQ(escape(display, GETSCALINGFACTOR, 0, nullptr, nullptr), 0);
  deleteDC(display);
}

int abortCalls = 0;
// Counts its calls and returns 0, which tells the driver to stop the job.
int stopAtOnce(Hdc, int) {
  ++abortCalls;
  return 0;
}

TEST_F(ProfileTest, AnAbortProcedureCanStopTheJob) {
  const std::string pdf = folder + "/stopped.pdf";
  Hdc dc = createDC("PDF", "Office", pdf.c_str());
  ASSERT_NE(dc, 0);
  abortCalls = 0;
  EXPECT_GT(escape(dc, SETABORTPROC, 0, reinterpret_cast<const void*>(stopAtOnce), nullptr), 0);
  ASSERT_GT(escape(dc, STARTDOC, 6, "qPrint", nullptr), 0);
  EXPECT_LT(escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
  // One call in total, with STARTDOC and NEWFRAME both behind us.
  EXPECT_EQ(abortCalls, 1);
  EXPECT_LT(escape(dc, ENDDOC, 0, nullptr, nullptr), 0) << "the job is gone";
  deleteDC(dc);
}

}  // namespace
}  // namespace corvane::win::testing
