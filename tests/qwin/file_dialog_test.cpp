// The file-open dialog on a folder of its own: the list and the folder
// shown, filters and default extensions, folders chosen in the list, names
// found and not found, Abbruch, and results cut to their buffers.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qwin/qwin.h"
#include "qwin/resources.h"
#include "tests/qwin/dialog_steps.h"

namespace qwin::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder with three files and one subfolder. The steps handed to
// expectSteps run while the dialog is open inside QFILES, so what they check is the live dialog;
// the returned folder and name are checked afterwards.
class FileDialogTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // mkdtemp writes the real name over the X characters, so this must be a writable array and not
    // a literal.
    char pattern[] = "/tmp/qwin-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = fs::path(pattern).string();
    // The second name has a blank and capitals in its extension, to show that the filter ignores
    // case and that names come back as they are on disk.
    for (const char* name : {"a.txt", "B File.TXT", "c.dat"}) std::ofstream(dir + "/" + name) << "x";
    fs::create_directory(dir + "/sub");
    std::ofstream(dir + "/sub/x.txt") << "x";
    // The dialog changes the current folder of the whole process, so it is saved here and every
    // test starts from the root.
    saved = fs::current_path();
    fs::current_path("/");
  }
  void TearDown() override {
    // Leaves the test's folder before deleting it, since a test may have ended inside it.
    fs::current_path(saved);
    std::error_code ec;
    // The form with an error code does not throw, so the base class is still torn down if
    // something cannot be deleted.
    fs::remove_all(dir, ec);
    DialogFixture::TearDown();
  }

  // Runs QFILES on `path` through the steps; returns the two results.
  std::pair<std::string, std::string> files(const std::string& path, std::deque<Step> s, int16_t pathSize = 512,
                                            int16_t nameSize = 512) {
    // The buffers are exactly as large as QFILES is told. The first goes both ways: it brings in
    // the folder and filter and takes back the folder chosen.
    std::vector<char> p(static_cast<size_t>(pathSize), '\0'), name(static_cast<size_t>(nameSize), '\0');
    std::snprintf(p.data(), p.size(), "%s", path.c_str());
    // The steps must be waiting before the call, because QFILES returns only when the dialog has
    // closed.
    expectSteps(std::move(s));
    QFILES(owner, p.data(), pathSize, name.data(), nameSize);
    EXPECT_TRUE(stepsDone());
    return {p.data(), name.data()};
  }

  static std::vector<std::string> list(Hwnd d) {
    std::vector<std::string> out;
    const int n = static_cast<int>(sendDlgItemMessage(d, kOpenList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buffer[256] = {};
      sendDlgItemMessage(d, kOpenList, LB_GETTEXT, static_cast<WParam>(i), reinterpret_cast<LParam>(buffer));
      out.emplace_back(buffer);
    }
    return out;
  }
  static void type(Hwnd d, const std::string& text) { setDlgItemText(d, kOpenName, text.c_str()); }
  static void ok(Hwnd d) { sendMessage(getDlgItem(d, IDOK), BM_CLICK, 0, 0); }
  static void choose(Hwnd d, const std::string& entry) {
    const auto& items = list(d);
    for (size_t i = 0; i < items.size(); ++i) {
      // Setting the selection by message does not notify the dialog, so the notification a click
      // would cause is sent separately below.
      if (items[i] == entry) sendDlgItemMessage(d, kOpenList, LB_SETCURSEL, static_cast<WParam>(i), 0);
    }
    // In this message form the control's number is the first parameter, and the second packs its
    // window handle with the notification code.
    sendMessage(d, WM_COMMAND, kOpenList, makeLong(getDlgItem(d, kOpenList), LBN_SELCHANGE));
  }

  std::string dir;
  fs::path saved;
};

