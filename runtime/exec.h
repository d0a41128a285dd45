// Starting another program for EXEC: detached, without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::runtime {

// The words of a command line: split at blanks; double quotes group blanks
// into a word and are dropped.
std::vector<std::string> splitCommandLine(std::string_view text);

// Starts `arguments[0]` with the arguments (UTF-8): a name with a '/' is a
// path, any other is searched for in PATH. The program runs on its own
// (its own session, input from /dev/null, output to /dev/null, errors to
// ours); nothing waits for it and it never becomes a zombie of ours.
// Returns false when it could not be started.
bool startDetached(const std::vector<std::string>& arguments);

}  // namespace corvane::runtime
