// Driving `corvane` on a real X server as a user would, for the tests that
// run it under Xvfb: xdotool, the program started on the display, its
// window found by name, its end waited for.
#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {

// Runs xdotool with the arguments; true when it succeeded, with its
// standard output (trimmed) in *out when asked.
bool xdotool(const QStringList& args, QString* out = nullptr);

// Starts `PROGRAM run OPTIONS prog.bas` in the folder on the X display of
// the environment, stdin from /dev/null, stdout and stderr into out.txt and
// err.txt of the folder.
pid_t startOnDisplay(const char* program, const RunFolder& folder,
                     const std::vector<std::string>& options);

// The process's exit status, or -1 when it did not end within `ms` (it is
// then killed).
int waitFor(pid_t pid, int ms);

// The first visible window whose name matches the pattern, within 20 s; ""
// when none appears.
QString windowNamed(const QString& pattern);

}  // namespace corvane::testing
