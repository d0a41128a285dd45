#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler_harness.h"
#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Program;
using testing::readFile;

const std::string kData = CORVANE_COMPILER_TEST_DATA;

// A small program with every kind of output line: declarations with their
// descriptor and link words, a subroutine with parameters, a local and a
// jump resolved at its end, constants of three types, a string constant,
// chained instructions and the array flag, a forward jump resolved after
// the last line, an event handler.
const char* const kProgram =
    "$l3\n"
    "DIM A%(3)\n"
    "RECTYPE T\n"
    "RECVAR N$ 3, K%\n"
    "ENDREC\n"
    "RECORD T R\n"
    "SUBROUTINE S(P%, VAR Q)\n"
    "LOCAL L#\n"
    "GOTO DONE\n"
    "DONE:\n"
    "ENDSUB\n"
    "X = 1.5 'set x\n"
    "A%(2) = 40000\n"
    "PRINT \"hi\"\n"
    "GOTO TOP\n"
    "Y% = 7\n"
    "_TICK:\n"
    "TOP:\n";

struct Outputs {
  std::string listing;
  std::string dump;
  bool dumpWritten;
};

Outputs compileWithOutputs(Program& p, const std::string& name, const std::string& program) {
  std::string stem = testing::outputFolder() + "/" + name;
  std::filesystem::remove(stem + ".lst");
  std::filesystem::remove(stem + ".cod");
  p.c->options.programName = stem;
  p.compileAgain(program);
  return {readFile(stem + ".lst"), readFile(stem + ".cod"), std::filesystem::exists(stem + ".cod")};
}

