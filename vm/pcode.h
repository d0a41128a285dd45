// The p-code instruction set: the one place that defines what an instruction
// looks like and what each opcode does. The compiler emits these, the
// interpreter executes them, the code dump and the listing print them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

/*
  One instruction is 5 bytes, packed, little-endian:

      byte 0          byte 1          byte 2   bytes 3-4
    +-+-------+    +-------+-------+  +------+ +----------------+
    |c| opcode|    |   r   |   t   |  |  0   | |    operand     |
    +-+-------+    +-------+-------+  +------+ +----------------+
     7 6     0      7     4 3     0             low byte first

    c       chained: run the next instruction without yielding to the
            message loop (set on every instruction of an expression)
    opcode  0..39 (anything above 39 ends the run)
    t       value type (ValueType below); for ARR the dimension count
    r       addressing flags: bit 0 indirect, bit 1 arraycode, bit 2 local,
            bit 3 recordcode. On the conversion opcodes ITO..BTO bit 0 means
            "convert the value under the top value" instead.
    byte 2  always 0, never read
    operand data word index, instruction number, count or procedure number

  The evaluation stack lives in the data area and grows toward lower word
  indices. n below is the size in words of type t. For a two-operand
  instruction the left operand lies directly above the right one in memory
  (the right operand was pushed last).

  Effective word index (LOD, STO, NLL, MOV, ARR): start from the operand as
  an unsigned word index; local: add the frame pointer's word index;
  indirect: replace the index by the word stored there; recordcode: add a
  word offset from the stack; arraycode: the word at the index is the handle
  of an array block, which becomes the base, and a word from the stack
  becomes the element index. All index arithmetic is modulo 2^16.
  Stack words used: STO pops the recordcode word first, then the arraycode
  word; LOD reads both from the word directly under its n-word value and pops
  one word per set flag after the store.
*/

enum Opcode : uint8_t {
  OP_ERR,   //        ends the run
  OP_LOD,   // index  pops a value of type t into the target (assignment)
  OP_STO,   // index  pushes the value of type t at the source
            //        (t = Address: pushes the effective index itself)
  OP_ADD,   //        pops right, left := left + right (type t)
  OP_SUB,   //        left := left - right
  OP_MUL,   //        left := left * right
  OP_DIV,   //        left := left / right
  OP_ITO,   //        converts an Integer to type t
  OP_LTO,   //        converts a Long to type t
  OP_RTO,   //        converts a Real to type t
  OP_DTO,   //        converts a Double to type t
  OP_BTO,   //        conversion from type 5; does nothing
  OP_NEG,   //        negates the top value of type t
  OP_CAT,   //        pops right string, left := left followed by right
  OP_ARR,   // desc   pops one subscript per dimension, pushes the element's
            //        word offset
  OP_NOP,   //        nothing
  OP_PRO,   // proc   calls a standard procedure: low byte number, high byte
            //        variant
  OP_FUN,   // fun    calls a built-in function
  OP_EQL,   //        pops two values of type t, pushes -1 if equal else 0
  OP_NEQ,   //        not equal
  OP_LSS,   //        left < right
  OP_LEQ,   //        left <= right
  OP_GTR,   //        left > right
  OP_GEQ,   //        left >= right
  OP_AND,   //        bitwise and of two Integers
  OP_OR,    //        bitwise or of two Integers
  OP_NOT,   //        bitwise complement of the top Integer
  OP_JMP,   // instr  jumps
  OP_JZ,    // instr  pops an Integer, jumps if it is 0
  OP_CALL,  // instr  pushes the frame pointer, the top becomes the frame,
            //        jumps
  OP_RET,   // count  restores the frame pointer, pops the return
            //        instruction number, drops count parameter words, jumps
  OP_SP,    // count  moves the stack pointer by a signed word count; a
            //        negative count reserves that many zeroed words
  OP_DATA,  //        ends the run if executed
  OP_PAR,   // bytes  does nothing; carries a length for the instruction
            //        before it
  OP_MOV,   // index  pops a source word index, copies as many bytes as the
            //        next PAR says
  OP_LINE,  // line   records the current source line; drives the trace
  OP_REG,   //        points the result register at the target of the
            //        instruction before it
  OP_STOP,  //        ends the run
  OP_NLL,   // index  zeroes as many bytes as the next PAR says
  OP_REC,   // index  pushes the word stored there, no addressing flags
  OP_COUNT  // number of opcodes; keep last
};

