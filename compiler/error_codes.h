// Every error and warning a compile can report: its name, its number, its
// severity and what it means. One X-macro, so that the names the compiler
// reports with, the severities they carry and the descriptions the command
// line and the editor show cannot fall out of step.
//
// The descriptions are sentences without a final period. 2100 and 2310
// have a longer form naming the subroutine or label (errorDescription,
// message_table.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace corvane::compiler {

// The values are ranks, and reportErrorSite compares them as plain numbers: a report counts only
// when it is above what the statement already has. A warning followed by an error in one statement
// therefore records both (1, then 2), while an error followed by a warning records only the error.
// The same numbers go into the 16-bit severity words of the error block, so renumbering them
// changes what readers of the block see.
enum Severity : int {
  // No row of the list carries this value. It is the state of a statement that has reported
  // nothing, and it must stay below kWarning so that even a warning passes the comparison in
  // reportErrorSite.
  kNoError = 0,
  // A warning is listed and raises the block's highest severity to 1, but it does not make the
  // statement fail, so code generation stays on.
  kWarning = 1,
  kError = 2,  // errors and fatal errors stop code generation
  // The sink treats this like kError except for its rank: after an error of severity 2, a fatal
  // one in the same statement is still recorded, because 3 is above 2. A second fatal error in
  // that statement is dropped.
  kFatal = 3,
};

