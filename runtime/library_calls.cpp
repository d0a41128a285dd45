// Calls of functions in other libraries (procedure 134) and the far
// pointers of their arguments (procedure 137).
//
// A far pointer never leaves the run time as an address: procedure 137
// pushes two words that stand for it (a segment tag and an offset) and
// remembers what they name and where on the stack they lie. Procedure 134
// turns each such pair among its argument words into a checked reference
// (qwin's QwinArgument): the memory of the variable, the array block or
// the string's text, with the number of bytes there and whether they may
// be written. qwin finds the function by name (QGETPROCADRESS) and calls it
// (QCALLPROC); docs/system-functions.md says what can be called.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

// The segment word of a far pointer: a tag and a counter, so that a stale
// entry for the same stack word is told apart.
constexpr uint16_t kSegmentTag = 0xFA00;

const char kEmptyText[1] = {0};

// The memory a far pointer names.
QwinArgument resolve(MachineState& m, const FarPointer& p) {
  QwinArgument a{};
  a.kind = QWIN_ARG_POINTER;
  switch (p.kind) {
    case FarPointer::Kind::Variable: {
      uint32_t available = 0;
      uint16_t* words = m.wordsAt(Location{0, p.value}, &available);
      // The variables from this one to the last of the program.
      const uint32_t last = m.image.lastVariableWord;
      const uint32_t count = p.value <= last ? last - p.value + 1 : 1;
      a.data = reinterpret_cast<char*>(words);
      a.size = 2 * std::min(available, count);
      a.writable = 1;
      break;
    }
    case FarPointer::Kind::Array: {
      uint32_t words = 0;
      uint16_t* block = m.image.arrays.block(p.value, &words);
      a.data = reinterpret_cast<char*>(block);
      a.size = block ? 2 * words : 0;
      a.writable = 1;
      break;
    }
    case FarPointer::Kind::Text: {
      StringMemory& strings = m.image.strings;
      const uint16_t ref = p.value;
      if (ref == 0) {
        a.data = const_cast<char*>(kEmptyText);
        a.size = 1;
      } else if (strings.isHeapBlock(ref)) {
        a.data = reinterpret_cast<char*>(strings.bytes() + ref);
        a.size = strings.blockCapacity(ref);
        a.writable = 1;
      } else if (StringMemory::isTemp(ref)) {
        a.data = reinterpret_cast<char*>(strings.bytes() + ref);
        a.size = StringMemory::kTempSize - (ref - StringMemory::kTempBase) % StringMemory::kTempSize;
        a.writable = 1;
      } else {
        // A constant's text is read, never written.
        a.data = reinterpret_cast<char*>(strings.bytes() + ref);
        a.size = static_cast<uint32_t>(m.text(ref).size() + 1);
      }
      break;
    }
  }
  return a;
}

// Procedure 137: the word on top (a data word index, an array variable's
// descriptor word, or for t = String a string reference) becomes a far
// pointer: its segment word, then its offset on top.
uint16_t addressOf(Call& c) {
  const uint16_t w = c.m.popWord();
  FarPointer p;
  if (c.variant() == PV_ADDRESS_OF_ARRAY) {
    p.kind = FarPointer::Kind::Array;
    p.value = *c.m.wordsAt(Location{0, w});
  } else if (c.type() == T_STRING || c.type() == T_STRINGCONST) {
    p.kind = FarPointer::Kind::Text;
    p.value = w;
  } else {
    p.kind = FarPointer::Kind::Variable;
    p.value = w;
  }
  std::vector<FarPointer>& pointers = c.rt.farPointers;
  p.segment = static_cast<uint16_t>(kSegmentTag | (pointers.size() & 0xFF));
  c.m.pushWord(p.segment);
  c.m.pushWord(p.kind == FarPointer::Kind::Variable ? static_cast<uint16_t>(2 * w)
               : p.kind == FarPointer::Kind::Text   ? w
                                                    : 0);
  if (c.m.abandoned()) return 0;
  p.stackWord = static_cast<uint16_t>(c.m.sp + 1);
  pointers.push_back(p);
  return 0;
}

const FarPointer* pointerAt(const std::vector<FarPointer>& pointers, uint16_t stackWord, uint16_t segment) {
  for (auto it = pointers.rbegin(); it != pointers.rend(); ++it) {
    if (it->stackWord == stackWord) return it->segment == segment ? &*it : nullptr;
  }
  return nullptr;
}

// Procedure 134: the argument words (the first pushed first), the function's
// name; pushes its 32-bit result. An unknown name shows "Function not
// found!" with the name as caption and gives 0; so do arguments that do not
// fit the function's parameters, without a box.
uint16_t callLibrary(Call& c) {
  const int16_t count = c.m.popInteger();
  const uint16_t top = c.m.sp;
  const int words = std::max<int>(0, std::min<int>(count, MachineState::kStackTop - top));
  std::vector<FarPointer>& pointers = c.rt.farPointers;
  std::vector<QwinArgument> args;
  args.reserve(static_cast<size_t>(words));
  for (int j = top + words - 1; j >= top;) {
    const auto at = static_cast<uint16_t>(j);
    const uint16_t value = *c.m.wordsAt(Location{0, at});
    const FarPointer* p = j - 1 >= top ? pointerAt(pointers, at, value) : nullptr;
    if (p) {
      args.push_back(resolve(c.m, *p));
      j -= 2;
    } else {
      QwinArgument a{};
      a.kind = QWIN_ARG_WORD;
      a.word = value;
      args.push_back(a);
      --j;
    }
  }
  for (int i = 0; i < words; ++i) c.m.popWord();
  // The pointers of this call (and any an abandoned call left deeper) are
  // used up.
  std::erase_if(pointers, [&](const FarPointer& p) { return p.stackWord < top + words; });
  const std::string name = c.popText();
  const uint32_t address = c.rt.qwin.getProcAddress(name.c_str());
  if (!address) {
    c.m.boxes().show(name, "Function not found!", win::MB_OK);
    c.m.pushLong(0);
    return 0;
  }
  int16_t status = QWIN_CALL_DONE;
  const int32_t result =
      c.rt.qwin.callProc(address, args.data(), static_cast<int16_t>(args.size()), &status);
  c.m.pushLong(status == QWIN_CALL_DONE ? result : 0);
  return 0;
}

constexpr ProcedureEntry kTable[] = {
    {PROC_CALL_LIBRARY, callLibrary},
    {PROC_ADDRESS_OF, addressOf},
};

}  // namespace

std::span<const ProcedureEntry> libraryCallProcedures() { return kTable; }

}  // namespace corvane::runtime