// Set CORVANE_WRITE_EXPECTED to a folder to write the files this run
// produced there (for reviewing a deliberate format change).
void keepForReview(const std::string& name, const std::string& stem) {
  const char* dir = std::getenv("CORVANE_WRITE_EXPECTED");
  if (dir == nullptr) return;
  for (const char* ext : {".lst", ".cod"}) {
    std::filesystem::copy_file(testing::outputFolder() + "/" + stem + ext, std::string(dir) + "/" + name + ext,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(OutputFiles, ListingAndDumpOfASmallProgram) {
  Program p;
  p.c->options.codeDumpRequested = true;
  Outputs out = compileWithOutputs(p, "PROG", kProgram);
  ASSERT_TRUE(p.errors().empty());
  keepForReview("small_program", "PROG");
  EXPECT_EQ(out.listing, readFile(kData + "/small_program.lst"));
  EXPECT_EQ(out.dump, readFile(kData + "/small_program.cod"));
}

TEST(OutputFiles, CompilingAgainGivesTheSameOutput) {
  Program p;
  p.c->options.codeDumpRequested = true;
  Outputs warmUp = compileWithOutputs(p, "AGAIN", kProgram);
  // The listing level stays from the last directive, so from now on the
  // listing is open from the start of each compile.
  Outputs first = compileWithOutputs(p, "AGAIN", kProgram);
  EXPECT_EQ(first.listing, "\n   0:  NOP\tt:0 r:0\t 0 (0)" + warmUp.listing);
  EXPECT_EQ(first.dump, warmUp.dump);
  std::vector<PcodeInstruction> code(p.image->code.data(), p.image->code.data() + p.image->code.size());
  std::vector<uint8_t> block(p.block.data(), p.block.data() + ErrorBlock::kSize);

  // A larger program in between leaves nothing behind.
  std::string larger = std::string(kProgram) + "DIM B(5)\nZ = 2\nPRINT \"more\"\nLOCAL W\n";
  compileWithOutputs(p, "AGAIN", larger);
  Outputs second = compileWithOutputs(p, "AGAIN", kProgram);
  EXPECT_EQ(second.listing, first.listing);
  EXPECT_EQ(second.dump, first.dump);
  ASSERT_EQ(p.image->code.size(), code.size());
  EXPECT_EQ(std::memcmp(p.image->code.data(), code.data(), code.size() * sizeof(PcodeInstruction)), 0);
  EXPECT_EQ(std::memcmp(p.block.data(), block.data(), block.size()), 0);
}

TEST(OutputFiles, AFailedCompileWritesNoDumpAndNoFinalListing) {
  Program p;
  p.c->options.codeDumpRequested = true;
  Outputs out = compileWithOutputs(p, "FAILED", "$l3\nX = 1\nDIM A()\nY = 2\n");
  EXPECT_EQ(out.listing,
            "\n"
            "\nX = 1"
            "\n   1: xSTO\tt:1 r:0\t 8191 (1)"
            "\n   2:  ITO\tt:3 r:0\t 0 (0)"
            "\n   3:  LOD\tt:3 r:0\t 4 (0)"
            "\nDIM A()"
            "\nY = 2"
            "\nentryindex = 1");
  EXPECT_EQ(out.dump, "1fff=1:0\n") << "only the constant words stored before the error";
}

TEST(OutputFiles, ListingLevels) {
  Program p;
  Outputs out = compileWithOutputs(p, "LEVEL1", "$l1\nX = 1 ' one\n");
  EXPECT_EQ(out.listing, "\n\nX = 1 ' one\nentryindex = 1");
  EXPECT_FALSE(out.dumpWritten) << "no dump without a request";

  // The level stays for the next compile: the listing is open from the start.
  out = compileWithOutputs(p, "LEVEL1", "X = 1\n");
  EXPECT_EQ(out.listing, "\nX = 1\nentryindex = 1");

  out = compileWithOutputs(p, "LEVEL2", "$l2\nX% = 1\n$l0\nY% = 2\n");
  EXPECT_EQ(out.listing, "\n   1: xSTO\tt:1 r:0\t 8191 (1)\n   2:  LOD\tt:1 r:0\t 4 (0)");
  EXPECT_EQ(p.c->out.listingLevel, 0);

  // Raising the level keeps what the listing holds so far.
  out = compileWithOutputs(p, "RAISED", "$l1\nX = 1\n$l3\nY% = 2\n");
  EXPECT_EQ(out.listing,
            "\n\nX = 1\n\nY% = 2"
            "\n   4: xSTO\tt:1 r:0\t 8190 (2)\n   5:  LOD\tt:1 r:0\t 6 (0)"
            "\n   6:  STOP\tt:1 r:0\t 0 (0)\n   7:  ERR\tt:0 r:0\t 0 (0)"
            "\n   0: NOP\tt:0 r:0\t 0 \n   1: STO\tt:1 r:0\t 8191 \n   2: ITO\tt:3 r:0\t 0 "
            "\n   3: LOD\tt:3 r:0\t 4 \n   4: STO\tt:1 r:0\t 8190 \n   5: LOD\tt:1 r:0\t 6 "
            "\n   6: STOP\tt:1 r:0\t 0 "
            "\nentryindex = 1");
}

TEST(OutputFiles, FilesThatCannotBeWrittenDoNotBreakTheCompile) {
  Program p;
  p.c->options.codeDumpRequested = true;
  p.c->options.programName = testing::outputFolder() + "/no/such/folder/PROG";
  p.compileAgain(kProgram);
  EXPECT_TRUE(p.errors().empty());
  EXPECT_FALSE(p.c->out.listing.isOpen());
  EXPECT_EQ(p.c->driver.entryPoint, 5);
  EXPECT_FALSE(std::filesystem::exists(testing::outputFolder() + "/no"));
}

// Words print as the 16-bit machine printed them: the frame size -4 and
// the constant 40000 (-25536) signed in the listing, unsigned hexadecimal in
// the dump.
TEST(OutputFiles, NumbersPrintAsSixteenBitWords) {
  Program p;
  p.c->options.codeDumpRequested = true;
  Outputs out = compileWithOutputs(p, "WORDS", "$l2\nSUBROUTINE S\nLOCAL A#\nENDSUB\nX% = 40000\n");
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  EXPECT_NE(out.listing.find("\n   1: SP\tt:0 r:0\t -4 "), std::string::npos) << out.listing;
  EXPECT_NE(out.listing.find("\n   4: xSTO\tt:1 r:0\t 8191 (-25536)"), std::string::npos) << out.listing;
  EXPECT_EQ(out.dump.rfind("1fff=9c40:0\n#\n", 0), 0u) << out.dump;
  EXPECT_NE(out.dump.find("\n31,0,0,fffc\n"), std::string::npos) << out.dump;
}

// The whole dump of PRINT 1: its constant word, no symbol entries, NOP, the
// chained item PRO, the new line and the final STOP with the current type,
// the entry point, the empty event and array tables, no string constants.
TEST(OutputFiles, TheDumpOfPrint1) {
  Program p;
  p.c->options.codeDumpRequested = true;
  Outputs out = compileWithOutputs(p, "PRINT1", "PRINT 1\n");
  EXPECT_EQ(out.dump,
            "1fff=1:0\n#\n#,0,0,0,0,0\n"
            "15,0,0,0\n130,1,0,1fff\n144,1,0,3c\n16,1,0,13c\n37,1,0,0\n"
            "0,0,0,1\n0,0,0,0\n0,0,0,0\n\x01\x1a");
}

}  // namespace
}  // namespace corvane::compiler
