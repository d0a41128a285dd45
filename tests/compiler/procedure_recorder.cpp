/*
 * Imitates the stack traffic of the run-time procedures, so that a test can compare a program's
 * calls as lines of text. callProcedure picks a branch by procedure number; a Call object pops the
 * arguments, keeps their printed forms and finally adds one line to `calls`. The last argument
 * lies on top of the stack, so the branches pop in reverse source order and finish() turns the
 * list round. Answers go back through the stack, the result register or a located data word.
 * Nothing here resets `calls`, `underflow` or `dialogRuns`, so a second run with the same recorder
 * adds to them.
 */
#include "procedure_recorder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "runtime/procedures.h"

namespace corvane::compiler::testing {
namespace {

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Pops the arguments of one call, last first, and writes the record line.
class Call {
 public:
  Call(ProcedureRecorder& r, MachineState& m) : r_(r), m_(m) {}

  // The stack grows down from kStackTop, so sp at or above it means nothing is left. The run then
  // goes on with 0 instead of reading outside the stack, the call still gets its line, and
  // `underflow` stays set for the test to check.
  uint16_t word() {
    if (m_.sp >= MachineState::kStackTop) {
      r_.underflow = true;
      return 0;
    }
    return m_.popWord();
  }
  int16_t integer() {
    auto v = static_cast<int16_t>(word());
    args_.push_back(std::to_string(v));
    return v;
  }
  std::string text() {
    std::string s(m_.text(word()));
    args_.push_back(quoted(s));
    return s;
  }
  // A value of type t, shown by its type.
  void value(uint8_t t, std::string prefix = {}) {
    // Four words hold the widest value, a double. Reassembly by memcpy relies on w[0] being the
    // low word: a long 40000 arrives as w[0] = 9c40 hex and w[1] = 0, while the same first word
    // popped as an integer shows as -25536.
    uint16_t w[4] = {};
    int n = typeWords(t);
    for (int i = 0; i < n; ++i) w[i] = word();  // lowest word on top
    std::string shown;
    switch (t) {
      case T_INTEGER: shown = std::to_string(static_cast<int16_t>(w[0])); break;
      case T_LONG: {
        int32_t v;
        std::memcpy(&v, w, sizeof v);
        shown = std::to_string(v);
        break;
      }
      case T_REAL: {
        float v;
        std::memcpy(&v, w, sizeof v);
        shown = std::to_string(v);
        break;
      }
      case T_DOUBLE: {
        double v;
        std::memcpy(&v, w, sizeof v);
        shown = std::to_string(v);
        break;
      }
      case T_STRING: case T_STRINGCONST: shown = quoted(m_.text(w[0])); break;
      default: shown = "t" + std::to_string(t) + ":" + std::to_string(w[0]); break;
    }
    args_.push_back(prefix + shown);
  }
  // The old value under a result register: one word.
  uint16_t old() {
    uint16_t v = word();
    args_.push_back("old=" + std::to_string(static_cast<int16_t>(v)));
    return v;
  }
  uint16_t oldText() {
    uint16_t ref = word();
    args_.push_back("old=" + quoted(m_.text(ref)));
    return ref;
  }
  // A location word for MOUSE: a word index or an element reference.
  Location location() {
    uint16_t w = word();
    args_.push_back("@" + std::to_string(w));
    // locate() reads an indirect operand from a stack slot, so the popped word goes back for a
    // moment and sp serves as the operand. The popWord afterwards drops it again, which leaves the
    // stack one word shorter in total.
    m_.pushWord(w);  // resolved as the indirect rule does, through a stack word
    Location at = m_.locate(PcodeInstruction::make(OP_STO, T_INTEGER, R_INDIRECT, m_.sp));
    m_.popWord();
    return at;
  }
  // A record argument: its word index, then its entry (popped first).
  uint16_t record() {
    uint16_t entry = word();
    uint16_t index = word();
    // An entry number outside the table falls back to entry 0, so wrong code shows up as text in
    // the record line and not as a read past the table. The same holds for the following entry,
    // which must have kind 102 for the pair to count as a record.
    const SymbolEntry& e = m_.image.symbols.entries[entry < SymbolTable::kEntries ? entry : 0];
    const SymbolEntry& link = m_.image.symbols.entries[entry + 1u < SymbolTable::kEntries ? entry + 1u : 0];
    // strnlen stops at the field's size, as a name that fills the field need not end in a null.
    std::string name(e.name, strnlen(e.name, sizeof e.name));
    bool ok = e.kind == 73 && link.kind == 102;
    args_.push_back("rec=" + std::to_string(index) + ":" + name + (ok ? "" : "(not a record)"));
    return index;
  }
  // Adds text that was not popped. Its place follows the same reversal: a note made before the
  // first pop ends up last on the line.
  void note(std::string s) { args_.push_back(std::move(s)); }

