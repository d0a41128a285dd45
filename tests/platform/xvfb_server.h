// An Xvfb server for the tests that need a real X display: started on a
// display it picks itself (-displayfd, so that test processes running at the
// same time never share or stop each other's server), 800 x 600 x 24.
#pragma once

#include <string>

namespace corvane::win::testing {

// Starts the server; returns its display number, or -1 with the reason in
// *why (Xvfb missing or not starting).
int startXvfb(std::string* why);
// Stops the server started last (nothing when none runs).
void stopXvfb();

}  // namespace corvane::win::testing
