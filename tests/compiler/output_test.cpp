#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/emitter.h"
#include "compiler/listing.h"
#include "compiler/symbol_codes.h"
#include "compiler/scanner.h"
#include "compiler_harness.h"

namespace corvane::compiler {
namespace {

using testing::Harness;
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

Outputs compileWithOutputs(Harness& h, const std::string& name, const std::string& program) {
  std::string stem = testing::outputFolder() + "/" + name;
  std::filesystem::remove(stem + ".lst");
  std::filesystem::remove(stem + ".cod");
  h.c->options.programName = stem;
  h.compile(program);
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
  Harness h;
  h.c->options.codeDumpRequested = true;
  Outputs out = compileWithOutputs(h, "PROG", kProgram);
  ASSERT_TRUE(h.errors().empty());
  keepForReview("small_program", "PROG");
  EXPECT_EQ(out.listing, readFile(kData + "/small_program.lst"));
  EXPECT_EQ(out.dump, readFile(kData + "/small_program.cod"));
}

TEST(OutputFiles, CompilingAgainGivesTheSameOutput) {
  Harness h;
  h.c->options.codeDumpRequested = true;
  Outputs warmUp = compileWithOutputs(h, "AGAIN", kProgram);
  // The listing level stays from the last directive, so from now on the
  // listing is open from the start of each compile.
  Outputs first = compileWithOutputs(h, "AGAIN", kProgram);
  EXPECT_EQ(first.listing, "\n   0:  NOP\tt:0 r:0\t 0 (0)" + warmUp.listing);
  EXPECT_EQ(first.dump, warmUp.dump);
  std::vector<PcodeInstruction> code(h.image->code.data(), h.image->code.data() + h.image->code.size());
  std::vector<uint8_t> block(h.block.data(), h.block.data() + ErrorBlock::kSize);

  // A larger program in between leaves nothing behind.
  std::string larger = std::string(kProgram) + "DIM B(5)\nZ = 2\nPRINT \"more\"\nLOCAL W\n";
  compileWithOutputs(h, "AGAIN", larger);
  Outputs second = compileWithOutputs(h, "AGAIN", kProgram);
  EXPECT_EQ(second.listing, first.listing);
  EXPECT_EQ(second.dump, first.dump);
  ASSERT_EQ(h.image->code.size(), code.size());
  EXPECT_EQ(std::memcmp(h.image->code.data(), code.data(), code.size() * sizeof(PcodeInstruction)), 0);
  EXPECT_EQ(std::memcmp(h.block.data(), block.data(), block.size()), 0);
}

TEST(OutputFiles, AFailedCompileWritesNoDumpAndNoFinalListing) {
  Harness h;
  h.c->options.codeDumpRequested = true;
  Outputs out = compileWithOutputs(h, "FAILED", "$l3\nX = 1\nDIM A()\nY = 2\n");
  EXPECT_EQ(out.listing,
            "\n"
            "\nX = 1"
            "\n   1: xSTO\tt:1 r:0\t 8191 (1)"
            "\n   2:  LOD\tt:3 r:0\t 4 (0)"
            "\nDIM A()"
            "\nY = 2"
            "\nentryindex = 1");
  EXPECT_EQ(out.dump, "1fff=1:0\n") << "only the constant words stored before the error";
}

TEST(OutputFiles, ListingLevels) {
  Harness h;
  Outputs out = compileWithOutputs(h, "LEVEL1", "$l1\nX = 1 ' one\n");
  EXPECT_EQ(out.listing, "\n\nX = 1 ' one\nentryindex = 1");
  EXPECT_FALSE(out.dumpWritten) << "no dump without a request";

  // The level stays for the next compile: the listing is open from the start.
  out = compileWithOutputs(h, "LEVEL1", "X = 1\n");
  EXPECT_EQ(out.listing, "\nX = 1\nentryindex = 1");

  out = compileWithOutputs(h, "LEVEL2", "$l2\nX% = 1\n$l0\nY% = 2\n");
  EXPECT_EQ(out.listing, "\n   1: xSTO\tt:1 r:0\t 8191 (1)\n   2:  LOD\tt:1 r:0\t 4 (0)");
  EXPECT_EQ(h.c->out.listingLevel, 0);

  // Raising the level keeps what the listing holds so far.
  out = compileWithOutputs(h, "RAISED", "$l1\nX = 1\n$l3\nY% = 2\n");
  EXPECT_EQ(out.listing,
            "\n\nX = 1\n\nY% = 2"
            "\n   3: xSTO\tt:1 r:0\t 8190 (2)\n   4:  LOD\tt:1 r:0\t 6 (0)"
            "\n   5:  STOP\tt:0 r:0\t 0 (0)\n   6:  ERR\tt:0 r:0\t 0 (0)"
            "\n   0: NOP\tt:0 r:0\t 0 \n   1: STO\tt:1 r:0\t 8191 \n   2: LOD\tt:3 r:0\t 4 "
            "\n   3: STO\tt:1 r:0\t 8190 \n   4: LOD\tt:1 r:0\t 6 \n   5: STOP\tt:0 r:0\t 0 "
            "\nentryindex = 1");
}

TEST(OutputFiles, FilesThatCannotBeWrittenDoNotBreakTheCompile) {
  Harness h;
  h.c->options.codeDumpRequested = true;
  h.c->options.programName = testing::outputFolder() + "/no/such/folder/PROG";
  h.compile(kProgram);
  EXPECT_TRUE(h.errors().empty());
  EXPECT_FALSE(h.c->out.listing.isOpen());
  EXPECT_EQ(h.c->driver.entryPoint, 4);
  EXPECT_FALSE(std::filesystem::exists(testing::outputFolder() + "/no"));
}

TEST(OutputFiles, NumbersPrintAsSixteenBitWords) {
  Harness h;
  std::string stem = testing::outputFolder() + "/WORDS";
  h.c->options.programName = stem;
  h.c->options.codeDumpRequested = true;
  h.c->out.listingLevel = 2;
  h.begin("");
  emitConstant(*h.c, S_INT_CONST, "-1");
  emit(*h.c, OP_SP, currentType(), 0xFFFC);
  closeOutputFiles(*h.c);
  EXPECT_EQ(readFile(stem + ".lst"),
            "\n   0:  NOP\tt:0 r:0\t 0 (0)"
            "\n   1:  STO\tt:1 r:0\t 8191 (-1)"
            "\n   2:  SP\tt:0 r:0\t -4 (0)"
            "\nentryindex = -1");
  EXPECT_EQ(readFile(stem + ".cod"), "1fff=ffff:0\n");
}

}  // namespace
}  // namespace corvane::compiler
