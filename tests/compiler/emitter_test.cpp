/*
 * Checks how single emit calls turn into p-code, working on a compiler state and a code image
 * directly instead of compiling whole programs. Most tests begin a Harness on an empty source, set
 * expression state such as the current type or the chaining switch, emit, and read the instruction
 * back from the image by the index that emit returned. Constants are followed one step further,
 * from the operand into the data area and, for strings, into string memory. The last tests cover
 * growth of the code area, dropping an instruction, and the passes that patch jumps and calls
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "compiler_harness.h"

namespace corvane::compiler {
namespace {

using testing::Harness;

const PcodeInstruction& at(const Harness& h, int32_t i) { return h.image->code[static_cast<uint32_t>(i)]; }

// One emit call -> byte 0, byte 1 (type | flags << 4), operand.
TEST(Emitter, TypeAndFlagNibbles) {
  struct Case {
    const char* what;
    Op op;
    TypeField type;
    int operand;
    // Local variables and both parameter classes add flag 4 to loads, stores and PAR; ordinary and
    // static variables add nothing.
    int storageClass;
    bool inExpression;
    // Matters only for conversions: ITO with type 3 gives 0x13, while ADD with the same setting
    // stays 0x03.
    bool convertSecond;
    // The opcode, plus 0x80 when the instruction is chained: STO is 2, so a chained STO is 0x82.
    int byte0;
    // For the element reference, type 12 and flag 4 give 0x4C; an indirect integer parameter has
    // flags 4 and 1, hence 0x51.
    int byte1;
    int operandOut;
  } cases[] = {
      {"global integer", OP_STO, symbolType(S_INT_NAME), 4, CL_ORDINARY, false, false, 2, 0x01, 4},
      {"real by symbol", OP_LOD, symbolType(S_REAL_NAME), 5, CL_ORDINARY, false, false, 1, 0x03, 5},
      {"fixed string field", OP_STO, symbolType(S_FIXED_STRING), 9, CL_ORDINARY, false, false, 2, 0x07, 9},
      {"record address", OP_STO, symbolType(K_RECORD_VAR), 9, CL_ORDINARY, false, false, 2, 0x09, 9},
      {"no type of a keyword", OP_PRO, symbolType(S_PRINT), 60, CL_ORDINARY, false, false, 16, 0x00, 60},
      {"type given directly", OP_STO, valueType(T_REFERENCE), 8000, CL_ORDINARY, false, false, 2, 0x08, 8000},
      {"element reference", OP_STO, valueType(T_ELEMENTREF), 8000, CL_REF_PARAM, false, false, 2, 0x4C, 8000},
      {"local", OP_STO, symbolType(S_INT_NAME), 0xFFFF, CL_LOCAL, false, false, 2, 0x41, 0xFFFF},
      {"value parameter", OP_LOD, symbolType(S_DOUBLE_NAME), 3, CL_VALUE_PARAM, false, false, 1, 0x44, 3},
      {"reference parameter", withIndirect(OP_STO), symbolType(S_INT_NAME), 3, CL_REF_PARAM, false, false, 2, 0x51,
       3},
      {"static is not local", OP_STO, symbolType(S_INT_NAME), 20, CL_STATIC, false, false, 2, 0x01, 20},
      {"PAR of a local", OP_PAR, valueType(T_INTEGER), 6, CL_LOCAL, false, false, 33, 0x41, 6},
      {"ADD ignores the class", OP_ADD, valueType(T_REAL), 0, CL_LOCAL, false, false, 3, 0x03, 0},
      {"chained in expression", OP_STO, symbolType(S_INT_NAME), 4, CL_ORDINARY, true, false, 0x82, 0x01, 4},
      {"chained on request", chainedOp(OP_PRO), valueType(T_INTEGER), 60, CL_ORDINARY, false, false, 0x90, 0x01, 60},
      {"convert second", OP_ITO, valueType(T_REAL), 0, CL_ORDINARY, true, true, 0x87, 0x13, 0},
      {"convert top", OP_RTO, valueType(T_INTEGER), 0, CL_ORDINARY, true, false, 0x89, 0x01, 0},
      {"second flag only on conversions", OP_ADD, valueType(T_REAL), 0, CL_ORDINARY, true, true, 0x83, 0x03, 0},
      {"LINE takes no current type", OP_LINE, currentType(), 12, CL_ORDINARY, false, false, 35, 0x00, 12},
  };
  for (const Case& t : cases) {
    Harness h;
    h.begin("");
    // A current type that differs from the expected one exposes a wrong fallback: LINE would show
    // 4 in its low nibble instead of 0.
    h.c->expr.currentType = T_DOUBLE;
    h.c->expr.inExpression = t.inExpression;
    h.c->expr.convertSecond = t.convertSecond;
    int32_t i = emit(*h.c, t.op, t.type, t.operand, t.storageClass);
    // The first instruction gets index 1, because slot 0 is already taken when emitting starts.
    ASSERT_EQ(i, 1) << t.what;
    EXPECT_EQ(at(h, i).code, t.byte0) << t.what;
    EXPECT_EQ(at(h, i).typeFlags, t.byte1) << t.what;
    EXPECT_EQ(at(h, i).zero, 0) << t.what;
    EXPECT_EQ(at(h, i).operand(), t.operandOut) << t.what;
  }
}

TEST(Emitter, CurrentTypeWhenNoneIsGiven) {
  Harness h;
  h.begin("");
  h.c->expr.currentType = T_DOUBLE;
  EXPECT_EQ(at(h, emit(*h.c, OP_MUL)).type(), T_DOUBLE);
  // An explicit "no type" must win over the current type, which is still double here.
  EXPECT_EQ(at(h, emit(*h.c, OP_STOP, kNoType)).type(), T_NONE);
}

TEST(Emitter, NumericConstantsBecomeConstantWords) {
  struct Case {
    int symbol;
    const char* text;
    // Low word first: 40000 as a long is {40000, 0}, and the real 1.5, 0x3FC00000, is {0x0000,
    // 0x3FC0}.
    std::vector<uint16_t> words;
  } cases[] = {
      {S_INT_CONST, "12", {12}},
      {S_INT_CONST, "40000", {static_cast<uint16_t>(-25536)}},
      {S_INT_CONST, "-1", {0xFFFF}},
      {S_LONG_CONST, "40000L", {40000, 0}},
      {S_LONG_CONST, "-32000", {static_cast<uint16_t>(-32000), 0xFFFF}},
      {S_REAL_CONST, "1.5", {0x0000, 0x3FC0}},
      {S_REAL_CONST, "2E3", {0x0000, 0x44FA}},
      {S_DOUBLE_CONST, "1D-3", {0xA9FC, 0xD2F1, 0x624D, 0x3F50}},
      {S_BANG_CONST, "1.5!", {0, 0, 0}},
  };
  for (const Case& t : cases) {
    Harness h;
    h.begin("");
    int32_t i = emitConstant(*h.c, t.symbol, t.text);
    uint16_t first = at(h, i).operand();
    // Constants are allotted downward from the limit, so in a fresh harness a four-word double
    // starts at the limit minus 4. The words inside it still ascend from that start.
    EXPECT_EQ(first, DataArea::kConstantLimit - t.words.size()) << t.text;
    std::vector<uint16_t> got;
    for (size_t k = 0; k < t.words.size(); ++k) got.push_back(h.image->data[static_cast<uint16_t>(first + k)]);
    EXPECT_EQ(got, t.words) << t.text;
    EXPECT_EQ(at(h, i).type(), typeOfSymbol(t.symbol)) << t.text;
  }
}

TEST(Emitter, ConstantConversionEdges) {
  // Four words hold the widest constant, a double; narrower types fill only the front.
  uint16_t w[4];
  convertConstant("1E999", T_REAL, w);
  float f;
  std::memcpy(&f, w, sizeof f);
  EXPECT_TRUE(std::isinf(f));
  convertConstant("1E-999", T_DOUBLE, w);
  double d;
  std::memcpy(&d, w, sizeof d);
  EXPECT_EQ(d, 0.0);
  convertConstant("1E40", T_REAL, w);
  std::memcpy(&f, w, sizeof f);
  EXPECT_TRUE(std::isinf(f)) << "in range for a double, not for a real";
  convertConstant("7L", T_LONG, w);
  EXPECT_EQ(w[0], 7);
  convertConstant("99999999999", T_INTEGER, w);
  // The value wraps to 32 bits and its low word is kept: 99999999999 is 0x174876E7FF, so the word
  // is 0xE7FF.
  EXPECT_EQ(w[0], static_cast<uint16_t>(99999999999ULL % 4294967296ULL));
}

TEST(Emitter, StringConstantsGoToTheStringConstantSpace) {
  Harness h;
  h.begin("");
  int32_t a = emitConstant(*h.c, S_STRING_CONST, "abc");
  int32_t b = emitConstant(*h.c, S_STRING_CONST, "");
  EXPECT_EQ(at(h, a).type(), T_STRINGCONST);
  uint16_t word = at(h, a).operand();
  EXPECT_EQ(word, 8191);
  // The operand leads to a data word, and that word holds the string's reference, so reading the
  // text takes two steps.
  uint16_t ref = h.image->data[word];
  EXPECT_EQ(ref, StringMemory::kConstBase);
  EXPECT_EQ(h.image->strings.text(ref), "abc");
  // Each string takes its length plus one byte: "abc" uses 4, so the empty string starts at offset
  // 4 and the top ends at 5.
  EXPECT_EQ(h.image->data[at(h, b).operand()], StringMemory::kConstBase + 4);
  EXPECT_EQ(h.image->constTop, StringMemory::kConstBase + 5);
}

TEST(Emitter, StringConstantSpaceRunsOutWith3020) {
  Harness h;
  h.begin("");
  std::string text(255, 'x');
  // Each text takes 256 bytes, so 23 of them use 5888; the 24th no longer fits.
  for (int i = 0; i < 23; ++i) ASSERT_GE(emitConstant(*h.c, S_STRING_CONST, text), 0) << i;
  int32_t last = h.c->emit.lastInstruction;
  EXPECT_EQ(emitConstant(*h.c, S_STRING_CONST, text), -1);
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{3020});
  // The failed constant must not leave an instruction behind that refers to a string never stored.
  EXPECT_EQ(h.c->emit.lastInstruction, last);
}

TEST(Emitter, LastValueType) {
  Harness h;
  h.begin("");
  Compiler& c = *h.c;
  emit(c, OP_STO, symbolType(S_REAL_NAME), 4);
  EXPECT_EQ(c.expr.lastValueType, T_REAL);
  emit(c, OP_PAR, valueType(T_INTEGER), 3);
  emit(c, OP_JMP, valueType(1), 0);
  emit(c, OP_DATA, valueType(T_INTEGER));
  EXPECT_EQ(c.expr.lastValueType, T_REAL) << "PAR, JMP and DATA produce no value";
  // From here emitted instructions are chained, which makes PAR and JMP count as values.
  c.expr.inExpression = true;
  emit(c, OP_PAR, valueType(T_INTEGER), 3);
  EXPECT_EQ(c.expr.lastValueType, T_INTEGER) << "a chained PAR counts";
  emit(c, OP_JMP, valueType(T_DOUBLE), 0);
  EXPECT_EQ(c.expr.lastValueType, T_DOUBLE) << "so does a chained JMP";
}

TEST(Emitter, MarksSetTheArrayAndRecordFlags) {
  Harness h;
  h.begin("");
  emit(*h.c, OP_LOD, symbolType(S_INT_NAME), 4, CL_LOCAL);
  // The marks take no index: they add flags to the last emitted instruction and keep those already
  // there.
  markArray(*h.c);
  EXPECT_EQ(at(h, 1).flags(), R_LOCAL | R_ARRAY);
  markRecord(*h.c);
  EXPECT_EQ(at(h, 1).flags(), R_LOCAL | R_ARRAY | R_RECORD);
}

TEST(Emitter, NothingIsEmittedWithoutCodeGenerationOrAfterAnError) {
  Harness h;
  h.begin("");
  reportError(*h.c, E_OPERAND_EXPECTED);
  EXPECT_EQ(emitConstant(*h.c, S_INT_CONST, "5"), -1);
  EXPECT_EQ(emitLine(*h.c, 3), 1) << "LINE is not held back by the statement's error";
  // Closing the statement turns its error into a lasting stop of code generation, which then holds
  // back every kind of emit below.
  closeStatementErrors(*h.c);
  EXPECT_FALSE(h.c->emit.codeGeneration);
  EXPECT_EQ(emit(*h.c, OP_NOP), -1);
  EXPECT_EQ(allocVariableWords(*h.c, 2), 0);
  EXPECT_EQ(allocConstantWords(*h.c, 2), 0);
  markArray(*h.c);
  // Instruction 1 is the LINE from above; a mark that ignored the stop would have changed its
  // flags.
  EXPECT_EQ(at(h, 1).flags(), 0);
  // Slot 0 and the LINE are all the code there is.
  EXPECT_EQ(h.image->code.size(), 2u);
}

// Stands in for real message boxes, so the out-of-memory report can be compared as text and the
// test never waits for a user.
class RecordingBoxes : public MessageBoxes {
 public:
  int show(std::string_view caption, std::string_view text, uint16_t style) override {
    // The views are copied into strings because they need not outlive the call.
    shown.push_back(std::string(caption) + "/" + std::string(text) + "/" + std::to_string(style));
    return win::IDOK;
  }
  std::vector<std::string> shown;
};

TEST(Emitter, TheCodeAreaGrowsUntilItCannot) {
  Harness h;
  RecordingBoxes boxes;
  h.c->boxes = &boxes;
  h.begin("");
  // Slot 0 plus these 1023 instructions fill the initial 1024 entries exactly, so the next emit
  // has to grow the area.
  for (int i = 1; i < 1024; ++i) emit(*h.c, OP_NOP);
  EXPECT_EQ(h.image->code.capacity(), 1024u);
  EXPECT_EQ(emit(*h.c, OP_STOP), 1024);
  EXPECT_EQ(h.image->code.capacity(), 2048u);
  EXPECT_EQ(at(h, 1024).code, OP_STOP);
  while (h.c->emit.lastInstruction < 65535) ASSERT_GE(emit(*h.c, OP_NOP), 0);
  // Index 65535 is the largest that fits 16 bits; the emit after it fails and leaves the last
  // index where it was.
  EXPECT_EQ(emit(*h.c, OP_NOP), -1);
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{9020});
  EXPECT_EQ(h.block.entry(0).severity, 3);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Code/Out of Memory/0"});
  EXPECT_EQ(h.c->emit.lastInstruction, 65535);
}

TEST(Emitter, DroppedInstructionsAreReused) {
  Harness h;
  h.begin("");
  emitLine(*h.c, 7);
  dropLastInstruction(*h.c);
  EXPECT_EQ(h.c->emit.lastInstruction, 0);
  // The new instruction takes index 1 again and overwrites the dropped LINE.
  EXPECT_EQ(emit(*h.c, OP_STOP), 1);
  EXPECT_EQ(at(h, 1).code, OP_STOP);
}

TEST(Emitter, ResolveJumpsPatchesDefinedLabelsFromTheCodeStart) {
  Harness h;
  h.begin("");
  Compiler& c = *h.c;
  int defined = appendInternalEntry(c, "L1", K_LABEL, CL_ORDINARY, 9);
  int undefined = appendInternalEntry(c, "L2", K_LABEL, CL_ORDINARY, -1);
  int hidden = appendInternalEntry(c, "brk%1", K_LABEL, CL_ORDINARY, 0);
  // An unresolved jump carries the label's symbol index as operand. This one lies before the code
  // start set next, so the pass must skip it although its label is defined.
  int32_t before = emit(c, OP_JMP, valueType(kUnresolvedJumpType), defined);
  c.emit.subroutineCodeStart = nextInstruction(c);
  int32_t a = emit(c, OP_JMP, valueType(kUnresolvedJumpType), defined);
  int32_t b = emit(c, OP_JMP, valueType(kUnresolvedJumpType), undefined);
  int32_t d = emit(c, OP_JMP, valueType(kUnresolvedJumpType), hidden);
  // Same label as the resolved jump, but neither a chained JMP nor the JZ below is patched.
  int32_t chained = emit(c, chainedOp(OP_JMP), valueType(kUnresolvedJumpType), defined);
  int32_t other = emit(c, OP_JZ, valueType(kUnresolvedJumpType), defined);
  resolveJumps(c);
  EXPECT_EQ(at(h, a).operand(), 9);
  EXPECT_EQ(at(h, a).type(), kResolvedJumpType);
  for (int32_t i : {before, b, d, chained, other}) {
    EXPECT_EQ(at(h, i).type(), kUnresolvedJumpType) << i;
  }
  // The symbol index survives, so the undefined label can still be identified from the jump.
  EXPECT_EQ(at(h, b).operand(), undefined);
}

TEST(Emitter, ResolveCallsOnlyAfterAForwardCall) {
  Harness h;
  h.begin("");
  Compiler& c = *h.c;
  int sub = appendInternalEntry(c, "S", S_REAL_NAME, CL_SUBROUTINE, 0);
  // Until the subroutine is defined, its address is a placeholder derived from its symbol index,
  // and the call carries the same value.
  h.image->symbols.entries[static_cast<size_t>(sub)].address = undefinedSubroutineAddress(sub);
  c.expr.inExpression = true;
  // Emitted as a chained call, which the pass does patch, unlike a chained jump.
  int32_t call = emit(c, OP_CALL, valueType(T_INTEGER), static_cast<uint16_t>(undefinedSubroutineAddress(sub)));
  c.expr.inExpression = false;
  h.image->symbols.entries[static_cast<size_t>(sub)].address = 42;
  resolveCalls(c);
  // The operand is unsigned, so it is cast back to a signed word before comparing with the
  // placeholder.
  EXPECT_EQ(static_cast<int16_t>(at(h, call).operand()), undefinedSubroutineAddress(sub));
  // Without this flag the pass leaves the call alone even though the address 42 is already known.
  c.emit.forwardCalls = true;
  resolveCalls(c);
  EXPECT_EQ(at(h, call).operand(), 42);
}

}  // namespace
}  // namespace corvane::compiler