/*
  Notes on the irregular cases, as this interpreter defines them.

  * STO of type Reference (8) with the local flag pushes the effective index
    (after indirect), not the word stored there: this is how a local variable,
    or a VAR parameter passed on, reaches a VAR parameter as its location.
    Without local it pushes the word (constant references: return
    instruction numbers, symbol-entry references, global variable indices).
    STO of type Address (9) pushes the effective index the same way.

  * An array element passed to a VAR parameter: STO of type ElementRef (12)
    with arraycode pushes ONE word, an element reference. Element references
    are word values from kElementRefBase up; each names an (array block,
    element offset) pair in the machine's element-reference table, in the
    slot of the stack word it was pushed into, so it lives as long as that
    stack word. When the indirect rule reads such a word, the target becomes
    that element in its block, so LOD/STO through the parameter read and
    write the element, and STO of type 8 passes it on as a new reference.

  * An unchained REG takes the effective index of the instruction executed
    before it (a chained REG, which loads its operand, takes its own
    operand). After an STO with arraycode that is the array element: a
    procedure's result lands in the element. CALL keeps the caller's result
    register and RET gives it back, so an argument that calls a subroutine
    between a REG and its PRO cannot redirect the PRO's result.

  * LOD never carries both recordcode and arraycode (the compiler does not
    emit the combination; both would read the same stack word). NLL, MOV
    and ARR use only the local and indirect flags.

  * Arithmetic wraps: Integer and Long DIV by 0 give 0, -32768 / -1 gives
    -32768 and -2147483648 / -1 gives -2147483648. Real and Double: a zero
    divisor, a result that is not finite, a NaN compared, or a value out of
    range of the target of a conversion stops the run with "Floating Point
    Error".

  * String results (CAT, fixed-string reads, strings stored into scratch
    words 0..3, built-in functions) each get a temporary buffer of their
    own, so every operand keeps its text until the instruction that
    consumes it; a CAT whose right operand is itself a concatenation works.
    The buffers are reclaimed at the end of the statement (a subroutine's
    statements do not reclaim the buffers of the expression that called it;
    a string a subroutine RETURNs in a scratch word survives to its caller;
    the statement end at an unchained REG reclaims nothing, as the PRO after
    it still takes the texts pushed before it).
    With no buffer left an operation gets run-time error 8000 and the empty
    string.

  * A push below word 8192 (into the constants) stops the run with the stack
    message. Word indices wrap modulo 2^16 inside the data area, element
    offsets outside their block select element 0, and MOV, NLL and
    fixed-length strings stop at the end of the area or block.

  * Instruction numbers past the code (a jump, a RET, the entry) end the
    run, as ERR does.

  * The stack words below the stack pointer are free: once popped, a word
    holds no value (the interpreter may compute an expression in registers
    and never write its intermediate pushes). SP with a negative count, the
    way locals are reserved, zeroes the words it takes.
*/

enum ValueType : uint8_t {
  T_NONE = 0,         // 2 words; only as the default of the size rule
  T_INTEGER = 1,      // 1 word, signed 16-bit; truth values -1 and 0
  T_LONG = 2,         // 2 words, signed 32-bit
  T_REAL = 3,         // 2 words, IEEE single
  T_DOUBLE = 4,       // 4 words, IEEE double
  T_RESERVED5 = 5,    // 3 words, six-byte numeric type; never computed with
  T_STRING = 6,       // 1 word, string reference (0 = empty string)
  T_FIXEDSTRING = 7,  // 1 word on the stack; inline text, length in next PAR
  T_REFERENCE = 8,    // 1 word, symbol entry / return instruction / location
  T_ADDRESS = 9,      // 1 word, a data word index used as a value
  T_STRINGCONST = 10, // 1 word, reference into the string constant space
  T_RECTYPEREF = 11,  // 1 word, symbol-table entry of a record type
  T_ELEMENTREF = 12,  // array element passed by reference (see notes above)
};

