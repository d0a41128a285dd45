// The program image: everything a compile produces and a run uses. It lives
// in memory from one compile to the next; nothing of it is written to disk
// (the listing and the code dump are by-products of the compiler).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vm/pcode.h"
#include "vm/string_memory.h"

namespace corvane {

// --- code area -------------------------------------------------------------

// The instructions; instruction number i is at byte offset 5 * i. Capacity
// starts at 1024 instructions and grows by 1024 when full, up to the 65536
// instructions a 16-bit operand can name.
class CodeArea {
 public:
  static constexpr uint32_t kGrowth = 1024;
  static constexpr uint32_t kMaxInstructions = 65536;

  CodeArea() : code_(kGrowth) {}

  // Instructions written so far (index of the next one).
  uint32_t size() const { return size_; }
  uint32_t capacity() const { return static_cast<uint32_t>(code_.size()); }
  // Writes the next instruction; grows the area when it is full. Returns the
  // instruction's number, or -1 when the area cannot grow (nothing written).
  int32_t append(PcodeInstruction ins);
  // Forgets all instructions (start of a compile); the capacity stays.
  void clear();

  // Writable access (the compiler patches jump operands) counts as a change.
  PcodeInstruction& operator[](uint32_t i) {
    ++generation_;
    return code_[i];
  }
  const PcodeInstruction& operator[](uint32_t i) const { return code_[i]; }
  const PcodeInstruction* data() const { return code_.data(); }

  // Changes with every append, clear and writable access, so that a decoded
  // copy of the instructions (the interpreter keeps one) knows when it is
  // stale.
  uint64_t generation() const { return generation_; }

 private:
  std::vector<PcodeInstruction> code_;
  uint32_t size_ = 0;
  uint64_t generation_ = 1;
};

// --- data area -------------------------------------------------------------

/*
  Word indices of the data area (10192 words are used):

      0 ..    3   scratch words: results of built-in functions and calls;
                  a string stored here goes to a temporary buffer
      4 ..        variables, allocated upward by the compiler
        .. 8191   constants, string-literal references, array descriptors,
                  return instruction numbers, allocated downward
   8192 .. 10191  evaluation stack; the stack pointer starts at word 10192
                  and the stack grows toward lower indices

  The area is addressed as 65536 words (plus a small tail), so that any
  16-bit index, and a value of up to four words starting at any index, is
  safe to follow; words above 10191 are never used by a correct program.
*/
class DataArea {
 public:
  static constexpr uint16_t kImageWords = 10192;
  static constexpr uint16_t kFirstVariable = 4;
  static constexpr uint16_t kConstantLimit = 8192;  // lowest constant starts here
  static constexpr uint16_t kStackTop = 10192;      // initial stack pointer (words)
  static constexpr uint32_t kAddressableWords = 65536;
  static constexpr uint32_t kTailWords = 8;

  uint16_t& operator[](uint16_t i) { return words_[i]; }
  uint16_t operator[](uint16_t i) const { return words_[i]; }
  uint16_t* at(uint16_t i) { return words_.data() + i; }
  const uint16_t* at(uint16_t i) const { return words_.data() + i; }
  uint16_t* words() { return words_.data(); }

  int16_t integer(uint16_t i) const { return static_cast<int16_t>(words_[i]); }
  int32_t longValue(uint16_t i) const { return load<int32_t>(i); }
  float real(uint16_t i) const { return load<float>(i); }
  double doubleValue(uint16_t i) const { return load<double>(i); }
  void setInteger(uint16_t i, int16_t v) { words_[i] = static_cast<uint16_t>(v); }
  void setLong(uint16_t i, int32_t v) { store(i, v); }
  void setReal(uint16_t i, float v) { store(i, v); }
  void setDouble(uint16_t i, double v) { store(i, v); }

  void clear() { words_.fill(0); }

 private:
  template <class T> T load(uint16_t i) const {
    T v;
    std::memcpy(&v, words_.data() + i, sizeof v);
    return v;
  }
  template <class T> void store(uint16_t i, T v) { std::memcpy(words_.data() + i, &v, sizeof v); }

  std::array<uint16_t, kAddressableWords + kTailWords> words_{};
};

// --- arrays ----------------------------------------------------------------

/*
  Array descriptor, n + 3 constant words: word 0 the handle of the array
  block (0 until a run starts), word 1 the dimension count n, word 2 the
  element size in words, words 3 .. n + 2 the upper bounds. Subscripts run
  from 1 to the bound; elements are stored in row-major order.
*/
struct ArrayEntry {
  uint16_t handle = 0;       // array block, 0 while not allocated
  uint16_t descriptor = 0;   // data word index of the descriptor
  uint32_t sizeWords = 0;    // 0 = free entry
};

// The array table (50 entries, filled by the compiler) and the array blocks
// the run allocates for it.
class ArrayStore {
 public:
  static constexpr int kEntries = 50;
  static constexpr uint32_t kMaxWords = 32767;
  // Zero words behind the end of every block, so that a value of up to four
  // words read at any offset inside the block stays inside the allocation.
  static constexpr uint32_t kTailWords = 4;

