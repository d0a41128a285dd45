// Keyboard INPUT and message boxes under `corvane run`: answered by the
// script's actions, else by stdin and the boxes' default buttons.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <sstream>

#include "shell/console.h"
#include "tests/runtime/run_harness.h"
#include "vm/machine.h"

namespace corvane::testing {
namespace {

// Runs programs that ask for input, and one Console directly, to settle where an answer comes
// from. A fitting script action comes first; otherwise the input dialog reads stdin and a message
// box takes its default button. This shared program asks for a number, a Yes/No box and a name, in
// that order, so its three printed lines show which source served which question.
const std::string kAsk =
    "N% = 5\nINPUT \"Number\", 0, N%\nPRINT N%\n"
    "MESSAGEBOX \"Sure?\", \"Ask\", 4, B%\nPRINT B%\n"
    "INPUT \"Name\", 0, A$\nPRINT \"[\"; A$; \"]\"\n";

TEST(Input, LinesOfStdinAnswerTheInputDialog) {
  RunFolder folder;
  std::string a300(300, 'a');
  // At the end of stdin X keeps 1.5. In the second row 2331 is the character 233 and the length 1,
  // from both the UTF-8 and the single-byte form; 1201 is x and shows that the CR is not part of
  // the text.
  folder.check({
      {"numbers, a maximum length, the end of input keeps the old value",
       "N% = 5\nINPUT \"Number\", 0, N%\nPRINT N% * 2\nINPUT \"Name\", 3, A$\nPRINT \"[\"; A$; \"]\"\n"
       "X = 1.5\nINPUT \"Real\", 0, X\nPRINT X\n",
       "42\n[abc]\n1.500000\n", "21\nabcdef\n"},
      {"UTF-8 is taken to Windows-1252, other bytes as they are, CR LF ends a line too",
       "FOR I% = 1 TO 3\nINPUT \"t\", 0, A$\nPRINT ASC%(A$); LEN%(A$)\nNEXT\n", "2331\n2331\n1201\n",
       "\xC3\xA9\n\xE9\nx\r\n"},
      {"a maximum of 0 or above 254 means 254; commas are text",
       "INPUT \"a\", 0, A$\nPRINT LEN%(A$)\nINPUT \"b\", 500, A$\nPRINT LEN%(A$)\nLINE INPUT \"c\", 0, A$\nPRINT A$\n"
       "INPUT \"d\", 0, A$\nPRINT A$\n",
       "254\n254\na, b\n\"c\",d\n", a300 + "\n" + a300 + "\na, b\n\"c\",d\n"},
  });
}

TEST(Input, TheScriptAnswersInItsOrder) {
  RunFolder folder;
  folder.write("answers.txt", "# the number, then the box\ntype 7\n\nanswer 7\ntype caf\xC3\xA9\n");
  Outcome o = folder.run(kAsk, "", {"--script", "answers.txt"});
  EXPECT_EQ(o.out, "7\n7\n[caf\xC3\xA9]\n");
  EXPECT_EQ(o.err, "message box: Ask: Sure?\n");
  EXPECT_EQ(o.status, 0);

  // An action of another kind waits for its own box; the open one takes
  // its default. A button the box lacks is not pressed.
  folder.write("mixed.txt", "answer 6\ntype 3\n");
  o = folder.run(kAsk, "", {"--script", "mixed.txt"});
  // N% keeps its old 5, the waiting answer 6 then presses Yes, and type 3 ends up as the name.
  EXPECT_EQ(o.out, "5\n6\n[3]\n");
  EXPECT_EQ(o.err, "script: answer 6 does not fit the open input dialog\nmessage box: Ask: Sure?\n");
  folder.write("button.txt", "type 1\nanswer 1\n");
  o = folder.run(kAsk, "", {"--script", "button.txt"});
  EXPECT_EQ(o.out, "1\n6\n[]\n");
  // The unusable answer 1 is used up: had it stayed, the name dialog would report a second
  // mismatch.
  EXPECT_EQ(o.err, "message box: Ask: Sure?\nscript: answer 1 is not a button of the open message box\n");

  // When the script is used up, stdin answers.
  folder.write("short.txt", "type 2\n");
  o = folder.run(kAsk, "from stdin\n", {"--script", "short.txt"});
  // The box takes its default without reading a line, so the stdin text reaches the name.
  EXPECT_EQ(o.out, "2\n6\n[from stdin]\n");
}

TEST(Input, ScriptMistakesAreUsageErrors) {
  RunFolder folder;
  folder.write("bad.txt", "type 1\nswipe 10 10\n");
  Outcome o = folder.run(kAsk, "", {"--script", "bad.txt"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "corvane: bad.txt:2: unknown action 'swipe'\n");
  // The script is parsed before the program starts, so nothing is printed.
  EXPECT_EQ(o.out, "");
  o = folder.run(kAsk, "", {"--script", "none.txt"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "corvane: cannot read the script none.txt\n");
}

TEST(Input, MessageBoxesTakeTheirDefaultButton) {
  RunFolder folder;
  Outcome o = folder.run(
      "MESSAGEBOX \"q\", \"A\", 213, B%\nPRINT B%\nMESSAGEBOX \"y\", \"B\", 4, B%\nPRINT B%\n"
      "MESSAGEBOX \"o\", \"C\", 7, B%\nPRINT B%\nMESSAGEBOX \"r\", \"D\", 25, B%\nPRINT B%\n"
      "MESSAGEBOX \"e\", \"E\", 1, B%\nPRINT B%\n");
  // Type 25 asks for the third button of a Retry/Cancel box, which has two, and gives 2, Cancel.
  EXPECT_EQ(o.out, "7\n6\n1\n2\n1\n");
  EXPECT_EQ(o.err,
            "message box: A: q\nmessage box: B: y\nmessage box: C: o\nmessage box: D: r\nmessage box: E: e\n");
}

// A run abandoned while the input dialog waits leaves the dialog at once.
TEST(Input, AnAbandonedRunLeavesTheWaitingDialog) {
  // Nothing is written to the pipe and its write end stays open, so reading would meet neither
  // data nor an end of file.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  auto image = std::make_unique<ProgramImage>();
  auto m = std::make_unique<MachineState>(*image);
  std::ostringstream out, err;
  shell::Console console(nullptr, out, err, pipeEnds[0]);
  m->attachBoxes(&console.boxes());
  int waits = 0;
  console.whileWaiting = [&] {
    // The third wait makes the run fail; input must then return false without a fourth wait and
    // leave the text alone.
    if (++waits == 3) m->floatingPointError();  // a handler run fails meanwhile
  };
  std::string text = "old";
  EXPECT_FALSE(console.input(*m, "prompt", &text, 10));
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(err.str(), "message box: Corvane: Floating Point Error\n");
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
}  // namespace corvane::testing