// Addressing flags, in the r nibble (byte 1 bits 4..7).
enum AddressFlag : uint8_t {
  R_INDIRECT = 0x1,   // on ITO..BTO: convert the value under the top value
  R_ARRAY = 0x2,
  R_LOCAL = 0x4,
  R_RECORD = 0x8,
};

constexpr uint8_t kChainedBit = 0x80;

// Element references (see the notes above) occupy word values
// kElementRefBase .. 0xFFFF, which no variable of an image can have as its
// index (the image uses word indices 0 .. 10191).
constexpr uint16_t kElementRefBase = 0xC000;
constexpr uint16_t kElementRefCount = 0x4000;

// Size rule: words a value of type t occupies wherever it is moved.
constexpr int typeWords(unsigned t) {
  switch (t & 0x0F) {
    case T_INTEGER: case T_STRING: case T_FIXEDSTRING: case T_REFERENCE: case T_ADDRESS:
    case T_STRINGCONST: case T_RECTYPEREF:
      return 1;
    case T_DOUBLE: return 4;
    case T_RESERVED5: return 3;
    default: return 2;  // T_NONE, T_LONG, T_REAL and the codes above T_RECTYPEREF
  }
}

#pragma pack(push, 1)
struct PcodeInstruction {
  uint8_t code = 0;     // opcode | chained bit
  uint8_t typeFlags = 0;  // t in bits 0..3, r in bits 4..7
  uint8_t zero = 0;
  uint8_t operandLow = 0;
  uint8_t operandHigh = 0;

  constexpr uint8_t opcode() const { return code & 0x7F; }
  constexpr bool chained() const { return (code & kChainedBit) != 0; }
  constexpr uint8_t type() const { return typeFlags & 0x0F; }
  constexpr uint8_t flags() const { return typeFlags >> 4; }
  constexpr uint16_t operand() const {
    return static_cast<uint16_t>(operandLow | (operandHigh << 8));
  }
  constexpr void setOperand(uint16_t v) {
    operandLow = static_cast<uint8_t>(v & 0xFF);
    operandHigh = static_cast<uint8_t>(v >> 8);
  }
  constexpr void setType(uint8_t t) {
    typeFlags = static_cast<uint8_t>((typeFlags & 0xF0) | (t & 0x0F));
  }
  constexpr void setFlags(uint8_t r) {
    typeFlags = static_cast<uint8_t>((typeFlags & 0x0F) | ((r & 0x0F) << 4));
  }

  static constexpr PcodeInstruction make(uint8_t op, uint8_t t, uint8_t r, uint16_t operand,
                                         bool chained = false) {
    PcodeInstruction i;
    i.code = static_cast<uint8_t>((op & 0x7F) | (chained ? kChainedBit : 0));
    i.typeFlags = static_cast<uint8_t>((t & 0x0F) | ((r & 0x0F) << 4));
    i.setOperand(operand);
    return i;
  }
};
#pragma pack(pop)
static_assert(sizeof(PcodeInstruction) == 5, "an instruction is 5 bytes");

// Mnemonics, in opcode order (printed by the code dump and the listing).
inline constexpr std::array<std::string_view, OP_COUNT> kMnemonics = {
    "ERR",  "LOD",  "STO",  "ADD", "SUB", "MUL",  "DIV", "ITO", "LTO", "RTO",
    "DTO",  "BTO",  "NEG",  "CAT", "ARR", "NOP",  "PRO", "FUN", "EQL", "NEQ",
    "LSS",  "LEQ",  "GTR",  "GEQ", "AND", "OR",   "NOT", "JMP", "JZ",  "CALL",
    "RET",  "SP",   "DATA", "PAR", "MOV", "LINE", "REG", "STOP", "NLL", "REC",
};
static_assert(kMnemonics.size() == 40 && kMnemonics[OP_REC] == "REC",
              "mnemonic table must follow the opcode order");

// The mnemonic of an opcode byte (chained bit ignored); "???" above 39.
constexpr std::string_view mnemonic(uint8_t code) {
  uint8_t op = code & 0x7F;
  return op < OP_COUNT ? kMnemonics[op] : std::string_view("???");
}

}  // namespace corvane
