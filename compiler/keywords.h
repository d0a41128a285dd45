// The keyword table: statement words, clause words, operator words and the
// built-in functions, sorted by their text for a binary search. A built-in
// function's row also gives its result type (as an identifier code), its
// exact argument count and the operand of its FUN instruction.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "compiler/symbol_codes.h"

namespace corvane::compiler {

#pragma pack(push, 1)
struct KeywordRow {
  char text[16];               // upper case, 0-terminated, suffix included
  int16_t symbol;              // code delivered; for functions the result's identifier code
  uint8_t function = 0;        // kFunction for a built-in function
  uint8_t reserved = 0;        // always 0
  int16_t argumentCount = 0;   // exact argument count of a function
  int16_t functionNumber = 0;  // operand of FUN
};
#pragma pack(pop)

constexpr uint8_t kFunction = 1;  // KeywordRow::function of a built-in function

constexpr int kKeywordRows = 136;  // room in the table
constexpr char kKeywordEndText[] = "#";

// Rows in ascending byte order of their text, then the end row "#" (which
// sorts before every letter and never matches an identifier), then unused
// rows. Keep it sorted: the search depends on it.
inline constexpr std::array<KeywordRow, kKeywordRows> kKeywordTable = {{
    {"AND", S_AND},
    {"ARC", S_ARC},
    {"ASC%", S_INT_NAME, kFunction, 0, 1, 14},
    {"ATN", S_REAL_NAME, kFunction, 0, 1, 17},
    {"BITMAP", S_BITMAP},
    {"BREAK", S_BREAK},
    {"CHDIR", S_CHDIR},
    {"CHR$", S_STRING_NAME, kFunction, 0, 1, 15},
    {"CLIP", S_CLIP},
    {"CLOSE", S_CLOSE},
    {"CLOSECOMM", S_CLOSECOMM},
    {"CLS", S_CLS},
    {"COLOUR", S_COLOUR},
    {"COS", S_REAL_NAME, kFunction, 0, 1, 18},
    {"CURSOR", S_CURSOR},
    {"DBBROWSE", S_DBBROWSE},
    {"DBCLOSE", S_DBCLOSE},
    {"DBCREATE", S_DBCREATE},
    {"DBDELETE", S_DBDELETE},
    {"DBFIND", S_DBFIND},
    {"DBMODE", S_DBMODE},
    {"DBOPEN", S_DBOPEN},
    {"DBWRITE", S_DBWRITE},
    {"DDE", S_DDE},
    {"DECLARE", S_DECLARE},
    {"DELETE$", S_DELETE},
    {"DIALOG", S_DIALOG},
    {"DIM", S_DIM},
    {"DLGITEM", S_DLGITEM},
    {"DOSTOWIN$", S_STRING_NAME, kFunction, 0, 1, 33},
    {"DOWNTO", S_DOWNTO},
    {"EDITOR", S_EDITOR},
    {"ELLIPSE", S_ELLIPSE},
    {"ELSE", S_ELSE},
    {"ELSEIF", S_ELSEIF},
    {"END", S_END},
    {"ENDFOR", S_NEXT},
    {"ENDIF", S_ENDIF},
    {"ENDREC", S_ENDREC},
    {"ENDSUB", S_ENDSUB},
    {"ERASE", S_ERASE},
    {"ERROR%", S_INT_NAME, kFunction, 0, 0, 2},
    {"EXEC", S_EXEC},
    {"EXP", S_REAL_NAME, kFunction, 0, 1, 19},
    {"FILES", S_FILES},
    {"FONT", S_FONT},
    {"FOR", S_FOR},
    {"FORM", S_FORM},
    {"GET", S_GET},
    {"GETDIR", S_GETDIR},
    {"GETMESSAGE%", S_INT_NAME, kFunction, 0, 0, 31},
    {"GOSUB", S_GOSUB},
    {"GOTO", S_GOTO},
    {"IF", S_IF},
    {"INKEY$", S_STRING_NAME, kFunction, 0, 0, 26},
    {"INPUT", S_INPUT},
    {"INSERT$", S_INSERT},
    {"INSTR%", S_INT_NAME, kFunction, 0, 2, 8},
    {"INTERRUPT", S_INTERRUPT},
    {"LCASE$", S_STRING_NAME, kFunction, 0, 1, 10},
    {"LEFT$", S_STRING_NAME, kFunction, 0, 2, 3},
    {"LEN%", S_INT_NAME, kFunction, 0, 1, 24},
    {"LINE", S_LINE},
    {"LINETO", S_LINETO},
    {"LOCAL", S_LOCAL},
    {"LOCATE", S_LOCATE},
    {"LOG", S_REAL_NAME, kFunction, 0, 1, 20},
    {"LPRINT", S_LPRINT},
    {"LTRIM$", S_STRING_NAME, kFunction, 0, 1, 7},
    {"MAPMODE", S_MAPMODE},
    {"MENU", S_MENU},
    {"MENUITEM", S_MENUITEM},
    {"MESSAGEBOX", S_MESSAGEBOX},
    {"MID$", S_STRING_NAME, kFunction, 0, 3, 5},
    {"MOUSE", S_MOUSE},
    {"MOVETO", S_MOVETO},
    {"NEXT", S_NEXT},
    {"NOT", S_NOT},
    {"OFF", S_OFF},
    {"ON", S_ON},
    {"OPEN", S_OPEN},
    {"OPENCOMM", S_OPENCOMM},
    {"OR", S_OR},
    {"PIE", S_PIE},
    {"PRINT", S_PRINT},
    {"PUT", S_PUT},
    {"READCOMM", S_READCOMM},
    {"RECORD", S_RECORD},
    {"RECT", S_RECT},
    {"RECTYPE", S_RECTYPE},
    {"RECVAR", S_RECVAR},
    {"REM", S_REM},
    {"RENAME", S_RENAME},
    {"REPEAT", S_REPEAT},
    {"RETURN", S_RETURN},
    {"RIGHT$", S_STRING_NAME, kFunction, 0, 2, 4},
    {"SET$", S_SET},
    {"SHOW", S_SHOW},
    {"SIN", S_REAL_NAME, kFunction, 0, 1, 21},
    {"SIZE", S_SIZE},
    {"SQR", S_REAL_NAME, kFunction, 0, 1, 23},
    {"STATIC", S_STATIC},
    {"STEP", S_STEP},
    {"STOP", S_END},
    {"STR$", S_STRING_NAME, kFunction, 0, 1, 13},
    {"STYLE", S_STYLE},
    {"SUBROUTINE", S_SUBROUTINE},
    {"TAN", S_REAL_NAME, kFunction, 0, 1, 22},
    {"THEN", S_THEN},
    {"TIMEDATE$", S_STRING_NAME, kFunction, 0, 1, 25},
    {"TIMER", S_TIMER},
    {"TO", S_TO},
    {"TRACE", S_TRACE},
    {"TRIM$", S_STRING_NAME, kFunction, 0, 1, 6},
    {"UCASE$", S_STRING_NAME, kFunction, 0, 1, 9},
    {"UNTIL", S_UNTIL},
    {"USING", S_USING},
    {"VAL", S_REAL_NAME, kFunction, 0, 1, 11},
    {"VAL%", S_INT_NAME, kFunction, 0, 1, 12},
    {"VAR", S_VAR},
    {"WEND", S_WEND},
    {"WHILE", S_WHILE},
    {"WINTODOS$", S_STRING_NAME, kFunction, 0, 1, 32},
    {"WRITE", S_WRITE},
    {"WRITECOMM", S_WRITECOMM},
    {"#", S_OTHER},
}};

// Index of the end row: the first of the table's rows whose text begins
// with '#'; the last row when there is none.
int findKeywordEnd();
// Binary search over rows 0 .. endRow; the row of the text or -1.
int findKeyword(std::string_view text, int endRow);

}  // namespace corvane::compiler
