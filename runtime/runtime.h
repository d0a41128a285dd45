// Inside the run-time library: the state the standard procedures share, the
// call they are handed, and the groups of procedures and functions. Each
// group lives in a file of its own that ends in its table of
// {number, handler}; library.cpp gathers the tables into the dispatcher.
// Handlers reach the machine only through its run-time view (vm/machine.h)
// and qwin only through its bound exports.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/database.h"
#include "runtime/file_table.h"
#include "runtime/host.h"
#include "runtime/procedures.h"
#include "runtime/qwin_exports.h"
#include "vm/machine.h"

namespace corvane::runtime {

// Error values the run-time statements set (ERROR%); 0 is success.
enum ErrorValue : uint16_t {
  kOk = 0,
  kFileNumberInUse = 1,
  kCannotOpen = 2,       // also: no entry has the selected file number
  kBeyondEnd = 3,        // record beyond the end of the file, end of file, read error
  kNoFreeEntry = 4,
  kNoRecordMemory = 5,
  kDirectoryFailed = 6,  // CHDIR, and GETDIR of a path longer than 255 characters
  kWriteFailed = 7,      // writing to a file failed (disk full, no permission ...)
  kEraseRenameFailed = 10,
  // The database statements: 20 a channel outside 1..4, and 20 + the
  // engine's result (qdbserv/qdbserv.h) for its failures.
  kDbBadChannel = 20,
  kDbFailure = 21,         // also a closed channel
  kDbGreaterKey = 28,      // DBFIND: no equal key, the next greater one read
  kDbRecordMismatch = 32,  // the record type does not make or match the table
  kDbIntegerClamped = 33,  // DBFIND: a number did not fit its Integer field
  // The serial statements leave qwin's result codes, 40 to 48.
  kNotPrinted = 50,  // LPRINT's form feed: the page was not printed (it stays)
};

// A far pointer of procedure 137: what it names, by the stack word that
// holds its segment (the offset lies above it), until procedure 134 takes
// it as an argument.
struct FarPointer {
  enum class Kind : uint8_t {
    Variable,  // value: the variable's data word index
    Array,     // value: the array block's handle
    Text,      // value: the string reference
  };
  uint16_t stackWord = 0;
  uint16_t segment = 0;  // the segment word's value, to tell a stale entry
  Kind kind = Kind::Variable;
  uint16_t value = 0;
};

// Everything the procedures keep between calls.
struct RuntimeState {
  RuntimeState(RuntimeHost& h, const QwinExports& q) : host(h), qwin(q) {}

  RuntimeHost& host;
  const QwinExports& qwin;
  FileTable files;
  // The window LPRINT writes into: the printer page.
  uint16_t printTarget = QWIN_PRINTER_PAGE;
  // PRINT USING's format, until the end of the line.
  std::string usingFormat;
  // GET/PUT: the record number of variant 4, kept for the next GET or PUT.
  int16_t recordNumber = 0;
  // The database channels and their engine.
  DatabaseState database;
  // DLGITEM's item text: it keeps the text of the last read.
  std::array<char, 256> itemText{};
  // The far pointers procedure 137 made for the library calls that follow
  // (library_calls.cpp).
  std::vector<FarPointer> farPointers;
  // The serial port (serial.cpp): open from a successful OPENCOMM to
  // CLOSECOMM; while it is, the end of every run arms the data event, which
  // the next poll that finds bytes waiting fires (and disarms).
  bool serialOpen = false;
  bool serialArmed = false;
  // What READCOMM gives when nothing waits: the text the last READCOMM
  // received since the port was opened.
  std::string serialLastText;
};

// One PRO or FUN being carried out.
struct Call {
  MachineState& m;
  RuntimeState& rt;
  PcodeInstruction ins;

  uint8_t variant() const { return procedureVariant(ins); }
  uint8_t type() const { return ins.type(); }
  // The instruction `ahead` places after this one (null past the code);
  // the one right after it may be consumed.
  const PcodeInstruction* next(uint32_t ahead = 1) const;
  // Consumes the next instruction: the run goes on after it.
  void consumeNext() { ++m.ip; }

