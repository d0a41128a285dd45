// OPEN, CLOSE, INPUT # and the records of GET and PUT.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/symbol_codes.h"
#include "runtime/file_names.h"
#include "runtime/format.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

constexpr size_t kLineMax = 254;   // LINE INPUT # reads at most this much
constexpr size_t kFieldMax = 255;

// OPEN mode, number, name [PAR record length].
uint16_t openFile(Call& c) {
  uint16_t recordLength = 0;
  if (const PcodeInstruction* par = c.next(); par && par->opcode() == OP_PAR) {
    recordLength = par->operand();
    c.consumeNext();
  }
  std::string name = c.popText();
  int16_t number = c.m.popInteger();
  std::string mode = c.popText();
  FileTable& files = c.rt.files;
  if (files.find(number)) {
    c.m.errorValue = kFileNumberInUse;
    return 0;
  }
  FileEntry* e = files.freeEntry();
  if (!e) {
    c.m.errorValue = kNoFreeEntry;
    return 0;
  }
  char letter = mode.empty() ? 'I' : static_cast<char>(mode[0] & ~0x20);
  std::string path = hostPath(name);
  std::FILE* f = nullptr;
  switch (letter) {
    case 'A': f = std::fopen(path.c_str(), "ab"); break;
    case 'O': f = std::fopen(path.c_str(), "wb"); break;
    case 'U': f = std::fopen(path.c_str(), "r+b"); break;
    case 'R':
      f = std::fopen(path.c_str(), "r+b");
      if (!f) {
        // Create it empty, but never replace a file that appeared meanwhile.
        if (std::FILE* created = std::fopen(path.c_str(), "wxb")) std::fclose(created);
        f = std::fopen(path.c_str(), "r+b");
      }
      break;
    default: f = std::fopen(path.c_str(), "rb"); break;
  }
  struct stat st;
  if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(f);  // a folder opens for reading, but is no file
    f = nullptr;
  }
  if (!f) {
    c.m.errorValue = kCannotOpen;
    return 0;
  }
  *e = FileEntry{};
  e->used = true;
  e->number = number;
  e->stream = f;
  e->recordLength = recordLength;
  e->length = static_cast<int64_t>(st.st_size);
  e->lastWrite = letter == 'A' || letter == 'O';
  c.m.errorValue = kOk;
  return 0;
}

// CLOSE number: the entry is freed whatever happens; a failed flush is
// reported.
uint16_t closeFile(Call& c) {
  int16_t number = c.m.popInteger();
  if (number == FileTable::kWindowNumber || number == FileTable::kPrintTargetNumber) return 0;
  FileEntry* e = c.rt.files.find(number);
  if (!e) {
    c.m.errorValue = kCannotOpen;
    return 0;
  }
  c.m.errorValue = c.rt.files.close(*e) ? kOk : kWriteFailed;
  return 0;
}

// One field: carriage returns are skipped, a double quote toggles quoting
// and is dropped, an unquoted comma or a line feed ends it. The end of the
// file ends it too, with error value 3.
std::string readField(Call& c, FileEntry& e) {
  std::string field;
  bool quoted = false;
  while (field.size() < kFieldMax) {
    int ch = std::getc(e.stream);
    if (ch == EOF) {
      c.m.errorValue = kBeyondEnd;
      break;
    }
    if (ch == '\r') continue;
    if (ch == '"') {
      quoted = !quoted;
      continue;
    }
    if (ch == '\n' || (ch == ',' && !quoted)) break;
    field += static_cast<char>(ch);
  }
  return field;
}

