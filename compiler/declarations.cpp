/*
 * Turns declaration statements into symbol-table entries and gives each its storage: constant
 * words for array descriptors, variable words for records, frame words for locals. A statement
 * compiler loops over its list, while a declare function handles one item and returns false to
 * stop the loop. RECTYPE, RECVAR and ENDREC share the state in c.rec and must come in that order.
 * Table order carries meaning: field offsets, record links and parameter offsets are all worked
 * out from the position of entries.
 */
#include "compiler/declarations.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "compiler/errors.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"

namespace corvane::compiler {
namespace {

constexpr char kFillerName[] = ".filler";
constexpr char kInternalName[] = ".";
constexpr int kDefaultFieldWidth = 6;

// The value of an integer constant token, saturated far above any limit.
uint32_t constantValue(const Compiler& c) {
  // The cap applies after every digit, so the product cannot wrap: at most 16777216 * 10 + 9 =
  // 167772169, well inside 32 bits.
  uint32_t v = 0;
  for (char ch : tokenText(c)) {
    if (ch < '0' || ch > '9') break;
    v = std::min<uint32_t>(v * 10u + static_cast<uint32_t>(ch - '0'), 1u << 24);
  }
  return v;
}

bool atStatementEnd(const Compiler& c) { return c.scan.symbol == S_EOL || c.scan.symbol == S_COLON; }

SymbolEntry& entry(Compiler& c, int index) { return *entryAt(c, index); }

// After a list item: ',' continues the list (true), the end of the line ends
// it, anything else is error 2094.
bool nextListItem(Compiler& c) {
  if (c.scan.symbol == S_COMMA) {
    nextSymbol(c);
    return true;
  }
  if (c.scan.symbol != S_EOL) reportError(c, E_COMMA_EXPECTED);
  return false;
}

// --- DIM --------------------------------------------------------------------------

// The bounds of one array, "(" bound {"," bound} ")"; the ')' stays current.
bool readBounds(Compiler& c, std::array<uint16_t, kMaxBounds>& bounds, int* count) {
  if (c.scan.symbol != S_LPAREN) {
    reportError(c, E_LPAREN_EXPECTED);
    return false;
  }
  nextSymbol(c);
  if (c.scan.symbol == S_RPAREN) {
    reportError(c, E_EMPTY_BOUNDS);
    return false;
  }
  *count = 0;
  for (;;) {
    if (c.scan.symbol != S_INT_CONST) {
      reportError(c, E_BOUND_NOT_CONSTANT);
      return false;
    }
    uint32_t bound = constantValue(c);
    // Both limits are tested before the store; one bound more than kMaxBounds would write past the
    // end of the array.
    if (bound > kMaxArrayWords || *count == kMaxBounds) {
      reportError(c, E_ARRAY_TOO_LARGE);
      return false;
    }
    bounds[static_cast<size_t>((*count)++)] = static_cast<uint16_t>(bound);
    nextSymbol(c);
    if (c.scan.symbol == S_RPAREN) return true;
    if (c.scan.symbol != S_COMMA) {
      reportError(c, E_COMMA_OR_RPAREN_EXPECTED);
      return false;
    }
    nextSymbol(c);
  }
}

// One array declaration: name(bounds). False when the statement stops.
bool declareArray(Compiler& c) {
  if (c.scan.keywordRow >= 0) {
    reportError(c, E_KEYWORD_AS_NAME);
    return false;
  }
  if (declareVariable(c) != 0 || statementFailed(c)) return false;
  int index = c.sym.entryIndex;
  if (!c.sym.newlyDeclared) {
    reportError(c, E_ALREADY_DECLARED);
    return false;
  }
  SymbolEntry& e = entry(c, index);
  // The new name was set up as a simple variable. An array's entry points at a descriptor instead,
  // so the words of the simple variable are handed back.
  allocVariableWords(c, -wordsOfKind(e.kind));

  std::array<uint16_t, kMaxBounds> bounds{};
  int count = 0;
  if (!readBounds(c, bounds, &count)) return false;
  auto elementWords = static_cast<uint32_t>(wordsOfKind(e.kind));
  // The product is taken in 64 bits and checked before it is narrowed. With 2-word elements,
  // bounds 3 and 4 give 2 * 3 * 4 = 24 words.
  uint64_t size = elementWords;
  for (int i = 0; i < count; ++i) size *= bounds[static_cast<size_t>(i)];
  if (size > kMaxArrayWords) {
    reportError(c, E_ARRAY_TOO_LARGE);
    return false;
  }

  // Bounds 3 and 4 with 2-word elements need 2 + 3 = 5 constant words: the handle, which is not
  // stored here, then 2, 2, 3, 4. A count above 0 also makes parameterWords treat the entry as an
  // array.
  e.count = static_cast<int16_t>(count);
  uint16_t descriptor = allocConstantWords(c, count + 3);
  e.address = static_cast<int16_t>(descriptor);
  if (statementFailed(c)) return false;
  // While code generation is off there is no descriptor (the allocation gave
  // 0): nothing is stored and no array is registered.
  if (descriptor != 0) {
    storeConstantWord(c, static_cast<uint16_t>(descriptor + 1), static_cast<uint16_t>(count), kOtherWord);
    storeConstantWord(c, static_cast<uint16_t>(descriptor + 2), static_cast<uint16_t>(elementWords), kOtherWord);
    for (int i = 0; i < count; ++i) {
      storeConstantWord(c, static_cast<uint16_t>(descriptor + 3 + i), bounds[static_cast<size_t>(i)], kOtherWord);
    }
    if (!registerArray(c, static_cast<uint32_t>(size), descriptor)) return false;
  }
  nextSymbol(c);  // the ')'
  return true;
}

// --- record types --------------------------------------------------------------------

bool fieldDeclared(const Compiler& c, std::string_view name) {
  // The type being declared has no end entry yet, so the search runs to the last global entry. The
  // name must already carry its dot and be cut to kNameMax.
  for (int i = c.rec.typeIndex + 1; i <= c.image.symbols.lastGlobal; ++i) {
    if (entryNameIs(*entryAt(c, i), name)) return true;
  }
  return false;
}

// The size part of a field after its name: a string's length, a number's
// width and decimals. Returns the field's size in bytes, -1 on an error.
int readFieldSize(Compiler& c, int code, SymbolEntry& field) {
  if (code == S_STRING_NAME) {
    if (c.scan.symbol != S_INT_CONST) {
      reportError(c, E_FIELD_LENGTH_EXPECTED);
      return -1;
    }
    auto length = static_cast<int>(constantValue(c));
    field.address = static_cast<int16_t>(length);
    nextSymbol(c);
    return length;
  }
  int width = kDefaultFieldWidth;
  int decimals = 0;
  if (c.scan.symbol == S_INT_CONST) {
    width = static_cast<int>(constantValue(c));
    nextSymbol(c);
    // Decimals are read for reals alone; after an integer's width a ':' stays current and
    // nextListItem reports it. A ':' with no number behind it leaves decimals at 0.
    if (code == S_REAL_NAME && c.scan.symbol == S_COLON) {
      nextSymbol(c);
      if (c.scan.symbol == S_INT_CONST) {
        decimals = static_cast<int>(constantValue(c));
        nextSymbol(c);
      }
    }
  }
  // Packs the format into one word: 8:2 becomes 8 + 256 * 2 = 520, and no size at all gives 6.
  // Storage depends on the type alone.
  field.address = static_cast<int16_t>(width + 256 * decimals);
  return code == S_INT_NAME ? 2 : 4;
}

// One RECVAR field. False when the statement stops.
bool declareField(Compiler& c) {
  int code = c.scan.symbol;
  if (code != S_STRING_NAME && code != S_INT_NAME && code != S_REAL_NAME) {
    reportError(c, E_BAD_FIELD_TYPE);
    return false;
  }
  // The name is cut before the duplicate test, so two long names that agree in their first
  // kNameMax characters, dot included, collide. createEntry works from the scanner's token and
  // symbol, hence both are overwritten first, and scanning on waits until the entry exists.
  std::string name = "." + std::string(tokenText(c));
  name.resize(std::min<size_t>(name.size(), kNameMax));
  if (fieldDeclared(c, name)) {
    reportError(c, E_ALREADY_DECLARED);
    return false;
  }
  std::memcpy(c.scan.token.data(), name.c_str(), name.size() + 1);
  c.scan.symbol = static_cast<int16_t>(code == S_STRING_NAME ? int{S_FIXED_STRING} : code);
  int index = createEntry(c, CL_ORDINARY);
  if (index < 0 || statementFailed(c)) return false;
  nextSymbol(c);
  int size = readFieldSize(c, code, entry(c, index));
  if (size < 0) return false;

  // Offsets are sums over the entries in table order, so the filler must stand before the field.
  // After a 5-byte string an integer moves from offset 5 to 6, and the record grows to 5 + 1 + 2 =
  // 8 bytes.
  if (c.rec.sizeBytes % 2 != 0) {
    // A filler byte in front keeps the field at an even offset: the filler
    // takes the field's place and the field moves up by one.
    int filler = appendInternalEntry(c, kFillerName, K_FILLER, CL_ORDINARY, 1);
    if (filler < 0) return false;
    std::swap(entry(c, index), entry(c, filler));
    symbolTableChanged(c);
    c.sym.entryIndex = c.sym.foundIndex = filler;
    c.rec.sizeBytes += 1;
  }
  c.rec.sizeBytes += size;
  return true;
}

// --- record variables -------------------------------------------------------------------

// One RECORD variable of the record type typeIndex. False when the
// statement stops.
bool declareRecordVariable(Compiler& c, int typeIndex) {
  if (c.scan.symbol != S_REAL_NAME) {
    reportError(c, E_RECORD_NAME_EXPECTED);
    return false;
  }
  int index = lookupVariable(c, 0);
  if (statementFailed(c)) return false;
  if (!c.sym.newlyDeclared) {
    reportError(c, E_ALREADY_DECLARED);
    return false;
  }
  SymbolEntry& e = entry(c, index);
  // The word count must be taken while the entry still has its scanned kind. The address set below
  // then covers the number of words that ENDREC stored in the type's entry.
  allocVariableWords(c, -wordsOfKind(e.kind));
  e.kind = K_RECORD_VAR;
  noteEntryKind(c, e);
  symbolTableChanged(c);
  e.address = static_cast<int16_t>(allocVariableWords(c, entry(c, typeIndex).address));
  if (statementFailed(c)) return false;
  // recordTypeOf looks at the very next entry, so nothing may be appended between the variable and
  // this link.
  if (appendInternalEntry(c, kInternalName, K_TYPE_LINK, CL_RECORD_TYPE, static_cast<int16_t>(typeIndex)) < 0)
    return false;
  nextSymbol(c);
  return true;
}

// --- LOCAL and STATIC -----------------------------------------------------------------------

// One LOCAL/STATIC name. False when the statement stops.
bool declareLocal(Compiler& c, bool isStatic) {
  if (!isIdentifierSymbol(c.scan.symbol)) {
    reportError(c, E_NAME_EXPECTED);
    return false;
  }
  if (lookupVariable(c, -1) >= 0) {
    reportError(c, E_LOCAL_TWICE);
    return false;
  }
  int index = createEntry(c, isStatic ? CL_STATIC : CL_LOCAL);
  if (index < 0 || statementFailed(c)) return false;
  // A static keeps the variable words it was given; a local lives in the frame.
  SymbolEntry& e = entry(c, index);
  if (!isStatic) e.address = static_cast<int16_t>(allocateFrameWords(c, wordsOfKind(e.kind)));
  nextSymbol(c);
  if (c.scan.symbol == S_LPAREN) {
    reportError(c, E_LOCAL_ARRAY);
    return false;
  }
  return true;
}

}  // namespace

// --- statements ---------------------------------------------------------------------------

void compileDim(Compiler& c) {
  nextSymbol(c);
  while (declareArray(c) && c.scan.symbol == S_COMMA) nextSymbol(c);
}

void compileRectype(Compiler& c) {
  nextSymbol(c);
  if (c.scan.symbol != S_REAL_NAME) {
    reportError(c, E_RECORD_NAME_EXPECTED);
    return;
  }
  int index = lookupVariable(c, 0);
  if (statementFailed(c)) return;
  if (!c.sym.newlyDeclared) {
    reportError(c, E_ALREADY_DECLARED);
    return;
  }
  SymbolEntry& e = entry(c, index);
  e.kind = K_RECORD_TYPE;
  e.cls = CL_RECORD_TYPE;
  symbolTableChanged(c);
  // Starts an empty layout. The state outlives the statement, so several RECVAR lines can add
  // fields to one type.
  c.rec = RecordState{true, index, 0};
  nextSymbol(c);
}

void compileRecvar(Compiler& c) {
  if (!c.rec.inRecordType) {
    // Without a record type there is nothing to add the fields to.
    reportError(c, E_NOT_A_STATEMENT);
    return;
  }
  nextSymbol(c);
  while (declareField(c) && nextListItem(c)) {
  }
}

void compileEndrec(Compiler& c) {
  if (!c.rec.inRecordType) {
    reportError(c, E_NOT_A_STATEMENT);
    return;
  }
  c.rec.inRecordType = false;
  if (c.rec.sizeBytes % 2 != 0) {
    if (appendInternalEntry(c, kFillerName, K_FILLER, CL_ORDINARY, 1) < 0) return;
    c.rec.sizeBytes += 1;
  }
  // The padding above makes the halving exact: an integer and a 5-byte string take 7 bytes, are
  // padded to 8 and count as 4 words.
  entry(c, c.rec.typeIndex).address = static_cast<int16_t>(c.rec.sizeBytes / 2);
  // Without this end entry findRecordField would run on into whatever is declared next.
  if (appendInternalEntry(c, kInternalName, K_RECORD_END, CL_ORDINARY, 0) < 0) return;
  nextSymbol(c);
}

void compileRecord(Compiler& c) {
  nextSymbol(c);
  int16_t code = c.scan.symbol;
  // The lookup depends on the current symbol as well as the text, so the symbol becomes the
  // record-type kind for this one call and is restored before any exit.
  c.scan.symbol = K_RECORD_TYPE;
  int typeIndex = lookupVariable(c, 0);
  c.scan.symbol = code;
  if (statementFailed(c)) return;
  // A new entry means the type did not exist and the lookup created it; it is removed so that the
  // failed statement leaves no such type behind.
  if (c.sym.newlyDeclared) {
    removeLastEntry(c, typeIndex);
    reportError(c, E_NO_RECORD_TYPE);
    return;
  }
  nextSymbol(c);
  while (declareRecordVariable(c, typeIndex) && nextListItem(c)) {
  }
}

void compileLocal(Compiler& c) {
  bool isStatic = c.scan.symbol == S_STATIC;
  nextSymbol(c);
  if (c.sym.currentSubroutine == 0) {
    reportError(c, E_LOCAL_OUTSIDE_SUBROUTINE);
    while (!atStatementEnd(c)) nextSymbol(c);
    return;
  }
  // Decided once, from the first name, for the whole list: LOCAL n%, s$ makes two locals, LOCAL
  // s$, n% two statics.
  if (c.scan.symbol == S_STRING_NAME) isStatic = true;
  // Both settings hold for this list only. Errors also leave through the end of the loop, where
  // they are reset; a return from inside would carry them into later statements.
  c.sym.secondaryScope = -1;
  c.sym.declaringOwner = c.sym.currentSubroutine;
  while (declareLocal(c, isStatic)) {
    if (c.scan.symbol != S_COMMA) {
      if (!atStatementEnd(c)) reportError(c, E_COMMA_EXPECTED);
      break;
    }
    nextSymbol(c);
  }
  c.sym.secondaryScope = 0;
  c.sym.declaringOwner = 0;
}

// --- frames ----------------------------------------------------------------------------------

int parameterWords(const SymbolEntry& p) {
  if ((p.cls & CL_BYREF_BIT) != 0 || p.count > 0 || p.kind == K_RECORD_VAR) return 1;
  return wordsOfKind(p.kind);
}

int assignParameterOffsets(Compiler& c, int subroutineIndex) {
  auto isParameter = [](const SymbolEntry& e) { return e.cls == CL_VALUE_PARAM || e.cls == CL_REF_PARAM; };
  // The first pass finds the total that every offset depends on, the second assigns the offsets.
  // Parameters of 2 and 1 words give a total of 3: the first gets 3 + 2 - 2 = 3, the second 3 + 2
  // - 3 = 2.
  int last = subroutineIndex;
  int total = 0;
  int count = 0;
  for (int i = subroutineIndex + 1; i <= c.image.symbols.lastGlobal; ++i) {
    const SymbolEntry& e = entry(c, i);
    if (e.kind == K_PARAMS_END) break;
    last = i;
    if (isParameter(e)) {
      total += parameterWords(e);
      ++count;
    }
  }
  int running = 0;
  for (int i = subroutineIndex + 1; i <= last; ++i) {
    SymbolEntry& e = entry(c, i);
    if (!isParameter(e)) continue;
    running += parameterWords(e);
    e.address = static_cast<int16_t>(total + 2 - running);
  }
  if (SymbolEntry* sub = entryAt(c, subroutineIndex)) sub->count = static_cast<int16_t>(count);
  c.flow.parameterWords = total;
  return total;
}

int allocateFrameWords(Compiler& c, int words) {
  // The counter drops before it is returned: starting from 0, a 2-word local gets -2 and a 1-word
  // local after it -3.
  c.flow.frameCounter -= words;
  return c.flow.frameCounter;
}

// --- records ------------------------------------------------------------------------------------

int recordFieldBytes(const SymbolEntry& e) {
  // These sizes must equal those readFieldSize returns, or field offsets and the record's total
  // would disagree. Other kinds take no room.
  switch (e.kind) {
    case S_FIXED_STRING: return e.address;
    case K_FILLER: return 1;
    case S_INT_NAME: return 2;
    case S_REAL_NAME: return 4;
    default: return 0;
  }
}

int findRecordField(const Compiler& c, int typeIndex, std::string_view name, int* byteOffset) {
  if (typeIndex < 0) return -1;
  const NameKey key = nameKey(name);
  int offset = 0;
  for (int i = typeIndex + 1; i < SymbolTable::kEntries; ++i) {
    const SymbolEntry& e = *entryAt(c, i);
    if (e.kind == K_RECORD_END) return -1;
    // The size is added after the comparison, so a match reports the bytes before it: 6 behind a
    // 5-byte string and its filler.
    if (nameKey(e) == key) {
      if (byteOffset != nullptr) *byteOffset = offset;
      return i;
    }
    offset += recordFieldBytes(e);
  }
  return -1;
}

int recordTypeOf(const Compiler& c, int recordIndex) {
  const SymbolEntry* link = entryAt(c, recordIndex + 1);
  if (link == nullptr || link->kind != K_TYPE_LINK) return -1;
  return link->address;
}

int findRecordType(const Compiler& c, std::string_view name) {
  const NameKey key = nameKey(name);
  // The search runs from the newest entry back, so the latest match wins.
  for (int i = c.image.symbols.lastGlobal; i >= 0; --i) {
    const SymbolEntry& e = *entryAt(c, i);
    if (e.kind == K_RECORD_TYPE && nameKey(e) == key) return i;
  }
  return -1;
}

}  // namespace corvane::compiler
