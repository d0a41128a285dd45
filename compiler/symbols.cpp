/*
 * Keeps the program's names in one table filled from both ends and hands out the words and string
 * space their values need. A look-up turns the current token into a two-word key, tries a small
 * store of earlier results, then walks the table and, if asked, creates the entry. The result also
 * stays behind as the found and current entry in c.sym, where later steps pick it up. The stored
 * results hold only while the table's change counter stands still, so code that edits an entry's
 * name, kind, class or owner must call symbolTableChanged afterwards.
 */
#include "compiler/symbols.h"

#include <cstring>

#include "compiler/errors.h"
#include "compiler/listing.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"

namespace corvane::compiler {
namespace {

constexpr int kEntries = SymbolTable::kEntries;

SymbolEntry& tableEntry(Compiler& c, int index) {
  return c.image.symbols.entries[static_cast<size_t>(index)];
}

// The name is cleared to its full length first because look-ups compare all 16 bytes; a leftover
// byte after a shorter name would make equal names differ.
void setName(SymbolEntry& e, std::string_view name) {
  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, name.data(), name.size() < kNameMax ? name.size() : kNameMax);
}

void setCurrent(Compiler& c, int index) {
  c.sym.foundIndex = index;
  c.sym.entryIndex = index;
}

// Parameters go to the global part even inside a subroutine, so they outlive ENDSUB, which
// discards the local part.
bool inLocalPart(const Compiler& c) { return c.sym.declaringOwner != 0 && !c.sym.parameterMode; }

int newEntry(Compiler& c) { return inLocalPart(c) ? newLocalEntry(c) : newGlobalEntry(c); }

}  // namespace

// --- entries -------------------------------------------------------------------------

int newGlobalEntry(Compiler& c) {
  SymbolTable& t = c.image.symbols;
  // The parts may touch but not overlap: with lastGlobal 8 and firstLocal 10, slot 9 is still free
  // for either side, and once it is taken both tests report a full table.
  if (t.lastGlobal + 1 >= t.firstLocal) {
    reportError(c, E_SYMBOL_TABLE_FULL);
    return -1;
  }
  ++t.lastGlobal;
  tableEntry(c, t.lastGlobal) = SymbolEntry{};
  symbolTableChanged(c);
  return t.lastGlobal;
}

int newLocalEntry(Compiler& c) {
  SymbolTable& t = c.image.symbols;
  if (t.firstLocal - 1 <= t.lastGlobal) {
    reportError(c, E_SYMBOL_TABLE_FULL);
    return -1;
  }
  --t.firstLocal;
  tableEntry(c, t.firstLocal) = SymbolEntry{};
  symbolTableChanged(c);
  return t.firstLocal;
}

int createEntry(Compiler& c, int cls) {
  ScannerState& s = c.scan;
  // Cuts the name in the token buffer itself, so later readers of this token see the short form
  // too.
  s.token[kNameMax] = 0;
  int index = newEntry(c);
  if (index < 0) return -1;
  SymbolEntry& e = tableEntry(c, index);
  setName(e, tokenText(c));
  e.kind = s.symbol;
  e.cls = static_cast<uint8_t>(cls);
  e.owner = static_cast<uint8_t>(c.sym.declaringOwner);
  e.count = 0;
  e.address = -1;
  // Must follow the name and kind, since the noted bit is computed from them; findRecordVariable
  // skips its search when the bit is missing.
  noteEntryKind(c, e);
  symbolTableChanged(c);
  setCurrent(c, index);
  bool takesWords = e.kind != K_RECORD_TYPE && e.kind != K_RECORD_VAR && e.kind != K_LABEL &&
                    cls != CL_SUBROUTINE;
  if (takesWords) {
    // Every new name gets the words of its type, also when the declaration
    // then gives it another address; only DIM and RECORD give them back.
    e.address = static_cast<int16_t>(allocVariableWords(c, wordsOfKind(e.kind)));
  }
  return index;
}

// Leaves the current and found entry alone, so a caller can append fillers or links and still work
// on the entry it named before.
int appendInternalEntry(Compiler& c, std::string_view name, int16_t kind, uint8_t cls,
                        int16_t address, bool global) {
  int index = global ? newGlobalEntry(c) : newEntry(c);
  if (index < 0) return -1;
  SymbolEntry& e = tableEntry(c, index);
  setName(e, name);
  e.kind = kind;
  e.cls = cls;
  e.owner = static_cast<uint8_t>(c.sym.declaringOwner);
  e.count = 0;
  e.address = address;
  noteEntryKind(c, e);
  symbolTableChanged(c);
  return index;
}

// Acts only on the newest entry of either part and ignores other indexes. Variable words the entry
// received are not given back here, and its bit in the name sets stays, which costs at most a
// needless search.
void removeLastEntry(Compiler& c, int index) {
  SymbolTable& t = c.image.symbols;
  if (index >= 0 && index == t.lastGlobal) {
    tableEntry(c, index) = SymbolEntry{};
    --t.lastGlobal;
  } else if (index >= 0 && index < kEntries && index == t.firstLocal) {
    tableEntry(c, index) = SymbolEntry{};
    ++t.firstLocal;
  } else {
    return;
  }
  symbolTableChanged(c);
  if (c.sym.entryIndex == index) c.sym.entryIndex = -1;
  if (c.sym.foundIndex == index) c.sym.foundIndex = -1;
}

