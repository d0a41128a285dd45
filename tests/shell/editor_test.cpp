/*
 * Checks how program text gets from a file to the compiler and how reports of a run get back to
 * the editor. The first tests call sourceToAnsi directly, for UTF-8 that converts and for
 * characters that cannot. The fixture's tests then put files in a folder, open them in a
 * FileEditor and compare its records and its diagnostics stream. The last one drives the editor
 * from the virtual machine instead of by direct calls.
 */
#include "shell/editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/vm/assembler.h"
#include "vm/machine.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(SourceToAnsiTest, ConvertsUtf8AndKeepsOtherBytes) {
  struct Case {
    std::string bytes, expect;
  };
  // Some literals are split before an e because a \x escape takes every hex digit that follows:
  // "\x9Fe" would be read as one number.
  const Case cases[] = {
      {"PRINT 1\r\n", "PRINT 1\r\n"},
      {"PRINT \"Gr\xC3\xBC\xC3\x9F" "e\"", "PRINT \"Gr\xFC\xDF" "e\""},  // UTF-8 ü ß
      {"A$ = \"\xE2\x82\xAC\"", "A$ = \"\x80\""},                          // the euro sign
      {"\xEF\xBB\xBFX = 1", "X = 1"},                                      // byte-order mark
      {"\xE9t\xE9 = 1", "\xE9t\xE9 = 1"},  // not UTF-8: Windows-1252 as it is
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EncodingProblem problem;
    EXPECT_TRUE(sourceToAnsi(c.bytes, &out, &problem)) << c.bytes;
    EXPECT_EQ(out, c.expect);
  }
}

TEST(SourceToAnsiTest, ReportsTheLineAndColumnOfACharacterWithoutAnsiForm) {
  struct Case {
    std::string bytes;
    uint32_t line, column;
    char32_t character;
  };
  // Lines and columns count from 1, and columns count characters, not bytes. In the second case
  // PRINT, the space and the quote fill columns 1 to 7 and é is 8, so the arrow is at 9; counted
  // in bytes it would be at 10.
  const Case cases[] = {
      {"X = 1\nPRINT \"\xE2\x9C\x93\"\n", 2, 8, 0x2713},
      {"PRINT \"\xC3\xA9\xE2\x86\x92\"", 1, 9, 0x2192},  // é counts as one column
      {"\xF0\x9F\x98\x80", 1, 1, 0x1F600},
  };
  for (const Case& c : cases) {
    std::string out;
    EncodingProblem problem;
    EXPECT_FALSE(sourceToAnsi(c.bytes, &out, &problem));
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.column, c.column);
    EXPECT_EQ(problem.character, c.character);
  }
}

