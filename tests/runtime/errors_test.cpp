// Run-time errors as the user meets them: the boxes, the exit statuses,
// and what is left when the process is stopped.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// The fields of a case are its name, source, expected output, keyboard input, expected error text
// and exit status. The box depends on where the value fails: EXP(1000) is too big even for a
// double and gives a Math Error, while EXP(100), about 2.7E43, fits a double but not the program's
// Real and gives a Floating Point Error.
TEST(Errors, MathAndFloatingPointErrorsStopTheRun) {
  RunFolder folder;
  const std::string math = "message box: corvane: Math Error\n";
  const std::string fp = "message box: corvane: Floating Point Error\n";
  folder.check({
      {"SQR(-1)", "PRINT \"a\"\nPRINT SQR(-1)\nPRINT \"b\"\n", "a\n", "", math, 4},
      {"LOG(0)", "X = LOG(0)\nPRINT X\n", "", "", math, 4},
      {"EXP(1000) overflows the double", "X = EXP(1000)\n", "", "", math, 4},
      {"EXP(100) overflows the Real", "X = EXP(100)\nPRINT \"b\"\n", "", "", fp, 4},
      {"a Real divided by 0", "A = 1\nB = 0\nPRINT A / B\n", "", "", fp, 4},
      {"underflow gives 0", "PRINT EXP(-100); \" \"; SQR(4); \" \"; ATN(1) * 4\n", "0.000000 2.000000 3.141593\n"},
      {"the stack runs out", "SUBROUTINE F(N%)\nGOSUB F(N% + 1)\nENDSUB\nGOSUB F(1)\n", "", "",
       "message box: corvane: Stack overflow: subroutine calls nested too deeply\n", 4},
  });
}

// Filling the array would take 200 * 255 = 51000 characters, more than the string space holds. A
// box appears when the error value changes to 8000, however many stores of the loop fail. The
// missing file sets the value to 2, so the last store changes it again and brings the second box.
TEST(Errors, StringSpaceOverflowShowsOneBoxPerChange) {
  RunFolder folder;
  Outcome o = folder.run(
      "DIM A$(200)\nS$ = \"0123456789\"\nFOR I% = 1 TO 5\nS$ = S$ + S$\nNEXT\nS$ = LEFT$(S$ + S$, 255)\n"
      "FOR I% = 1 TO 200\nA$(I%) = S$\nNEXT\nPRINT ERROR%(); LEN%(A$(200))\n"
      "OPEN \"I\", #1, \"missing\"\nPRINT ERROR%()\nA$(199) = S$ + \"x\"\nPRINT ERROR%()\n");
  // The first line is two numbers printed without a gap: error 8000, then length 0, because the
  // failed store left A$(200) empty.
  EXPECT_EQ(o.out, "80000\n2\n8000\n");
  EXPECT_EQ(o.err, "message box: Runtime-Error:  string space overflow\n"
                   "message box: Runtime-Error:  string space overflow\n");
  EXPECT_EQ(o.status, 0);
}

// Two passes show that the box comes at each call, not just the first. The call yields 0, so X& is
// 0 + 5.
TEST(Errors, UnknownLibraryFunctionsGiveZeroAndTheRunGoesOn) {
  RunFolder folder;
  Outcome o = folder.run("FOR I% = 1 TO 2\nX& = _USER.NoSuchFunction(0) + 5\nPRINT X&\nNEXT\n");
  EXPECT_EQ(o.out, "5\n5\n");
  EXPECT_EQ(o.err, "message box: USER.NOSUCHFUNCTION: Function not found!\n"
                   "message box: USER.NOSUCHFUNCTION: Function not found!\n");
  EXPECT_EQ(o.status, 0);
}

TEST(Errors, ExitStatuses) {
  RunFolder folder;
  folder.check({
      {"END ends the run", "PRINT \"a\"\nEND\nPRINT \"b\"\n", "a\n"},
      {"an event-driven program runs until END has closed its window",
       "PRINT \"main\"\nEND\n_CLOSE:\nPRINT \"closing\"\n", "main\nclosing\n"},
      {"warnings are listed and the program runs", "PRINT 1\nFOR I% = 1 TO 1\nNEXT I%\n", "1\n", "",
       "prog.bas:3:6: warning 2060: text after the end of the statement was not compiled (or TRACE has more than "
       "six expressions)\n"},
      {"a failed compile does not run", "PRINT 1\nX = \"a\"\n", "", "",
       "prog.bas:2:3: error 3001: a string (or record) and a number are mixed\n", 1},
  });
  Outcome o = folder.corvane({"run", "--headless", "missing.bas"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "corvane: cannot read missing.bas: No such file or directory\n");
  o = folder.corvane({"run", "--fast", "prog.bas"});
  EXPECT_EQ(o.status, 2);
  // 0 is below the range, x is no number, and 2s shows that digits followed by other text are
  // refused too.
  for (const char* seconds : {"0", "x", "2s"}) {
    o = folder.corvane({"run", "--timeout", seconds, "prog.bas"});
    EXPECT_EQ(o.status, 2) << seconds;
    EXPECT_EQ(o.err, "corvane: --timeout needs a number of seconds from 1 to 86400 (see 'corvane --help')\n");
  }
  o = folder.corvane({"--help"});
  EXPECT_NE(o.out.find("corvane run [--headless] [--dump] [--lines] [--trace] [--script FILE]\n"
                       "                   [--screenshot FILE.png] [--timeout SECONDS] FILE.bas"),
            std::string::npos);
  // The line break and indent before the name and the space after it match the option's own line
  // in the list, not its bracketed mention in the usage text.
  for (const char* option : {"--headless ", "--dump ", "--lines ", "--trace ", "--script FILE ",
                             "--screenshot FILE.png ", "--timeout SECONDS "}) {
    EXPECT_NE(o.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  // The three bytes are U+2603 in UTF-8. PRINT, a space and the quote fill columns 1 to 7, hence
  // column 8 in the message.
  folder.write("snow.bas", "PRINT \"\xE2\x98\x83\"\n");
  o = folder.corvane({"run", "--headless", "snow.bas"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "snow.bas:1:8: error: the character U+2603 has no Windows-1252 form; the program is not compiled\n");
}

// A program stopped by SIGTERM or SIGINT leaves its file complete: every
// line it wrote is there with its line end.
TEST(Errors, ASignalLeavesTheWrittenFileComplete) {
  for (int sig : {SIGTERM, SIGINT}) {
    RunFolder folder;
    pid_t pid = folder.start(
        "OPEN \"O\", #1, \"lines.txt\"\nI& = 0\nWHILE 1\nI& = I& + 1\nPRINT #1, \"line \"; I&\nWEND\n");
    std::string text;
    // Waits up to 600 * 50 ms = 30 seconds for 100000 bytes, so that the signal arrives while the
    // program is busy writing.
    for (int i = 0; i < 600 && text.size() < 100000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      text = folder.read("lines.txt");
    }
    kill(pid, sig);
    Outcome o = RunFolder::wait(pid);
    EXPECT_EQ(o.signal, sig);
    text = folder.read("lines.txt");
    // This also keeps the substr below in range, which would throw on an empty file.
    ASSERT_GT(text.size(), 100000u);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    // The lines count up from 1 without a gap.
    size_t lines = 0, at = 0;
    // The text is known to end in a line end, so find succeeds on each pass. A lost block in the
    // middle would show as a wrong number.
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      ASSERT_EQ(text.substr(at, end - at), "line " + std::to_string(++lines));
      at = end + 2;
    }
  }
}

}  // namespace
}  // namespace corvane::testing
