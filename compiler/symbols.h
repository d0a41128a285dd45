// The symbol table and the storage the compiler lays out.
//
// Every name of a program is an entry of the image's SymbolTable (300
// entries). Global entries grow upward from index 0, local entries (those
// created while a subroutine's declarations are compiled) downward from 299;
// ENDSUB discards the local part. An entry matches a look-up when its kind
// and name agree and its owner is the scope searched (subroutines, class 1,
// are visible everywhere). Look-ups take three passes:
//   1. local part, first local index up to 299, owner = lookup scope
//   2. global part, last global index down to 0, owner = lookup scope
//   3. global part again, owner = secondary scope
// so that inside a subroutine its locals come first, then its parameters,
// then the globals of the main program.
//
// Data words: variables upward from word 4, constants downward from 8191.
// The allocators here report their errors (9010, 3020, 9040, 9050) and
// return 0 while code generation is off.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler/compiler.h"
#include "compiler/symbol_codes.h"

namespace corvane::compiler {

// --- entries -----------------------------------------------------------------------

// The next index of the global / local part, or -1 after error 9000 (the
// two parts would meet). The new entry is zeroed.
int newGlobalEntry(Compiler& c);
int newLocalEntry(Compiler& c);

// Creates an entry for the current token (cut to 15 characters) with the
// current symbol code as kind: in the local part when the declaring owner is
// set and parameter mode is off, else in the global part. Owner := declaring
// owner, count 0, address -1; unless the kind is 72, 73 or 69 or the class is
// 1, the address becomes the first of new variable words for the kind's
// type. Returns the index (also the current entry), -1 when the table is full.
int createEntry(Compiler& c, int cls);

// Appends an entry that no token names (fillers, end entries, links) to the
// part createEntry would use, or to the global part when `global` is set
// (the end of a parameter list); owner := declaring owner; allocates nothing.
// Index or -1 (error 9000).
int appendInternalEntry(Compiler& c, std::string_view name, int16_t kind, uint8_t cls,
                        int16_t address, bool global = false);
// Removes the entry just created (it must be the last one of its part).
void removeLastEntry(Compiler& c, int index);

// Looks up the current token as a name of the current symbol code's kind.
// Found: sets the found index and current entry. Absent: with mode >= 0
// creates it with class = mode and sets newlyDeclared; with mode < 0 the
// found index becomes -1. Returns the found index.
int lookupVariable(Compiler& c, int mode);
// The current symbol must be an identifier (27 to 33), else error 2080 and
// the result is 1; then lookupVariable(0), nextSymbol, and the result is 0.
int declareVariable(Compiler& c);
// Whether the current token (a plain identifier) names a record variable of
// the lookup or secondary scope: 73 with the entry current, else the current
// symbol code unchanged (the current entry becomes the last global entry, or
// none when the table is empty).
int findRecordVariable(Compiler& c);
// Look-up and creation of a subroutine name (the current symbol; it is
// skipped). Found: 1 when the entry was only DECLAREd (owner 255), else 0;
// when defining, a subroutine already defined gives error 2104. Absent: a
// call gives error 2100 (-1); a definition creates the entry with class 1,
// an address designating it (undefinedSubroutineAddress) and newlyDeclared
// set (0). Not an identifier: error 2080, the symbol is skipped, -1.
int findSubroutine(Compiler& c, bool callOnly);

// The current entry, nullptr when there is none.
SymbolEntry* currentEntry(Compiler& c);
// Entry i of the table, nullptr outside 0..299.
SymbolEntry* entryAt(Compiler& c, int index);
const SymbolEntry* entryAt(const Compiler& c, int index);
// Whether the entry's name is the text (as cut to 15 characters).
bool entryNameIs(const SymbolEntry& e, std::string_view name);

// A name as the table stores it: at most 15 characters, and every byte of
// the 16 after them 0. Entries are only ever named so (their names are
// zero-filled before they are written), so an entry has a name exactly
// when its 16 bytes are the name's key: the look-ups compare two words
// per entry instead of the characters.
struct NameKey {
  uint64_t low = 0;
  uint64_t high = 0;
  bool operator==(const NameKey&) const = default;
};
inline NameKey nameKey(std::string_view name) {
  char bytes[16] = {};
  std::memcpy(bytes, name.data(), name.size() < kNameMax ? name.size() : kNameMax);
  NameKey k;
  std::memcpy(&k.low, bytes, 8);
  std::memcpy(&k.high, bytes + 8, 8);
  return k;
}
inline NameKey nameKey(const SymbolEntry& e) {
  NameKey k;
  std::memcpy(&k.low, e.name, 8);
  std::memcpy(&k.high, e.name + 8, 8);
  return k;
}

// Every change of an entry's name, kind, class or owner, of the entries
// there are, or of the bounds of the two parts is announced here, so that
// lookupVariable does not take a found entry that may no longer be the one.
inline void symbolTableChanged(Compiler& c) { ++c.sym.tableChanges; }

// The key of the current token, read straight from the token buffer: its
// first 16 bytes, cleared from the terminator on and cut to 15 characters
// (the same as nameKey(tokenText(c)), without measuring the text first).
inline NameKey tokenKey(const Compiler& c) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the low end of the word");
  const char* token = c.scan.token.data();
  NameKey k;
  std::memcpy(&k.low, token, 8);
  std::memcpy(&k.high, token + 8, 8);
  // The lowest flagged byte of zeroBytes is the first 0 byte of the word.
  auto zeroBytes = [](uint64_t v) { return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull; };
  auto keepBelow = [](uint64_t v, uint64_t flags) { return v & ((flags & (0 - flags)) - 1) >> 7; };
  if (uint64_t z = zeroBytes(k.low)) {
    k.low = keepBelow(k.low, z);
    k.high = 0;
  } else if (uint64_t zh = zeroBytes(k.high)) {
    k.high = keepBelow(k.high, zh);
  }
  k.high &= 0x00FFFFFFFFFFFFFFull;  // at most 15 characters
  return k;
}

