// Symbol codes, symbol-table kinds and storage classes: the small integers the
// whole compiler speaks in. Every token the scanner delivers is a symbol code;
// a statement keyword's code is also the number of the standard procedure that
// carries the statement out.
#pragma once

#include <cstdint>

#include "vm/pcode.h"

namespace corvane::compiler {

enum SymbolCode : int16_t {
  S_OTHER = 0,  // any other single character (the token text holds it)
  S_EOL = 1,    // end of the line
  S_LT = 2,
  S_LE = 3,
  S_NE = 4,
  S_GT = 5,
  S_GE = 6,
  S_EQ = 7,
  S_PLUS = 8,
  S_MINUS = 9,
  S_TIMES = 10,
  S_SLASH = 11,
  S_LPAREN = 12,
  S_RPAREN = 13,
  S_PERIOD = 14,
  S_COMMA = 15,
  S_COLON = 16,
  S_SEMICOLON = 17,
  S_HASH = 18,
  S_VAR = 19,

  // Constants; the type follows from the code.
  S_INT_CONST = 20,     // 12
  S_LONG_CONST = 21,    // 7L
  S_REAL_CONST = 22,    // 1.5, 2E3
  S_DOUBLE_CONST = 23,  // 1D-3
  S_BANG_CONST = 24,    // 1.5!
  S_STRING_CONST = 25,  // "text"

  // Identifiers by suffix; 31 and 33 occur only as symbol-table kinds.
  S_INT_NAME = 27,     // A%
  S_LONG_NAME = 28,    // A&
  S_REAL_NAME = 29,    // A
  S_DOUBLE_NAME = 30,  // A#
  S_BANG_NAME = 31,
  S_STRING_NAME = 32,  // A$
  S_FIXED_STRING = 33, // fixed-length string field of a record type

  // Keywords (statement codes double as standard-procedure numbers).
  S_DIM = 34,
  S_IF = 35,
  S_THEN = 36,
  S_FOR = 37,
  S_TO = 38,
  S_STEP = 39,
  S_NEXT = 40,  // NEXT and ENDFOR
  S_ELSE = 41,
  S_ELSEIF = 42,
  S_ENDIF = 43,
  S_WHILE = 44,
  S_WEND = 45,
  S_REPEAT = 46,
  S_UNTIL = 47,
  S_GOTO = 50,
  S_SUBROUTINE = 52,
  S_LOCAL = 53,
  S_RETURN = 54,
  S_GOSUB = 55,
  S_ENDSUB = 56,
  S_PRINT = 60,  // PRINT and ?
  S_LPRINT = 61,
  S_INPUT = 62,
  S_LINE = 63,
  S_AND = 64,
  S_OR = 65,
  S_NOT = 66,
  S_REM = 67,
  S_BREAK = 70,
  S_STATIC = 71,
  S_RECTYPE = 72,
  S_RECORD = 73,
  S_RECVAR = 74,
  S_ENDREC = 75,
  S_OPEN = 77,
  S_CLOSE = 78,
  S_WRITE = 80,
  S_GET = 83,
  S_PUT = 84,
  S_SET = 85,
  S_INSERT = 86,
  S_DELETE = 87,
  S_CLS = 88,
  S_LOCATE = 89,
  S_END = 90,  // END and STOP
  S_DBCREATE = 91,
  S_DBOPEN = 92,
  S_DBCLOSE = 93,
  S_DBWRITE = 94,
  S_DBFIND = 95,
  S_DBMODE = 96,
  S_DBDELETE = 97,
  S_FORM = 98,
  S_COLOUR = 99,
  S_MENU = 100,
  S_MESSAGEBOX = 101,
  S_USING = 103,
  S_INTERRUPT = 104,
  S_DBBROWSE = 105,
  S_FILES = 106,
  S_ERASE = 107,
  S_RENAME = 108,
  S_EXEC = 109,
  S_DIALOG = 111,
  S_MOUSE = 112,
  S_ON = 113,
  S_OFF = 114,
  S_DECLARE = 115,
  S_MOVETO = 116,
  S_LINETO = 117,
  S_ARC = 118,
  S_PIE = 119,
  S_RECT = 120,
  S_STYLE = 121,
  S_FONT = 122,
  S_CURSOR = 123,
  S_MENUITEM = 124,
  S_DLGITEM = 125,
  S_SIZE = 126,
  S_SHOW = 127,
  S_CLIP = 128,
  S_EDITOR = 129,
  S_BITMAP = 130,
  S_MAPMODE = 131,
  S_TRACE = 132,
  S_TIMER = 133,
  S_ELLIPSE = 135,
  S_DOWNTO = 136,
  S_OPENCOMM = 138,
  S_CLOSECOMM = 139,
  S_READCOMM = 140,
  S_WRITECOMM = 141,
  S_DDE = 142,
  S_GETDIR = 143,
  S_CHDIR = 144,
};

// Kinds of symbol-table entries that are not identifier codes.
enum EntryKind : int16_t {
  K_PARAMS_END = 57,    // end of a subroutine's parameter list (name ".")
  K_LABEL = 69,
  K_RECORD_TYPE = 72,
  K_RECORD_VAR = 73,
  K_RECORD_END = 75,    // end of a record type's field list (name ".")
  K_FILLER = 76,        // one filler byte in a record (name ".filler")
  K_TYPE_LINK = 102,    // record variable -> its record type (name ".")
};

// Storage classes (the class byte of a symbol entry).
enum StorageClass : uint8_t {
  CL_ORDINARY = 0,      // global variable, label, record field
  CL_SUBROUTINE = 1,
  CL_BYREF_BIT = 2,     // passed by reference: becomes the indirect flag
  CL_LOCAL = 4,
  CL_STATIC = 5,
  CL_VALUE_PARAM = 8,
  CL_REF_PARAM = 10,    // CL_VALUE_PARAM | CL_BYREF_BIT
  CL_PARAMS_END = 57,
  CL_RECORD_TYPE = 72,  // record types and record-type links
};

constexpr bool isConstantSymbol(int code) { return code >= S_INT_CONST && code <= S_STRING_CONST; }
// Identifier codes as the declarations accept them (27 to 33).
constexpr bool isIdentifierSymbol(int code) { return code >= S_INT_NAME && code <= S_FIXED_STRING; }
// Identifier codes the scanner delivers for names (27 to 32).
constexpr bool isNameSymbol(int code) { return code >= S_INT_NAME && code <= S_STRING_NAME; }
// String values: strings and fixed-length string fields.
constexpr bool isStringType(int type) { return type == T_STRING || type == T_FIXEDSTRING; }

// The value type (vm/pcode.h) of a symbol code or entry kind; 0 for codes
// that carry no type.
constexpr int typeOfSymbol(int code) {
  switch (code) {
    case S_INT_CONST: case S_INT_NAME: return T_INTEGER;
    case S_LONG_CONST: case S_LONG_NAME: return T_LONG;
    case S_REAL_CONST: case S_REAL_NAME: return T_REAL;
    case S_DOUBLE_CONST: case S_DOUBLE_NAME: return T_DOUBLE;
    case S_BANG_CONST: case S_BANG_NAME: return T_RESERVED5;
    case S_STRING_CONST: case S_STRING_NAME: return T_STRING;
    case S_FIXED_STRING: return T_FIXEDSTRING;
    case K_RECORD_VAR: return T_ADDRESS;
    default: return T_NONE;
  }
}

// Data words a scalar of that kind occupies (the size rule of its type).
constexpr int wordsOfKind(int kind) { return typeWords(static_cast<unsigned>(typeOfSymbol(kind))); }

}  // namespace corvane::compiler
