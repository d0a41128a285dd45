// The process-wide atom table and the registered window messages.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/charset.h"
#include "platform/internal.h"
#include "platform/user.h"

namespace corvane::win {
namespace detail {
namespace {

struct AtomEntry {
  std::string name;  // as first added
  int references = 0;
};

// byAtom and byName hold the same string atoms from both sides and must change together. A number
// left in byName after its entry is gone would make the next add of that name create an entry with
// an empty name.
struct Atoms {
  std::map<Atom, AtomEntry> byAtom;
  std::map<std::string, Atom> byName;  // upper-case names
  Atom next = kFirstStringAtom;
  std::map<std::string, uint16_t> messages;  // upper-case names
  // Becomes 0 once 0xFFFF is given out; numbers are not released one by one, clearAtoms resets
  // them all.
  uint16_t nextMessage = kFirstStringAtom;
};

Atoms& atoms() {
  static Atoms a;
  return a;
}

constexpr size_t kMaxAtomName = 255;

// "#123": the integer atom 123; 0 when the name is no such number.
Atom integerAtom(const char* name) {
  if (name[0] != '#' || !name[1]) return 0;
  char* end = nullptr;
  const long v = std::strtol(name + 1, &end, 10);
  if (*end || v <= 0 || v >= kFirstStringAtom) return 0;
  return static_cast<Atom>(v);
}

// Searches in a circle from the last position, going from 0xFFFF back to kFirstStringAtom and
// passing over numbers in use. The position moves past the number returned, so a deleted atom's
// number is normally not reused at once. Returns 0 when every try hits a used number.
Atom freeAtom() {
  Atoms& a = atoms();
  for (uint32_t tries = 0; tries < 0x4000u; ++tries) {
    const Atom candidate = a.next;
    a.next = a.next == 0xFFFF ? kFirstStringAtom : static_cast<Atom>(a.next + 1);
    if (!a.byAtom.count(candidate)) return candidate;
  }
  return 0;
}

}  // namespace

void clearAtoms() { atoms() = Atoms{}; }

}  // namespace detail

using namespace detail;

Atom globalAddAtom(const char* name) {
  if (!name || !*name || std::strlen(name) > kMaxAtomName) return 0;
  // These names stay out of the table: "#123" gives 123, and a malformed one such as "#12x" gives
  // 0 instead of becoming a string atom.
  if (name[0] == '#') return integerAtom(name);
  Atoms& a = atoms();
  const std::string key = charset::ansiUpper(name);
  if (auto it = a.byName.find(key); it != a.byName.end()) {
    ++a.byAtom[it->second].references;
    return it->second;
  }
  const Atom atom = freeAtom();
  if (!atom) return 0;
  a.byAtom[atom] = AtomEntry{name, 1};
  a.byName[key] = atom;
  return atom;
}

Atom globalFindAtom(const char* name) {
  if (!name || !*name) return 0;
  if (name[0] == '#') return integerAtom(name);
  const Atoms& a = atoms();
  auto it = a.byName.find(charset::ansiUpper(name));
  return it == a.byName.end() ? 0 : it->second;
}

// Cuts the name to size - 1 characters and returns the count without the closing zero: "Hello"
// with size 4 gives "Hel" and 3.
int globalGetAtomName(Atom atom, char* buffer, int size) {
  if (!buffer || size <= 0 || atom == 0) return 0;
  std::string name;
  if (atom < kFirstStringAtom) {
    name = "#" + std::to_string(atom);
  } else {
    const Atoms& a = atoms();
    auto it = a.byAtom.find(atom);
    if (it == a.byAtom.end()) {
      buffer[0] = 0;
      return 0;
    }
    name = it->second.name;
  }
  const int n = std::min(size - 1, static_cast<int>(name.size()));
  std::memcpy(buffer, name.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

// Returns 0 on success and the atom itself when it is unknown. Integer atoms have no count, so
// deleting one does nothing.
Atom globalDeleteAtom(Atom atom) {
  if (atom != 0 && atom < kFirstStringAtom) return 0;
  Atoms& a = atoms();
  auto it = a.byAtom.find(atom);
  if (it == a.byAtom.end()) return atom;
  if (--it->second.references <= 0) {
    // The key is derived from the entry's own name, so this must come before the entry is erased.
    a.byName.erase(charset::ansiUpper(it->second.name));
    a.byAtom.erase(it);
  }
  return 0;
}

uint16_t registerWindowMessage(const char* name) {
  if (!name || !*name) return 0;
  Atoms& a = atoms();
  const std::string key = charset::ansiUpper(name);
  if (auto it = a.messages.find(key); it != a.messages.end()) return it->second;
  if (a.nextMessage == 0) return 0;  // all 16 384 numbers are given out
  const uint16_t number = a.nextMessage;
  a.nextMessage = a.nextMessage == 0xFFFF ? 0 : static_cast<uint16_t>(a.nextMessage + 1);
  a.messages[key] = number;
  return number;
}

}  // namespace corvane::win
