/*
 * Compiles small sources and checks what declarations leave behind: symbol entries, data words,
 * array table entries and frame offsets. Whole programs go through Program and are inspected with
 * find and at; single look-ups go through Harness, where the test sets the scanner and scope
 * fields by hand. Two areas fill from both ends: variable words grow up from 4 while constants and
 * array descriptors grow down from 8191, and global entries grow up from 0 while locals grow down
 * from 299. The expected numbers therefore depend on the order of declarations in each source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "compiler_harness.h"
#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Harness;
using testing::Program;

// Returns the lowest matching index, or -1 if there is none. Globals lie below locals in the
// table, so a global is found before a local of the same name.
int find(const Program& p, std::string_view name) {
  for (int i = 0; i < SymbolTable::kEntries; ++i) {
    if (entryNameIs(p.image->symbols.entries[static_cast<size_t>(i)], name)) return i;
  }
  return -1;
}
// The index is not checked, and -1 from find would become a huge subscript; make sure that the
// name exists first.
const SymbolEntry& at(const Program& p, int index) { return p.image->symbols.entries[static_cast<size_t>(index)]; }

// Variables take words in the order of their first use.
TEST(Storage, VariablesAllocateUpwardFromWord4) {
  Program p("PRINT I%, R, D#, S$, L&\n");
  ASSERT_TRUE(p.succeeded());
  // Each address is the previous one plus the size of that type: integer 1 word, real 2, double 4,
  // string 1, long 2. L& thus occupies 12 and 13, the last word in use.
  EXPECT_EQ(p.address("I%"), 4);
  EXPECT_EQ(p.address("R"), 5);
  EXPECT_EQ(p.address("D#"), 7);
  EXPECT_EQ(p.address("S$"), 11);
  EXPECT_EQ(p.address("L&"), 12);
  EXPECT_EQ(p.image->lastVariableWord, 13);
  // a and A are one name; A%, A and A$ are three.
  p.compileAgain("PRINT a, A, A%, A$\n");
  // Entries 0 to 2: the five names of the first compilation are gone as well.
  EXPECT_EQ(p.image->symbols.lastGlobal, 2);
}

TEST(Storage, ConstantsAllocateDownwardFrom8191) {
  Program p("X% = 7\nY# = 1D0\n");
  ASSERT_TRUE(p.succeeded());
  // The 7 takes word 8191, and the four-word double ends just below it, in 8187 to 8190. The
  // variables X% and Y# get 4 and 5 from the other end.
  EXPECT_EQ(p.code(1, 5), (std::vector<std::string>{"xSTO t:1 r:0 8191", "LOD t:1 r:0 4", "xSTO t:4 r:0 8187",
                                                    "LOD t:4 r:0 5"}));
  EXPECT_EQ(p.image->data.doubleValue(8187), 1.0);
}

TEST(Storage, ArrayDescriptorsAndArrayTable) {
  Program p("DIM A(10), B(2,3)\nDIM C$(4)\nX% = 1");
  ASSERT_TRUE(p.errors().empty());
  const DataArea& d = p.image->data;
  const SymbolEntry& a = p.entry("A");
  const SymbolEntry& b = p.entry("B");
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.address, 8188);
  // A descriptor has 3 words plus one for each dimension: a 0 until the array has its block, the
  // number of dimensions, a third word, then the upper bounds. A takes 8188 to 8191 and the five
  // words of B follow below, from 8183.
  EXPECT_EQ(std::vector<int>({d[8188], d[8189], d[8190], d[8191]}), std::vector<int>({0, 1, 2, 10}));
  EXPECT_EQ(b.count, 2);
  EXPECT_EQ(b.address, 8183);
  EXPECT_EQ(std::vector<int>({d[8183], d[8184], d[8185], d[8186], d[8187]}), std::vector<int>({0, 2, 2, 2, 3}));
  const auto& table = p.image->arrays.entries();
  EXPECT_EQ(table[0].descriptor, 8188);
  // Elements count from 1, so A(10) has 10 reals of 2 words each, and B(2,3) has 6, which makes 12
  // words.
  EXPECT_EQ(table[0].sizeWords, 20u);
  EXPECT_EQ(table[1].descriptor, 8183);
  EXPECT_EQ(table[1].sizeWords, 12u);
  EXPECT_EQ(table[2].sizeWords, 4u) << "string elements take one word";
  // The scalar words of the array names were given back: X% is the first variable.
  EXPECT_EQ(p.address("X%"), 4);
}

TEST(Storage, DeclarationErrors) {
  // Only error numbers are compared here, not positions. The DIM cases mark the limits: eight
  // dimensions pass and nine fail; 32767 integers pass, but D#(100,100) fails at 40000 words
  // although each bound is small. Sources that stop inside a RECTYPE or SUBROUTINE expect just the
  // one error, none for the missing end.
  struct Case {
    const char* source;
    std::vector<int> errors;
  } cases[] = {
      {"DIM A(40000)", {3300}},
      {"DIM A%(1,1,1,1,1,1,1,1,1)", {3300}},
      {"DIM A%(1,1,1,1,1,1,1,2)\nSTOP", {}},
      {"DIM D#(100,100)", {3300}},
      {"DIM A%(32767)\nSTOP", {}},
      {"DIM A()", {2082}},
      {"DIM A(N)", {2116}},
      {"DIM A 5", {2092}},
      {"DIM A(1;2)", {2097}},
      {"DIM A(5)\nDIM A(3)", {2114}},
      {"DIM PRINT(3)", {2015}},
      {"DIM SIN(3)", {2015}},
      {"DIM 5", {2080}},
      {"RECTYPE A%", {2620}},
      {"T = 1\nRECTYPE T", {2114}},
      {"RECTYPE T\nRECVAR A#", {2910}},
      {"RECTYPE T\nRECVAR A$", {2624}},
      {"RECTYPE T\nRECVAR A%, A%", {2114}},
      {"RECTYPE T\nRECVAR A% B%", {2094}},
      {"RECVAR A%", {2099}},
      {"ENDREC", {2099}},
      {"RECORD NOPE R", {2630}},
      {"RECTYPE T\nENDREC\nRECORD T R%", {2620}},
      {"RECTYPE T\nENDREC\nR = 1\nRECORD T R", {2114}},
      {"RECTYPE T\nENDREC\nRECORD T R S", {2094}},
      {"LOCAL X", {2210}},
      {"SUBROUTINE S\nLOCAL X, X", {2130}},
      {"SUBROUTINE S\nLOCAL X(5)", {2200}},
      {"SUBROUTINE S\nLOCAL X Y", {2094}},
      {"SUBROUTINE S\nLOCAL PRINT", {2080}},
      {"SUBROUTINE S\nENDSUB\nSUBROUTINE S", {2104}},
  };
  for (const Case& t : cases) {
    Program p(std::string(t.source) + "\n");
    EXPECT_EQ(p.errorNumbers(), t.errors) << t.source;
  }
}

TEST(Storage, RecordLayoutsWithFillers) {
  Program p(
      "RECTYPE T\nRECVAR A$ 3, B%, N 8:2, M\nENDREC\n"
      "RECTYPE U\nRECVAR S$ 3\nENDREC\n"
      "RECORD T R1, R2\nX% = 1");
  ASSERT_TRUE(p.errors().empty());
  int t = find(p, "T");
  ASSERT_GE(t, 0);
  // T: .A$, filler, .B%, .N, .M, end; 3 + 1 + 2 + 4 + 4 = 14 bytes.
  struct Row {
    const char* name;
    int kind;
    int address;
  } layout[] = {{"T", 72, 7},     {".A$", 33, 3}, {".filler", 76, 1}, {".B%", 27, 6},
                {".N", 29, 520}, {".M", 29, 6},  {".", 75, 0}};
  // What the address word means depends on the kind of entry: T holds the record size of 7 words,
  // .A$ its length 3, and .N its format 8:2 packed as 2 * 256 + 8 = 520. The numeric fields
  // without a format hold 6.
  for (int i = 0; i < 7; ++i) {
    const SymbolEntry& e = at(p, t + i);
    EXPECT_TRUE(entryNameIs(e, layout[i].name)) << i << " " << e.name;
    EXPECT_EQ(e.kind, layout[i].kind) << layout[i].name;
    EXPECT_EQ(e.address, layout[i].address) << layout[i].name;
  }
  // Offsets are in bytes and include fillers: .A$ takes 3 bytes and the filler 1, so .B% starts at
  // 4, .N at 6 and .M at 10. The index returned counts the filler's entry too.
  int offset = -1;
  EXPECT_EQ(findRecordField(*p.c, t, ".A$", &offset), t + 1);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(findRecordField(*p.c, t, ".B%", &offset), t + 3);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(findRecordField(*p.c, t, ".M", &offset), t + 5);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(findRecordField(*p.c, t, ".Z", &offset), -1);

  // U: a trailing filler, 2 words.
  int u = find(p, "U");
  EXPECT_EQ(at(p, u).address, 2);
  EXPECT_EQ(at(p, u + 2).kind, K_FILLER);
  EXPECT_EQ(at(p, u + 3).kind, K_RECORD_END);

  // Record variables: the record's words, then a link to the type.
  int r1 = find(p, "R1");
  int r2 = find(p, "R2");
  EXPECT_EQ(at(p, r1).kind, K_RECORD_VAR);
  // Both record variables hold 7 words, the size found in T. X% below confirms that the second one
  // was reserved in full as well.
  EXPECT_EQ(at(p, r2).address - at(p, r1).address, 7);
  EXPECT_EQ(at(p, r1 + 1).kind, K_TYPE_LINK);
  EXPECT_EQ(at(p, r1 + 1).cls, CL_RECORD_TYPE);
  EXPECT_EQ(recordTypeOf(*p.c, r1), t);
  EXPECT_EQ(recordTypeOf(*p.c, r2), t);
  EXPECT_EQ(at(p, find(p, "X%")).address, at(p, r2).address + 7);
}

TEST(Storage, RecordOfAMissingTypeLeavesNoEntry) {
  Program p("RECORD NOPE R");
  // -1 means an empty table: the name R must not stay behind half declared, without a type link.
  EXPECT_EQ(p.image->symbols.lastGlobal, -1);
}

TEST(Storage, ParameterAndLocalFrameOffsets) {
  Program p(
      "SUBROUTINE S(P%, B#, VAR C, D$)\n"
      "LOCAL X%, Y#\n"
      "LOCAL T$, U\n"
      "ENDSUB\n"
      "STOP\n");
  ASSERT_TRUE(p.errors().empty());
  int s = find(p, "S");
  ASSERT_GE(s, 0);
  EXPECT_EQ(at(p, s).count, 4);
  // One word each for P% and D$, four for B#, and one for C: a VAR parameter takes a single word,
  // although a real passed by value would need two.
  EXPECT_EQ(p.c->flow.parameterWords, 7);
  // The last parameter lies at offset 2, the first highest.
  EXPECT_EQ(at(p, s + 1).address, 8);
  EXPECT_EQ(at(p, s + 2).address, 4);
  EXPECT_EQ(at(p, s + 3).address, 3);
  EXPECT_EQ(at(p, s + 3).cls, CL_REF_PARAM);
  EXPECT_EQ(at(p, s + 4).address, 2);
  EXPECT_EQ(at(p, s + 5).kind, K_PARAMS_END);
  // Locals below the frame pointer, in the local part; a first string name
  // makes the statement STATIC (class 5, variable words of their own).
  const auto& entries = p.image->symbols.entries;
  EXPECT_TRUE(entryNameIs(entries[299], "X%"));
  EXPECT_EQ(entries[299].cls, CL_LOCAL);
  EXPECT_EQ(entries[299].address, -1);
  EXPECT_EQ(entries[299].owner, 1);
  // Y# needs four words below X%, -2 to -5, and its address is the lowest of them.
  EXPECT_EQ(entries[298].address, -5);
  EXPECT_EQ(entries[297].cls, CL_STATIC);
  EXPECT_EQ(entries[296].cls, CL_STATIC);
  EXPECT_GT(entries[296].address, entries[297].address);
  EXPECT_EQ(p.c->flow.frameCounter, -5);
  // The subroutine's first instruction carries the final frame counter: 0xFFFB is -5 in 16 bits.
  EXPECT_EQ(p.image->code[static_cast<uint32_t>(p.c->emit.subroutineCodeStart)].operand(), 0xFFFB);
}

TEST(Storage, LocalsShadowGlobalsInsideTheirSubroutine) {
  Harness h;
  h.begin("");
  Compiler& c = *h.c;
  // Puts a name into the scanner as if it had just been read. Mode -1 only searches, 0 also
  // declares a global, and CL_LOCAL declares a local.
  auto look = [&](const char* name, int mode) {
    c.scan.symbol = S_INT_NAME;
    std::snprintf(c.scan.token.data(), c.scan.token.size(), "%s", name);
    return lookupVariable(c, mode);
  };
  int global = look("N%", 0);
  // Scope 1 puts the look-ups inside a subroutine. A nonzero declaringOwner marks a LOCAL
  // statement in progress, and secondaryScope -1 cuts off the fallback to globals; both go back to
  // 0 afterwards.
  c.sym.currentSubroutine = c.sym.lookupScope = 1;
  c.sym.declaringOwner = 1;
  c.sym.secondaryScope = -1;
  EXPECT_EQ(look("N%", -1), -1) << "while LOCAL declares, globals are not searched";
  int local = look("N%", CL_LOCAL);
  c.sym.declaringOwner = 0;
  c.sym.secondaryScope = 0;
  EXPECT_NE(local, global);
  EXPECT_EQ(look("N%", -1), local);
  c.sym.lookupScope = 0;
  EXPECT_EQ(look("N%", -1), global);
}

// Look-ups remember what they found; an entry made or taken back since is
// seen by the next look-up in the same scopes.
TEST(Storage, LookUpsSeeEveryChangeOfTheTable) {
  Harness h;
  h.begin("");
  Compiler& c = *h.c;
  auto look = [&](const char* name, int mode) {
    c.scan.symbol = S_INT_NAME;
    std::snprintf(c.scan.token.data(), c.scan.token.size(), "%s", name);
    return lookupVariable(c, mode);
  };
  int global = look("N%", 0);
  c.sym.currentSubroutine = c.sym.lookupScope = 1;
  // This search has to come before the local exists: it makes the look-up remember the global, the
  // answer that would be out of date further down.
  EXPECT_EQ(look("N%", -1), global) << "through the secondary scope";
  c.sym.declaringOwner = 1;
  c.sym.secondaryScope = -1;
  int local = look("N%", CL_LOCAL);
  c.sym.declaringOwner = 0;
  c.sym.secondaryScope = 0;
  ASSERT_NE(local, global);
  EXPECT_EQ(look("N%", -1), local) << "the new local hides the global at once";
  removeLastEntry(c, local);
  EXPECT_EQ(look("N%", -1), global) << "and the global is found again when it is gone";
}

TEST(Storage, TheSymbolTableHolds300Names) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "V" + std::to_string(i) + "% = 0\n";
  Program p(text);
  EXPECT_TRUE(p.errors().empty());
  EXPECT_EQ(p.image->symbols.lastGlobal, 299);
  p.compileAgain(text + "W% = 0\n");
  EXPECT_EQ(p.errors(), std::vector<std::string>{"301:0 9000/3"});
  EXPECT_EQ(p.image->symbols.lastGlobal, 299);
  EXPECT_FALSE(p.c->emit.codeGeneration);
}

TEST(Storage, DataWordsRunOutWith9010) {
  // Arrays live in blocks of their own; records take variable words.
  Program p("RECTYPE T\nRECVAR S$ 16000\nENDREC\nRECORD T R, Q");
  EXPECT_EQ(p.errorNumbers(), std::vector<int>{9010});
  EXPECT_EQ(p.block.highestSeverity(), 3);
}

TEST(Storage, TheArrayTableHolds50Arrays) {
  std::string text;
  for (int i = 0; i < 51; ++i) text += "DIM A" + std::to_string(i) + "%(1)\n";
  Program p(text);
  EXPECT_EQ(p.errors(), std::vector<std::string>{"51:10 9040/3"});
}

// After an error no data words are written: a DIM neither writes its
// descriptor (through the 0 the allocator gives) nor sizes its array.
TEST(Storage, DimWhileCodeGenerationIsOffTouchesNoDataWords) {
  Program p("X = (\nDIM A(5, 6), B$(3)");
  ASSERT_FALSE(p.c->emit.codeGeneration);
  // A descriptor written through address 0 would leave the dimension count 2 in word 1 and the
  // bounds 5 and 6 in words 3 and 4.
  for (uint16_t i = 0; i < 16; ++i) EXPECT_EQ(p.image->data[i], 0) << i;
  EXPECT_EQ(p.image->arrays.entries()[0].sizeWords, 0u);
  EXPECT_EQ(p.entry("A").count, 2) << "the name is still declared";
}

TEST(Storage, FindRecordVariableOnAnEmptyTableDesignatesNothing) {
  Harness h;
  h.begin("R");
  prepareLine(*h.c);
  nextSymbol(*h.c);
  // With nothing found, the scanned symbol comes back as it was, and currentEntry has to give a
  // null pointer instead of using index -1.
  EXPECT_EQ(findRecordVariable(*h.c), S_REAL_NAME);
  EXPECT_EQ(h.c->sym.foundIndex, -1);
  EXPECT_EQ(currentEntry(*h.c), nullptr);
}

TEST(Storage, SubroutineNames) {
  Harness h;
  h.begin("S S T 5");
  prepareLine(*h.c);
  Compiler& c = *h.c;
  nextSymbol(c);
  // Each call consumes one name of the line. With false an unknown name is declared and the result
  // is 0; with true the name must exist, giving 1 if it does and -1 after an error.
  EXPECT_EQ(findSubroutine(c, false), 0);
  EXPECT_TRUE(c.sym.newlyDeclared);
  int s = c.sym.entryIndex;
  // The address stored in a subroutine's entry leads back to the index of that entry.
  EXPECT_EQ(subroutineOfAddress(h.entry(s).address), s);
  h.image->symbols.entries[static_cast<size_t>(s)].owner = 255;  // as DECLARE leaves it
  EXPECT_EQ(findSubroutine(c, true), 1);
  EXPECT_EQ(c.sym.entryIndex, s);
  EXPECT_EQ(findSubroutine(c, true), -1);
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{2100});
  // All names stand in one statement, so its error state is reset by hand before the 5 is tried as
  // a name and adds 2080.
  resetStatementErrors(c);
  EXPECT_EQ(findSubroutine(c, true), -1);
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{2100, 2080}));
  EXPECT_EQ(c.scan.symbol, S_EOL) << "the bad name is skipped";
}

}  // namespace
}  // namespace corvane::compiler