namespace {

// The two slots a name and kind may be kept in.
size_t foundVariableSet(const NameKey& key, int16_t kind) {
  // The top five bits of the product pick the set: 0 gives slots 0 and 1, 31 gives slots 62 and
  // 63.
  uint64_t h = (key.low ^ (key.high << 7) ^ static_cast<uint16_t>(kind)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 59) * 2;  // 32 sets of two slots
}

// The search itself: the local part, then the global part for the lookup
// scope, then the global part for the secondary scope; -1 when none matches.
[[gnu::noinline]] int searchVariable(const Compiler& c, int16_t kind, const NameKey& key) {
  const SymbolTable& t = c.image.symbols;
  const int scope = c.sym.lookupScope;
  const int secondary = c.sym.secondaryScope;
  auto named = [&](const SymbolEntry& e) { return e.kind == kind && nameKey(e) == key; };
  // The newest local has the lowest index, so this upward walk, like the downward one over the
  // globals, meets the latest entry first.
  for (int i = t.firstLocal; i < kEntries; ++i) {
    const SymbolEntry& e = t.entries[static_cast<size_t>(i)];
    if (named(e) && (e.owner == scope || e.cls == CL_SUBROUTINE)) return i;
  }
  // Both passes over the global part in one walk: the first entry of the
  // secondary scope is kept in case the lookup scope has none.
  // (Subroutines match in the first pass already, whatever the scope.)
  int fallback = -1;
  for (int i = t.lastGlobal; i >= 0; --i) {
    const SymbolEntry& e = t.entries[static_cast<size_t>(i)];
    if (!named(e)) continue;
    if (e.owner == scope || e.cls == CL_SUBROUTINE) return i;
    // Example: with lookup scope 3 and secondary scope 0, a match at index 9 owned by 0 is only
    // remembered, and one at index 5 owned by 3 still wins.
    if (fallback < 0 && e.owner == secondary) fallback = i;
  }
  return fallback;
}

}  // namespace

int lookupVariable(Compiler& c, int mode) {
  const int16_t kind = c.scan.symbol;
  const NameKey key = tokenKey(c);
  c.sym.newlyDeclared = false;
  auto& slots = c.sym.foundVariables;
  const size_t set = foundVariableSet(key, kind);
  // A stored result counts only for the same name, kind and pair of scopes, and an unchanged
  // table. One step of the counter thus outdates all slots at once, without clearing them.
  auto stands = [&](const SymbolState::FoundVariable& f) {
    return f.nameLow == key.low && f.tableChanges == c.sym.tableChanges && f.nameHigh == key.high &&
           f.kind == kind && f.lookupScope == c.sym.lookupScope && f.secondaryScope == c.sym.secondaryScope;
  };
  for (size_t way = 0; way < 2; ++way) {
    if (stands(slots[set + way])) {
      // Remembers the slot just used, so that the next new result for this set replaces the other
      // one.
      c.sym.foundSetWay[set / 2] = static_cast<uint8_t>(way);
      setCurrent(c, slots[set + way].index);
      return slots[set + way].index;
    }
  }
  int found = searchVariable(c, kind, key);
  if (found >= 0) {
    // Into the way not used last.
    size_t way = c.sym.foundSetWay[set / 2] ^ 1u;
    c.sym.foundSetWay[set / 2] = static_cast<uint8_t>(way);
    slots[set + way] = {key.low, key.high, c.sym.tableChanges, kind, static_cast<int16_t>(found),
                        c.sym.lookupScope, c.sym.secondaryScope};
    setCurrent(c, found);
    return found;
  }
  // A failed search is not stored, and only the found index is cleared; the current entry stays
  // what it was.
  if (mode < 0) {
    c.sym.foundIndex = -1;
    return -1;
  }
  int index = createEntry(c, mode);
  c.sym.newlyDeclared = index >= 0;
  return index;
}

int declareVariable(Compiler& c) {
  if (!isIdentifierSymbol(c.scan.symbol)) {
    reportError(c, E_NAME_EXPECTED);
    return 1;
  }
  // The look-up reads the token, so it has to run before nextSymbol moves on.
  lookupVariable(c, 0);
  nextSymbol(c);
  return 0;
}

int findRecordVariable(Compiler& c) {
  const SymbolTable& t = c.image.symbols;
  const NameKey key = tokenKey(c);
  // A clear bit proves that no record variable has this name, and the loop starts at -1 and does
  // not run. A set bit may come from another name, so the full comparison still decides.
  for (int i = (c.sym.recordVariableNames & nameBit(key)) != 0 ? t.lastGlobal : -1; i >= 0; --i) {
    const SymbolEntry& e = tableEntry(c, i);
    if (e.kind == K_RECORD_VAR && nameKey(e) == key &&
        (e.owner == c.sym.lookupScope || e.owner == c.sym.secondaryScope)) {
      setCurrent(c, i);
      return K_RECORD_VAR;
    }
  }
  // Not found: the last global entry becomes current; an empty table has
  // none, so nothing is designated.
  setCurrent(c, t.lastGlobal);
  return c.scan.symbol;
}

