// The keyword table: statement words, clause words, operator words and the
// built-in functions, sorted by their text for a binary search. A built-in
// function's row also gives its result type (as an identifier code), its
// exact argument count and the operand of its FUN instruction.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane::compiler {

#pragma pack(push, 1)
struct KeywordRow {
  char text[16];           // upper case, 0-terminated, suffix included
  int16_t symbol;          // code delivered; for functions the result's identifier code
  uint8_t function;        // 1 for a built-in function
  uint8_t reserved;        // always 0
  int16_t argumentCount;   // exact argument count of a function
  int16_t functionNumber;  // operand of FUN
};
#pragma pack(pop)

constexpr int kKeywordRows = 136;  // room in the table
constexpr char kKeywordEndText[] = "#";

// Rows in ascending byte order of their text, then the end row "#" (which
// sorts before every letter and never matches an identifier), then unused
// rows. Keep it sorted: the search depends on it.
inline constexpr std::array<KeywordRow, kKeywordRows> kKeywordTable = {{
    {"AND", 64, 0, 0, 0, 0},
    {"ARC", 118, 0, 0, 0, 0},
    {"ASC%", 27, 1, 0, 1, 14},
    {"ATN", 29, 1, 0, 1, 17},
    {"BITMAP", 130, 0, 0, 0, 0},
    {"BREAK", 70, 0, 0, 0, 0},
    {"CHDIR", 144, 0, 0, 0, 0},
    {"CHR$", 32, 1, 0, 1, 15},
    {"CLIP", 128, 0, 0, 0, 0},
    {"CLOSE", 78, 0, 0, 0, 0},
    {"CLOSECOMM", 139, 0, 0, 0, 0},
    {"CLS", 88, 0, 0, 0, 0},
    {"COLOUR", 99, 0, 0, 0, 0},
    {"COS", 29, 1, 0, 1, 18},
    {"CURSOR", 123, 0, 0, 0, 0},
    {"DBBROWSE", 105, 0, 0, 0, 0},
    {"DBCLOSE", 93, 0, 0, 0, 0},
    {"DBCREATE", 91, 0, 0, 0, 0},
    {"DBDELETE", 97, 0, 0, 0, 0},
    {"DBFIND", 95, 0, 0, 0, 0},
    {"DBMODE", 96, 0, 0, 0, 0},
    {"DBOPEN", 92, 0, 0, 0, 0},
    {"DBWRITE", 94, 0, 0, 0, 0},
    {"DDE", 142, 0, 0, 0, 0},
    {"DECLARE", 115, 0, 0, 0, 0},
    {"DELETE$", 87, 0, 0, 0, 0},
    {"DIALOG", 111, 0, 0, 0, 0},
    {"DIM", 34, 0, 0, 0, 0},
    {"DLGITEM", 125, 0, 0, 0, 0},
    {"DOSTOWIN$", 32, 1, 0, 1, 33},
    {"DOWNTO", 136, 0, 0, 0, 0},
    {"EDITOR", 129, 0, 0, 0, 0},
    {"ELLIPSE", 135, 0, 0, 0, 0},
    {"ELSE", 41, 0, 0, 0, 0},
    {"ELSEIF", 42, 0, 0, 0, 0},
    {"END", 90, 0, 0, 0, 0},
    {"ENDFOR", 40, 0, 0, 0, 0},
    {"ENDIF", 43, 0, 0, 0, 0},
    {"ENDREC", 75, 0, 0, 0, 0},
    {"ENDSUB", 56, 0, 0, 0, 0},
    {"ERASE", 107, 0, 0, 0, 0},
    {"ERROR%", 27, 1, 0, 0, 2},
    {"EXEC", 109, 0, 0, 0, 0},
    {"EXP", 29, 1, 0, 1, 19},
    {"FILES", 106, 0, 0, 0, 0},
    {"FONT", 122, 0, 0, 0, 0},
    {"FOR", 37, 0, 0, 0, 0},
    {"FORM", 98, 0, 0, 0, 0},
    {"GET", 83, 0, 0, 0, 0},
    {"GETDIR", 143, 0, 0, 0, 0},
    {"GETMESSAGE%", 27, 1, 0, 0, 31},
    {"GOSUB", 55, 0, 0, 0, 0},
    {"GOTO", 50, 0, 0, 0, 0},
    {"IF", 35, 0, 0, 0, 0},
    {"INKEY$", 32, 1, 0, 0, 26},
    {"INPUT", 62, 0, 0, 0, 0},
    {"INSERT$", 86, 0, 0, 0, 0},
    {"INSTR%", 27, 1, 0, 2, 8},
    {"INTERRUPT", 104, 0, 0, 0, 0},
    {"LCASE$", 32, 1, 0, 1, 10},
    {"LEFT$", 32, 1, 0, 2, 3},
    {"LEN%", 27, 1, 0, 1, 24},
    {"LINE", 63, 0, 0, 0, 0},
    {"LINETO", 117, 0, 0, 0, 0},
    {"LOCAL", 53, 0, 0, 0, 0},
    {"LOCATE", 89, 0, 0, 0, 0},
    {"LOG", 29, 1, 0, 1, 20},
    {"LPRINT", 61, 0, 0, 0, 0},
    {"LTRIM$", 32, 1, 0, 1, 7},
    {"MAPMODE", 131, 0, 0, 0, 0},
    {"MENU", 100, 0, 0, 0, 0},
    {"MENUITEM", 124, 0, 0, 0, 0},
    {"MESSAGEBOX", 101, 0, 0, 0, 0},
    {"MID$", 32, 1, 0, 3, 5},
    {"MOUSE", 112, 0, 0, 0, 0},
    {"MOVETO", 116, 0, 0, 0, 0},
    {"NEXT", 40, 0, 0, 0, 0},
    {"NOT", 66, 0, 0, 0, 0},
    {"OFF", 114, 0, 0, 0, 0},
    {"ON", 113, 0, 0, 0, 0},
    {"OPEN", 77, 0, 0, 0, 0},
    {"OPENCOMM", 138, 0, 0, 0, 0},
    {"OR", 65, 0, 0, 0, 0},
    {"PIE", 119, 0, 0, 0, 0},
    {"PRINT", 60, 0, 0, 0, 0},
    {"PUT", 84, 0, 0, 0, 0},
    {"READCOMM", 140, 0, 0, 0, 0},
    {"RECORD", 73, 0, 0, 0, 0},
    {"RECT", 120, 0, 0, 0, 0},
    {"RECTYPE", 72, 0, 0, 0, 0},
    {"RECVAR", 74, 0, 0, 0, 0},
    {"REM", 67, 0, 0, 0, 0},
    {"RENAME", 108, 0, 0, 0, 0},
    {"REPEAT", 46, 0, 0, 0, 0},
    {"RETURN", 54, 0, 0, 0, 0},
    {"RIGHT$", 32, 1, 0, 2, 4},
    {"SET$", 85, 0, 0, 0, 0},
    {"SHOW", 127, 0, 0, 0, 0},
    {"SIN", 29, 1, 0, 1, 21},
    {"SIZE", 126, 0, 0, 0, 0},
    {"SQR", 29, 1, 0, 1, 23},
    {"STATIC", 71, 0, 0, 0, 0},
    {"STEP", 39, 0, 0, 0, 0},
    {"STOP", 90, 0, 0, 0, 0},
    {"STR$", 32, 1, 0, 1, 13},
    {"STYLE", 121, 0, 0, 0, 0},
    {"SUBROUTINE", 52, 0, 0, 0, 0},
    {"TAN", 29, 1, 0, 1, 22},
    {"THEN", 36, 0, 0, 0, 0},
    {"TIMEDATE$", 32, 1, 0, 1, 25},
    {"TIMER", 133, 0, 0, 0, 0},
    {"TO", 38, 0, 0, 0, 0},
    {"TRACE", 132, 0, 0, 0, 0},
    {"TRIM$", 32, 1, 0, 1, 6},
    {"UCASE$", 32, 1, 0, 1, 9},
    {"UNTIL", 47, 0, 0, 0, 0},
    {"USING", 103, 0, 0, 0, 0},
    {"VAL", 29, 1, 0, 1, 11},
    {"VAL%", 27, 1, 0, 1, 12},
    {"VAR", 19, 0, 0, 0, 0},
    {"WEND", 45, 0, 0, 0, 0},
    {"WHILE", 44, 0, 0, 0, 0},
    {"WINTODOS$", 32, 1, 0, 1, 32},
    {"WRITE", 80, 0, 0, 0, 0},
    {"WRITECOMM", 141, 0, 0, 0, 0},
    {"#", 0, 0, 0, 0, 0},
}};

// Index of the end row: the first of the table's rows whose text begins
// with '#'; the last row when there is none.
int findKeywordEnd();
// Binary search over rows 0 .. endRow; the row of the text or -1.
int findKeyword(std::string_view text, int endRow);

}  // namespace corvane::compiler
