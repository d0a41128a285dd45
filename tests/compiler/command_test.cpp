// `corvane compile` and the rest of the command line, run in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler_harness.h"
#include "tools/corvane/command_line.h"

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs the command line with string streams in place of the real ones, so the exit status and both
// outputs can be compared exactly.
Result corvane(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = corvaneMain(args, out, err);
  return {status, out.str(), err.str()};
}

// A source file in a fresh folder of its own.
std::string sourceFile(const std::string& folder, const std::string& name, const std::string& text) {
  fs::path dir = fs::path(compiler::testing::outputFolder()) / folder;
  // Clearing the folder keeps a listing or dump left by an earlier run from satisfying the checks
  // for output files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // caller compiles it. Binary mode keeps the bytes exactly as given.
  std::ofstream(dir / name, std::ios::binary) << text;
  return (dir / name).string();
}

TEST(Command, CompileListsTheErrorsAndSaysHowItWent) {
  // The second name has 17 letters, two over the limit of 15, which brings a warning but still
  // status 0.
  std::string ok = sourceFile("ok", "ok.bas", "X = 1\nABCDEFGHIJKLMNOPQ = 2\n");
  Result r = corvane({"compile", ok});
  EXPECT_EQ(r.status, 0) << "warnings only";
  EXPECT_EQ(r.err, ok + ":2:1: warning 2010: a name is longer than 15 characters; only its first 15 count\n");
  EXPECT_EQ(r.out, "");

  std::string bad = sourceFile("bad", "bad.bas", "X = 1\nC$ = 1\nGOTO NOWHERE\n");
  r = corvane({"compile", bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, bad + ":2:4: error 3001: a string (or record) and a number are mixed\n");

  // With the type error gone, the same GOTO is reported, at the line that uses the label.
  std::string label = sourceFile("label", "label.bas", "X = 1\nGOTO NOWHERE\n");
  r = corvane({"compile", label});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, label + ":2:1: error 2310: the label NOWHERE is used but never defined\n");

  std::string events = "X = 1\n";
  for (int i = 1; i <= 101; ++i) events += "_" + std::to_string(i) + ":\n";
  std::string fatal = sourceFile("fatal", "fatal.bas", events);
  r = corvane({"compile", fatal});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, fatal + ":102:1: fatal error 9050: the program has more than 100 event labels\n");
}

TEST(Command, ALastLineCountsTheErrorsNotListed) {
  std::string text;
  // Each line holds one error, so 22 lines overflow an error list of 19 entries.
  for (int i = 0; i < 22; ++i) text += "X = \"a\" + 1\n";
  std::string file = sourceFile("many", "many.bas", text);
  Result r = corvane({"compile", file});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  std::istringstream in(r.err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // 19 listed errors and the closing line make 20; the closing line accounts for the other 22 - 19
  // = 3.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[18], file + ":19:11: error 3001: a string (or record) and a number are mixed");
  EXPECT_EQ(lines[19], file + ": 3 further errors were not listed (the error list holds 19)");
}

// The program name is the base name up to its first '.': the listing and
// the code dump go beside the source under that name.
TEST(Command, OutputFilesGoBesideTheSource) {
  // The name has two dots on purpose: cutting at the last one would give my.prog.cod, and the
  // checks below would fail.
  std::string file = sourceFile("out", "my.prog.bas", "$l3\nX = 1\n");
  fs::path dir = fs::path(file).parent_path();
  Result r = corvane({"compile", "--dump", "--lines", "--headless", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "my.cod"));
  std::ifstream listing(dir / "my.lst");
  std::stringstream text;
  text << listing.rdbuf();
  // The source has no LINE in it, so an echoed source line cannot produce the match.
  EXPECT_NE(text.str().find("LINE"), std::string::npos) << "--lines compiles LINE instructions";

  std::string plain = sourceFile("plain", "p.bas", "X = 1\n");
  EXPECT_EQ(corvane({"compile", plain}).status, 0);
  EXPECT_FALSE(fs::exists(fs::path(plain).parent_path() / "p.cod")) << "no dump without --dump";
}

TEST(Command, SourceFilesAreReadAsTheEditorReadsThem) {
  // UTF-8 is converted to Windows-1252; a character it lacks stops the
  // compile with its line and column.
  std::string utf8 = sourceFile("utf8", "u.bas", "A$ = \"caf\xC3\xA9\"\n");
  EXPECT_EQ(corvane({"compile", utf8}).status, 0);
  std::string snowman = sourceFile("snow", "s.bas", "X = 1\nA$ = \"\xE2\x98\x83\"\n");
  Result r = corvane({"compile", snowman});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, snowman + ":2:7: error: the character U+2603 has no Windows-1252 form; the program is not compiled\n");
}

TEST(Command, UsageErrorsAndOtherCommands) {
  // Status 2 stands for a wrong command line or an unreadable file, while a program that fails to
  // compile gives 1, as in the tests above.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"compile"}, 2, "corvane: compile needs the name of a source file (see 'corvane --help')\n"},
      {{"compile", "a.bas", "b.bas"}, 2, "corvane: compile takes one source file (see 'corvane --help')\n"},
      {{"compile", "--fast", "a.bas"}, 2, "corvane: unknown option '--fast' (see 'corvane --help')\n"},
      {{"compile", "/nonexistent/a.bas"}, 2, "corvane: cannot read /nonexistent/a.bas: No such file or directory\n"},
      {{"run", "/nonexistent/a.bas"}, 2, "corvane: cannot read /nonexistent/a.bas: No such file or directory\n"},
      {{"run", "--script"}, 2, "corvane: --script needs the name of a script file (see 'corvane --help')\n"},
      // Without a command: the development window, which takes one file
      // and no options.
      {{"a.bas", "b.bas"}, 2, "corvane: the development window opens one source file (see 'corvane --help')\n"},
      {{"--headless", "a.bas"}, 2, "corvane: unknown option '--headless' (see 'corvane --help')\n"},
  };
  for (const Case& t : cases) {
    Result r = corvane(t.args);
    // The arguments are printed on a mismatch to show which case failed.
    EXPECT_EQ(r.status, t.status) << ::testing::PrintToString(t.args);
    EXPECT_EQ(r.err, t.err);
  }
  Result help = corvane({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
  // rest of the text may change freely.
  EXPECT_EQ(help.out.rfind("usage: corvane", 0), 0u);
  // After a command, --help must give the same text as it does alone.
  EXPECT_EQ(corvane({"compile", "--help"}).out, help.out);
  Result version = corvane({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("corvane ", 0), 0u);
}

}  // namespace
}  // namespace corvane::tools