class FileEditorTest : public ::testing::Test {
 protected:
  // One folder per test process and test: ctest runs tests in parallel.
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("editor_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::ostringstream diagnostics;
  // The editor holds a pointer to diagnostics, so it is declared after the stream and destroyed
  // before it.
  std::unique_ptr<FileEditor> editor = std::make_unique<FileEditor>(&diagnostics);

  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    fs::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the editor reads it. An existing file is replaced, which lets a test change a program
    // under an open editor.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string said() const { return diagnostics.str(); }
};

TEST_F(FileEditorTest, HandsOutTheFileTextReadAgainForEveryCompile) {
  std::string name = write("prog.bas", "PRINT \"\xC3\xA4\"\n");
  ASSERT_TRUE(editor->open(name));
  EXPECT_EQ(editor->fileName(), name);
  SourceText t = editor->sourceText();
  EXPECT_TRUE(t.ok);
  EXPECT_EQ(t.text, "PRINT \"\xE4\"\n");
  // The file changes without a second open, so a text kept from the first read would fail here.
  write("prog.bas", "PRINT 2\n");
  EXPECT_EQ(editor->sourceText().text, "PRINT 2\n");
  EXPECT_EQ(said(), "");
}

TEST_F(FileEditorTest, ACharacterWithoutAnsiFormStopsTheCompile) {
  std::string name = write("bad.bas", "X = 1\nPRINT \"\xE2\x9C\x93\"\n");
  ASSERT_TRUE(editor->open(name));
  SourceText t = editor->sourceText();
  EXPECT_FALSE(t.ok);
  ASSERT_TRUE(editor->encodingProblem().has_value());
  EXPECT_EQ(editor->encodingProblem()->line, 2u);
  EXPECT_EQ(said(), name + ":2:8: error: the character U+2713 has no Windows-1252 form; the "
                           "program is not compiled\n");
  // A later text that converts must also clear the problem kept from the failed one.
  write("bad.bas", "X = 1\n");
  EXPECT_TRUE(editor->sourceText().ok);
  EXPECT_FALSE(editor->encodingProblem().has_value());
}

TEST_F(FileEditorTest, AFileThatCannotBeReadMeansNoEditor) {
  std::string name = (dir / "missing.bas").string();
  EXPECT_FALSE(editor->open(name));
  EXPECT_EQ(said(), "corvane: cannot read " + name + ": No such file or directory\n");
  EXPECT_FALSE(editor->open(dir.string()));
  // The stream still holds the first message, so this one is searched for, not compared whole.
  EXPECT_NE(said().find(dir.string() + ": it is a folder"), std::string::npos);
  EXPECT_TRUE(editor->open(""));  // no file named: an empty text
  EXPECT_TRUE(editor->sourceText().ok);
  EXPECT_EQ(editor->sourceText().text, "");
}

TEST_F(FileEditorTest, LongFileNamesAreKeptWhole) {
  std::string longName(100, 'n');
  std::string name = write(longName + ".bas", "END\n");
  ASSERT_TRUE(editor->open(name));
  EXPECT_EQ(editor->fileName(), name);
}

TEST_F(FileEditorTest, KeepsErrorsAndCollectsWhatTheRunReports) {
  compiler::ErrorBlock block;
  block.setCount(2);
  block.data()[160] = 'X';
  editor->showErrors(block);
  // Count 2 and the X must survive this, which proves that the editor keeps its own copy and not a
  // reference to the block.
  block.setCount(0);  // the caller's block changes afterwards
  ASSERT_TRUE(editor->lastErrors().has_value());
  EXPECT_EQ(editor->lastErrors()->count(), 2);
  EXPECT_EQ(editor->lastErrors()->data()[160], 'X');

  std::string name = write("run.bas", "");
  ASSERT_TRUE(editor->open(name));
  editor->setTraceEcho(true);
  editor->setSubscriptEcho(true);
  editor->setHandOverEcho(true);
  EXPECT_EQ(editor->traceLine(3), 1);
  editor->setTraceAnswer(0);
  EXPECT_EQ(editor->traceLine(4), 0);
  editor->badSubscript(7, 2, 9);
  // The text is recorded as the Windows-1252 bytes it came in but echoed as UTF-8, so E9 is
  // expected below as C3 A9.
  editor->handOver("caf\xE9");
  EXPECT_EQ(editor->tracedLines(), (std::vector<uint16_t>{3, 4}));
  EXPECT_EQ(editor->badSubscripts(), (std::vector<FileEditor::SubscriptReport>{{7, 2, 9}}));
  EXPECT_EQ(editor->handedOver(), (std::vector<std::string>{"caf\xE9"}));
  EXPECT_EQ(said(), "trace: 3\ntrace: 4\nbad subscript: line 7, dimension 2, subscript 9\n" + name +
                        ": caf\xC3\xA9\n");
}

// The interpreter reaches the editor's trace and bad-subscript calls
// through the machine's editor link.
TEST_F(FileEditorTest, TheMachineTracesIntoTheEditor) {
  auto image = std::make_unique<ProgramImage>();
  testing::Assembler a(*image);
  uint16_t desc = a.array({2}, 1);
  a.emit(OP_LINE, 0, 0, 1, true);
  a.emit(OP_LINE, 0, 0, 2, true);
  // Subscript 5 lies beyond the array's bound of 2, so the ARR instruction has something to
  // report.
  a.sto(T_INTEGER, a.integer(5));
  a.emit(OP_ARR, 1, 0, desc);
  a.lod(T_INTEGER, a.var());
  a.stop();
  auto m = std::make_unique<MachineState>(*image);
  // The machine gets a bare pointer; the fixture owns the editor and outlives the machine, which
  // is local to the test.
  m->attachEditor(editor.get());
  m->lineNumberOption = true;
  startProgram(*m);
  m->traceState = kTraceOn;  // as the TRACE statement sets it
  image->entryOffset = 5;                  // from the second LINE on
  runMachine(*m, true);
  EXPECT_EQ(editor->tracedLines(), (std::vector<uint16_t>{2}));
  EXPECT_EQ(editor->badSubscripts(),
            (std::vector<FileEditor::SubscriptReport>{{2, 1, 5}, {2, 1, 5}}));
}

}  // namespace
}  // namespace corvane