// A whole line of at most 254 characters, without its line end; at the end
// of the file the empty text with error value 3.
std::string readLine(Call& c, FileEntry& e) {
  std::string line;
  int ch = 0;
  while (line.size() < kLineMax && (ch = std::getc(e.stream)) != EOF) {
    line += static_cast<char>(ch);
    if (ch == '\n') break;
  }
  if (line.empty() && ch == EOF) {
    c.m.errorValue = kBeyondEnd;
    return line;
  }
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Pushes the current value of the variable that the LOD after this
// instruction stores into, so that the store leaves it as it is.
void pushTargetValue(Call& c) {
  const PcodeInstruction* lod = c.next();
  if (!lod || lod->opcode() != OP_LOD) {
    c.m.pushWord(0);
    return;
  }
  const uint8_t t = lod->type();
  uint16_t offset = 0;
  bool hasOffset = (lod->flags() & (R_RECORD | R_ARRAY)) != 0;
  if (hasOffset) offset = c.m.peekWord();
  Location at = c.m.locate(*lod);  // pops the offset word LOD will read again
  if (hasOffset) c.m.pushWord(offset);
  uint32_t available = 0;
  const uint16_t* words = c.m.wordsAt(at, &available);
  if (t == T_STRING) {
    c.m.pushWord(c.m.newTemp(std::string(c.m.text(*words))));
  } else if (t == T_FIXEDSTRING) {
    const PcodeInstruction* par = c.next(2);
    size_t length = par && par->opcode() == OP_PAR ? std::min<size_t>(par->operand(), 255) : 0;
    length = std::min<size_t>(length, 2u * available);
    const char* bytes = reinterpret_cast<const char*>(words);
    c.m.pushWord(c.m.newTemp(std::string(bytes, strnlen(bytes, length))));
  } else {
    uint16_t value[4] = {};
    std::memcpy(value, words, 2u * std::min<uint32_t>(static_cast<uint32_t>(typeWords(t)), available));
    c.m.pushValue(t, value);
  }
}

// INPUT # item: reads one field (or, for LINE INPUT #, a line) of the
// selected file and pushes it converted to the target's type.
void inputItem(Call& c) {
  const uint8_t t = c.type();
  FileTable& files = c.rt.files;
  FileEntry* e = files.selection() == FileTable::Selection::Entry ? files.selected() : nullptr;
  if (e && e->isWindow()) {
    // The windows are no files to read from.
    c.m.errorValue = kCannotOpen;
    pushTargetValue(c);
    return;
  }
  uint16_t value[4] = {};
  if (e) {
    FileTable::beforeRead(*e);
    std::string text = (c.ins.flags() & kLineInputFlag) ? readLine(c, *e) : readField(c, *e);
    switch (t) {
      case T_INTEGER: value[0] = static_cast<uint16_t>(parseInteger(text)); break;
      case T_LONG: { int32_t v = parseLong(text); std::memcpy(value, &v, sizeof v); break; }
      case T_REAL: { float v = parseReal(text); std::memcpy(value, &v, sizeof v); break; }
      case T_DOUBLE: { double v = parseDouble(text); std::memcpy(value, &v, sizeof v); break; }
      default: value[0] = c.m.newTemp(text); break;
    }
  }
  c.m.pushValue(t, value);
}

uint16_t inputFile(Call& c) {
  if (c.variant() == PV_SELECT_FILE) {
    FileEntry* e = c.rt.files.find(c.m.popInteger());
    c.rt.files.select(e);
    c.m.errorValue = e ? kOk : kCannotOpen;
  } else {
    inputItem(c);
  }
  if (!c.ins.chained()) c.rt.files.endStatement();
  return 0;
}

// The size in bytes of the record variable that starts at data word
// `index`: the record type's size from the symbol table; 0 when no record
// variable starts there.
uint32_t recordBytesAt(const ProgramImage& image, uint16_t index) {
  const auto& entries = image.symbols.entries;
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    const SymbolEntry& e = entries[i];
    if (e.kind != compiler::K_RECORD_VAR || (e.cls & compiler::CL_BYREF_BIT) ||
        static_cast<uint16_t>(e.address) != index) {
      continue;
    }
    const SymbolEntry& link = entries[i + 1];
    if (link.kind != compiler::K_TYPE_LINK || link.address < 0 ||
        static_cast<size_t>(link.address) >= entries.size()) {
      continue;
    }
    return 2u * static_cast<uint16_t>(entries[static_cast<size_t>(link.address)].address);
  }
  return 0;
}