// X(name, number, severity, description), in ascending number order.
#define CORVANE_COMPILE_ERRORS(X)                                                                           \
  /* scanner */                                                                                             \
  X(E_SECOND_EXPONENT, 2001, kError, "a number has a second exponent letter (E or D)")                     \
  X(E_MISPLACED_POINT, 2002, kError,                                                                       \
    "a number has a second decimal point, or a decimal point after its exponent letter")                   \
  X(E_NAME_TOO_LONG, 2010, kWarning, "a name is longer than 15 characters; only its first 15 count")       \
  X(E_LINE_TOO_LONG, 2011, kWarning, "the line is longer than 255 characters; the rest of it is ignored")  \
  X(E_KEYWORD_AS_NAME, 2015, kError, "a keyword cannot be used as a name here")                            \
  X(E_OPEN_STRING, 2020, kWarning, "a string constant has no closing quote; it ends at the end of the line") \
  /* expressions, assignment, block statements */                                                          \
  X(E_EQUALS_EXPECTED, 2030, kError, "'=' expected: an assignment is written name = value")                \
  X(E_RPAREN_EXPECTED, 2040, kError, "')' expected")                                                       \
  X(E_OPERAND_EXPECTED, 2045, kError,                                                                      \
    "an operand expected: a number, a string, a variable, a function call or an expression in parentheses") \
  X(E_NOT_AFTER_OPERAND, 2047, kError, "NOT cannot follow an operand; write AND NOT or OR NOT")            \
  X(E_THEN_EXPECTED, 2052, kError, "THEN or the end of the line expected after the condition")             \
  X(E_EXTRA_TEXT, 2060, kWarning,                                                                          \
    "text after the end of the statement was not compiled (or TRACE has more than six expressions)")       \
  X(E_TO_EXPECTED, 2072, kError, "TO or DOWNTO expected")                                                  \
  X(E_STEP_EXPECTED, 2074, kError, "STEP or the end of the statement expected after the limit of FOR")     \
  X(E_BAD_LOOP_VARIABLE, 2076, kError,                                                                     \
    "the variable of a FOR loop must be a number: not a string, an array or a record")                     \
  X(E_NAME_EXPECTED, 2080, kError, "a name expected")                                                      \
  X(E_EMPTY_BOUNDS, 2082, kError, "DIM needs at least one bound between the parentheses")                  \
  X(E_NESTED_SUBROUTINE, 2090, kError, "a SUBROUTINE cannot stand inside another one; end the first with ENDSUB") \
  X(E_LPAREN_EXPECTED, 2092, kError, "'(' expected")                                                       \
  X(E_COMMA_EXPECTED, 2094, kError, "',' expected")                                                        \
  X(E_COMMA_OR_RPAREN_EXPECTED, 2097, kError, "',' or ')' expected")                                       \
  X(E_NOT_A_STATEMENT, 2099, kError, "not a statement")                                                    \
  /* names and subroutines */                                                                              \
  X(E_UNDECLARED_SUBROUTINE, 2100, kError,                                                                 \
    "the subroutine is not declared: define it, or DECLARE it, before its first call")                     \
  X(E_SUBROUTINE_TWICE, 2104, kError, "the subroutine is defined twice")                                   \
  X(E_SUBROUTINE_AFTER_MAIN, 2106, kError, "a SUBROUTINE must come before the first statement of the main program") \
  X(E_SUBROUTINE_AS_TARGET, 2108, kError,                                                                  \
    "a subroutine name cannot be assigned to; call the subroutine with GOSUB or in an expression")         \
  X(E_TOO_FEW_ARGUMENTS, 2110, kError, "too few subscripts or arguments")                                  \
  X(E_TOO_MANY_ARGUMENTS, 2112, kError, "too many subscripts or arguments")                                \
  X(E_ALREADY_DECLARED, 2114, kError, "the name is already declared")                                      \
  X(E_BOUND_NOT_CONSTANT, 2116, kError, "an array bound must be an integer constant")                      \
  X(E_PARAMETER_TWICE, 2120, kError, "the parameter name is already used in this subroutine")              \
  X(E_UNDERSCORE_SUBROUTINE, 2122, kError, "a subroutine name cannot begin with an underscore")            \
  X(E_PARAMETERS_DIFFER, 2124, kError, "the parameters differ from those the subroutine was DECLAREd with") \
  X(E_LOCAL_TWICE, 2130, kError, "the LOCAL or STATIC name is already declared")                           \
  X(E_LPAREN_AFTER_OPERAND, 2140, kError, "'(' after an operand that is neither an array nor a function")  \
  X(E_LOCAL_ARRAY, 2200, kError, "a LOCAL or STATIC variable cannot be an array")                          \
  X(E_VAR_ARGUMENT_IN_FRAME, 2204, kError,                                                                 \
    "a VAR argument of a library function must be a variable of the main program or a STATIC variable")    \
  X(E_LOCAL_OUTSIDE_SUBROUTINE, 2210, kWarning, "LOCAL outside a subroutine declares nothing")             \
  X(E_DIALOG_OUTSIDE_SUBROUTINE, 2220, kError, "DIALOG can only stand inside a subroutine")                \
  X(E_INPUT_WITH_DIALOG, 2230, kError, "INPUT without '#' cannot stand in a subroutine that contains DIALOG") \
  /* labels and blocks */                                                                                  \
  X(E_LABEL_TWICE, 2300, kWarning, "the label is defined twice; jumps go to its last definition")          \
  X(E_UNDEFINED_LABEL, 2310, kError, "a label is used but never defined")                                  \
  X(E_ENDIF_WITHOUT_IF, 2400, kError, "ENDIF without IF")                                                  \
  X(E_ELSE_WITHOUT_IF, 2402, kError, "ELSE or ELSEIF without IF")                                          \
  X(E_IF_NOT_CLOSED, 2410, kError, "an IF block is not closed by ENDIF")                                   \
  X(E_NEXT_WITHOUT_FOR, 2420, kError, "NEXT or ENDFOR without FOR")                                        \
  X(E_FOR_NOT_CLOSED, 2422, kError, "a FOR loop is not closed by NEXT or ENDFOR")                          \
  X(E_WEND_WITHOUT_WHILE, 2430, kError, "WEND without WHILE")                                              \
  X(E_WHILE_NOT_CLOSED, 2432, kError, "a WHILE loop is not closed by WEND")                                \
  X(E_UNTIL_WITHOUT_REPEAT, 2440, kError, "UNTIL without REPEAT")                                          \
  X(E_REPEAT_NOT_CLOSED, 2442, kError, "a REPEAT loop is not closed by UNTIL")                             \
  X(E_IF_STILL_OPEN, 2500, kError, "this block end does not close the IF block that is open")              \
  X(E_FOR_STILL_OPEN, 2510, kError, "this block end does not close the FOR loop that is open")             \
  X(E_WHILE_STILL_OPEN, 2520, kError, "this block end does not close the WHILE loop that is open")         \
  X(E_REPEAT_STILL_OPEN, 2530, kError, "this block end does not close the REPEAT loop that is open")       \
  X(E_BREAK_OUTSIDE_LOOP, 2600, kError, "BREAK outside a loop")                                            \
  X(E_RETURN_OUTSIDE_SUBROUTINE, 2610, kError, "RETURN outside a subroutine")                              \
  X(E_ENDSUB_OUTSIDE_SUBROUTINE, 2612, kError, "ENDSUB outside a subroutine")                              \
  X(E_LOCAL_AFTER_RETURN, 2614, kError,                                                                    \
    "LOCAL after a RETURN: declare the LOCAL variables of a subroutine before its first RETURN")           \
  /* records */                                                                                            \
  X(E_RECORD_NAME_EXPECTED, 2620, kError,                                                                  \
    "a name without a type suffix expected for a record type or record variable")                          \
  X(E_NOT_IN_RECORD_TYPE, 2622, kError, "only RECVAR and ENDREC can stand between RECTYPE and ENDREC")     \
  X(E_FIELD_LENGTH_EXPECTED, 2624, kError, "a string field needs its length in characters")                \
  X(E_NO_RECORD_TYPE, 2630, kError, "the record type does not exist")                                      \
  X(E_RECORD_MIXED, 2632, kError, "a record is mixed with a value of another type")                        \
  X(E_NO_SUCH_FIELD, 2634, kError, "the record type has no field of that name")                            \
  X(E_NOT_A_RECORD, 2636, kError, "'.' after an operand that is not a record, or a record variable expected") \
  X(E_RECORD_EXPECTED, 2640, kError, "a record expected")                                                  \
  X(E_BAD_NIL, 2644, kError, "NIL can only clear a whole record or a fixed-length string field")           \
  X(E_RETURN_OF_RECORD, 2650, kError, "a subroutine cannot return a record")                               \
  /* arguments and targets */                                                                              \
  X(E_VAR_ARGUMENT_NOT_VARIABLE, 2700, kError, "the argument for a VAR parameter must be a variable")      \
  X(E_VAR_ARGUMENT_MISMATCH, 2710, kError,                                                                 \
    "the argument for a VAR or RECORD parameter has another type or number of dimensions")                 \
  X(E_VALUE_PARAMETER_AS_TARGET, 2720, kError, "a string parameter passed by value cannot be assigned to") \
  X(E_PLAIN_VARIABLE_EXPECTED, 2780, kError,                                                               \
    "INPUT from the keyboard cannot read into an array, or text follows the string variable of DLGITEM")   \
  X(E_STRING_ARRAY_EXPECTED, 2790, kError, "a string array with one dimension expected")                   \
  X(E_STRING_EXPECTED, 2800, kError, "a string expression expected")                                       \
  X(E_STRING_CONSTANT_EXPECTED, 2801, kError, "a string constant expected")                                \
  X(E_INTEGER_VARIABLE_EXPECTED, 2802, kError, "an integer variable expected")                             \
  X(E_STRING_VARIABLE_EXPECTED, 2803, kError, "a string variable expected")                                \
  X(E_RECORD_TYPE_EXPECTED, 2804, kError, "the name of a record type expected")                            \
  X(E_INPUT_EXPECTED, 2810, kError, "INPUT expected after LINE")                                           \
  X(E_HASH_EXPECTED, 2820, kError, "'#' and a channel number expected")                                    \
  X(E_BAD_FIELD_TYPE, 2910, kError, "a record field must be a string, an integer or a real")               \
  /* types */                                                                                              \
  X(E_STRING_NUMBER_MIXED, 3001, kError, "a string (or record) and a number are mixed")                    \
  X(E_STRING_OPERATOR, 3002, kError, "only + can be used on strings")                                      \
  X(E_STRING_COMPARED, 3004, kError, "a string is compared with a number")                                 \
  X(E_STRING_CONSTANTS_FULL, 3020, kFatal, "the string constants of the program take more than 6000 bytes") \
  X(E_GET_OR_PUT_EXPECTED, 3100, kError, "GET or PUT expected after CLIP")                                 \
  X(E_NO_MAIN_PROGRAM, 3200, kError, "the main program has no executable statement")                       \
  X(E_ARRAY_TOO_LARGE, 3300, kError,                                                                       \
    "an array bound above 32767, more than 8 bounds, or an array of more than 32767 words")                \
  X(E_NOT_A_DDE_COMMAND, 3400, kError,                                                                     \
    "not a DDE command: INIT, INFO, ACK, TERM, REQ, DATA, ADVISE or UNADVISE expected")                    \
  /* limits */                                                                                             \
  X(E_BLOCKS_TOO_DEEP, 8010, kError, "blocks are nested too deeply")                                       \
  X(E_SYMBOL_TABLE_FULL, 9000, kFatal, "the program has more names than the symbol table holds (300)")     \
  X(E_DATA_FULL, 9010, kFatal, "the variables and constants of the program do not fit into the data area") \
  X(E_CODE_FULL, 9020, kFatal, "the program is too long: the code area cannot grow")                       \
  X(E_ARRAY_TABLE_FULL, 9040, kFatal, "the program has more than 50 arrays")                               \
  X(E_TOO_MANY_EVENT_LABELS, 9050, kFatal, "the program has more than 100 event labels")