  // Must come after the last pop, since later arguments would miss the line. SET popping "X", 2
  // and the old "abc" is written as old="abc" 2 "X" after the number and variant.
  void finish(int p, int v) {
    std::string line = std::to_string(p) + "/" + std::to_string(v);
    for (auto it = args_.rbegin(); it != args_.rend(); ++it) line += " " + *it;
    r_.calls.push_back(line);
  }

 private:
  ProcedureRecorder& r_;
  MachineState& m_;
  std::vector<std::string> args_;  // in pop order
};

// Widens the one 16-bit answer to the type the instruction asks for, so 42 becomes 42.0 in two
// words for a real and in four for a double. A string answer is a single reference to a new
// temporary and ignores `number`.
void pushAnswer(MachineState& m, uint8_t t, int16_t number, const std::string& text) {
  uint16_t w[4] = {};
  switch (t) {
    case T_STRING: m.pushWord(m.newTemp(text)); return;
    case T_LONG: { int32_t v = number; std::memcpy(w, &v, sizeof v); break; }
    case T_REAL: { float v = number; std::memcpy(w, &v, sizeof v); break; }
    case T_DOUBLE: { double v = number; std::memcpy(w, &v, sizeof v); break; }
    default: w[0] = static_cast<uint16_t>(number); break;
  }
  m.pushValue(t, w);
}

// Releases the variable's old string before the new reference replaces it in the result register.
// `text` must therefore be the caller's own copy, not a view into the string that oldRef names.
void storeText(MachineState& m, uint16_t oldRef, const std::string& text) {
  m.releaseString(oldRef);
  *m.resultWords() = m.newString(text);
}

// The PAR after the PRO being executed, consumed: its location.
bool consumePar(MachineState& m, PcodeInstruction* par) {
  uint32_t next = m.ip + 1;
  if (next >= m.image.code.size() || m.image.code[next].opcode() != OP_PAR) return false;
  *par = m.image.code[next];
  // Moving ip onto the PAR keeps the interpreter from executing it as an instruction of its own.
  // When there is no PAR, ip and *par stay as they were.
  m.ip = next;
  return true;
}

// Words of the other arguments of the statements with a target variant.
int targetArguments(int p) {
  switch (p) {
    case PROC_MOVETO: case PROC_LINETO: case PROC_RECT: return 2;
    case PROC_ARC: case PROC_PIE: case PROC_STYLE: return 3;
    case PROC_ELLIPSE: return 4;
    case PROC_FONT: return 5;
    default: return 1;  // BITMAP (a string), MAPMODE
  }
}

}  // namespace

// Returns 0 to let the run continue and 1 to end it. A branch has to take exactly the words its
// variant was given: one too few or too many shifts the arguments of the calls that follow and
// leaves the stack unbalanced at the end.
uint16_t ProcedureRecorder::callProcedure(MachineState& m, PcodeInstruction ins) {
  const int p = procedureNumber(ins);
  const int v = procedureVariant(ins);
  const uint8_t t = ins.type();
  Call call(*this, m);
  switch (p) {
    case PROC_PRINT: case PROC_LPRINT: case PROC_WRITE: case PROC_PRINT_FILE:
      // Variants not named here take nothing from the stack but are still recorded.
      if (v == PV_ITEM) call.value(t);
      else if (v == PV_USING) call.text();
      else if (v == PV_SELECT_FILE) call.integer();
      break;
    case PROC_INPUT: {
      if (ins.flags() & kLineInputFlag) call.note("line");
      // The variable's present value lies on top, in the width of type t. The answer is pushed
      // only after the three pops, or the next pop would take the answer for an argument.
      call.value(t, "old=");
      call.integer();
      call.text();
      pushAnswer(m, t, integerAnswer, textAnswer);
      break;
    }
    case PROC_INPUT_FILE:
      if (v == PV_SELECT_FILE) {
        call.integer();
      } else {
        if (ins.flags() & kLineInputFlag) call.note("line");
        pushAnswer(m, t, integerAnswer, textAnswer);
      }
      break;
    case PROC_OPEN: {
      PcodeInstruction par;
      // The record length travels in a PAR behind the PRO and not on the stack; 0 is shown when
      // there is none. Noted first, it is printed last.
      call.note("reclen=" + std::to_string(consumePar(m, &par) ? par.operand() : 0));
      call.text();
      call.integer();
      call.text();
      break;
    }
    case PROC_CLOSE: case PROC_CURSOR: case PROC_TIMER: case PROC_DB_CLOSE: case PROC_DB_DELETE:
    case PROC_CLS:
      call.integer();
      break;
    case PROC_GET: case PROC_PUT:
      if (v == PV_SELECT_FILE || v == PV_RECORD_NUMBER) {
        call.integer();
      } else {
        PcodeInstruction par;
        if (!consumePar(m, &par)) {
          call.note("no PAR");
          break;
        }
        Location at = m.locate(par);
        call.note("@" + std::to_string(at.index));
        // Changing the first word lets a test see that GET reached the right variable; PUT only
        // reads, so it leaves the data alone.
        if (p == PROC_GET) ++*m.wordsAt(at);
      }
      break;
    case PROC_SET: case PROC_INSERT: case PROC_DELETE: {
      int16_t count = 0;
      std::string with;
      if (p == PROC_DELETE) count = call.integer();
      else with = call.text();
      int16_t position = call.integer();
      uint16_t oldRef = call.oldText();
      std::string s(m.text(oldRef));
      auto at = static_cast<size_t>(position - 1);
      // Positions count from 1, and one past the end is allowed. With "ABCDE", position 2 and
      // "XY", SET gives "AXYDE" and INSERT "AXYBCDE"; DELETE of 2 gives "ADE". SET may lengthen
      // the string, but a DELETE reaching past the end changes nothing. Testing position >= 1 also
      // rejects 0, whose `at` wraps to a huge value.
      if (position >= 1 && at <= s.size()) {
        if (p == PROC_SET) s = s.substr(0, at) + with + (at + with.size() < s.size() ? s.substr(at + with.size()) : "");
        else if (p == PROC_INSERT) s.insert(at, with);
        else if (count >= 1 && s.size() - at >= static_cast<size_t>(count)) s.erase(at, static_cast<size_t>(count));
      }
      storeText(m, oldRef, s);
      break;
    }
    case PROC_LOCATE: case PROC_COLOUR:
      call.integer();
      call.integer();
      break;
    case PROC_END:
      call.text();
      break;
    case PROC_DB_CREATE: {
      uint16_t type = call.word();
      // The stack holds the number of a symbol entry; one out of range is looked up as entry 0,
      // and a kind other than 72 is marked in the line.
      const SymbolEntry& e = m.image.symbols.entries[type < SymbolTable::kEntries ? type : 0];
      call.note("type=" + std::string(e.name, strnlen(e.name, sizeof e.name)) + (e.kind == 72 ? "" : "(not a type)"));
      call.text();
      break;
    }
    case PROC_DB_OPEN:
      call.integer();
      call.text();
      call.integer();
      break;
    case PROC_DB_WRITE: case PROC_DB_FIND: {
      uint16_t index = call.record();
      if (p == PROC_DB_FIND) {
        call.text();
        // Only FIND fills its record, so only it leaves a mark in the data; WRITE shares the
        // branch for its arguments.
        ++*m.image.data.at(index);
      }
      call.integer();
      break;
    }
    case PROC_DB_MODE: {
      uint16_t w = call.word();
      call.note(std::to_string(static_cast<int16_t>(w)));
      call.integer();
      break;
    }
    case PROC_FORM: {
      call.integer();
      call.integer();
      call.old();
      call.text();
      uint16_t index = call.record();
      ++*m.image.data.at(index);
      *m.resultWords() = static_cast<uint16_t>(registerAnswer);
      break;
    }
    case PROC_MENU:
      call.integer();
      break;
    case PROC_MESSAGEBOX:
      // The old value of the result register is popped and recorded, then the answer overwrites
      // the register. Nothing is pushed, unlike INPUT.
      call.old();
      call.integer();
      call.text();
      call.text();
      *m.resultWords() = static_cast<uint16_t>(registerAnswer);
      break;
    case PROC_INTERRUPT: {
      uint16_t index = call.word();
      call.note("rec=" + std::to_string(index));
      call.integer();
      break;
    }
    case PROC_DB_BROWSE:
      for (int k = 0; k < 3; ++k) call.integer();
      call.text();
      call.text();
      call.old();
      call.integer();
      *m.resultWords() = static_cast<uint16_t>(registerAnswer);
      break;
    case PROC_FILES: {
      uint16_t oldRef = call.oldText();
      call.text();
      std::string dir = call.text();
      storeText(m, oldRef, dir + "F.TXT");
      break;
    }
    case PROC_ERASE: case PROC_CHDIR: case PROC_CLIP: case PROC_EDITOR: case PROC_OPENCOMM:
    case PROC_WRITECOMM:
      call.text();
      break;
    case PROC_RENAME:
      call.text();
      call.text();
      break;
    case PROC_EXEC:
      call.integer();
      call.text();
      call.text();
      break;
    case PROC_DIALOG:
      if (v == PV_DIALOG_ITEM) {
        call.text();
        for (int k = 0; k < 6; ++k) call.integer();
      } else if (v == PV_DIALOG_RUN) {
        call.integer();
        // The counter goes up before the test, so twenty runs pass and the next one stops the
        // program. finish() is called here because this return skips the one at the end.
        if (++dialogRuns > 20) {
          call.finish(p, v);
          return 1;
        }
      }
      break;
    case PROC_MOUSE: {
      Location at[3];
      // The third location is on top, hence the count down. All three are resolved before any is
      // written, so at[0] receives mouse[0], at[1] mouse[1] and at[2] mouse[2].
      for (int k = 2; k >= 0; --k) at[k] = call.location();
      for (int k = 0; k < 3; ++k) *m.wordsAt(at[k]) = static_cast<uint16_t>(mouse[k]);
      break;
    }
    case PROC_MOVETO: case PROC_LINETO: case PROC_ARC: case PROC_PIE: case PROC_RECT: case PROC_STYLE:
    case PROC_FONT: case PROC_BITMAP: case PROC_MAPMODE: case PROC_ELLIPSE:
      // A target given on the stack was pushed after the other arguments, so it comes off first
      // and is printed last.
      if (v == PV_TARGET_ON_STACK) call.integer();
      if (p == PROC_BITMAP) call.text();
      else for (int k = 0; k < targetArguments(p); ++k) call.integer();
      break;
    case PROC_MENUITEM:
      for (int k = 0; k < 3; ++k) call.integer();
      break;
    case PROC_DLGITEM:
      if (v == PV_DLGITEM_READ) {
        call.integer();
        m.pushWord(m.newTemp(textAnswer));
      } else {
        call.text();
        for (int k = 0; k < 4; ++k) call.integer();
      }
      break;
    case PROC_SIZE: case PROC_SHOW:
      call.text();
      for (int k = 0; k < (p == PROC_SIZE ? 4 : 1); ++k) call.integer();
      break;
    case PROC_TRACE:
      if (v == PV_TRACE_SHOW) {
        // n, the description, then the values by the types it names.
        int16_t n = call.integer();
        std::string description = call.text();
        std::vector<uint8_t> types;
        // Entries are separated by ';' and start with a type number, where stoi stops at the first
        // character that is no digit. "3;1;" gives the types 3 and 1, as a trailing separator adds
        // no entry. An entry without a leading number makes stoi throw.
        for (size_t at = 0; at < description.size();) {
          types.push_back(static_cast<uint8_t>(std::stoi(description.substr(at))));
          size_t end = description.find(';', at);
          at = end == std::string::npos ? description.size() : end + 1;
        }
        if (static_cast<int>(types.size()) != n) call.note("entries=" + std::to_string(types.size()));
        // The types give the width of the values, so they are walked backwards from the top of the
        // stack. Taking the smaller count keeps types[k] in range when n and the description
        // disagree; a negative n pops nothing.
        for (int k = std::min<int>(n, static_cast<int>(types.size())) - 1; k >= 0; --k) call.value(types[k]);
      }
      break;
    case PROC_READCOMM:
      m.pushWord(m.newTemp(textAnswer));
      break;
    case PROC_CLOSECOMM:
      break;
    case PROC_DDE:
      switch (v) {
        case PV_DDE_INIT:
          call.text();
          m.pushInteger(integerAnswer);
          break;
        case PV_DDE_INFO:
          // The push order matters to the code that stores the three results: the text lies
          // deepest, and the kind comes off first.
          m.pushWord(m.newTemp(textAnswer));
          m.pushInteger(9);   // window
          m.pushInteger(5);   // kind
          break;
        case PV_DDE_ACK: case PV_DDE_TERM:
          call.integer();
          break;
        case PV_DDE_REQ:
          call.text();
          call.integer();
          m.pushWord(m.newTemp(textAnswer));
          break;
        case PV_DDE_DATA:
          call.text();
          call.text();
          call.integer();
          break;
        default:  // ADVISE, UNADVISE
          call.integer();
          call.text();
          call.integer();
          break;
      }
      break;
    case PROC_GETDIR:
      storeText(m, call.oldText(), directory);
      break;
    default:
      // Pops nothing, so any arguments stay on the stack and show up as an imbalance after the
      // run.
      call.note("unknown");
      break;
  }
  call.finish(p, v);
  return 0;
}

}  // namespace corvane::compiler::testing