// GET/PUT variant 0: the record of the kept number, between the file and
// the record variable named by the PAR that follows.
void transferRecord(Call& c, bool put) {
  const PcodeInstruction* par = c.next();
  if (!par || par->opcode() != OP_PAR) return;
  c.consumeNext();
  Location at = c.m.locate(*par);
  FileTable& files = c.rt.files;
  FileEntry* e = files.selection() == FileTable::Selection::Entry ? files.selected() : nullptr;
  if (!e) return;
  if (e->isWindow()) {
    c.m.errorValue = kCannotOpen;
    return;
  }
  if (e->recordLength < 1) return;
  const int16_t number = c.rt.recordNumber;
  if (number < 1) {
    c.m.errorValue = kBeyondEnd;
    return;
  }
  uint32_t available = 0;
  auto* variable = reinterpret_cast<uint8_t*>(c.m.wordsAt(at, &available));
  uint32_t variableBytes = at.block == 0 ? recordBytesAt(c.m.image, at.index) : 0;
  if (variableBytes == 0) variableBytes = e->recordLength;  // no record variable known there
  variableBytes = std::min(variableBytes, 2u * available);
  const size_t copied = std::min<size_t>(variableBytes, e->recordLength);

  const int64_t offset = static_cast<int64_t>(e->recordLength) * (number - 1);
  if (put ? offset > e->length : offset >= e->length) {
    c.m.errorValue = kBeyondEnd;
    return;
  }
  std::vector<uint8_t> buffer(e->recordLength, 0);
  if (fseeko(e->stream, offset, SEEK_SET) != 0) {
    c.m.errorValue = put ? kWriteFailed : kBeyondEnd;
    return;
  }
  e->lastWrite = put;  // the seek allows either direction
  if (put) {
    std::memcpy(buffer.data(), variable, copied);
    if (std::fwrite(buffer.data(), 1, buffer.size(), e->stream) != buffer.size()) {
      c.m.errorValue = kWriteFailed;
      return;
    }
  } else {
    size_t n = std::fread(buffer.data(), 1, buffer.size(), e->stream);
    if (n < buffer.size() && std::ferror(e->stream)) {
      std::clearerr(e->stream);
      c.m.errorValue = kBeyondEnd;
      return;
    }
    std::memcpy(variable, buffer.data(), copied);  // a short read leaves zeros
    std::memset(variable + copied, 0, variableBytes - copied);
  }
  const int64_t position = ftello(e->stream);
  if (position > e->length) e->length = position;
  c.m.errorValue = kOk;
}

uint16_t getPut(Call& c) {
  const bool put = procedureNumber(c.ins) == PROC_PUT;
  switch (c.variant()) {
    case PV_SELECT_FILE: {
      FileEntry* e = c.rt.files.find(c.m.popInteger());
      c.rt.files.select(e);
      c.m.errorValue = e ? kOk : kCannotOpen;
      return 0;
    }
    case PV_RECORD_NUMBER: c.rt.recordNumber = c.m.popInteger(); return 0;
    default:
      transferRecord(c, put);
      c.rt.files.endStatement();  // the PAR consumed was the statement's last instruction
      return 0;
  }
}

constexpr ProcedureEntry kTable[] = {
    {PROC_OPEN, openFile},
    {PROC_CLOSE, closeFile},
    {PROC_INPUT_FILE, inputFile},
    {PROC_GET, getPut},
    {PROC_PUT, getPut},
};

}  // namespace

std::span<const ProcedureEntry> fileProcedures() { return kTable; }

}  // namespace corvane::runtime