// An error's name; its value is its number.
enum ErrorCode : uint16_t {
// Takes only the first two arguments of a row, so E_OPEN_STRING becomes "E_OPEN_STRING = 2020,".
// Commas and parentheses in the descriptions do no harm, because they stand inside string literals
// and do not split the macro's arguments.
#define CORVANE_ERROR_NAME(name, number, severity, text) name = number,
  // The underlying type is 16 bits wide because the number is stored in a 16-bit word of a block
  // entry. The highest number is 9050; one above 65535 would not compile. A new row needs a
  // backslash at its end unless it is the last, and a heading between rows must be a block
  // comment: the lines are joined before comments are removed, so a // comment would swallow the
  // rows after it.
  CORVANE_COMPILE_ERRORS(CORVANE_ERROR_NAME)
#undef CORVANE_ERROR_NAME
};

// One row of the table as an aggregate. The order of the members must match the order in which
// CORVANE_ERROR_ROW lists its values, as they are initialized by position.
struct CompileError {
  // Holds the number through its enumerator. The row macro ignores its own number argument, so the
  // number in the table cannot differ from the one in the enum.
  ErrorCode code;
  Severity severity;
  // Views a string literal, which lives as long as the program, so a copy of the view stays valid
  // and nobody has to free it.
  std::string_view description;
};

