// The compile error list as the command line shows it, one entry a line:
//   FILE:LINE:COLUMN: warning|error|fatal error NUMBER: description
// (COLUMN from 1), then a line with the number of errors not listed when
// the list was full.
#pragma once

#include <ostream>
#include <string_view>

#include "compiler/errors.h"

namespace corvane::shell {

void writeErrorList(std::ostream& err, std::string_view file, const compiler::ErrorBlock& block,
                    int unlisted);

}  // namespace corvane::shell