  // Takes the first free entry; false when all 50 are used.
  bool registerArray(uint32_t sizeWords, uint16_t descriptor);
  // Clears the table and releases the blocks (start of a compile).
  void clear();
  // Releases every block, then allocates a zero-filled block for every entry
  // and stores its handle in the entry and in descriptor word 0.
  bool allocateAll(DataArea& data);
  // Releases every block; handles and descriptor words become 0.
  void releaseAll(DataArea& data);

  const std::array<ArrayEntry, kEntries>& entries() const { return entries_; }

  // The block a handle names; nullptr for 0 or a handle of no live block.
  // *sizeWords receives the block's size (without its tail words).
  uint16_t* block(uint16_t handle, uint32_t* sizeWords) {
    if (handle == 0 || handle > kEntries) return nullptr;
    const BlockRef& b = live_[handle - 1u];
    if (sizeWords) *sizeWords = b.size;
    return b.data;
  }

 private:
  std::array<ArrayEntry, kEntries> entries_{};
  std::array<std::vector<uint16_t>, kEntries> blocks_{};
  // The live blocks by handle - 1 (null when none), for the interpreter's
  // element accesses.
  struct BlockRef {
    uint16_t* data = nullptr;
    uint32_t size = 0;
  };
  std::array<BlockRef, kEntries> live_{};
};

// --- events ----------------------------------------------------------------

// Event codes (a 0 ends the used part) and the instruction number where each
// handler starts.
class EventTable {
 public:
  static constexpr int kEntries = 100;
  bool registerHandler(int16_t code, uint16_t instruction);  // false when full
  void clear();
  int count() const { return count_; }
  int16_t code(int i) const { return codes_[static_cast<size_t>(i)]; }
  uint16_t handler(int i) const { return handlers_[static_cast<size_t>(i)]; }
  // Handler instruction of an event code; -1 when none is declared.
  int32_t find(int16_t code) const;

 private:
  std::array<int16_t, kEntries> codes_{};
  std::array<uint16_t, kEntries> handlers_{};
  int count_ = 0;
};

// --- symbol table ------------------------------------------------------------

// One name of the program. The table survives the compile: run-time
// statements read record layouts from it through Reference values.
#pragma pack(push, 1)
struct SymbolEntry {
  char name[16];     // at most 15 characters, upper case, suffix included
  int16_t kind;      // symbol code of the identifier, or 33/69/72/73/75/76/102/57
  uint8_t cls;       // 0 ordinary, 1 subroutine, 4 local, 5 static, 8 value
                     // parameter, 10 reference parameter, 72 record type, 57
  uint8_t owner;     // subroutine number, 0 main program, 255 declared only
  int16_t count;     // dimensions / parameters / label line
  int16_t address;   // meaning by kind and class
};
#pragma pack(pop)
static_assert(sizeof(SymbolEntry) == 24, "a symbol entry is 24 bytes");

struct SymbolTable {
  static constexpr int kEntries = 300;
  std::array<SymbolEntry, kEntries> entries{};
  int lastGlobal = -1;   // global part grows upward from 0
  int firstLocal = 300;  // local part grows downward from 299
  void clear() {
    entries.fill(SymbolEntry{});
    lastGlobal = -1;
    firstLocal = kEntries;
  }
};

// --- the image -------------------------------------------------------------

struct ProgramImage {
  CodeArea code;
  DataArea data;
  StringMemory strings;
  ArrayStore arrays;
  EventTable events;
  SymbolTable symbols;

  // Storage allocators of the data area (the compiler's).
  uint16_t lastVariableWord = DataArea::kFirstVariable - 1;
  uint16_t lowestConstantWord = DataArea::kConstantLimit;
  // Next free byte of the string constant space (an offset into strings).
  uint16_t constTop = StringMemory::kConstBase;

  // Where a run starts: byte offset in the code area (5 * instruction).
  uint32_t entryOffset = 0;

  // Resets everything a compile produces: code, allocators, tables, the
  // string constant space and the data area.
  void resetForCompile();

  // Appends an instruction; -1 when the code area cannot grow.
  int32_t appendInstruction(uint8_t opcode, uint8_t t, uint8_t r, uint16_t operand,
                            bool chained = false);

  // n >= 0: first of n new zeroed variable words (n = 0: the next free word,
  // not taken); n < 0: gives back -n words. 0 when the words would reach the
  // constants.
  uint16_t allocVariableWords(int n);
  // Lowest of n new zeroed constant words; 0 when they would reach the
  // variables.
  uint16_t allocConstantWords(int n);
  // Reserves bytes in the string constant space; 0 when it is exhausted.
  uint16_t allocStringConstant(uint32_t bytes);

  bool registerArray(uint32_t sizeWords, uint16_t descriptor) {
    return arrays.registerArray(sizeWords, descriptor);
  }
  bool registerEventHandler(int16_t eventCode, uint16_t instruction) {
    return events.registerHandler(eventCode, instruction);
  }

  // Start of a user run: re-allocates the array blocks (false when that
  // fails: every block is released again and the caller reports 9030),
  // zeroes the variable words and empties the string space.
  bool prepareRun();
  // Releases the array blocks (at quit).
  void releaseArrays() { arrays.releaseAll(data); }
};

}  // namespace corvane
