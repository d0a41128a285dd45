/*
 * Writes the listing and the code dump of a compile through the two output files in c.out.
 * openOutputFiles comes first; source lines, instructions and constant words are then added one at
 * a time, writeCodeDump and writeFinalListing go over the finished image, and closeOutputFiles
 * adds the entry point and closes both. The writing functions do nothing while their file is
 * closed, so callers need not check.
 */
#include "compiler/listing.h"

#include <cstring>
#include <string>

#include "compiler/symbol_codes.h"
#include "vm/pcode.h"

namespace corvane::compiler {
namespace {

// The 16-bit machine's %d and %x of a word.
int d16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
unsigned x16(int v) { return static_cast<uint16_t>(v); }

constexpr int kSymbolEntryBytes = sizeof(SymbolEntry);

bool listsSource(const Compiler& c) { return (c.out.listingLevel & 1) != 0 && c.out.listing.isOpen(); }
bool listsCode(const Compiler& c) { return (c.out.listingLevel & 2) != 0 && c.out.listing.isOpen(); }

// Instructions from 0 up to the end mark (the first with byte 0 equal to 0).
int32_t codeEnd(const Compiler& c) {
  // A lastInstruction of -1 gives a limit of 0 and so an empty run; the clamp below keeps the scan
  // inside the code area.
  int32_t limit = c.emit.lastInstruction + 1;
  if (limit > static_cast<int32_t>(c.image.code.size())) limit = static_cast<int32_t>(c.image.code.size());
  for (int32_t i = 0; i < limit; ++i) {
    if (c.image.code[static_cast<uint32_t>(i)].code == 0) return i;
  }
  return limit < 0 ? 0 : limit;
}

// A wanted file that is already open is left alone: opening it again would empty it and lose the
// lines written so far.
void keepWanted(OutputFile& file, bool wanted, const std::string& path) {
  if (!wanted) file.close();
  else if (!file.isOpen()) file.open(path);
}

}  // namespace

void openOutputFiles(Compiler& c) {
  keepWanted(c.out.listing, c.out.listingLevel != 0, c.options.programName + ".lst");
  keepWanted(c.out.dump, c.options.codeDumpRequested, c.options.programName + ".cod");
}

void closeOutputFiles(Compiler& c) {
  c.out.listing.print("\nentryindex = %d", d16(c.driver.entryPoint));
  c.out.listing.close();
  c.out.dump.close();
}

void listSourceLine(Compiler& c) {
  if (!listsSource(c)) return;
  c.out.listing.print("\n%s", c.scan.line.data());
  if (c.scan.comment[0] != 0) c.out.listing.print("'%s", c.scan.comment.data());
}

void listInstruction(Compiler& c, int32_t index) {
  if (!listsCode(c) || index < 0 || static_cast<uint32_t>(index) >= c.image.code.size()) return;
  const PcodeInstruction& ins = c.image.code[static_cast<uint32_t>(index)];
  uint16_t operand = ins.operand();
  // An operand above kImageWords names no image word, so data word 0 is shown in its place.
  uint16_t word = c.image.data[operand <= DataArea::kImageWords ? operand : uint16_t{0}];
  std::string_view name = mnemonic(ins.code);
  c.out.listing.print("\n   %d: %c%.*s\tt:%d r:%d\t %d (%d)", d16(index), ins.chained() ? 'x' : ' ',
                      static_cast<int>(name.size()), name.data(), ins.type(), ins.flags(), d16(operand),
                      d16(word));
}

void listFlagRemark(Compiler& c, bool record, int flags) {
  if (!listsCode(c)) return;
  if (record) c.out.listing.print(" recordcode r:%d", flags);
  else c.out.listing.print(" arraycode r:%d", flags);
}

void dumpDataWord(Compiler& c, uint16_t index, DataWordKind kind) {
  if (!c.options.codeDumpRequested || !c.out.dump.isOpen()) return;
  // With 24-byte entries, a reference to symbol 2 is printed as 30, which is 48 in hexadecimal.
  // Kinds other than the two below print the word as stored.
  int value = c.image.data[index];
  if (kind == kSymbolRefWord) value *= kSymbolEntryBytes;
  else if (kind == kStringWord) value -= StringMemory::kConstBase;
  c.out.dump.print("%x=%x:%d\n", x16(index), x16(value), static_cast<int>(kind));
}

void writeCodeDump(Compiler& c) {
  OutputFile& f = c.out.dump;
  if (!c.options.codeDumpRequested || !f.isOpen()) return;
  const SymbolTable& symbols = c.image.symbols;

  f.write("#\n");
  for (int i = 0; i <= symbols.lastGlobal; ++i) {
    const SymbolEntry& e = symbols.entries[static_cast<size_t>(i)];
    int address = e.kind == K_TYPE_LINK ? e.address * kSymbolEntryBytes : e.address;
    // strnlen stops at the field's size, so a name that fills it without a final 0 does not run on
    // into the next field.
    f.print("%.*s,%d,%d,%d,%d,%x\n", static_cast<int>(strnlen(e.name, sizeof e.name)), e.name, d16(e.kind),
            e.cls, e.owner, d16(e.count), x16(address));
  }
  f.write("#,0,0,0,0,0\n");

  int32_t end = codeEnd(c);
  for (int32_t i = 0; i < end; ++i) {
    const PcodeInstruction& ins = c.image.code[static_cast<uint32_t>(i)];
    f.print("%d,%d,%d,%x\n", ins.code, ins.type(), ins.flags(), x16(ins.operand()));
  }
  // Instructions before codeEnd never have code 0, so this row's leading 0 also marks where they
  // end.
  f.print("0,0,0,%x\n", x16(c.driver.entryPoint));

  const EventTable& events = c.image.events;
  for (int i = 0; i < events.count(); ++i) f.print("0,0,%x,%x\n", x16(events.code(i)), x16(events.handler(i)));
  f.write("0,0,0,0\n");

  for (const ArrayEntry& a : c.image.arrays.entries()) {
    // Entries of size 0 are passed over, so a row's position in the dump need not be its index in
    // the array table.
    if (a.sizeWords != 0) f.print("1,1,%ld,%d\n", static_cast<long>(static_cast<int32_t>(a.sizeWords)), d16(a.descriptor));
  }
  f.write("0,0,0,0\n");

  const uint8_t* bytes = c.image.strings.bytes();
  // Written by length and not as a C string, so 0 bytes among the constants stay in the dump;
  // constTop is the first byte not written.
  f.write(std::string_view(reinterpret_cast<const char*>(bytes) + StringMemory::kConstBase,
                           static_cast<size_t>(c.image.constTop - StringMemory::kConstBase)));
  f.write(std::string_view("\x01\x1a", 2));
}

void writeFinalListing(Compiler& c) {
  if (!listsCode(c)) return;
  int32_t end = codeEnd(c);
  for (int32_t i = 0; i < end; ++i) {
    const PcodeInstruction& ins = c.image.code[static_cast<uint32_t>(i)];
    std::string_view name = mnemonic(ins.code);
    c.out.listing.print("\n   %d: %.*s\tt:%d r:%d\t %d ", d16(i), static_cast<int>(name.size()), name.data(),
                        ins.type(), ins.flags(), d16(ins.operand()));
  }
}

}  // namespace corvane::compiler
