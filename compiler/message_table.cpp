#include "compiler/message_table.h"

#include <charconv>

namespace corvane::compiler {
namespace {

struct Text {
  int number;
  const char* text;
};

// The end row (0) gives the text of every number not listed.
constexpr Text kMessages[] = {
    {1, " Warning "},
    {2, " Error "},
    {3, " Fatal Error "},
    {1001, " Can not open file"},
    {8000, " string space overflow"},
    {9000, " too many variables !"},
    {9010, " out of data memory !"},
    {9020, " out of code memory !"},
    {9030, " out of array memory !"},
    {9040, " too many arrays !"},
    {9050, " too many Windows labels !"},
    {0, " undefined message"},
};

constexpr Text kDescriptions[] = {
    {2001, "a number has a second exponent letter (E or D)"},
    {2002, "a number has a second decimal point, or a decimal point after its exponent letter"},
    {2010, "a name is longer than 15 characters; only its first 15 count"},
    {2011, "the line is longer than 255 characters; the rest of it is ignored"},
    {2015, "a keyword cannot be used as a name here"},
    {2020, "a string constant has no closing quote; it ends at the end of the line"},
    {2030, "'=' expected: an assignment is written name = value"},
    {2040, "')' expected"},
    {2045, "an operand expected: a number, a string, a variable, a function call or an expression in parentheses"},
    {2047, "NOT cannot follow an operand; write AND NOT or OR NOT"},
    {2052, "THEN or the end of the line expected after the condition"},
    {2060, "text after the end of the statement was not compiled (or TRACE has more than six expressions)"},
    {2072, "TO or DOWNTO expected"},
    {2074, "STEP or the end of the statement expected after the limit of FOR"},
    {2076, "the variable of a FOR loop must be a number: not a string, an array or a record"},
    {2080, "a name expected"},
    {2082, "DIM needs at least one bound between the parentheses"},
    {2090, "a SUBROUTINE cannot stand inside another one; end the first with ENDSUB"},
    {2092, "'(' expected"},
    {2094, "',' expected"},
    {2097, "',' or ')' expected"},
    {2099, "not a statement"},
    {2100, "the subroutine is not declared: define it, or DECLARE it, before its first call"},
    {2104, "the subroutine is defined twice"},
    {2106, "a SUBROUTINE must come before the first statement of the main program"},
    {2108, "a subroutine name cannot be assigned to; call the subroutine with GOSUB or in an expression"},
    {2110, "too few subscripts or arguments"},
    {2112, "too many subscripts or arguments"},
    {2114, "the name is already declared"},
    {2116, "an array bound must be an integer constant"},
    {2120, "the parameter name is already used in this subroutine"},
    {2122, "a subroutine name cannot begin with an underscore"},
    {2124, "the parameters differ from those the subroutine was DECLAREd with"},
    {2130, "the LOCAL or STATIC name is already declared"},
    {2140, "'(' after an operand that is neither an array nor a function"},
    {2200, "a LOCAL or STATIC variable cannot be an array"},
    {2204, "a VAR argument of a library function must be a variable of the main program or a STATIC variable"},
    {2210, "LOCAL outside a subroutine declares nothing"},
    {2220, "DIALOG can only stand inside a subroutine"},
    {2230, "INPUT without '#' cannot stand in a subroutine that contains DIALOG"},
    {2300, "the label is defined twice; jumps go to its last definition"},
    {2310, "a label is used but never defined"},
    {2400, "ENDIF without IF"},
    {2402, "ELSE or ELSEIF without IF"},
    {2410, "an IF block is not closed by ENDIF"},
    {2420, "NEXT or ENDFOR without FOR"},
    {2422, "a FOR loop is not closed by NEXT or ENDFOR"},
    {2430, "WEND without WHILE"},
    {2432, "a WHILE loop is not closed by WEND"},
    {2440, "UNTIL without REPEAT"},
    {2442, "a REPEAT loop is not closed by UNTIL"},
    {2500, "this block end does not close the IF block that is open"},
    {2510, "this block end does not close the FOR loop that is open"},
    {2520, "this block end does not close the WHILE loop that is open"},
    {2530, "this block end does not close the REPEAT loop that is open"},
    {2600, "BREAK outside a loop"},
    {2610, "RETURN outside a subroutine"},
    {2612, "ENDSUB outside a subroutine"},
    {2614, "LOCAL after a RETURN: declare the LOCAL variables of a subroutine before its first RETURN"},
    {2620, "a name without a type suffix expected for a record type or record variable"},
    {2622, "only RECVAR and ENDREC can stand between RECTYPE and ENDREC"},
    {2624, "a string field needs its length in characters"},
    {2630, "the record type does not exist"},
    {2632, "a record is mixed with a value of another type"},
    {2634, "the record type has no field of that name"},
    {2636, "'.' after an operand that is not a record, or a record variable expected"},
    {2640, "a record expected"},
    {2644, "NIL can only clear a whole record or a fixed-length string field"},
    {2650, "a subroutine cannot return a record"},
    {2700, "the argument for a VAR parameter must be a variable"},
    {2710, "the argument for a VAR or RECORD parameter has another type or number of dimensions"},
    {2720, "a string parameter passed by value cannot be assigned to"},
    {2780, "INPUT from the keyboard cannot read into an array, or text follows the string variable of DLGITEM"},
    {2790, "a string array with one dimension expected"},
    {2800, "a string expression expected"},
    {2801, "a string constant expected"},
    {2802, "an integer variable expected"},
    {2803, "a string variable expected"},
    {2804, "the name of a record type expected"},
    {2810, "INPUT expected after LINE"},
    {2820, "'#' and a channel number expected"},
    {2910, "a record field must be a string, an integer or a real"},
    {3001, "a string (or record) and a number are mixed"},
    {3002, "only + can be used on strings"},
    {3004, "a string is compared with a number"},
    {3020, "the string constants of the program take more than 6000 bytes"},
    {3100, "GET or PUT expected after CLIP"},
    {3200, "the main program has no executable statement"},
    {3300, "an array bound above 32767, more than 8 bounds, or an array of more than 32767 words"},
    {3400, "not a DDE command: INIT, INFO, ACK, TERM, REQ, DATA, ADVISE or UNADVISE expected"},
    {8010, "blocks are nested too deeply"},
    {9000, "the program has more names than the symbol table holds (300)"},
    {9010, "the variables and constants of the program do not fit into the data area"},
    {9020, "the program is too long: the code area cannot grow"},
    {9040, "the program has more than 50 arrays"},
    {9050, "the program has more than 100 event labels"},
};

}  // namespace

std::string_view messageFor(int number) {
  for (const Text& t : kMessages) {
    if (t.number == number || t.number == 0) return t.text;
  }
  return {};
}

std::string messageText(std::string_view decimalNumber) {
  if (decimalNumber.empty()) return {};
  int number = 0;
  std::from_chars(decimalNumber.data(), decimalNumber.data() + decimalNumber.size(), number);
  return std::string(messageFor(number));
}

std::string_view severityName(int severity) {
  switch (severity) {
    case 1: return "warning";
    case 3: return "fatal error";
    default: return "error";
  }
}

std::string errorDescription(int number, std::string_view entryText) {
  // The end-of-compile checks record a name where other errors record the
  // source line.
  bool isName = !entryText.empty();
  for (char ch : entryText) {
    bool nameChar = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '%' ||
                    ch == '&' || ch == '#' || ch == '$';
    isName = isName && nameChar;
  }
  if (number == 2310 && isName) return "the label " + std::string(entryText) + " is used but never defined";
  if (number == 2100 && isName) return "the subroutine " + std::string(entryText) + " is declared but never defined";
  for (const Text& t : kDescriptions) {
    if (t.number == number) return t.text;
  }
  return "unknown error";
}

}  // namespace corvane::compiler
