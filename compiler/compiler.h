// The compiler's state: everything the one-pass compiler keeps, in one
// struct that every compiler function takes as its first argument. There are
// no writable globals; beginCompile puts every field back to its starting
// value, so compiling the same text twice gives the same image, error list,
// listing and code dump.
//
// Files of the compiler, one job each:
//   compiler     this state, and beginCompile
//   scanner      source lines and symbols
//   keywords     the keyword table (statement words, built-in functions)
//   symbol_codes symbol codes, entry kinds, storage classes, typeOfSymbol
//   symbols      the symbol table, scopes, storage allocation of data words
//   declarations DIM, RECTYPE/RECVAR/ENDREC/RECORD, LOCAL/STATIC, frames
//   emitter      emit and the passes that resolve jumps and calls
//   listing      the listing and code-dump files
//   output_file  the text file both of them write through
//   error_codes  every compile error: name, number, severity, description
//   errors       the error sink and the error block
//   message_table  message texts and the descriptions of error numbers
// and the statement compilers on top of them:
//   expressions  expressions, assignment, calls of library functions
//   control_flow IF, loops, BREAK, GOTO, labels and event labels, END
//   subroutines  SUBROUTINE, DECLARE, ENDSUB, RETURN, GOSUB and calls
//   procedure_statements  the statements that call standard procedures:
//                the dispatch of the group and its plain-argument table
//   statement_operands  their shared operands (channels, targets, PROs)
//   io_statements      PRINT, INPUT, files and string editing
//   dialog_statements  windows, dialogs, menus and the trace display
//   device_statements  serial port, DDE, interrupt and database
//   driver       compileProgram, the statement loop and the dispatch table
//
// A compile, as the driver runs it:
//   beginCompile(c, text, length)             reset, open files, NOP
//   while (prepareLine(c) >= 0) {
//     listSourceLine(c);                      listing level bit 0
//     [emit LINE with the line number]        line-number option
//     resetStatementErrors(c);
//     for each ':'-separated statement: nextSymbol, dispatch,
//       closeStatementErrors(c)               a failed statement stops code
//   }
//   emit STOP and the end mark (opcode 0); end checks (reportErrorSite);
//   resolveJumps, resolveCalls, writeCodeDump, writeFinalListing;
//   closeOutputFiles(c)                       entry line, files closed
// The error block's entry count and highest severity are kept up to date
// by every report; c.err.unlisted counts the errors that did not fit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/errors.h"
#include "compiler/output_file.h"
#include "vm/image.h"
#include "vm/message_box.h"

namespace corvane::compiler {

// --- limits -------------------------------------------------------------------

constexpr int kLineMax = 255;   // characters of a source line (longer lines are cut)
constexpr int kTokenMax = 255;  // characters of a token
constexpr int kNameMax = 15;    // characters of a name in the symbol table
constexpr int kMaxBounds = 8;   // dimensions of an array
constexpr uint32_t kMaxArrayWords = 32767;  // words of one array
constexpr int kMaxBlockValues = 64;  // values the open blocks keep (ControlState)
constexpr int kMaxOpenBlocks = 32;   // blocks open at one time

// --- source reader and scanner ------------------------------------------------

struct ScannerState {
  // The source text: Windows-1252 bytes, lines ending in CR, LF or CR LF.
  const uint8_t* text = nullptr;
  size_t length = 0;
  bool readStarted = false;  // false: the next readLine starts at the beginning
  size_t readPos = 0;        // next unread byte

  // The current line, 0-terminated: at most kLineMax characters from the
  // reader, plus room for the one quote the scanner may insert.
  std::array<char, kLineMax + 2> line{};
  int lineLength = 0;
  bool lineCut = false;  // the reader dropped characters beyond kLineMax
  uint16_t lineNumber = 0;
  std::array<char, kLineMax + 1> comment{};  // text after the comment quote

  int scanPos = 0;      // next character of the line to scan
  int16_t column = 0;   // characters taken from the line so far
  bool upperCase = true;

  // The current symbol, read by the whole compiler.
  int16_t symbol = 0;
  int16_t previousSymbol = 0;  // the code current before the last scan
  int16_t savedSymbol = 0;     // the same, kept for the one-step push-back
  std::array<char, kTokenMax + 1> token{};
  std::array<char, kTokenMax + 1> previousToken{};
  int16_t tokenColumn = 0;
  int keywordRow = -1;           // row of kKeywordTable, -1 when not a keyword
  int16_t previousTokenColumn = 0;  // column and keyword row before the last
  int previousKeywordRow = -1;      // scan, restored by pushBack
  bool leadingUnderscore = false;  // the last identifier began with '_'
  bool underscoresAllowed = false; // '_' may continue the identifier being scanned