int findSubroutine(Compiler& c, bool callOnly) {
  c.sym.newlyDeclared = false;
  int code = c.scan.symbol;
  if (code < S_INT_NAME || code > S_STRING_NAME) {
    reportError(c, E_NAME_EXPECTED);
    nextSymbol(c);
    return -1;
  }
  const NameKey key = tokenKey(c);
  int result = -1;
  int found = -1;
  for (int i = c.image.symbols.lastGlobal; i >= 0; --i) {
    const SymbolEntry& e = tableEntry(c, i);
    // Kind and owner are not compared: a subroutine is found by class and name from every scope.
    if (e.cls == CL_SUBROUTINE && nameKey(e) == key) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    setCurrent(c, found);
    SymbolEntry& e = tableEntry(c, found);
    result = e.owner == 255 ? 1 : 0;
    // Only a defined subroutine has a positive address; a merely declared one still carries its
    // negative placeholder and passes. After the error the result is still 0 or 1, so the caller
    // carries on.
    if (!callOnly && e.address > 0) reportError(c, E_SUBROUTINE_TWICE);
  } else if (callOnly) {
    c.sym.foundIndex = -1;
    reportError(c, E_UNDECLARED_SUBROUTINE);
  } else {
    int index = createEntry(c, CL_SUBROUTINE);
    if (index >= 0) {
      // Replaces the -1 from createEntry with a value that leads back to the entry: index 12 gives
      // -1012, and subroutineOfAddress turns -1012 into 12 again.
      tableEntry(c, index).address = undefinedSubroutineAddress(index);
      c.sym.newlyDeclared = true;
      result = 0;
    }
  }
  nextSymbol(c);
  return result;
}

SymbolEntry* currentEntry(Compiler& c) { return entryAt(c, c.sym.entryIndex); }

// An index of -1, as left by a failed look-up or a removal, comes out as nullptr, so callers need
// one test only.
SymbolEntry* entryAt(Compiler& c, int index) {
  if (index < 0 || index >= kEntries) return nullptr;
  return &tableEntry(c, index);
}

const SymbolEntry* entryAt(const Compiler& c, int index) {
  if (index < 0 || index >= kEntries) return nullptr;
  return &c.image.symbols.entries[static_cast<size_t>(index)];
}

bool entryNameIs(const SymbolEntry& e, std::string_view name) { return nameKey(e) == nameKey(name); }

// --- data words -------------------------------------------------------------------------

uint16_t allocVariableWords(Compiler& c, int n) {
  // With code generation off nothing is taken or given back, and the 0 is no error.
  if (!c.emit.codeGeneration) return 0;
  uint16_t first = c.image.allocVariableWords(n);
  // Zero or negative counts ask for the next free word or return words, so a 0 result is an error
  // only when words were requested.
  if (n > 0 && first == 0) reportError(c, E_DATA_FULL);
  return first;
}

uint16_t allocConstantWords(Compiler& c, int n) {
  if (!c.emit.codeGeneration) return 0;
  uint16_t lowest = c.image.allocConstantWords(n);
  if (lowest == 0) reportError(c, E_DATA_FULL);
  return lowest;
}

uint16_t allocStringConstant(Compiler& c, int bytes) {
  // A negative count is stopped before the cast, which would turn -1 into 4294967295 bytes.
  uint16_t at = bytes < 0 ? 0 : c.image.allocStringConstant(static_cast<uint32_t>(bytes));
  if (at == 0) reportError(c, E_STRING_CONSTANTS_FULL);
  return at;
}

bool registerArray(Compiler& c, uint32_t sizeWords, uint16_t descriptor) {
  if (c.image.registerArray(sizeWords, descriptor)) return true;
  reportError(c, E_ARRAY_TABLE_FULL);
  return false;
}

bool registerEventHandler(Compiler& c, int16_t eventCode, uint16_t instruction) {
  if (c.image.registerEventHandler(eventCode, instruction)) return true;
  reportError(c, E_TOO_MANY_EVENT_LABELS);
  return false;
}

// The dump is handed the index and not the value, so the store comes first.
void storeConstantWord(Compiler& c, uint16_t index, uint16_t value, DataWordKind kind) {
  c.image.data[index] = value;
  dumpDataWord(c, index, kind);
}

uint16_t newConstantWord(Compiler& c, uint16_t value, DataWordKind kind) {
  uint16_t index = allocConstantWords(c, 1);
  // Index 0 means that no word was allocated, so nothing may be written there.
  if (index != 0) storeConstantWord(c, index, value, kind);
  return index;
}

}  // namespace corvane::compiler