// The array takes its length from the list, so a new row needs no count to be updated. Being
// constexpr, it can be searched and checked during compilation; being inline, it is one object
// shared by all units that include the header, so a row has the same address everywhere. The first
// row expands to E_SECOND_EXPONENT, kError and its description.
inline constexpr CompileError kCompileErrors[] = {
#define CORVANE_ERROR_ROW(name, number, severity, text) {name, severity, text},
    CORVANE_COMPILE_ERRORS(CORVANE_ERROR_ROW)
#undef CORVANE_ERROR_ROW
};

// The table's row of an error number, nullptr for a number it does not list.
constexpr const CompileError* findCompileError(int number) {
  // Searches from the front and does not depend on the order of the rows. The loop variable has to
  // be a reference: with a copy, the address returned below would point to a local that is gone
  // after the return.
  for (const CompileError& e : kCompileErrors) {
    // The enumerator is converted to int for the comparison, so the argument is never cut to 16
    // bits. A negative number or one above 65535 matches no row instead of wrapping round to a
    // listed one.
    if (e.code == number) return &e;
  }
  // Gaps in the numbering end here: 2003 lies between 2002 and 2010 and has no row. A caller that
  // passes a number from elsewhere, such as one read from an error block, must test for nullptr
  // before using the result.
  return nullptr;
}

// reportErrorSite takes the severity from here, so the place that reports an error cannot choose
// it: E_NAME_TOO_LONG (2010) gives kWarning and E_CODE_FULL (9020) gives kFatal. Changing a
// severity in the list changes whether that error stops code generation.
constexpr Severity severityOf(ErrorCode code) {
  const CompileError* e = findCompileError(code);
  // An ErrorCode can hold an unlisted value when it comes from a cast. It then counts as an error
  // and makes the statement fail. With kNoError as the fallback, reportErrorSite would drop the
  // report without a trace, since 0 is never above the statement's severity.
  return e != nullptr ? e->severity : kError;
}

namespace detail {
// Compares each row with the one before it. When every neighbouring pair rises strictly, the whole
// list does, which also proves that no number occurs twice.
constexpr bool ascendingNumbers() {
  // Starts at the second row because the body looks back at i - 1. A list of one row would skip
  // the loop and count as ascending.
  for (size_t i = 1; i < std::size(kCompileErrors); ++i) {
    // Equality fails too, and that matters: an enum accepts two names with the same number without
    // complaint, and findCompileError would then always return the first of the two rows. A row
    // 2104 after another 2104, or after 2106, gives false.
    if (kCompileErrors[i - 1].code >= kCompileErrors[i].code) return false;
  }
  return true;
}
}  // namespace detail
// Evaluated during compilation, so a misplaced or repeated number stops the build and nothing is
// checked at run time. Insert a new row at the place its number demands, even when that splits a
// group of related errors.
static_assert(detail::ascendingNumbers(), "compile errors are listed once each, in ascending number order");

}  // namespace corvane::compiler
