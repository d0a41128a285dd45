// The machine's state, its run-time view, errors and event dispatch. The
// interpreter loop itself is in execute.cpp.
#include "vm/machine.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace corvane {

// The typed pushes and pops below copy whole values with memcpy, so a Long lands with its low word
// at the lower index only on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "the data area is read as little-endian bytes");

namespace {

// Each default is one instance shared by all machines and built on first use; the attach methods
// fall back to it, so the hook pointers are never null.
RuntimeLibrary& defaultRuntime() {
  static RuntimeLibrary instance;
  return instance;
}
ErrorTexts& defaultErrorTexts() {
  static ErrorTexts instance;
  return instance;
}
EditorLink& defaultEditor() {
  static EditorLink instance;
  return instance;
}
// pump.queued starts out pointing here, so the byte can be read without a null test and always
// says that no message waits.
const volatile uint8_t kNothingQueued = 0;

}  // namespace

// --- defaults of the hooks ----------------------------------------------------

uint16_t RuntimeLibrary::callProcedure(MachineState&, PcodeInstruction) { return 0; }
void RuntimeLibrary::callFunction(MachineState&, PcodeInstruction) {}
void RuntimeLibrary::runStarting(MachineState&) {}
void RuntimeLibrary::runEnded(MachineState&) {}

std::string ErrorTexts::text(uint16_t number) { return "run-time error " + std::to_string(number); }

int EditorLink::traceLine(uint16_t) { return 1; }
void EditorLink::badSubscript(uint16_t, uint16_t, uint16_t) {}
void EditorLink::handOver(std::string_view) {}

// --- state ----------------------------------------------------------------------

MachineState::MachineState(ProgramImage& img)
    : image(img), runtime_(&defaultRuntime()), boxes_(&stderrMessageBoxes()),
      errorTexts_(&defaultErrorTexts()), editor_(&defaultEditor()) {
  pump.queued = &kNothingQueued;
}

// Only the pointer is kept, so the attached object must outlive its use by the machine.
void MachineState::attachRuntime(RuntimeLibrary* r) { runtime_ = r ? r : &defaultRuntime(); }
void MachineState::attachBoxes(MessageBoxes* b) { boxes_ = b ? b : &stderrMessageBoxes(); }
void MachineState::attachErrorTexts(ErrorTexts* t) { errorTexts_ = t ? t : &defaultErrorTexts(); }
void MachineState::attachEditor(EditorLink* e) { editor_ = e ? e : &defaultEditor(); }

// --- stack ------------------------------------------------------------------------

bool MachineState::reserve(uint16_t words) {
  // The sum is computed as int and compared before sp moves, because subtracting first could wrap
  // past zero. With the limit at 8192, two words fit when sp is 8194 (sp becomes 8192) but not
  // when it is 8193. On failure sp stays unchanged.
  if (sp < kStackLimit + words) {
    stackOverflow();
    return false;
  }
  sp = static_cast<uint16_t>(sp - words);
  return true;
}

void MachineState::pushWord(uint16_t w) {
  if (reserve(1)) image.data[sp] = w;
}

uint16_t MachineState::popWord() {
  uint16_t w = image.data[sp];
  sp = static_cast<uint16_t>(sp + 1);
  return w;
}

uint16_t MachineState::peekWord(uint16_t depth) const {
  return image.data[static_cast<uint16_t>(sp + depth)];
}

void MachineState::pushValue(uint8_t t, const uint16_t* words) {
  auto n = static_cast<uint16_t>(typeWords(t));
  if (reserve(n)) std::memcpy(image.data.at(sp), words, 2u * n);
}

void MachineState::popValue(uint8_t t, uint16_t* words) {
  auto n = static_cast<uint16_t>(typeWords(t));
  std::memcpy(words, image.data.at(sp), 2u * n);
  sp = static_cast<uint16_t>(sp + n);
}

