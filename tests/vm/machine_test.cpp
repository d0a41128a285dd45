// The instructions: values, strings, arrays, records, subroutines, jumps.
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "tests/vm/vm_fixture.h"

namespace corvane::testing {
namespace {

// A typed value for the case tables.
struct Val {
  // Holds a number as raw 16-bit words plus its type tag. The words start at zero, so an Integer
  // leaves w[1] to w[3] zero, and a Double fills all four.
  uint8_t t = T_NONE;
  uint16_t w[4] = {};
  template <class T>
  static Val of(uint8_t type, T v) {
    // The bytes of v are copied, not converted, so v must already have the width that type calls
    // for and be at most 8 bytes; a larger one would write past w.
    Val x;
    x.t = type;
    std::memcpy(x.w, &v, sizeof v);
    return x;
  }
  // Compares bits, not numbers: -0.0 and 0.0 differ here, and two NaNs with the same bits are
  // equal. Expected Reals and Doubles must therefore be exact. Only the words that type t occupies
  // count.
  bool operator==(const Val& o) const {
    return t == o.t && std::memcmp(w, o.w, 2u * static_cast<uint32_t>(typeWords(t))) == 0;
  }
};
Val I(int v) { return Val::of(T_INTEGER, static_cast<int16_t>(v)); }
// The 64-bit parameter lets tables write -2147483648LL directly before it is narrowed to the 32
// bits that are stored.
Val L(int64_t v) { return Val::of(T_LONG, static_cast<int32_t>(v)); }
Val R(float v) { return Val::of(T_REAL, v); }
Val D(double v) { return Val::of(T_DOUBLE, v); }
// True is -1, all bits set, so a bitwise NOT turns it into 0 and back. The tests rely on this when
// they put NOT between a comparison and JZ.
const Val kTrue = I(-1), kFalse = I(0);

// Used for trace and failure messages. A type other than Integer, Long or Real is printed as a
// Double; that read stays within w, which is always 8 bytes.
std::string show(const Val& v) {
  switch (v.t) {
    case T_INTEGER: return "I" + std::to_string(static_cast<int16_t>(v.w[0]));
    case T_LONG: { int32_t x; std::memcpy(&x, v.w, 4); return "L" + std::to_string(x); }
    case T_REAL: { float x; std::memcpy(&x, v.w, 4); return "R" + std::to_string(x); }
    default: { double x; std::memcpy(&x, v.w, 8); return "D" + std::to_string(x); }
  }
}

class MachineTest : public VmTest {
 protected:
  // Puts the value among the image's constants and returns its word index, ready for a.sto. The
  // loops call it after resetForCompile, so that the constant belongs to the program being built.
  uint16_t constantOf(const Val& v) {
    uint16_t n = static_cast<uint16_t>(typeWords(v.t));
    uint16_t at = image->allocConstantWords(n);
    std::memcpy(image->data.at(at), v.w, 2u * n);
    return at;
  }
  // Reads a variable back as a Val of the type the caller names; nothing in the image's words
  // tells the type, so t must match the type last stored there.
  Val valueAt(uint8_t t, uint16_t i) const {
    Val v;
    v.t = t;
    std::memcpy(v.w, image->data.at(i), 2u * static_cast<uint32_t>(typeWords(t)));
    return v;
  }
};
CORVANE_VM_SUITE(MachineTest);

// --- arithmetic and comparisons on every value type --------------------------------

struct BinaryCase {
  // One row of a table: the instruction takes its type from left, while expect has its own type
  // because a comparison of Longs, Reals or Doubles still leaves an Integer.
  uint8_t op;
  Val left, right, expect;
};

// Each row becomes a small program: sto pushes the left and right operands, the operation replaces
// them with its result, and lod pops that into a variable. Integer results wrap, so 32767 + 1
// gives -32768; division drops the fraction, so -7 / 2 gives -3; and an integer division by zero
// gives 0 without stopping the run.
TEST_P(MachineTest, ArithmeticAndComparisons) {
  const float fmax = std::numeric_limits<float>::max();
  const BinaryCase cases[] = {
      {OP_ADD, I(32767), I(1), I(-32768)},
      {OP_SUB, I(-32768), I(1), I(32767)},
      {OP_MUL, I(300), I(300), I(24464)},  // low 16 bits of 90000
      {OP_MUL, I(-300), I(300), I(-24464)},
      {OP_DIV, I(7), I(-2), I(-3)},
      {OP_DIV, I(-7), I(2), I(-3)},
      {OP_DIV, I(7), I(0), I(0)},
      {OP_DIV, I(-32768), I(-1), I(-32768)},
      {OP_ADD, L(2147483647), L(1), L(-2147483648LL)},
      {OP_MUL, L(65536), L(65536), L(0)},
      {OP_MUL, L(-3), L(100000), L(-300000)},
      {OP_DIV, L(-7), L(2), L(-3)},
      {OP_DIV, L(5), L(0), L(0)},
      {OP_DIV, L(-2147483648LL), L(-1), L(-2147483648LL)},
      {OP_ADD, R(1.5f), R(2.25f), R(3.75f)},
      {OP_DIV, R(1), R(4), R(0.25f)},
      {OP_MUL, R(fmax), R(1), R(fmax)},
      {OP_SUB, D(1e300), D(-1e300), D(2e300)},
      {OP_DIV, D(-1), D(8), D(-0.125)},
      {OP_LSS, I(-1), I(1), kTrue},  // signed
      {OP_GTR, I(-1), I(1), kFalse},
      {OP_LEQ, I(5), I(5), kTrue},
      {OP_GEQ, I(4), I(5), kFalse},
      {OP_NEQ, I(4), I(5), kTrue},
      {OP_EQL, L(-70000), L(-70000), kTrue},
      {OP_LSS, L(-70000), L(70000), kTrue},
      {OP_GEQ, L(1), L(2), kFalse},
      {OP_GTR, R(2.5f), R(2.25f), kTrue},
      {OP_LEQ, R(-0.0f), R(0.0f), kTrue},
      {OP_EQL, D(0.1), D(0.1), kTrue},
      {OP_NEQ, D(0.1), D(0.2), kTrue},
      {OP_LSS, D(-1e300), D(1e-300), kTrue},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(std::string(mnemonic(c.op)) + " " + show(c.left) + " " + show(c.right));
    a.img.resetForCompile();
    // Four words, enough for a Double, whatever type the row expects; a narrower result uses the
    // first ones.
    uint16_t result = a.var(4);
    a.sto(c.left.t, constantOf(c.left));
    a.sto(c.right.t, constantOf(c.right));
    a.op(c.op, c.left.t);
    a.lod(c.expect.t, result);
    a.stop();
    run();
    // Shows that the run reached its stop instruction; an arithmetic error that abandoned the run
    // would end it differently.
    EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
    EXPECT_TRUE(valueAt(c.expect.t, result) == c.expect) << show(valueAt(c.expect.t, result));
    // The stack must be empty again. An operation that popped or pushed the wrong number of words
    // for its type would show here even if its result were right.
    EXPECT_EQ(m->sp, MachineState::kStackTop);
  }
}

// IF a <op> b THEN F = 1, for every type (a comparison followed by JZ).
TEST_P(MachineTest, ComparisonsThatDecideAJump) {
  // Only expect's truth matters in this table, since the result of the comparison is consumed by
  // JZ and never stored.
  const BinaryCase cases[] = {
      {OP_LSS, I(-2), I(1), kTrue},       {OP_GEQ, I(-2), I(1), kFalse},
      {OP_EQL, L(70000), L(70000), kTrue}, {OP_GTR, L(-70000), L(5), kFalse},
      {OP_LEQ, R(1.5f), R(1.5f), kTrue},  {OP_NEQ, R(1.5f), R(1.5f), kFalse},
      {OP_GTR, D(1e300), D(-1), kTrue},   {OP_LSS, D(2), D(1), kFalse},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(std::string(mnemonic(c.op)) + " " + show(c.left) + " " + show(c.right));
    a.img.resetForCompile();
    uint16_t flag = a.var();
    // Execution starts at the first instruction, so the program jumps over the subroutine. The
    // target 0 is a placeholder until a.patch fills in the real index.
    uint16_t over = a.jmp(0);
    // the operands as locals of a subroutine and as globals
    uint16_t sub = a.sp(-8);
    uint16_t n = static_cast<uint16_t>(typeWords(c.left.t));
    a.sto(c.left.t, constantOf(c.left));
    // Locals lie below the frame, and 0x10000 - n is -n as a 16-bit offset. With a Double, n is 4:
    // the left operand goes to frame - 4 and the right one to frame - 8.
    a.lod(c.left.t, static_cast<uint16_t>(0x10000 - n), R_LOCAL);
    a.sto(c.right.t, constantOf(c.right));
    a.lod(c.right.t, static_cast<uint16_t>(0x10000 - 2 * n), R_LOCAL);
    a.sto(c.left.t, static_cast<uint16_t>(0x10000 - n), R_LOCAL);
    a.sto(c.right.t, static_cast<uint16_t>(0x10000 - 2 * n), R_LOCAL);
    a.op(c.op, c.left.t);
    // JZ pops the comparison's result and skips the increment when it is 0. The flag is therefore
    // raised once here and once more in the main program below if both comparisons hold.
    uint16_t skip = a.jz(0);
    a.sto(T_INTEGER, flag);
    a.sto(T_INTEGER, a.integer(1));
    a.op(OP_ADD, T_INTEGER);
    a.lod(T_INTEGER, flag);
    a.patch(skip, a.here());
    // The locals must be given back before the return, so that the stack pointer is again at the
    // words the call pushed.
    a.sp(8);
    a.ret(0);
    a.patch(over, a.here());
    a.call(sub);
    a.sto(c.left.t, constantOf(c.left));
    a.sto(c.right.t, constantOf(c.right));
    a.op(c.op, c.left.t);
    uint16_t skip2 = a.jz(0);
    a.sto(T_INTEGER, flag);
    a.sto(T_INTEGER, a.integer(1));
    a.op(OP_ADD, T_INTEGER);
    a.lod(T_INTEGER, flag);
    a.patch(skip2, a.here());
    a.stop();
    run();
    // 2 means that both the comparison of locals and the one of globals held, 0 that neither did.
    // A 1 would mean that the two ways of addressing the operands disagree.
    EXPECT_EQ(integer(flag), c.expect == kTrue ? 2 : 0);
    EXPECT_EQ(m->sp, MachineState::kStackTop);
  }
}

// Operands of type T_NONE take two words. ADD leaves the left pair 1, 2 and drops 3, 4. The
// comparisons do not look at the contents: two copies of the same constant are not equal by EQL,
// and NEQ gives -1.
TEST_P(MachineTest, OtherTypesDropTheRightOperandAndCompareFalse) {
  uint16_t result = a.var(2), cmp = a.var(), cmp2 = a.var();
  uint16_t k = a.constWords({1, 2});
  uint16_t j = a.constWords({3, 4});
  a.sto(T_NONE, k);
  a.sto(T_NONE, j);
  a.op(OP_ADD, T_NONE);
  a.lod(T_NONE, result);
  a.sto(T_NONE, k);
  a.sto(T_NONE, k);
  a.op(OP_EQL, T_NONE);
  a.lod(T_INTEGER, cmp);
  a.sto(T_NONE, k);
  a.sto(T_NONE, k);
  a.op(OP_NEQ, T_NONE);
  a.lod(T_INTEGER, cmp2);
  a.stop();
  run();
  EXPECT_EQ(image->data[result], 1);
  EXPECT_EQ(image->data[result + 1], 2);
  EXPECT_EQ(integer(cmp), 0);
  EXPECT_EQ(integer(cmp2), -1);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

TEST_P(MachineTest, Negation) {
  // The lowest Integer and the lowest Long have no positive counterpart in their width, so
  // negating them wraps to the same value.
  const std::pair<Val, Val> cases[] = {
      {I(5), I(-5)}, {I(-32768), I(-32768)}, {L(-2147483648LL), L(-2147483648LL)},
      {L(70000), L(-70000)}, {R(1.5f), R(-1.5f)}, {D(-2.0), D(2.0)},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(show(in));
    a.img.resetForCompile();
    uint16_t result = a.var(4);
    a.sto(in.t, constantOf(in));
    a.op(OP_NEG, in.t);
    a.lod(in.t, result);
    a.stop();
    run();
    EXPECT_TRUE(valueAt(out.t, result) == out) << show(valueAt(out.t, result));
  }
}

// --- conversions --------------------------------------------------------------------

struct ConversionCase {
  Val in;
  Val out;
};

// Works because the conversion opcodes follow each other in the order of the types they convert
// from, starting with OP_ITO for T_INTEGER. Changing the order of either list would break it.
uint8_t conversionOpcode(uint8_t from) { return static_cast<uint8_t>(OP_ITO + from - T_INTEGER); }

TEST_P(MachineTest, ConversionsOfTheTopValue) {
  // Narrowing to an Integer keeps the low 16 bits: 70000 - 65536 is 4464. A fraction is cut toward
  // zero, so -2.7 becomes -2, not -3. 16777217 is 2^24 + 1, which a Real cannot hold, so it rounds
  // to 16777216.
  const ConversionCase cases[] = {
      {I(-5), L(-5)},          {I(-5), R(-5)},          {I(32767), D(32767)},
      {L(70000), I(4464)},     {L(-70000), I(-4464)},   {L(16777217), R(16777216.0f)},
      {L(-2147483648LL), D(-2147483648.0)},
      {R(-2.7f), I(-2)},       {R(2.7f), L(2)},         {R(70000.5f), I(4464)},
      {R(3e9f), L(-1294967296LL)},  // low 32 bits of the 64-bit result
      {R(0.1f), D(static_cast<double>(0.1f))},
      {D(-2.7), I(-2)},        {D(1e10), L(1410065408)},  {D(0.1), R(0.1f)},
      {D(70000.9), I(4464)},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(show(c.in) + " -> " + show(c.out));
    a.img.resetForCompile();
    uint16_t result = a.var(4);
    a.sto(c.in.t, constantOf(c.in));
    // The opcode says what the value is converted from and the type field what it becomes. The lod
    // after it must use the new type, since the conversion may change how many words the value
    // takes.
    a.op(conversionOpcode(c.in.t), c.out.t);
    a.lod(c.out.t, result);
    a.stop();
    run();
    EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
    EXPECT_TRUE(valueAt(c.out.t, result) == c.out) << show(valueAt(c.out.t, result));
    EXPECT_EQ(m->sp, MachineState::kStackTop);
  }
}

// r = 1: the left operand of a pending operation is converted under the
// already converted right operand.
TEST_P(MachineTest, ConversionsOfTheValueUnderTheTop) {
  struct Case {
    Val left, right;
    uint8_t op;
    Val expect;
  };
  // In the first row 3 grows from one word to four beneath 0.5, so the right operand has to move
  // to make room. In the last row 2.5 shrinks from four words to one and becomes 2, and 2 + 2
  // gives 4.
  const Case cases[] = {
      {I(3), D(0.5), OP_ADD, D(3.5)},
      {I(-2), L(100000), OP_MUL, L(-200000)},
      {L(7), R(0.5f), OP_SUB, R(6.5f)},
      {R(1.5f), D(2.0), OP_MUL, D(3.0)},
      {D(2.5), I(2), OP_ADD, I(4)},  // narrowing also keeps the far end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.left) + " " + show(c.right));
    a.img.resetForCompile();
    uint16_t result = a.var(4);
    a.sto(c.left.t, constantOf(c.left));
    a.sto(c.right.t, constantOf(c.right));
    // R_INDIRECT selects the value under the top. The right operand is already on the stack and
    // has the target type, so its type also tells the conversion how many words to reach across.
    a.op(conversionOpcode(c.left.t), c.right.t, R_INDIRECT);
    // Both operands now have the right operand's type, which is the one the operation must be
    // given.
    a.op(c.op, c.right.t);
    a.lod(c.expect.t, result);
    a.stop();
    run();
    EXPECT_TRUE(valueAt(c.expect.t, result) == c.expect) << show(valueAt(c.expect.t, result));
    EXPECT_EQ(m->sp, MachineState::kStackTop);
  }
}

// --- floating-point errors abandon the run --------------------------------------------

TEST_P(MachineTest, FloatingPointErrorsAbandonTheRun) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Val left;
    // No right operand marks a conversion: op then works on left alone and t is its target type.
    // With a right operand, t is not used.
    std::optional<Val> right;
    uint8_t op;
    uint8_t t;  // conversion target
  };
  const Case cases[] = {
      {"Real / 0", R(1), R(0), OP_DIV, 0},
      {"Double / 0", D(0), D(0), OP_DIV, 0},
      {"Real overflow", R(1e30f), R(1e30f), OP_MUL, 0},
      {"Double overflow", D(1e300), D(1e300), OP_MUL, 0},
      {"NaN compared", R(nan), R(1), OP_EQL, 0},
      {"Double NaN compared", D(1), D(std::nan("")), OP_LSS, 0},
      {"Real too large for an Integer", R(1e30f), std::nullopt, OP_RTO, T_INTEGER},
      {"Double too large for a Real", D(1e300), std::nullopt, OP_DTO, T_REAL},
      {"Double NaN to Long", D(std::nan("")), std::nullopt, OP_DTO, T_LONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.img.resetForCompile();
    // The boxes pile up over the rows, so they are cleared to let the count below speak for this
    // row alone.
    boxes.shown.clear();
    uint16_t marker = a.var();
    a.sto(c.left.t, constantOf(c.left));
    if (c.right) {
      a.sto(c.right->t, constantOf(*c.right));
      a.op(c.op, c.left.t);
    } else {
      a.op(c.op, c.t);
    }
    a.sto(T_INTEGER, a.integer(1));  // never reached
    a.lod(T_INTEGER, marker);
    a.stop();
    run();
    // Unlike an integer division by zero, which gives 0 and goes on, each of these errors ends the
    // run before the next instruction stores 1 in the marker.
    EXPECT_EQ(m->lastRunEnd(), RunEnd::Abandoned);
    EXPECT_FALSE(m->abandoned());  // unwound
    EXPECT_EQ(integer(marker), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Corvane: Floating Point Error");
    // A run that is abandoned does not count as ended for the runtime, whereas one that comes to
    // its normal end does.
    EXPECT_EQ(runtime.ended, 0);
  }
}

// --- strings --------------------------------------------------------------------------

TEST_P(MachineTest, StringComparisonsAreBytewiseOver255Characters) {
  // At 280 characters both texts are longer than the 255 that a comparison looks at. They first
  // differ at index 270, so EQL finds them equal.
  std::string base(280, 'q');
  std::string other = base;
  other[270] = 'r';  // differs after the 255th character only
  struct Case {
    std::string left, right;
    uint8_t op;
    int16_t expect;
  };
  // Bytes count as unsigned: 0xE9 is 233 and sorts after z, which is 122. As a signed char it
  // would be negative and sort first. A text that is the beginning of a longer one is the smaller
  // of the two.
  const Case cases[] = {
      {"abc", "abd", OP_LSS, -1}, {"abd", "abc", OP_GTR, -1}, {"abc", "abc", OP_EQL, -1},
      {"ab", "abc", OP_LSS, -1},  {"", "a", OP_LSS, -1},       {"\xE9", "z", OP_GTR, -1},
      {"abc", "abd", OP_GEQ, 0},  {"abc", "abd", OP_NEQ, -1},  {base, other, OP_EQL, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left.substr(0, 8) + " " + std::string(mnemonic(c.op)) + " " + c.right.substr(0, 8));
    a.img.resetForCompile();
    uint16_t result = a.var();
    a.sto(T_STRINGCONST, a.string(c.left));
    a.sto(T_STRINGCONST, a.string(c.right));
    a.op(c.op, T_STRING);
    a.lod(T_INTEGER, result);
    a.stop();
    run();
    EXPECT_EQ(integer(result), c.expect);
  }
}

TEST_P(MachineTest, EmptyReferenceEqualsTheEmptyString) {
  uint16_t s = a.var(), result = a.var();
  // Reference 0 stands for a string with no text. It must compare equal to a constant of length
  // zero, although the two references differ.
  a.sto(T_STRING, s);  // never assigned: 0
  a.sto(T_STRINGCONST, a.string(""));
  a.op(OP_EQL, T_STRING);
  a.lod(T_INTEGER, result);
  a.stop();
  run();
  EXPECT_EQ(integer(result), -1);
}

TEST_P(MachineTest, StringAssignmentCopiesReleasesAndReuses) {
  uint16_t s = a.var(), t = a.var();
  uint16_t counter = a.var();
  // S$ = "alpha": T$ = S$: S$ = S$ (its own text)
  a.sto(T_STRINGCONST, a.string("alpha"));
  a.lod(T_STRING, s);
  a.sto(T_STRING, s);
  a.lod(T_STRING, t);
  // Here the old text of S$ is also the source. If the store released it before copying, the new
  // text would be read from freed space.
  a.sto(T_STRING, s);
  a.lod(T_STRING, s);
  // 2000 times: S$ = "a longer text ..." (would exhaust the space if the
  // old text were not released)
  uint16_t top = a.sto(T_STRINGCONST, a.string(std::string(200, 'x')));
  a.lod(T_STRING, s);
  a.sto(T_INTEGER, counter);
  a.sto(T_INTEGER, a.integer(1));
  a.op(OP_ADD, T_INTEGER);
  a.lod(T_INTEGER, counter);
  a.sto(T_INTEGER, counter);
  a.sto(T_INTEGER, a.integer(2000));
  a.op(OP_LSS, T_INTEGER);
  // JZ jumps on 0, so the loop condition is inverted: while the counter is below 2000, LSS gives
  // -1, NOT makes it 0 and the jump back is taken.
  a.op(OP_NOT, T_INTEGER);
  a.jz(top);
  a.stop();
  run();
  EXPECT_EQ(text(t), "alpha");
  EXPECT_EQ(text(s), std::string(200, 'x'));
  // The assignment copied the text, so T$ still reads alpha after S$ was replaced 2000 times. Two
  // variables sharing one block would lose it at the first release.
  EXPECT_NE(image->data[s], image->data[t]);
  EXPECT_EQ(m->errorValue, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_P(MachineTest, ExhaustionGives8000OnceAndTheEmptyString) {
  uint16_t desc = a.array({100}, 1);
  uint16_t counter = a.var();
  // FOR I = 1 TO 100: A$(I) = 255 x's: NEXT
  uint16_t top = a.sto(T_INTEGER, counter);
  a.sto(T_INTEGER, a.integer(1));
  a.op(OP_ADD, T_INTEGER);
  a.lod(T_INTEGER, counter);
  a.sto(T_INTEGER, counter);
  // The subscript is turned into an offset first, and the offset waits on the stack under the text
  // until the lod with R_ARRAY pops both.
  a.emit(OP_ARR, 1, 0, desc);
  a.sto(T_STRINGCONST, a.string(std::string(255, 'x')));
  a.lod(T_STRING, desc, R_ARRAY);
  a.sto(T_INTEGER, counter);
  a.sto(T_INTEGER, a.integer(100));
  a.op(OP_LSS, T_INTEGER);
  a.op(OP_NOT, T_INTEGER);
  a.jz(top);
  a.stop();
  run();
  EXPECT_EQ(m->errorValue, 8000);
  // Several assignments may fail after the space has run out, yet the message is shown once.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "Runtime-Error:  string space overflow");
  std::vector<uint16_t> block = elements(desc);
  ASSERT_EQ(block.size(), 100u);
  EXPECT_EQ(image->strings.text(block[0]), std::string(255, 'x'));
  EXPECT_EQ(block[99], 0);  // no room: the empty string
  // Running out of string space is not fatal: the loop goes on with empty strings up to the stop
  // instruction.
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
}

TEST_P(MachineTest, ScratchWordsAreNotReleased) {
  uint16_t s = a.var();
  // S$ = "keep": word 0 := S$'s reference (as a plain word): word 0 = "x"
  a.sto(T_STRINGCONST, a.string("keep"));
  a.lod(T_STRING, s);
  // Pushed as an Integer, the reference is copied as a bare number, so word 0 now names the very
  // block that S$ owns.
  a.sto(T_INTEGER, s);
  a.lod(T_INTEGER, 0);
  a.sto(T_STRINGCONST, a.string("x"));
  // A string store to a variable releases the text that was there. Doing so for word 0 would free
  // the block of S$, so the store just overwrites the word.
  a.lod(T_STRING, 0);
  a.stop();
  run();
  EXPECT_EQ(text(s), "keep");
  // The scratch word keeps the temporary's reference itself and not a copy on the heap, which fits
  // with its never being released.
  EXPECT_TRUE(StringMemory::isTemp(image->data[0]));
}

TEST_P(MachineTest, ConcatenationStopsAt255Characters) {
  uint16_t s = a.var(), t = a.var();
  a.sto(T_STRINGCONST, a.string(std::string(200, 'a')));
  a.sto(T_STRINGCONST, a.string(std::string(100, 'b')));
  a.op(OP_CAT, T_STRING);
  a.lod(T_STRING, s);
  // "x" + ("y" + "z"): a concatenation as the right operand
  a.sto(T_STRINGCONST, a.string("x"));
  a.sto(T_STRINGCONST, a.string("y"));
  // Three texts are on the stack at once. The first CAT joins y and z, and its temporary then is
  // the right operand of the second, with x still waiting below.
  a.sto(T_STRINGCONST, a.string("z"));
  a.op(OP_CAT, T_STRING);
  a.op(OP_CAT, T_STRING);
  a.lod(T_STRING, t);
  a.stop();
  run();
  EXPECT_EQ(text(s), std::string(200, 'a') + std::string(55, 'b'));
  EXPECT_EQ(text(t), "xyz");
}

TEST_P(MachineTest, FixedLengthStrings) {
  // Three words hold six bytes, one more than the string, so that a store that writes too far can
  // be noticed.
  uint16_t field = a.var(3);  // 5 bytes
  uint16_t s = a.var(), t = a.var();
  a.sto(T_STRINGCONST, a.string("ab"));
  a.lod(T_FIXEDSTRING, field);
  // The length in bytes follows in an instruction of its own, both for the store and for the push;
  // without it neither would know where the field ends.
  a.par(5);
  a.sto(T_FIXEDSTRING, field);
  a.par(5);
  a.lod(T_STRING, s);
  a.sto(T_STRINGCONST, a.string("abcdefgh"));
  a.lod(T_FIXEDSTRING, field);
  a.par(5);
  a.sto(T_FIXEDSTRING, field);
  a.par(5);
  a.lod(T_STRING, t);
  a.stop();
  run();
  // The field is padded with blanks, and they are part of the text when it is read back. A text
  // that is too long is cut to the 5 bytes.
  EXPECT_EQ(text(s), "ab   ");
  EXPECT_EQ(text(t), "abcde");
  // The high byte of the third word is the sixth byte of the field.
  EXPECT_EQ(image->data[field + 2] >> 8, 0);  // the sixth byte is untouched
}

// A$ + B$ = C$ + D$ and UCASE$(A$) = LCASE$(UCASE$(B$)): every operand keeps
// its text until the instruction that consumes it.
TEST_P(MachineTest, TemporariesKeepTheirTextUntilConsumed) {
  // Stands in for the string functions: number 9 converts to upper case, other numbers to lower
  // case. It works on its own copy of the argument and leaves the result in word 0 as a temporary.
  runtime.function = [](MachineState& mm, PcodeInstruction ins) {
    std::string s(mm.text(mm.popWord()));
    for (char& c : s) c = static_cast<char>(ins.operand() == 9 ? std::toupper(c) : std::tolower(c));
    mm.image.data[0] = mm.newTemp(s);
  };
  uint16_t va = a.var(), vb = a.var(), vc = a.var(), vd = a.var();
  uint16_t r1 = a.var(), r2 = a.var(), r3 = a.var();
  auto assign = [&](uint16_t v, const char* s) {
    a.sto(T_STRINGCONST, a.string(s));
    a.lod(T_STRING, v);
  };
  assign(va, "ab");
  assign(vb, "c");
  assign(vc, "a");
  assign(vd, "bd");
  a.sto(T_STRING, va);
  a.sto(T_STRING, vb);
  a.op(OP_CAT, T_STRING);
  a.sto(T_STRING, vc);
  a.sto(T_STRING, vd);
  a.op(OP_CAT, T_STRING);
  // By now four texts have been pushed and two temporaries made. The comparison needs the first
  // concatenation intact, although the second was made after it.
  a.op(OP_EQL, T_STRING);
  a.lod(T_INTEGER, r1);
  auto call = [&](uint16_t fn) {
    a.emit(OP_FUN, 0, 0, fn);
    // A function leaves its result in scratch word 0, which the next call overwrites. Pushing it
    // at once keeps the reference on the stack.
    a.sto(T_STRING, 0);
  };
  assign(va, "x");
  assign(vb, "X");
  a.sto(T_STRING, va);
  call(9);  // UCASE$(A$)
  a.sto(T_STRING, vb);
  call(9);
  // The second call takes the first one's result as its argument. Meanwhile the left operand X,
  // made earlier, stays on the stack and must not be overwritten by the two later temporaries.
  call(10);  // LCASE$(UCASE$(B$))
  a.op(OP_EQL, T_STRING);
  a.lod(T_INTEGER, r2);
  a.sto(T_STRING, va);
  call(9);
  a.sto(T_STRING, vb);
  call(10);
  call(9);
  a.op(OP_EQL, T_STRING);
  a.lod(T_INTEGER, r3);
  a.stop();
  run();
  EXPECT_EQ(integer(r1), 0);   // "abc" <> "abd"
  EXPECT_EQ(integer(r2), 0);   // "X" <> "x"
  EXPECT_EQ(integer(r3), -1);  // "X" = "X"
}

// String functions written in BASIC return through scratch word 0 across
// statement ends: F$() + G$() with concatenations inside both.
TEST_P(MachineTest, StringResultsOfSubroutinesSurviveTheirStatements) {
  uint16_t result = a.var();
  uint16_t jumpOver = a.jmp(0);
  // Emits a subroutine that joins two texts and returns the result through word 0. It returns the
  // index of its first instruction, for a.call.
  auto stringFunction = [&](const char* x, const char* y) {
    uint16_t start = a.sp(0);
    a.sto(T_STRINGCONST, a.string(x));
    a.sto(T_STRINGCONST, a.string(y));
    a.op(OP_CAT, T_STRING);
    a.lod(T_STRING, 0);  // RETURN X + Y
    a.ret(0);
    return start;
  };
  uint16_t f = stringFunction("ab", "cd");
  uint16_t g = stringFunction("ef", "gh");
  a.patch(jumpOver, a.here());
  // The run starts here directly, so the jump over the subroutines is not taken.
  uint16_t entry = a.here();
  a.call(f);
  // The text abcd is a temporary from a statement that has already ended, and it waits on the
  // stack while G$ runs statements of its own. Temporaries must not be recycled at those statement
  // ends while it is still pending.
  a.sto(T_STRING, 0);
  a.call(g);
  a.sto(T_STRING, 0);
  a.op(OP_CAT, T_STRING);
  a.lod(T_STRING, result);
  a.stop();
  run(entry);
  EXPECT_EQ(text(result), "abcdefgh");
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

// --- arrays ---------------------------------------------------------------------------

TEST_P(MachineTest, ArrayOffsetsAndBadSubscripts) {
  struct Case {
    uint16_t s1, s2;
    int16_t offset;
    bool bad;
  };
  // With bounds 2 and 3 the offset is (s1 - 1) * 3 + (s2 - 1), so (2, 3) gives 3 + 2 = 5. When
  // either subscript is out of range the whole offset becomes 0, even for (0, 2), whose second
  // subscript is good. 0xFFFF is -1.
  const Case cases[] = {
      {1, 1, 0, false}, {1, 3, 2, false}, {2, 1, 3, false}, {2, 3, 5, false},
      {3, 1, 0, true},  {0, 2, 0, true},  {2, 4, 0, true},  {0xFFFF, 1, 0, true},
  };
  m->lineNumberOption = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.s1) + "," + std::to_string(c.s2));
    a.img.resetForCompile();
    editor.badSubscripts.clear();
    uint16_t desc = a.array({2, 3}, 1);
    uint16_t result = a.var();
    a.emit(OP_LINE, 0, 0, 7, true);
    a.sto(T_INTEGER, a.integer(static_cast<int16_t>(c.s1)));
    a.sto(T_INTEGER, a.integer(static_cast<int16_t>(c.s2)));
    a.emit(OP_ARR, 2, 0, desc);
    // The offset is an ordinary Integer on the stack, so it can be stored in a variable and
    // examined.
    a.lod(T_INTEGER, result);
    a.stop();
    run();
    EXPECT_EQ(integer(result), c.offset);
    EXPECT_EQ(editor.badSubscripts.empty(), !c.bad);
    // A bad subscript still pops both subscripts and pushes one offset, so the statement goes on
    // with a balanced stack.
    EXPECT_EQ(m->sp, MachineState::kStackTop);
  }
  // The report names the line, the dimension and the subscript; without the
  // line-number option there is none.
  a.img.resetForCompile();
  editor.badSubscripts.clear();
  uint16_t desc = a.array({2, 3}, 1);
  a.emit(OP_LINE, 0, 0, 12, true);
  a.sto(T_INTEGER, a.integer(3));
  a.sto(T_INTEGER, a.integer(1));
  a.emit(OP_ARR, 2, 0, desc);
  a.lod(T_INTEGER, a.var());
  a.stop();
  run();
  ASSERT_EQ(editor.badSubscripts.size(), 1u);
  // Subscript 3 in dimension 1 exceeds the bound 2, and the second subscript is in range, so there
  // is a single report.
  EXPECT_EQ(editor.badSubscripts[0], (RecordingEditor::Report{12, 1, 3}));
  m->lineNumberOption = false;
  editor.badSubscripts.clear();
  // The same program runs again with only the option changed.
  run();
  EXPECT_TRUE(editor.badSubscripts.empty());
  // A one-dimensional array, the subscript from a variable.
  a.img.resetForCompile();
  editor.badSubscripts.clear();
  m->lineNumberOption = true;
  uint16_t vec = a.array({4}, 2);
  uint16_t sub = a.var(), inRange = a.var(), outOfRange = a.var();
  a.emit(OP_LINE, 0, 0, 30, true);
  a.sto(T_INTEGER, a.integer(3));
  a.lod(T_INTEGER, sub);
  a.sto(T_INTEGER, sub);
  a.emit(OP_ARR, 1, 0, vec);
  a.lod(T_INTEGER, inRange);
  a.sto(T_INTEGER, a.integer(5));
  a.lod(T_INTEGER, sub);
  a.sto(T_INTEGER, sub);
  a.emit(OP_ARR, 1, 0, vec);
  a.lod(T_INTEGER, outOfRange);
  a.stop();
  run();
  // The elements are two words wide and the offset counts words: (3 - 1) * 2 is 4.
  EXPECT_EQ(integer(inRange), 4);
  EXPECT_EQ(integer(outOfRange), 0);
  EXPECT_EQ(editor.badSubscripts, (std::vector<RecordingEditor::Report>{{30, 1, 5}}));
}

TEST_P(MachineTest, ArrayElementsOfEveryType) {
  uint16_t ints = a.array({4}, 1), doubles = a.array({3}, 4), strs = a.array({2}, 1);
  uint16_t i2 = a.var(), d3 = a.var(4), s1 = a.var();
  // Leaves an element's offset on the stack. For an assignment it is called before the value is
  // pushed; for a read, the sto that follows replaces the offset with the element's value.
  auto element = [&](uint16_t desc, int16_t sub) {
    a.sto(T_INTEGER, a.integer(sub));
    a.emit(OP_ARR, 1, 0, desc);
  };
  element(ints, 2);
  a.sto(T_INTEGER, a.integer(-9));
  a.lod(T_INTEGER, ints, R_ARRAY);
  // The third Double lies at word offset 8. The offset takes one word beneath the four words of
  // the value, and the store has to find it there.
  element(doubles, 3);
  a.sto(T_DOUBLE, a.doubleValue(2.5));
  a.lod(T_DOUBLE, doubles, R_ARRAY);
  element(strs, 1);  // element 0 of the block is no scratch word
  a.sto(T_STRINGCONST, a.string("first"));
  a.lod(T_STRING, strs, R_ARRAY);
  // The second assignment to the same element releases the first text, as it would for a variable.
  element(strs, 1);
  a.sto(T_STRINGCONST, a.string("second"));
  a.lod(T_STRING, strs, R_ARRAY);
  element(ints, 2);
  a.sto(T_INTEGER, ints, R_ARRAY);
  a.lod(T_INTEGER, i2);
  element(doubles, 3);
  a.sto(T_DOUBLE, doubles, R_ARRAY);
  a.lod(T_DOUBLE, d3);
  element(strs, 1);
  a.sto(T_STRING, strs, R_ARRAY);
  a.lod(T_STRING, s1);
  a.stop();
  run();
  EXPECT_EQ(integer(i2), -9);
  EXPECT_EQ(doubleAt(d3), 2.5);
  EXPECT_EQ(text(s1), "second");
  std::vector<uint16_t> block = elements(strs);
  ASSERT_EQ(block.size(), 2u);
  // The element owns a block on the heap and does not merely hold the temporary or constant
  // reference that was assigned to it.
  EXPECT_TRUE(image->strings.isHeapBlock(block[0]));
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

// --- records -----------------------------------------------------------------------------

TEST_P(MachineTest, RecordsWithRecMovAndNll) {
  uint16_t rec = a.var(3), copy = a.var(3), field = a.var();
  // OP_REC is given the index of a constant, not the offset itself; the constant holds 2.
  uint16_t offset2 = a.integer(2);
  // REC.F2 = 77 (field at word offset 2)
  a.emit(OP_REC, 1, 0, offset2);
  a.sto(T_INTEGER, a.integer(77));
  // Pops the value and then the field offset left by OP_REC, and stores at rec + 2.
  a.lod(T_INTEGER, rec, R_RECORD);
  // COPY = REC
  a.sto(T_ADDRESS, rec);
  a.emit(OP_MOV, 0, 0, copy);
  a.par(6);
  // REC = NIL; FIELD = COPY.F2
  a.emit(OP_NLL, 0, 0, rec, true);
  a.par(6);
  a.emit(OP_REC, 1, 0, offset2);
  a.sto(T_INTEGER, copy, R_RECORD);
  a.lod(T_INTEGER, field);
  a.stop();
  run();
  EXPECT_EQ(integer(copy + 2), 77);
  // The record was cleared after the copy was made, so 77 in the copy and 0 here show that the two
  // share no storage.
  EXPECT_EQ(integer(rec + 2), 0);
  EXPECT_EQ(integer(field), 77);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

// --- subroutines and jumps ------------------------------------------------------------------

// SUBROUTINE F%(A%, B%): local T% = A% - B%: RETURN T% * 2
TEST_P(MachineTest, CallAndReturnWithParametersAndLocals) {
  uint16_t result = a.var();
  uint16_t over = a.jmp(0);
  // Reserves one local, which lies at frame - 1. A call puts two words of its own between the
  // parameters and the locals, so the parameter pushed last is at frame + 2.
  uint16_t sub = a.sp(-1);
  a.sto(T_INTEGER, 3, R_LOCAL);  // A%: pushed first, highest
  a.sto(T_INTEGER, 2, R_LOCAL);  // B%
  a.op(OP_SUB, T_INTEGER);
  a.lod(T_INTEGER, 0xFFFF, R_LOCAL);  // T% at frame - 1
  a.sto(T_INTEGER, 0xFFFF, R_LOCAL);
  a.sto(T_INTEGER, a.integer(2));
  a.op(OP_MUL, T_INTEGER);
  // The result goes to scratch word 0, which is not on the stack and so outlives the frame.
  a.lod(T_INTEGER, 0);
  a.sp(1);
  // The return also drops the two parameter words, so the caller has nothing to clean up after the
  // call. 10 - 4 is 6, doubled 12.
  a.ret(2);
  a.patch(over, a.here());
  a.sto(T_INTEGER, a.integer(10));
  a.sto(T_INTEGER, a.integer(4));
  a.call(sub);
  a.sto(T_INTEGER, 0);
  a.lod(T_INTEGER, result);
  a.stop();
  run();
  EXPECT_EQ(integer(result), 12);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
  EXPECT_EQ(m->fp, MachineState::kStackTop);
}

TEST_P(MachineTest, RecursionWithAResult) {
  uint16_t result = a.var();
  // The subroutine calls itself before using an earlier result, so a result left in word 0 has to
  // be saved on the stack before the next call replaces it. The 15th number is 610.
  uint16_t fib = a.fibonacci();
  a.sto(T_INTEGER, a.integer(15));
  a.call(fib);
  a.sto(T_INTEGER, 0);
  a.lod(T_INTEGER, result);
  a.stop();
  run();
  EXPECT_EQ(integer(result), 610);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

TEST_P(MachineTest, JumpsAndLogic) {
  uint16_t x = a.var(), y = a.var(), z = a.var();
  // X = 5 AND 3 OR 8; IF 0 THEN Y = 1; IF NOT 0 THEN Z = 1
  a.sto(T_INTEGER, a.integer(5));
  a.sto(T_INTEGER, a.integer(3));
  a.op(OP_AND, T_INTEGER);
  a.sto(T_INTEGER, a.integer(8));
  a.op(OP_OR, T_INTEGER);
  a.lod(T_INTEGER, x);
  a.sto(T_INTEGER, a.integer(0));
  // Jumps forward are emitted with target 0 and patched when the place they lead to is known. JZ
  // pops the value it tests, so both paths go on with the same stack.
  uint16_t j1 = a.jz(0);
  a.sto(T_INTEGER, a.integer(1));
  a.lod(T_INTEGER, y);
  a.patch(j1, a.here());
  a.sto(T_INTEGER, a.integer(0));
  a.op(OP_NOT, T_INTEGER);
  uint16_t j2 = a.jz(0);
  a.sto(T_INTEGER, a.integer(1));
  a.lod(T_INTEGER, z);
  a.patch(j2, a.here());
  uint16_t j3 = a.jmp(0);
  a.sto(T_INTEGER, a.integer(9));  // jumped over
  a.lod(T_INTEGER, x);
  a.patch(j3, a.here());
  a.stop();
  run();
  // 5 AND 3 is 1, and 1 OR 8 is 9: the operations work on bits.
  EXPECT_EQ(integer(x), 9);
  EXPECT_EQ(integer(y), 0);
  EXPECT_EQ(integer(z), 1);
}

TEST_P(MachineTest, SpReservesZeroedWords) {
  uint16_t v1 = a.var(), v2 = a.var(), v3 = a.var();
  for (int i = 0; i < 3; ++i) a.sto(T_INTEGER, a.integer(-1));  // dirty words
  // Giving the three words back only moves the stack pointer; the -1 values are still in memory.
  // The next instruction reserves the same words, and BASIC locals must start at zero, so it has
  // to clear them.
  a.sp(3);
  a.sp(-3);
  a.lod(T_INTEGER, v1);
  a.lod(T_INTEGER, v2);
  a.lod(T_INTEGER, v3);
  a.stop();
  // The variable starts at 7, so reading 0 afterwards shows that the store took place.
  image->data[v2] = 7;
  run();
  EXPECT_EQ(integer(v1), 0);
  EXPECT_EQ(integer(v2), 0);
  EXPECT_EQ(integer(v3), 0);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

TEST_P(MachineTest, ImagesThatEndAtOnce) {
  a.stop();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
  a.img.resetForCompile();  // no instruction at all
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
  a.img.resetForCompile();
  a.emit(55, 0, 0, 0, true);  // an opcode above 39
  a.emit(OP_PRO, 0, 0, 1);
  int called = 0;
  runtime.procedure = [&](MachineState&, PcodeInstruction) { return ++called, uint16_t{0}; };
  run();
  EXPECT_EQ(called, 0);
  // Each of the three runs counts as ended, including the one with no instructions and the one
  // that stops at the opcode the machine does not have.
  EXPECT_EQ(runtime.ended, 3);
}

TEST_P(MachineTest, ProcedureCodesEndTheRun) {
  uint16_t marker = a.var();
  a.sto(T_INTEGER, a.integer(4));
  // The low byte 0x5A is 90 and the high byte is 3. The procedure receives the operand whole and
  // has to separate the two itself.
  a.emit(OP_PRO, 0, 0, 0x035A, true);  // procedure 90, variant 3
  a.sto(T_INTEGER, a.integer(1));
  a.lod(T_INTEGER, marker);
  a.stop();
  runtime.procedure = [](MachineState& mm, PcodeInstruction ins) -> uint16_t {
    EXPECT_EQ(ins.operand(), 0x035A);
    EXPECT_EQ(mm.popInteger(), 4);
    return 0xFFFF;
  };
  // A code other than 0 from a procedure stops the run after that instruction and is handed on as
  // the result of run(), so the caller can tell why it stopped.
  EXPECT_EQ(run(), 0xFFFF);
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Procedure);
  EXPECT_EQ(integer(marker), 0);
}

// --- by reference -------------------------------------------------------------------------------

// SUBROUTINE INC(VAR X%): X% = X% + 1; SUBROUTINE TWICE(VAR Y%): INC(Y%): INC(Y%)
// Called with an array element, a global and a local.
TEST_P(MachineTest, VarParametersReachElementsGlobalsAndLocals) {
  uint16_t desc = a.array({3, 2}, 1);
  uint16_t g = a.var(), seen = a.var();
  uint16_t over = a.jmp(0);
  uint16_t inc = a.sp(0);
  // The word at frame + 2 holds a reference, and the two flags together go through it to the
  // caller's value. The lod below uses the same pair to store the sum back.
  a.sto(T_INTEGER, 2, R_LOCAL | R_INDIRECT);
  a.sto(T_INTEGER, a.integer(1));
  a.op(OP_ADD, T_INTEGER);
  a.lod(T_INTEGER, 2, R_LOCAL | R_INDIRECT);
  a.ret(1);
  uint16_t twice = a.sp(0);
  // With T_REFERENCE the same flags push the reference itself instead of the value behind it. INC
  // thus changes the caller's variable and not the parameter word of TWICE.
  a.sto(T_REFERENCE, 2, R_LOCAL | R_INDIRECT);  // a VAR parameter passed on
  a.call(inc);
  a.sto(T_REFERENCE, 2, R_LOCAL | R_INDIRECT);
  a.call(inc);
  a.ret(1);
  uint16_t withLocal = a.sp(-1);  // local L% = 40: TWICE(L%): SEEN = L%
  a.sto(T_INTEGER, a.integer(40));
  a.lod(T_INTEGER, 0xFFFF, R_LOCAL);
  // Without R_INDIRECT a reference to the local itself is made. It is good only while this frame
  // exists, which holds here because TWICE returns before the local is released.
  a.sto(T_REFERENCE, 0xFFFF, R_LOCAL);
  a.call(twice);
  a.sto(T_INTEGER, 0xFFFF, R_LOCAL);
  a.lod(T_INTEGER, seen);
  a.sp(1);
  a.ret(0);
  a.patch(over, a.here());
  uint16_t entry = a.here();
  // A%(2, 1) = 10: TWICE(A%(2, 1)): INC(A%(3, 2))
  a.sto(T_INTEGER, a.integer(2));
  a.sto(T_INTEGER, a.integer(1));
  a.emit(OP_ARR, 2, 0, desc);
  a.sto(T_INTEGER, a.integer(10));
  a.lod(T_INTEGER, desc, R_ARRAY);
  a.sto(T_INTEGER, a.integer(2));
  a.sto(T_INTEGER, a.integer(1));
  a.emit(OP_ARR, 2, 0, desc);
  // Takes the offset that OP_ARR left and replaces it with a reference to the element, so INC
  // needs no knowledge of the array.
  a.sto(T_ELEMENTREF, desc, R_ARRAY);
  a.call(twice);
  a.sto(T_INTEGER, a.integer(3));
  a.sto(T_INTEGER, a.integer(2));
  a.emit(OP_ARR, 2, 0, desc);
  a.sto(T_ELEMENTREF, desc, R_ARRAY);
  a.call(inc);
  // G = 5: INC(G) (a global passes its index as a constant)
  a.sto(T_INTEGER, a.integer(5));
  a.lod(T_INTEGER, g);
  // A global never moves, so its index can be stored as a constant; pushing that constant is all
  // it takes to pass the reference.
  a.sto(T_REFERENCE, a.constWords({g}));
  a.call(inc);
  a.call(withLocal);
  a.stop();
  run(entry);
  std::vector<uint16_t> block = elements(desc);
  ASSERT_EQ(block.size(), 6u);
  // In an array of 3 by 2, (2, 1) is at 1 * 2 + 0 = 2. TWICE raised it from 10 to 12, while the
  // last element was raised once from 0.
  EXPECT_EQ(static_cast<int16_t>(block[2]), 12);  // (2, 1) at offset 2
  EXPECT_EQ(static_cast<int16_t>(block[5]), 1);   // (3, 2) at offset 5
  EXPECT_EQ(integer(g), 6);
  EXPECT_EQ(integer(seen), 42);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

// The result-register protocol: STO of the target, REG, PRO; the procedure
// pops the old value and stores through the register.
TEST_P(MachineTest, ResultRegisterReachesVariablesElementsAndLocals) {
  uint16_t desc = a.array({4}, 1);
  uint16_t v = a.var();
  runtime.procedure = [](MachineState& mm, PcodeInstruction) -> uint16_t {
    // The old value was pushed by the STO that names the target. Popping it keeps the stack
    // balanced, and adding 100 to it shows that the right variable was read as well as written.
    int16_t old = mm.popInteger();
    *mm.resultWords() = static_cast<uint16_t>(old + 100);
    return 0;
  };
  a.sto(T_INTEGER, a.integer(1));
  a.lod(T_INTEGER, v);
  a.sto(T_INTEGER, v);
  a.emit(OP_REG, 0, 0, 0, true);  // unchained: the index of the STO before
  a.emit(OP_PRO, 0, 0, 85, true);
  a.sto(T_INTEGER, a.integer(3));
  a.emit(OP_ARR, 1, 0, desc);
  a.sto(T_INTEGER, desc, R_ARRAY);
  // The target here depends on the subscript just computed, so the register must take the
  // element's address when the STO has used the offset, before the offset is gone from the stack.
  a.emit(OP_REG, 0, 0, 0, true);
  a.emit(OP_PRO, 0, 0, 85, true);
  uint16_t over = a.jmp(0);
  uint16_t sub = a.sp(-1);
  a.sto(T_INTEGER, 0xFFFF, R_LOCAL);
  // The local was zeroed when it was reserved, so the procedure makes it 100. Its address depends
  // on the frame of this call.
  a.emit(OP_REG, 0, 0, 0, true);
  a.emit(OP_PRO, 0, 0, 85, true);
  a.sto(T_INTEGER, 0xFFFF, R_LOCAL);
  a.lod(T_INTEGER, 0);
  a.sp(1);
  a.ret(0);
  a.patch(over, a.here());
  a.call(sub);
  a.sto(T_INTEGER, 0);
  a.lod(T_INTEGER, v);
  a.stop();
  run();
  std::vector<uint16_t> block = elements(desc);
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[2], 100);
  // The first statement made v 101. The subroutine's result replaces it, so 100 here comes from
  // the local.
  EXPECT_EQ(integer(v), 100);  // the local's result, assigned last
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

// SET$ S$, 1, F$() style: the statement points the register at S$, then an
// argument calls a subroutine whose own statement uses the register; the
// outer procedure must still store into S$.
TEST_P(MachineTest, ResultRegisterSurvivesASubroutineCalledByAnArgument) {
  uint16_t outer = a.var(), inner = a.var();
  runtime.procedure = [](MachineState& mm, PcodeInstruction ins) -> uint16_t {
    if (ins.operand() == 143) {  // inner: pops the old value, stores 7
      mm.popInteger();
      *mm.resultWords() = 7;
    } else {  // outer: pops the argument and the old value, stores 42
      // The argument was pushed after the target's old value and therefore comes off first.
      mm.popInteger();
      mm.popInteger();
      *mm.resultWords() = 42;
    }
    return 0;
  };
  uint16_t over = a.jmp(0);
  uint16_t sub = a.here();
  a.sto(T_INTEGER, inner);
  a.emit(OP_REG, 0, 0, 0, true);
  a.emit(OP_PRO, 0, 0, 143, true);
  a.sto(T_INTEGER, a.integer(5));
  a.lod(T_INTEGER, 0);
  a.ret(0);
  a.patch(over, a.here());
  a.sto(T_INTEGER, outer);
  a.emit(OP_REG, 0, 0, 0, true);
  // The register already points at the outer variable when the subroutine starts, and the
  // subroutine points it at the inner one. The call and return have to save and restore it, or 42
  // would end up in the inner variable.
  a.call(sub);
  a.sto(T_INTEGER, 0);
  a.emit(OP_PRO, 0, 0, 85, true);
  a.stop();
  run();
  EXPECT_EQ(integer(outer), 42);
  EXPECT_EQ(integer(inner), 7);
  EXPECT_EQ(m->sp, MachineState::kStackTop);
}

// --- trace and the stack ------------------------------------------------------------------------

TEST_P(MachineTest, TraceHandsLinesToTheEditorUntilItSaysStop) {
  runtime.procedure = [](MachineState& mm, PcodeInstruction) -> uint16_t {
    mm.traceState = kTraceOn;
    return 0;
  };
  a.emit(OP_LINE, 0, 0, 1, true);
  a.emit(OP_PRO, 0, 0, 0x7184, true);  // TRACE on
  a.emit(OP_LINE, 0, 0, 2, true);
  a.emit(OP_LINE, 0, 0, 3, true);
  a.emit(OP_LINE, 0, 0, 4, true);
  a.stop();
  editor.answer = 1;
  run();
  EXPECT_EQ(editor.traced, (std::vector<uint16_t>{2, 3, 4}));
  EXPECT_EQ(m->currentLine, 4);
  editor.traced.clear();
  editor.answer = 0;
  run();
  EXPECT_EQ(editor.traced, (std::vector<uint16_t>{2}));
  EXPECT_EQ(m->traceState, kTraceOff);
}

TEST_P(MachineTest, RunawayRecursionStopsBeforeTheConstants) {
  uint16_t guard = a.integer(12345);  // the highest constant, word 8191
  // The run starts inside the subroutine, which calls itself and never returns. Each level takes
  // three words for locals and two for the call.
  uint16_t sub = a.sp(-3);
  a.call(sub);
  a.stop();
  run();
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Abandoned);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].find("Stack overflow"), std::string::npos);
  EXPECT_EQ(guard, 8191);
  // The stack grows down toward the constants. The check has to come before a word is written, or
  // this highest constant would be the first to be overwritten.
  EXPECT_EQ(integer(guard), 12345);
  EXPECT_GE(m->sp, MachineState::kStackLimit);
}

// A fused instruction sequence needs the stack room its instructions take
// at their deepest, no less: one word fewer and the push that does not fit
// stops the run, as it does one instruction at a time.
TEST_P(MachineTest, FusedSequencesNeedTheRoomTheirInstructionsTake) {
  struct Shape {
    const char* name;
    // The largest number of stack words in use at any moment of the sequence, counted one
    // instruction at a time.
    int room;
    // The code is emitted by a function and not prepared in advance, because each trial resets the
    // image, and the arrays and constants have to be made anew after that.
    std::function<void()> emit;
  };
  auto ints = [&] { return a.array({4}, 1); };
  auto subscriptPlus = [&](uint16_t desc, int16_t x, int16_t y) {  // push A(x + y)
    a.sto(T_INTEGER, a.integer(x));
    a.sto(T_INTEGER, a.integer(y));
    a.op(OP_ADD, T_INTEGER);
    a.emit(OP_ARR, 1, 0, desc);
  };
  const Shape shapes[] = {
      {"IF A(s) > A(a + b)", 3, [&] {
         uint16_t v = ints();
         a.sto(T_INTEGER, a.integer(1));
         a.emit(OP_ARR, 1, 0, v);
         a.sto(T_INTEGER, v, R_ARRAY);
         subscriptPlus(v, 1, 1);
         a.sto(T_INTEGER, v, R_ARRAY);
         a.op(OP_GTR, T_INTEGER);
         // The target is the instruction after the JZ, so the program goes on to the same stop
         // whether or not the comparison holds.
         a.jz(a.here() + 1);
       }},
      {"A(s) = A(a + b)", 3, [&] {
         uint16_t v = ints();
         a.sto(T_INTEGER, a.integer(1));
         a.emit(OP_ARR, 1, 0, v, true);
         subscriptPlus(v, 1, 2);
         a.sto(T_INTEGER, v, R_ARRAY);
         a.lod(T_INTEGER, v, R_ARRAY);
       }},
      {"A(a + b) = v", 2, [&] {
         uint16_t v = ints();
         a.sto(T_INTEGER, a.integer(1));
         a.sto(T_INTEGER, a.integer(2));
         a.op(OP_ADD, T_INTEGER);
         a.emit(OP_ARR, 1, 0, v, true);
         a.sto(T_INTEGER, a.integer(7));
         a.lod(T_INTEGER, v, R_ARRAY);
       }},
      {"D#(s) = d", 5, [&] {
         uint16_t d = a.array({3}, 4);
         a.sto(T_INTEGER, a.integer(2));
         a.emit(OP_ARR, 1, 0, d, true);
         a.sto(T_DOUBLE, a.doubleValue(2.5));
         a.lod(T_DOUBLE, d, R_ARRAY);
       }},
      {"push D#(a + b)", 4, [&] {
         uint16_t d = a.array({3}, 4);
         subscriptPlus(d, 1, 1);
         a.sto(T_DOUBLE, d, R_ARRAY);
         a.lod(T_DOUBLE, a.var(4));
       }},
      {"X = L& * r", 4, [&] {
         a.sto(T_LONG, a.longValue(3));
         a.sto(T_REAL, a.real(0.5f));
         a.emit(OP_LTO, T_REAL, R_INDIRECT, 0);
         a.op(OP_MUL, T_REAL);
         a.lod(T_REAL, a.var(2));
       }},
      {"d# + i% then more", 8, [&] {
         a.sto(T_DOUBLE, a.doubleValue(1.5));
         a.sto(T_INTEGER, a.integer(2));
         a.op(OP_ITO, T_DOUBLE);
         a.op(OP_ADD, T_DOUBLE);
         a.sto(T_DOUBLE, a.doubleValue(1));
         a.op(OP_ADD, T_DOUBLE);
         a.lod(T_DOUBLE, a.var(4));
       }},
      {"d# = i%", 4, [&] {
         a.sto(T_INTEGER, a.integer(9));
         a.op(OP_ITO, T_DOUBLE);
         a.lod(T_DOUBLE, a.var(4));
       }},
      {"WEND back to l& <= m&", 4, [&] {
         uint16_t jump = a.jmp(0);
         a.patch(jump, a.here());
         a.sto(T_LONG, a.longValue(1));
         a.sto(T_LONG, a.longValue(2));
         a.op(OP_LEQ, T_LONG);
         a.jz(a.here() + 1);
       }},
      {"CALL", 2, [&] {
         uint16_t over = a.jmp(0);
         uint16_t sub = a.sp(0);
         a.ret(0);
         a.patch(over, a.here());
         a.call(sub);
       }},
  };
  for (const Shape& shape : shapes) {
    // Both sides of the limit are tried: with one word too few the run must stop, with exactly
    // enough it must finish. Checking only the first would accept a machine that demands too much.
    for (int left : {shape.room - 1, shape.room}) {
      SCOPED_TRACE(std::string(shape.name) + ", room " + std::to_string(left));
      a.img.resetForCompile();
      boxes.shown.clear();
      // Reserves the whole stack except for the words that are to be left, so that the sequence
      // starts with exactly that much room.
      a.sp(static_cast<int16_t>(-(MachineState::kStackTop - MachineState::kStackLimit - left)));
      shape.emit();
      a.stop();
      run();
      bool overflow = !boxes.shown.empty() && boxes.shown[0].find("Stack overflow") != std::string::npos;
      EXPECT_EQ(overflow, left < shape.room);
      // Any other message, such as a bad subscript or an arithmetic error, would make the count
      // wrong even where no overflow is expected.
      EXPECT_EQ(boxes.shown.size(), overflow ? 1u : 0u);
    }
  }
}

// Wild operands, descriptors, handles, lengths and return numbers stay
// inside the machine's memory (the sanitizer build checks that).
TEST_P(MachineTest, WildValuesStayInsideTheMachine) {
  uint16_t desc = a.array({2}, 1);
  // A descriptor whose words are nearly all at their largest value, used below with four
  // subscripts.
  uint16_t bogus = a.constWords({0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
  uint16_t badHandle = a.constWords({77});
  // A Double takes four words, so starting at the last possible index it reaches beyond the end.
  // The lod after it does the same from the frame.
  a.sto(T_DOUBLE, 0xFFFF);
  a.lod(T_DOUBLE, 0xFFFE, R_LOCAL);
  a.sto(T_INTEGER, a.integer(30000));
  a.sto(T_INTEGER, desc, R_ARRAY);  // offset past the block: element 0
  a.lod(T_INTEGER, 0xFFFF);
  a.sto(T_INTEGER, a.integer(1));
  // The array's handle is 77, which no array here was given, so the push has no block to read
  // from.
  a.sto(T_DOUBLE, badHandle, R_ARRAY);
  a.lod(T_DOUBLE, 4);
  for (int i = 0; i < 4; ++i) a.sto(T_INTEGER, a.integer(1));
  a.emit(OP_ARR, 4, 0, bogus);
  a.lod(T_INTEGER, 5);
  a.sto(T_ADDRESS, 65000);
  a.emit(OP_MOV, 0, 0, 64000);
  // A length of 65535 bytes from a source and a destination that are both close to the end of the
  // index range.
  a.par(0xFFFF);
  a.emit(OP_NLL, 0, 0, 65530, true);
  a.par(0xFFFF);
  // The reference is the last one in the range for constant strings, so a text that starts there
  // has no room to continue.
  a.sto(T_STRINGCONST, a.constWords({StringMemory::kConstBase + StringMemory::kConstSize - 1}));
  a.lod(T_FIXEDSTRING, 65535);
  a.par(0xFFFF);
  a.sto(T_FIXEDSTRING, 65534);
  a.par(0xFFFF);
  a.lod(T_STRING, 6);
  a.sto(T_STRING, a.constWords({0xFFFF}));
  a.sto(T_STRING, a.constWords({StringMemory::kTempBase + 255}));
  a.op(OP_CAT, T_STRING);
  a.lod(T_STRING, 7);
  a.sto(T_REFERENCE, a.constWords({60000}));
  a.sto(T_INTEGER, a.integer(10000));
  a.emit(OP_RET, 0, 0, 0, true);  // returns to an instruction past the code
  run();
  // None of the earlier instructions abandons the run, and the return past the code ends it just
  // as a stop instruction does.
  EXPECT_EQ(m->lastRunEnd(), RunEnd::Instruction);
}

}  // namespace
}  // namespace corvane::testing