  std::array<int16_t, 128> singleChar{};  // symbol code of each single character
  int keywordEnd = 0;                     // index of the keyword table's end row
};

// --- symbol table scopes --------------------------------------------------------

struct SymbolState {
  int foundIndex = -1;      // index of the last look-up or creation, -1 when none
  int entryIndex = -1;      // the current entry (see currentEntry), -1 when none
  bool newlyDeclared = false;
  int subroutineCounter = 0;  // number of the last subroutine begun
  int currentSubroutine = 0;  // subroutine whose body is compiled, 0 main program
  int declaringOwner = 0;     // owner stamped into new entries
  bool parameterMode = false; // parameters go to the global part
  int lookupScope = 0;        // subroutine whose locals are visible
  int secondaryScope = 0;     // 0; the subroutine while parameters are
                              // declared; -1 while LOCAL/STATIC declare
  // One bit for each name a record variable / a label has had in this
  // compile (nameBit, symbols.h): a name whose bit is clear names none, and
  // the search for one need not look. Bits are never cleared.
  uint64_t recordVariableNames = 0;
  uint64_t labelNames = 0;
  // Counts the changes of what look-ups see: entries made, removed or
  // given another name, kind, class or owner, and the parts' bounds. Every
  // such change goes through symbolTableChanged (symbols.h).
  uint32_t tableChanges = 1;
  // The variables found lately, by name and kind: a found entry stands
  // while the table has not changed since and the scopes are the same.
  struct FoundVariable {
    uint64_t nameLow = 0;
    uint64_t nameHigh = 0;
    uint32_t tableChanges = 0;  // 0: empty
    int16_t kind = 0;
    int16_t index = 0;
    int lookupScope = 0;
    int secondaryScope = 0;
  };
  std::array<FoundVariable, 64> foundVariables{};  // 32 sets of two
  std::array<uint8_t, 32> foundSetWay{};             // the way of each set used last
};

// State of a record type being declared (RECTYPE ... ENDREC).
struct RecordState {
  bool inRecordType = false;
  int typeIndex = -1;  // the record type's entry
  int sizeBytes = 0;   // record-size counter
};

// --- expressions ------------------------------------------------------------------

struct ExpressionState {
  int currentType = 0;     // type the expression has reached (0 none)
  int lastValueType = 0;   // type of the last emitted value (kept by emit)
  bool convertSecond = false;  // a conversion converts the value below the top
  bool inExpression = false;   // every instruction emitted is chained
  uint16_t emptyStringWord = 0;  // constant word of a shared "" (0: none yet)
};

// --- control flow and subroutines ---------------------------------------------------

struct ControlState {
  // What the open blocks need at their end, innermost last: jumps to patch,
  // loop tops, FOR loop variables (their symbol entries).
  std::array<uint16_t, kMaxBlockValues> blockValues{};
  int blockValueCount = 0;
  // The keyword that opened each block, innermost last: S_IF, S_FOR,
  // S_WHILE or S_REPEAT.
  std::array<int16_t, kMaxOpenBlocks> openBlocks{};
  int openBlockCount = 0;
  int ifDepth = 0;
  int forDepth = 0;
  int whileDepth = 0;
  int repeatDepth = 0;
  int loopDepth = 0;
  // Blocks a subroutine left open at its ENDSUB (kLeftOpen* bits): they are
  // reported at the end of the program, and nothing after that ENDSUB can
  // close them.
  uint8_t leftOpen = 0;

  int returnType = 0;       // type of the current subroutine's name suffix
  int parameterWords = 0;   // words of the current subroutine's parameters (RET)
  int frameCounter = 0;     // words of locals below the frame pointer (<= 0)
  bool eventLabels = false; // the current subroutine has event labels
  bool dialog = false;      // the current subroutine contains DIALOG
  int dialogJump = 0;       // the JMP that DIALOG left open, 0 when none
  int restoreCounter = -1;  // subroutine counter to restore at ENDSUB, -1 none
  // RETURN statements of the current subroutine: the SP instructions that
  // release its locals (patched at ENDSUB to the final frame size), and
  // whether one RETURN had no locals to release when it was compiled.
  std::vector<int32_t> returnReleases;
  bool returnWithoutRelease = false;
};

constexpr uint8_t kLeftOpenIf = 1;
constexpr uint8_t kLeftOpenFor = 2;
constexpr uint8_t kLeftOpenWhile = 4;
constexpr uint8_t kLeftOpenRepeat = 8;

// --- code emission -------------------------------------------------------------------

struct EmitState {
  bool codeGeneration = true;  // off after the first failed statement
  int32_t lastInstruction = -1;
  int32_t subroutineCodeStart = 0;  // where resolveJumps starts
  bool forwardCalls = false;        // a CALL to a subroutine not yet defined
  // The unresolved JMPs emitted (instruction indices, ascending), so that
  // resolveJumps visits only those instead of the whole code.
  std::vector<int32_t> pendingJumps;
};

struct OutputState {
  int16_t listingLevel = 0;  // bit 0 source lines, bit 1 instructions;
                             // kept across compiles
  OutputFile listing;
  OutputFile dump;
};

// Settings the application shell makes before a compile.
struct CompileOptions {
  std::string programName = "TEST";  // output files: programName + ".lst" / ".cod"
  bool codeDumpRequested = false;
  bool lineNumbers = false;          // every line starts with a LINE instruction
};

struct DriverState {
  bool continuation = false;    // a ':' may follow the current statement
  int32_t entryPoint = -1;      // first executable instruction, -1 none
  int32_t statementStart = 0;   // first instruction of the current statement
};

// --- the compiler ------------------------------------------------------------------------

struct Compiler {
  Compiler(ProgramImage& programImage, ErrorBlock& block)
      : image(programImage), errorBlock(block) {}
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  ProgramImage& image;
  ErrorBlock& errorBlock;
  // Where the compiler shows its one box ("Out of Memory" when the code
  // area cannot grow); the application installs its own.
  MessageBoxes* boxes = &stderrMessageBoxes();
  CompileOptions options;

  ScannerState scan;
  SymbolState sym;
  RecordState rec;
  ExpressionState expr;
  ControlState flow;
  EmitState emit;
  OutputState out;
  ErrorState err;
  DriverState driver;
};

// True when the statement has an error of severity 2 or 3; every statement
// compiler returns as soon as this holds.
inline bool statementFailed(const Compiler& c) { return c.err.statementSeverity > kWarning; }

// Start of a compile of `length` bytes of source text (which must stay valid
// until the compile ends): resets the image and every state above except the
// listing level and the options, sets up the scanner's tables, empties the
// error list, opens the output files and emits the NOP of instruction 0.
void beginCompile(Compiler& c, const uint8_t* text, size_t length);

}  // namespace corvane::compiler