  // Arguments.
  std::string popText() { return std::string(m.text(m.popWord())); }
  // The text in the string memory itself: valid until the statement ends,
  // also after a result of this call is made (each takes a new temporary).
  std::string_view popTextView() { return m.text(m.popWord()); }
  // The result register's variable receives a new string for its old text
  // `oldRef` (the old text is released; no room in the string space: the
  // empty string).
  void storeString(uint16_t oldRef, std::string_view text);
  // A built-in function's result, in scratch words 0..3.
  void integerResult(int16_t v);
  void realResult(float v);
  void stringResult(std::string_view text);
};

using ProcedureHandler = uint16_t (*)(Call&);
using FunctionHandler = void (*)(Call&);
struct ProcedureEntry {
  uint8_t number;
  ProcedureHandler handler;
};
struct FunctionEntry {
  uint8_t number;
  FunctionHandler handler;
};

// The groups. Procedures whose statements arrive later pop what
// runtime/procedures.h lists, push what the compiled code stores, and do
// nothing else.
std::span<const ProcedureEntry> printProcedures();     // print.cpp: PRINT, LPRINT, WRITE, INPUT
std::span<const ProcedureEntry> fileProcedures();      // files.cpp: OPEN, CLOSE, INPUT #, GET, PUT
std::span<const ProcedureEntry> stringProcedures();    // strings.cpp: SET$, INSERT$, DELETE$
std::span<const FunctionEntry> stringFunctions();      // strings.cpp
std::span<const FunctionEntry> numericFunctions();     // functions.cpp
// The numeric functions that compute a Real from a Real alone (SIN, SQR, ...)
// in the form the interpreter may call directly; nullptr for the others.
RuntimeLibrary::RealFunction pureRealFunction(uint16_t number);  // functions.cpp
std::span<const ProcedureEntry> systemProcedures();    // system.cpp: files by name, EXEC, ...
std::span<const ProcedureEntry> windowProcedures();    // windows.cpp: window and graphics, END
std::span<const ProcedureEntry> dialogProcedures();    // dialogs.cpp: menus, boxes, dialogs, the clipboard
std::span<const ProcedureEntry> databaseProcedures();  // database.cpp: DBCREATE ... DBDELETE, FORM, DBBROWSE
std::span<const ProcedureEntry> serialProcedures();    // serial.cpp: OPENCOMM, CLOSECOMM, READCOMM, WRITECOMM
std::span<const ProcedureEntry> ddeProcedures();       // dde.cpp: DDE

// QMAKEDIALOG's types (qwin/qwin.h): the commands, and the item kinds the
// run time builds its own dialogs of. An item's text limit goes in the
// high byte (kTextLimitShift), 1 to kTextLimitMax characters.
enum DialogType : int16_t {
  kBeginDialogCommand = 0,
  kTextItem = 5,
  kButtonItem = 11,
  kRadioButtonItem = 12,
  kDefaultButtonItem = 13,
  kRightEditItem = 17,
  kEditItem = 18,
  kRunDialogCommand = 100,
};
constexpr int kTextLimitShift = 8;
constexpr int kTextLimitMax = 127;

// Runs qwin's current dialog with the routing of its commands set as `set`
// does it; the routing before it comes back when it ends, so that an inner
// dialog (a program's, the record form, the record browser) leaves the
// outer one's routing as it was: the modes nest.
template <typename Set>
void runDialog(Call& c, Set set) {
  CommandRouting& routing = c.rt.host.commandRouting();
  const CommandRouting saved = routing;
  set(routing);
  c.rt.qwin.makeDialog(c.rt.host.mainWindow(), 0, 0, 0, 0, 0, kRunDialogCommand, nullptr);
  routing = saved;
}

// TRACE with values (132/0): the trace display (dialogs.cpp).
uint16_t traceDisplay(Call& c);
// The library calls (134, 137; library_calls.cpp).
std::span<const ProcedureEntry> libraryCallProcedures();

// Text conversions through qwin's exports (at most 255 characters).
std::string ansiUpper(const QwinExports& q, std::string_view text);
std::string ansiLower(const QwinExports& q, std::string_view text);
std::string oemToAnsi(const QwinExports& q, std::string_view text);
std::string ansiToOem(const QwinExports& q, std::string_view text);

// Pops a value of type t and pushes nothing: for the procedures that arrive
// later and take values of any type (TRACE's values).
void dropValue(MachineState& m, uint8_t t);

}  // namespace corvane::runtime