namespace {
template <class T>
void pushAs(MachineState& m, uint8_t t, T v) {
  // Four words hold the largest type moved here, a Double; pushValue then copies only as many as
  // the size rule gives for t, so T and t must agree in size.
  uint16_t w[4] = {};
  std::memcpy(w, &v, sizeof v);
  m.pushValue(t, w);
}
template <class T>
T popAs(MachineState& m, uint8_t t) {
  uint16_t w[4] = {};
  m.popValue(t, w);
  T v;
  std::memcpy(&v, w, sizeof v);
  return v;
}
}  // namespace

void MachineState::pushLong(int32_t v) { pushAs(*this, T_LONG, v); }
int32_t MachineState::popLong() { return popAs<int32_t>(*this, T_LONG); }
void MachineState::pushReal(float v) { pushAs(*this, T_REAL, v); }
float MachineState::popReal() { return popAs<float>(*this, T_REAL); }
void MachineState::pushDouble(double v) { pushAs(*this, T_DOUBLE, v); }
double MachineState::popDouble() { return popAs<double>(*this, T_DOUBLE); }

// --- locations ----------------------------------------------------------------------

Location MachineState::elementFromRef(uint16_t ref) const {
  // The caller must have checked that ref is at least kElementRefBase; 0xC005 then reads slot 5.
  return elementRefs_[static_cast<uint16_t>(ref - kElementRefBase)];
}

uint16_t MachineState::makeElementRef(Location element, uint16_t stackWord) {
  // Stack word 10000 uses slot 10000 and yields 0xC000 + 10000 = 59152. A later reference made for
  // the same stack word overwrites the slot.
  auto slot = static_cast<uint16_t>(stackWord % kElementRefCount);
  elementRefs_[slot] = element;
  return static_cast<uint16_t>(kElementRefBase + slot);
}

Location MachineState::resolve(uint16_t operand, uint8_t flags, uint16_t recordWord,
                               uint16_t arrayWord) {
  Location at{0, operand};
  // The wrap to 16 bits lets an operand act as a negative offset: 0xFFFF with fp at 10000 gives
  // word 9999, the first local.
  if (flags & R_LOCAL) at.index = static_cast<uint16_t>(at.index + fp);
  if (flags & R_INDIRECT) {
    uint16_t v = *wordsAt(at);
    // An element reference replaces the block as well as the index, so the steps after this one
    // may work inside an array block.
    at = v >= kElementRefBase ? elementFromRef(v) : Location{0, v};
  }
  if (flags & R_RECORD) at.index = static_cast<uint16_t>(at.index + recordWord);
  // This must come last: the handle is read from the word that the local, indirect and record
  // steps have found, and arrayWord then replaces the index instead of being added to it.
  if (flags & R_ARRAY) at = Location{*wordsAt(at), arrayWord};
  return at;
}

Location MachineState::locateWord(uint16_t word) const {
  return word >= kElementRefBase ? elementFromRef(word) : Location{0, word};
}

Location MachineState::locate(PcodeInstruction ins) {
  uint16_t recordWord = 0, arrayWord = 0;
  // These pops move sp, so locating the same instruction twice would take two sets of words from
  // the stack.
  if (ins.flags() & R_RECORD) recordWord = popWord();
  if (ins.flags() & R_ARRAY) arrayWord = popWord();
  return resolve(ins.operand(), ins.flags(), recordWord, arrayWord);
}

uint16_t* MachineState::wordsAt(Location at, uint32_t* available) {
  if (at.block == 0) {
    if (available) *available = DataArea::kAddressableWords + DataArea::kTailWords - at.index;
    return image.data.at(at.index);
  }
  uint32_t size = 0;
  uint16_t* block = image.arrays.block(at.block, &size);
  if (!block) {
    // Cleared at each use, so that what was written through one dead handle is not read back
    // through the next.
    noBlock_.fill(0);
    if (available) *available = static_cast<uint32_t>(noBlock_.size());
    return noBlock_.data();
  }
  uint32_t offset = at.index < size ? at.index : 0;  // a wild offset selects element 0
  // For a block of 10 words, index 9 leaves 1 word plus the tail, while index 12 falls back to
  // offset 0 and leaves all 10 plus the tail.
  if (available) *available = size + ArrayStore::kTailWords - offset;
  return block + offset;
}

