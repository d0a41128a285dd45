// Texts of numbers: the message table (the system's own short messages,
// shown by the run-time error box among others) and the descriptions of the
// compile error numbers that the command line and the editor show.
#pragma once

#include <string>
#include <string_view>

namespace corvane::compiler {

// The message table's text for a number: " Warning ", " Error ",
// " Fatal Error " for the severities 1 to 3, the texts of 1001, 8000, 9000,
// 9010, 9020, 9030, 9040 and 9050, and " undefined message" for any other.
std::string_view messageFor(int number);
// A number written as decimal text replaced by its message text; an empty
// text stays empty.
std::string messageText(std::string_view decimalNumber);

// "warning", "error" or "fatal error" for the severities 1, 2 and 3.
std::string_view severityName(int severity);
// What a compile error number means, in a sentence without a final period:
// the description of its row in the table of compile errors (error_codes.h).
// `entryText` is the text the error list recorded with it; for an undefined
// label (2310) and a subroutine never defined (2100) it is the name, which
// the description then includes.
std::string errorDescription(int number, std::string_view entryText = {});

}  // namespace corvane::compiler
