/*
 * Prints the entries of an error block in order, one line each, followed by a count of the errors
 * it had no room for.
 */
#include "shell/diagnostics.h"

#include "compiler/message_table.h"

namespace corvane::shell {

void writeErrorList(std::ostream& err, std::string_view file, const compiler::ErrorBlock& block,
                    int unlisted) {
  for (int k = 0; k < block.count(); ++k) {
    compiler::ErrorBlock::Entry e = block.entry(k);
    // Columns are stored from 0: a stored column 4 is printed as 5.
    err << file << ":" << e.line << ":" << e.column + 1 << ": " << compiler::severityName(e.severity)
        << " " << e.number << ": " << compiler::errorDescription(e.number, block.text(k)) << "\n";
  }
  if (unlisted > 0) {
    err << file << ": " << unlisted << (unlisted == 1 ? " further error was" : " further errors were")
        << " not listed (the error list holds " << compiler::ErrorBlock::kMaxEntries << ")\n";
  }
}

}  // namespace corvane::shell