TEST_F(FileDialogTest, TheDialogIsTheResourceWithItsControls) {
  files(dir + "/*.txt", {[&](Hwnd d) {
          char caption[32];
          getWindowText(d, caption, sizeof caption);
          EXPECT_STREQ(caption, "\xD6" "ffnen");
          EXPECT_EQ(itemText(d, kOpenNameLabel), "D&atei:");
          EXPECT_EQ(itemText(d, kOpenListLabel), "&Dateien in:");
          EXPECT_EQ(itemText(d, IDOK), "&OK");
          EXPECT_EQ(itemText(d, IDCANCEL), "&Abbruch");
          EXPECT_EQ(itemRect(d, kOpenList), (Rect{8, 104, 8 + 140, 104 + 112}));
          // "c.dat" is filtered out but folders are listed whatever the filter. Files come first,
          // sorted without regard to case: by byte value "B" would stand before "a".
          EXPECT_EQ(list(d), (std::vector<std::string>{"a.txt", "B File.TXT", "[..]", "[sub]"}));
          EXPECT_EQ(itemText(d, kOpenFolder), dir) << "the folder listed";
          EXPECT_EQ(itemText(d, kOpenName), "*.txt");
          sendMessage(getDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
        }});
}

TEST_F(FileDialogTest, NamesFoundAndNotFoundWithTheFiltersExtension) {
  struct Case {
    std::string path, typed, folder, name;
  };
  // The typed name is completed from the filter: "a" with "*.txt" gives "a.txt", and "new" gets
  // the extension although no such file exists. A folder typed before the name moves into the
  // folder result, so "sub/x" returns the folder with "sub/" and the name "x.txt". The folder
  // always comes back with a closing slash.
  const Case cases[] = {
      {dir + "/*.txt", "a", dir + "/", "a.txt"},                // found, the extension added
      {dir + "/*.txt", "new", dir + "/", "new.txt"},            // not found: as typed
      {dir + "/*.*", "a", dir + "/", "a"},                      // a wildcard extension adds none
      {dir + "/", "c.dat", dir + "/", "c.dat"},                 // no filter: every name
      {dir + "/*.txt", "B File.TXT", dir + "/", "B File.TXT"},  // case and blanks kept
      {dir + "/*.txt", "sub/x", dir + "/sub/", "x.txt"},        // the folder it was found in
      {dir + "\\*.txt", "a.txt", dir + "/", "a.txt"},           // the old separator
  };
  for (const Case& c : cases) {
    const auto [folder, name] = files(c.path, {[&](Hwnd d) {
                                        type(d, c.typed);
                                        ok(d);
                                      }});
    EXPECT_EQ(folder, c.folder) << c.path << " " << c.typed;
    EXPECT_EQ(name, c.name) << c.path << " " << c.typed;
  }
}

TEST_F(FileDialogTest, AFilterOrAFolderListsAgainAndOkWaitsForAName) {
  // One step plays the whole conversation, since every OK before the last action only lists again
  // and leaves the same dialog open.
  const auto [folder, name] = files(dir + "/*.txt", {[&](Hwnd d) {
                                      type(d, "*.dat");
                                      ok(d);
                                      EXPECT_TRUE(isWindow(d)) << "a filter keeps the dialog open";
                                      EXPECT_EQ(list(d), (std::vector<std::string>{"c.dat", "[..]", "[sub]"}));
                                      type(d, "");
                                      // The button follows the text as it changes, so an empty
                                      // name can never be confirmed.
                                      EXPECT_FALSE(isWindowEnabled(getDlgItem(d, IDOK)));
                                      type(d, "*.txt");
                                      EXPECT_TRUE(isWindowEnabled(getDlgItem(d, IDOK)));
                                      ok(d);
                                      choose(d, "[sub]");
                                      // Choosing a folder only writes it before the current
                                      // filter; it is the OK that follows which enters the folder
                                      // and lists it.
                                      EXPECT_EQ(itemText(d, kOpenName), "sub/*.txt");
                                      ok(d);
                                      EXPECT_EQ(itemText(d, kOpenFolder), dir + "/sub");
                                      // The subfolder has no folders of its own, so only the way
                                      // back up is listed beside its file.
                                      EXPECT_EQ(list(d), (std::vector<std::string>{"x.txt", "[..]"}));
                                      choose(d, "x.txt");
                                      EXPECT_EQ(itemText(d, kOpenName), "x.txt");
                                      // A double click on a file finishes the dialog just as OK
                                      // would.
                                      sendMessage(d, WM_COMMAND, kOpenList,
                                                  makeLong(getDlgItem(d, kOpenList), LBN_DBLCLK));
                                    }});
  EXPECT_EQ(folder, dir + "/sub/");
  EXPECT_EQ(name, "x.txt");
  EXPECT_EQ(fs::current_path(), fs::path(dir) / "sub") << "the dialog moved the current folder";
}

TEST_F(FileDialogTest, AbbruchGivesTheCurrentFolderAndNoName) {
  const auto [folder, name] = files(dir + "/sub/*.txt", {[&](Hwnd d) {
                                      // "x" would have matched x.txt in this folder, so the empty
                                      // name below shows that Abbruch throws the typed text away.
                                      type(d, "x");
                                      sendMessage(getDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
                                    }});
  EXPECT_EQ(folder, dir + "/sub/");
  EXPECT_EQ(name, "");
}

TEST_F(FileDialogTest, ResultsAreCutToTheirBuffersAnd255Characters) {
  std::string deep = dir;
  // Each round adds 41 characters. From the 22 of the temporary folder it takes seven rounds to
  // pass 300, ending at 309.
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd');
    fs::create_directory(deep);
  }
  const auto [folder, name] = files(deep + "/*.txt", {[&](Hwnd d) {
                                      type(d, std::string(300, 'n'));
                                      ok(d);
                                    }});
  // The buffer of 512 could hold the full folder, so the cut at 255 is the dialog's own limit.
  EXPECT_EQ(folder, (deep + "/").substr(0, 255));
  // The 300 typed characters are cut as well, and the filter's extension falls away with the rest.
  EXPECT_EQ(name, std::string(255, 'n').substr(0, 255));
  // The short buffer below cannot carry a full path in, so the filter is given alone and refers to
  // the current folder, which the dialog above had moved.
  fs::current_path(dir);
  const auto [small, shortName] = files("*.txt", {[&](Hwnd d) {
                                          type(d, "a");
                                          ok(d);
                                        }},
                                        10, 4);
  // A buffer of 10 keeps nine characters and the closing NUL; one of 4 makes "a.t" out of "a.txt".
  EXPECT_EQ(small, (dir + "/").substr(0, 9));
  EXPECT_EQ(shortName, "a.t");
}

TEST_F(FileDialogTest, TheSecondFormTakesACaptionAndTheListAttributes) {
  // The attributes are set ahead of the dialog and returned as set. DDL_EXCLUSIVE leaves out
  // ordinary files, so only folder entries remain, even though a.txt matches the filter.
  EXPECT_EQ(QFILETYPE(0, DDL_DIRECTORY | DDL_EXCLUSIVE), DDL_DIRECTORY | DDL_EXCLUSIVE);
  char path[512], name[64] = {};
  std::snprintf(path, sizeof path, "%s/*.txt", dir.c_str());
  expectSteps({[&](Hwnd d) {
    char caption[32];
    getWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Pick one");
    EXPECT_EQ(list(d), (std::vector<std::string>{"[..]", "[sub]"})) << "folders only";
    sendMessage(getDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
  }});
  QFILES1(owner, path, sizeof path, name, sizeof name, "Pick one");
  EXPECT_TRUE(stepsDone());
}

}  // namespace
}  // namespace qwin::testing
