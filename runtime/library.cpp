/*
 * Compiled code reaches the run-time procedures and functions through two tables indexed by
 * number, filled once at construction from the tables of the other run-time sources. A call wraps
 * the machine, the shared RuntimeState and the instruction in a Call, and the handler takes its
 * arguments from the machine's stack. What must outlast one call, such as open files, the USING
 * format or the serial flags, lives in RuntimeState. The machine brackets each run with
 * runStarting and runEnded, which reset, flush and re-arm that state.
 */
#include "runtime/library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/dde.h"
#include "runtime/runtime.h"

namespace corvane::runtime {

// --- the call ------------------------------------------------------------------------

const PcodeInstruction* Call::next(uint32_t ahead) const {
  // Read through the const view: a writable access counts as a change of
  // the code, which the interpreter would decode again.
  const CodeArea& code = m.image.code;
  // Counts from the machine's current ip; past the end of the code the result is null, so a caller
  // must test it before reading.
  uint32_t at = m.ip + ahead;
  return at < code.size() ? &code[at] : nullptr;
}

void Call::storeString(uint16_t oldRef, std::string_view text) {
  std::string copy(text);  // the old text may be the source
  m.releaseString(oldRef);
  uint16_t ref = m.newString(copy);
  *m.resultWords() = ref;
}

// Results go to scratch word 0 of the data area.
void Call::integerResult(int16_t v) { *m.image.data.at(0) = static_cast<uint16_t>(v); }

// The four bytes fill data words 0 and 1: on a little-endian machine 1.0 leaves 0x0000 in word 0
// and 0x3F80 in word 1.
void Call::realResult(float v) { std::memcpy(m.image.data.at(0), &v, sizeof v); }

void Call::stringResult(std::string_view text) { *m.image.data.at(0) = m.newTemp(text); }

// --- shared helpers --------------------------------------------------------------------

namespace {

// At most 255 bytes go in, so the zeroed buffer always ends in a NUL; the result stops at the
// first NUL of the destination.
std::string converted(std::string_view text, QwinCharsetFn convert) {
  char source[256] = {}, destination[256] = {};
  size_t n = std::min<size_t>(text.size(), 255);
  std::memcpy(source, text.data(), n);
  convert(source, destination);
  return std::string(destination, strnlen(destination, 255));
}

// Unlike converted, this keeps the input's length, cut to 255, even when the text holds a NUL.
std::string cased(std::string_view text, QwinAnsiCaseFn change) {
  char buffer[256] = {};
  size_t n = std::min<size_t>(text.size(), 255);
  std::memcpy(buffer, text.data(), n);
  change(buffer);
  return std::string(buffer, n);
}

}  // namespace

std::string ansiUpper(const QwinExports& q, std::string_view text) { return cased(text, q.ansiUpper); }
std::string ansiLower(const QwinExports& q, std::string_view text) { return cased(text, q.ansiLower); }
std::string oemToAnsi(const QwinExports& q, std::string_view text) { return converted(text, q.oemToAnsi); }
std::string ansiToOem(const QwinExports& q, std::string_view text) { return converted(text, q.ansiToOem); }

// Four words hold the widest value, an eight-byte Double.
void dropValue(MachineState& m, uint8_t t) {
  uint16_t words[4];
  m.popValue(t, words);
}

// --- the dispatcher ----------------------------------------------------------------------

StandardLibrary::StandardLibrary(RuntimeHost& host, const QwinExports& qwin)
    : state_(std::make_unique<RuntimeState>(host, qwin)) {
  for (auto group : {printProcedures(), fileProcedures(), stringProcedures(), systemProcedures(),
                     windowProcedures(), dialogProcedures(), libraryCallProcedures(),
                     databaseProcedures(), serialProcedures(), ddeProcedures()}) {
    for (const ProcedureEntry& e : group) {
      if (procedures_[e.number]) {  // a number in two tables is a build mistake
        std::fprintf(stderr, "corvane: procedure %u has two handlers\n", e.number);
        std::abort();
      }
      procedures_[e.number] = e.handler;
    }
  }
  for (auto group : {stringFunctions(), numericFunctions()}) {
    for (const FunctionEntry& e : group) {
      if (functions_[e.number]) {
        std::fprintf(stderr, "corvane: function %u has two handlers\n", e.number);
        std::abort();
      }
      functions_[e.number] = e.handler;
    }
  }
  ddeAttach(&host);
}

// This body runs before state_ is destroyed, so the host can still be reached through it.
StandardLibrary::~StandardLibrary() { ddeDetach(&state_->host); }

// The low byte picks the handler and cannot exceed the 256 slots; the variant is left to the
// handler. Operand 0x0350 is procedure 80 (WRITE) with variant 3, which selects a file.
uint16_t StandardLibrary::callProcedure(MachineState& m, PcodeInstruction ins) {
  Procedure p = procedures_[procedureNumber(ins)];
  if (!p) return 0;  // numbers without a procedure do nothing and pop nothing
  Call call{m, *state_, ins};
  return p(call);
}

void StandardLibrary::callFunction(MachineState& m, PcodeInstruction ins) {
  // The whole operand is the number here, so it needs a range check: 259 must not run function 3.
  Function f = ins.operand() < functions_.size() ? functions_[ins.operand()] : nullptr;
  Call call{m, *state_, ins};
  // Eight bytes clear words 0 to 3, enough for a result of any numeric type; as a string
  // reference, 0 is the empty text.
  if (!f) {
    // Numbers without a function (1, 16 have no keyword): a zero result.
    std::memset(m.wordsAt(Location{0, 0}), 0, 8);
    return;
  }
  f(call);
}

RuntimeLibrary::RealFunction StandardLibrary::realFunction(uint16_t number) {
  return pureRealFunction(number);
}

void StandardLibrary::runStarting(MachineState& m) {
  ddeRunStarting(m);
  state_->files.resetForRun();
  state_->database.closeAll();
  state_->usingFormat.clear();
  state_->recordNumber = 0;
  // An abandoned run can leave entries that no library call used up; kept, they could match a
  // stack word of the new run.
  state_->farPointers.clear();
}

void StandardLibrary::runEnded(MachineState&) {
  state_->files.endStatement();
  state_->files.flushFiles();
  if (state_->serialOpen) state_->serialArmed = true;
}

bool StandardLibrary::pollSerial() {
  RuntimeState& rt = *state_;
  // The armed flag is tested first, so a disarmed event never touches the port.
  if (!rt.serialArmed || rt.qwin.pollComm(rt.host.mainWindow()) == 0) return false;
  rt.serialArmed = false;
  return true;
}

void StandardLibrary::closeSerial() {
  // The statements' open flag stays: polling a closed port finds nothing.
  state_->qwin.closeComm(state_->host.mainWindow());
}

void StandardLibrary::flushFiles() {
  state_->files.endStatement();
  state_->files.flushFiles();
}

bool StandardLibrary::closeFiles() {
  // Both results are taken before they are combined: a failed file close must not keep the
  // database channels from closing.
  const bool files = state_->files.closeFiles();
  const bool tables = state_->database.closeAll();
  return files && tables;
}

bool StandardLibrary::closeDatabases() { return state_->database.closeAll(); }

}  // namespace corvane::runtime