// The name's bit among the names of record variables or of labels
// (SymbolState).
inline uint64_t nameBit(const NameKey& k) {
  return uint64_t{1} << (((k.low ^ (k.high * 31)) * 0x9E3779B97F4A7C15ull) >> 58);
}
// Every entry that becomes a record variable or a label (kind K_RECORD_VAR
// or K_LABEL) is noted.
inline void noteEntryKind(Compiler& c, const SymbolEntry& e) {
  if (e.kind == K_RECORD_VAR) c.sym.recordVariableNames |= nameBit(nameKey(e));
  else if (e.kind == K_LABEL) c.sym.labelNames |= nameBit(nameKey(e));
}

// The address of a subroutine that is not yet defined designates its entry;
// CALLs carry it until resolveCalls puts the real address in.
constexpr int16_t kUndefinedSubroutineBase = -1000;
constexpr int16_t undefinedSubroutineAddress(int index) {
  return static_cast<int16_t>(kUndefinedSubroutineBase - index);
}
// The entry an undefined-subroutine address designates, -1 for other values.
constexpr int subroutineOfAddress(int16_t address) {
  int index = kUndefinedSubroutineBase - address;
  return index >= 0 && index < SymbolTable::kEntries ? index : -1;
}

// --- data words -----------------------------------------------------------------------

// Kinds of constant words as the code dump reports them.
enum DataWordKind : int {
  kNumericWord = 0,    // a numeric constant
  kOtherWord = 1,      // descriptors, return instructions, counts, offsets
  kSymbolRefWord = 2,  // a reference to a symbol-table entry (its index)
  kStringWord = 3,     // a string constant's location
};

// n >= 0: the first of n new zeroed variable words (n = 0: the next free
// word, not taken); n < 0: gives back -n words. Error 9010 when the words
// would reach the constants. 0 while code generation is off or on failure.
uint16_t allocVariableWords(Compiler& c, int n);
// The lowest of n new zeroed consecutive constant words; error 9010 when
// they would reach the variables. 0 while code generation is off or on failure.
uint16_t allocConstantWords(Compiler& c, int n);
// Reserves bytes in the string constant space and returns their location
// (a string reference); error 3020 and 0 when the space is exhausted.
uint16_t allocStringConstant(Compiler& c, int bytes);
// Takes an array-table entry; error 9040 and false when all 50 are used.
bool registerArray(Compiler& c, uint32_t sizeWords, uint16_t descriptor);
// Appends an event handler; error 9050 and false when 100 are registered.
bool registerEventHandler(Compiler& c, int16_t eventCode, uint16_t instruction);

// A compile-time store into a constant word, reported to the code dump.
void storeConstantWord(Compiler& c, uint16_t index, uint16_t value, DataWordKind kind);
// A new constant word holding value (stored and reported); 0 while code
// generation is off or when the words are exhausted.
uint16_t newConstantWord(Compiler& c, uint16_t value, DataWordKind kind);

}  // namespace corvane::compiler