// --- strings --------------------------------------------------------------------------

uint16_t MachineState::newTemp(std::string_view s) {
  StringMemory::Temp t = image.strings.acquireTemp();
  // Reference 0 reads as the empty string, so a caller can go on with the result after the error.
  if (t.ref == 0) {
    runtimeError(kStringOverflow);
    return 0;
  }
  image.strings.write(t.ref, s);
  return t.ref;
}

uint16_t MachineState::newString(std::string_view s) {
  // Longer text is cut without an error; only a failed allocation reports one.
  if (s.size() > StringMemory::kMaxLength) s = s.substr(0, StringMemory::kMaxLength);
  uint16_t ref = image.strings.alloc(static_cast<uint32_t>(s.size() + 1));
  if (ref == 0) {
    runtimeError(kStringOverflow);
    return 0;
  }
  image.strings.write(ref, s);
  return ref;
}

// --- errors -----------------------------------------------------------------------------

void MachineState::runtimeError(uint16_t number) {
  // A repeat of the current error is silent: two 8000s in a row show one box. As errorValue is set
  // before the box opens, the same error raised meanwhile adds no second box.
  if (number == errorValue) return;
  errorValue = number;
  boxes_->show("Runtime-Error", errorTexts_->text(number),
               number > 7999 ? win::MB_ICONEXCLAMATION : win::MB_OK);
}

void MachineState::abandonRun(std::string_view text) {
  if (abandoned_) return;  // one box for one abandon
  // Set before the box: a box that runs a modal loop of its own sees the
  // run abandoned and does not start handler runs from it.
  abandoned_ = true;
  boxes_->show(moduleName, text, win::MB_OK);
}

void MachineState::stopRuns() {
  // With no run executing, no unwinding would clear abandoned_, and dispatchEvent would go on
  // dropping events. A run that is already abandoned keeps its own reason, since stopping_ stays
  // false.
  if (runDepth_ == 0 || abandoned_) return;
  abandoned_ = true;
  stopping_ = true;
}

void MachineState::stackOverflow() { abandonRun(kStackOverflowText); }

void MachineState::floatingPointError() { abandonRun("Floating Point Error"); }
void MachineState::mathError() { abandonRun("Math Error"); }

// --- runs and events ----------------------------------------------------------------------

uint16_t startProgram(MachineState& m) {
  if (!m.image.prepareRun()) {
    // Shown directly and not through runtimeError, so the box appears whatever errorValue holds,
    // and errorValue is left alone.
    m.boxes().show("Runtime-Error", m.errorTexts().text(MachineState::kOutOfArrayMemory),
                   win::MB_ICONEXCLAMATION);
    // The 0 returned below also means a normal end, so only lastRunEnd() tells a refusal apart.
    m.lastRunEnd_ = RunEnd::Refused;
    return 0;
  }
  return runMachine(m, false);
}

bool dispatchEvent(MachineState& m, int16_t code, int32_t parameter) {
  if (m.abandoned()) return false;
  // A window or dialog command (w + 200) * 100 + k reports its id k.
  m.lastEventCode = code >= 20000 ? static_cast<int16_t>(code % 100) : code;
  int32_t handler = m.image.events.find(code);
  if (handler < 0) return false;
  uint32_t savedEntry = m.image.entryOffset;
  // The event table gives an instruction number and entryOffset counts bytes, at 5 per
  // instruction: handler 12 starts at byte 60.
  m.image.entryOffset = 5u * static_cast<uint32_t>(handler);
  m.eventParameter = parameter;
  const bool interrupting = m.runDepth() > 0;
  const uint16_t interruptedError = m.errorValue;
  // A handler may run from inside a procedure (one that waits for another
  // program or for the user): the procedure's instruction must stay its own,
  // or the run would go on after whatever the handler executed last.
  const uint32_t interruptedIp = m.ip;
  runMachine(m, true);
  m.ip = interruptedIp;
  // Without this, a later run of the image would start at the handler instead of at its former
  // entry.
  m.image.entryOffset = savedEntry;
  if (interrupting) m.errorValue = interruptedError;
  return true;
}

}  // namespace corvane
