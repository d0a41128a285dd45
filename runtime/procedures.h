// The standard procedures as compiled code calls them: the one place that
// says, for every PRO the compiler emits, what lies on the evaluation stack
// and what the procedure takes from it. The compiler emits these sequences;
// the run-time library pops exactly what is listed here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vm/hooks.h"
#include "vm/pcode.h"

namespace corvane {

/*
  A PRO instruction's operand: the procedure number in the low byte, the
  variant in the high byte. The number is the statement keyword's symbol
  code (or one of the extra numbers 81, 82, 134, 137 for statement forms
  without a keyword of their own). Its t field is 0 except where the table
  names a type (the value printed, the value read).

  Arguments are pushed in source order, so a procedure pops the last one
  first. Integers, handles and string references take one word; a string
  constant (t 10) is a string reference like any other; a value of "type t"
  takes the words of the PRO's t field (vm/pcode.h, size rule).

  Notation below: int, str = one word; [reg V] = the result register
  protocol: the compiled code pushes V's current value (STO V) and emits an
  unchained REG, so the result register designates V (an array element when
  V was subscripted); the procedure pops that old value where the list
  shows it and stores its result through the register. "pushes X" = what
  the procedure leaves for the compiled code, which stores it with LOD.

  proc/var   statement        pushed by the compiled code (in order)    procedure
  60/0       PRINT item       value (type t)                           prints it on the main window
  60/1       PRINT            -                                        ends the line
  60/2       PRINT ,          -                                        next print zone
  60/103     PRINT USING      format (str, t 6)                        sets the USING format
  61/0,1,2,103  LPRINT        as 60                                    as 60, on the print target
  62/0       INPUT            prompt (str), max length (int), old value (type t)
                                                                       pushes the new value (type t)
  77/0       OPEN             mode (t 10), file number (int), name (str)
                                                                       opens; record length: see OPEN below
  78/0       CLOSE            file number (int)                        closes
  80/3       WRITE #          file number (int)                        selects the file
  80/0,1,2   WRITE items      as 60                                    item in WRITE form, end of line, ","
  81/3       PRINT #, LPRINT #  file number (int)                      selects the file
  81/0,1,2,103  PRINT # items as 60                                    as 60, on the selected file
  82/3       INPUT #          file number (int)                        selects the file
  82/0       INPUT # item     -                                        pushes the value read (type t)
  83/3       GET              file number (int)                        selects the file
  83/4       GET              record number (int)                      keeps it for the next GET or PUT
  83/0       GET (t 9)        - ; the next instruction is a PAR        reads the record: see GET/PUT below
  84/3,4,0   PUT              as 83                                    writes the record
  85/0       SET$             [reg V] old text, position (int), text (str)
                                                                       overwrites, stores the result in V
  86/0       INSERT$          as 85                                    inserts
  87/0       DELETE$          [reg V] old text, position (int), count (int)
                                                                       deletes
  88/0       CLS              brush (int; -1 when not written)         clears the main window
  89/0       LOCATE           column, row (int)                        text cursor
  90/0       END, STOP        program name (str; "" when not written)  may end the run (returns -1)
  91/0       DBCREATE         base name (str), record type (t 11: RECTYPE entry index)
                                                                       creates table and index
  92/0       DBOPEN           channel (int), base name (str), OEM flag (int; 0 when not written)
  93/0       DBCLOSE          channel (int)
  94/0       DBWRITE          channel (int), record variable (two words, see RECORD ARGUMENTS)
  95/0       DBFIND           channel (int), search text (str), record variable (two words)
  96/0       DBMODE           channel (int), mode (int 2, 1, -1, 0 for * + - 0; or str)
                                                                       pops both, does nothing else
  97/0       DBDELETE         channel (int)
  98/0       FORM             record variable (two words), labels (str), [reg V] old value,
                              x, y (int; 1, 3 when not written)        record form; stores the button in V
  99/0       COLOUR           foreground, background (int; -32000 when not written)
  100/0      MENU             array handle (int, descriptor word 0 of a one-dimensional string array)
  101/0      MESSAGEBOX       text, caption (str), type (int), [reg V] old value
                                                                       stores the button in V
  104/0      INTERRUPT        number (int), register record (t 9: its word index)
  105/0      DBBROWSE         channel (int), [reg V] old value, start key, format (str; ""),
                              x, y, rows (int; 1, 3, 18)               record browser; stores 1 or 2 in V
  106/0      FILES            directory, filter (str), [reg V] old text  file dialog; stores the name in V
  107/0      ERASE            name (str)
  108/0      RENAME           old name, new name (str)
  109/0      EXEC             program, parameters (str), show mode (int)
  111/0      DIALOG           x, y, width, height, id, type (int), text (str)
  111/27     DIALOG           window number (int: the subroutine's number)
                                                                       runs the dialog; a JMP to the
                                                                       subroutine's end follows
  111/28     DIALOG @         -                                        sets the closing flag; a STOP follows
  112/0      MOUSE            three locations (int, see MOUSE)         stores button, x, y there
  116/v      MOVETO           x, y [, target]                          v: see TARGETS
  117/v      LINETO           x, y [, target]
  118/v      ARC              radius, start, end [, target]
  119/v      PIE              radius, start, end [, target]
  120/v      RECT             width, height [, target]
  121/v      STYLE            pen style, hatch, width [, target]
  122/v      FONT             height, width, weight, style, family [, target]
  123/0      CURSOR           cursor type (int)
  124/0      MENUITEM         id, enable, check (int)
  125/29     DLGITEM read     item id (int)                            pushes the item's text (str)
  125/30     DLGITEM write    item id, first, last, flags (int), text (str)
  126/0      SIZE             x, y, width, height (int), program name (str; "")
  127/0      SHOW             show command (int), program name (str; "")
  128/83     CLIP GET         file name (str)                          clipboard -> file
  128/84     CLIP PUT         file name (str)                          file -> clipboard
  129/0      EDITOR           text (str; "" when not written)          hands it to the editor component
  130/v      BITMAP           file name (str) [, target]
  131/v      MAPMODE          mapping mode [, target]
  132/113    TRACE ON         -
  132/114    TRACE OFF        -
  132/0      TRACE values     n values (each of its own type), description (t 10), n (int)
                                                                       shows them: see TRACE below
  133/0      TIMER            interval (int)
  134/0      library call     name (t 10), argument words, word count (int)
                                                                       pushes the Long result
  135/v      ELLIPSE          h radius, v radius, start, end [, target]
  137/0      (library call)   leaves the top word w, replaces it by the far address of data word w
                              (t 6: w is a string, the far address of its text)
  137/1                       the same for the array whose handle is at word w
  138/0      OPENCOMM         settings (str)
  139/0      CLOSECOMM        -
  140/0      READCOMM         -                                        pushes the received text (str)
  141/0      WRITECOMM        text (str)
  142/0      DDE INIT         "application|topic" (str)                pushes the conversation (int)
  142/1      DDE INFO         -                                        pushes text (str), window (int),
                                                                       kind (int; on top)
  142/2      DDE ACK          flag (int)
  142/3      DDE TERM         conversation (int)
  142/4      DDE REQ          conversation (int), item (str)           pushes the data (str)
  142/5      DDE DATA         conversation (int), item, text (str)
  142/6, 7   DDE ADVISE, UNADVISE  conversation (int), item (str), number (int)
  143/0      GETDIR           [reg V] old text                         stores the directory in V
  144/0      CHDIR            directory (str)

  Numbers not listed (63-76, 79, 102, 103, 110, 113-115, 136, below 60 and
  above 144) are never emitted.

  Notes on the irregular cases.

  * PRINT, LPRINT, WRITE and INPUT # run as one statement: a file selected
    by variant 3 (and a record number kept by GET/PUT variant 4) holds for
    the PROs of the same statement that follow it. Every instruction of a
    statement of this table is chained except its last one (and REG, which
    must stay unchained), so no event handler runs in between and the
    temporary strings a statement pushes stay valid until its last PRO; a
    value a procedure pushes is stored by the LOD right after it.

  * OPEN: the compiled code follows PRO 77 with a PAR whose operand is the
    record length in bytes exactly when the mode is a string constant
    beginning with an upper-case R (random access with a record type, the
    record type's size). The procedure takes the record length from the
    next instruction when, and only when, that instruction is a PAR (and
    the run goes on after it); otherwise the record length is 0, whatever
    the mode: a random-access file opened with a lower-case "r" (no record
    type) has record length 0.

  * GET/PUT variant 0: the next instruction is a PAR whose operand and
    local/indirect flags name the record variable (a record passed by
    reference has the indirect flag; its frame slot has the local flag).
    The procedure locates it (MachineState::locate) and the run goes on
    after it.

  * RECORD ARGUMENTS of FORM (98), DBWRITE (94) and DBFIND (95): two words,
    pushed in this order: the record variable's word index (STO t 9 with
    the variable's own flags, so it is right for a global record, a record
    parameter and a record passed on by reference), then the index of the
    record variable's symbol entry (t 8). The entry is followed by the link
    to its record type (kind 102, address = the RECTYPE entry), which gives
    the fields. The procedure pops the reference first, then the index.

  * TARGETS (116-122, 130, 131, 135): variant 1 = the optional target
    argument was not written (draw on the main window); variant 0 = it was
    written and lies on top of the other arguments (bit 0 main window, bit 1
    printer page).

  * MOUSE: each of the three words is where an Integer variable lives: its
    data word index (a global, static or local variable, a parameter passed
    by value), or for a VAR parameter the word its frame slot holds, which
    is an element reference (vm/pcode.h, kElementRefBase and up) when the
    argument was an array element.

  * TRACE: the description names the values in source order, one entry
    each: the value's type code in decimal, ':', the expression's source
    text (with any ';' of it written as ','), ';'. At most 6 values; the
    description is at most kTraceDescriptionMax characters: when the texts
    as written would make it longer, each is cut to kTraceTextMax
    characters without its blanks. The procedure pops n, the description,
    then the values last first, each by the type its entry gives.

  * DIALOG 111/27 runs the dialog; the JMP after it goes to the end of the
    subroutine (past its event handlers). 111/28 is followed by STOP: the
    dialog handler's run ends there.

  * LIBRARY CALLS (134, 137): the two words of a far address are a token,
    never a machine address: 137 remembers what they name and where on the
    stack they lie, and 134 hands each such pair among its argument words
    to the function as a checked reference to that memory
    (runtime/library_calls.cpp, docs/system-functions.md).

  * The result register protocol: the REG is unchained, so the interpreter
    passes a statement boundary between it and the PRO (see vm/pcode.h).
*/
enum Procedure : uint8_t {
  PROC_PRINT = 60,
  PROC_LPRINT = 61,
  PROC_INPUT = 62,
  PROC_OPEN = 77,
  PROC_CLOSE = 78,
  PROC_WRITE = 80,
  PROC_PRINT_FILE = 81,  // PRINT # and LPRINT #
  PROC_INPUT_FILE = 82,  // INPUT # and LINE INPUT #
  PROC_GET = 83,
  PROC_PUT = 84,
  PROC_SET = 85,
  PROC_INSERT = 86,
  PROC_DELETE = 87,
  PROC_CLS = 88,
  PROC_LOCATE = 89,
  PROC_END = 90,
  PROC_DB_CREATE = 91,
  PROC_DB_OPEN = 92,
  PROC_DB_CLOSE = 93,
  PROC_DB_WRITE = 94,
  PROC_DB_FIND = 95,
  PROC_DB_MODE = 96,
  PROC_DB_DELETE = 97,
  PROC_FORM = 98,
  PROC_COLOUR = 99,
  PROC_MENU = 100,
  PROC_MESSAGEBOX = 101,
  PROC_INTERRUPT = 104,
  PROC_DB_BROWSE = 105,
  PROC_FILES = 106,
  PROC_ERASE = 107,
  PROC_RENAME = 108,
  PROC_EXEC = 109,
  PROC_DIALOG = 111,
  PROC_MOUSE = 112,
  PROC_MOVETO = 116,
  PROC_LINETO = 117,
  PROC_ARC = 118,
  PROC_PIE = 119,
  PROC_RECT = 120,
  PROC_STYLE = 121,
  PROC_FONT = 122,
  PROC_CURSOR = 123,
  PROC_MENUITEM = 124,
  PROC_DLGITEM = 125,
  PROC_SIZE = 126,
  PROC_SHOW = 127,
  PROC_CLIP = 128,
  PROC_EDITOR = 129,
  PROC_BITMAP = 130,
  PROC_MAPMODE = 131,
  PROC_TRACE = 132,
  PROC_TIMER = 133,
  PROC_CALL_LIBRARY = 134,
  PROC_ELLIPSE = 135,
  PROC_ADDRESS_OF = 137,
  PROC_OPENCOMM = 138,
  PROC_CLOSECOMM = 139,
  PROC_READCOMM = 140,
  PROC_WRITECOMM = 141,
  PROC_DDE = 142,
  PROC_GETDIR = 143,
  PROC_CHDIR = 144,
};

// Variants (the operand's high byte).
enum ProcedureVariant : uint8_t {
  PV_NONE = 0,
  // Print procedures 60, 61, 80, 81 and the file forms 80-84.
  PV_ITEM = 0,
  PV_NEW_LINE = 1,
  PV_COMMA = 2,
  PV_SELECT_FILE = 3,
  PV_RECORD_NUMBER = 4,
  PV_USING = 103,
  // Statements with an optional target argument.
  PV_TARGET_ON_STACK = 0,
  PV_MAIN_WINDOW = 1,
  // DIALOG.
  PV_DIALOG_ITEM = 0,
  PV_DIALOG_RUN = 27,
  PV_DIALOG_CLOSE = 28,
  // DLGITEM.
  PV_DLGITEM_READ = 29,
  PV_DLGITEM_WRITE = 30,
  // CLIP: the symbol codes of GET and PUT.
  PV_CLIP_GET = 83,
  PV_CLIP_PUT = 84,
  // TRACE: 0 shows values; ON and OFF set the trace state (vm/hooks.h).
  PV_TRACE_SHOW = 0,
  PV_TRACE_ON = kTraceOn,
  PV_TRACE_OFF = kTraceOff,
  // DDE: the command's position in kDdeCommands (also the DDE event kinds).
  PV_DDE_INIT = 0,
  PV_DDE_INFO = 1,
  PV_DDE_ACK = 2,
  PV_DDE_TERM = 3,
  PV_DDE_REQ = 4,
  PV_DDE_DATA = 5,
  PV_DDE_ADVISE = 6,
  PV_DDE_UNADVISE = 7,
  // Procedure 137.
  PV_ADDRESS_OF_WORD = 0,
  PV_ADDRESS_OF_ARRAY = 1,
};

// The DDE sub-commands, by variant.
inline constexpr std::array<std::string_view, 8> kDdeCommands = {
    "INIT", "INFO", "ACK", "TERM", "REQ", "DATA", "ADVISE", "UNADVISE",
};

// LINE INPUT: the PRO of INPUT (62) and INPUT # (82) carries this flag
// (arraycode, r bit 1) to read a whole line.
constexpr uint8_t kLineInputFlag = R_ARRAY;

// Values the compiled code pushes for arguments that were not written.
constexpr int16_t kKeepBackground = -1;   // CLS
constexpr int16_t kKeepColour = -32000;   // COLOUR's background
constexpr int16_t kDbOemFlagDefault = 0;  // DBOPEN
constexpr int16_t kFormX = 1, kFormY = 3; // FORM
constexpr int16_t kBrowseX = 1, kBrowseY = 3, kBrowseRows = 18;  // DBBROWSE

// TRACE: values of one statement, and the description's limits (without
// its terminating 0: the whole fits a 120-byte buffer).
constexpr int kTraceMaxValues = 6;
constexpr int kTraceDescriptionMax = 119;
constexpr int kTraceTextMax = 12;

// The built-in functions: the operand of FUN (the keyword table's function
// number). Arguments are pushed in source order (s a string, n an Integer,
// x a Real, v a number of the type in FUN's t field); the result is left in
// data words 0 and up, where the STO after the FUN takes it.
enum Function : uint8_t {
  FUN_ERROR = 2,        // ERROR%()            Integer
  FUN_LEFT = 3,         // LEFT$(s, n)         String
  FUN_RIGHT = 4,        // RIGHT$(s, n)        String
  FUN_MID = 5,          // MID$(s, start, n)   String
  FUN_TRIM = 6,         // TRIM$(s)            String
  FUN_LTRIM = 7,        // LTRIM$(s)           String
  FUN_INSTR = 8,        // INSTR%(s, t)        Integer
  FUN_UCASE = 9,        // UCASE$(s)           String
  FUN_LCASE = 10,       // LCASE$(s)           String
  FUN_VAL = 11,         // VAL(s)              Real
  FUN_VAL_INTEGER = 12, // VAL%(s)             Integer
  FUN_STR = 13,         // STR$(v)             String
  FUN_ASC = 14,         // ASC%(s)             Integer
  FUN_CHR = 15,         // CHR$(n)             String
  FUN_ATN = 17,         // ATN(x) .. SQR(x)    Real
  FUN_COS = 18,
  FUN_EXP = 19,
  FUN_LOG = 20,
  FUN_SIN = 21,
  FUN_TAN = 22,
  FUN_SQR = 23,
  FUN_LEN = 24,         // LEN%(s)             Integer
  FUN_TIMEDATE = 25,    // TIMEDATE$(n)        String
  FUN_INKEY = 26,       // INKEY$()            String
  FUN_GETMESSAGE = 31,  // GETMESSAGE%()       Integer
  FUN_WINTODOS = 32,    // WINTODOS$(s)        String
  FUN_DOSTOWIN = 33,    // DOSTOWIN$(s)        String
};

constexpr uint16_t procedureOperand(uint8_t number, uint8_t variant = PV_NONE) {
  return static_cast<uint16_t>(number | (variant << 8));
}
constexpr uint8_t procedureNumber(PcodeInstruction ins) { return static_cast<uint8_t>(ins.operand() & 0xFF); }
constexpr uint8_t procedureVariant(PcodeInstruction ins) { return static_cast<uint8_t>(ins.operand() >> 8); }

}  // namespace corvane
