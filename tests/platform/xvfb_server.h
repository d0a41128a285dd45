// An Xvfb server for the tests that need a real X display: started on a
// display it picks itself (-displayfd, so that test processes running at the
// same time never share or stop each other's server), 800 x 600 x 24 unless
// asked for another screen ("WIDTHxHEIGHTxDEPTH").
#pragma once

#include <string>

namespace corvane::win::testing {

// Starts the server; returns its display number, or -1 with the reason in
// *why (Xvfb missing or not starting).
int startXvfb(std::string* why, const std::string& screen = "800x600x24");
// Stops the server started last (nothing when none runs).
void stopXvfb();

// The main of a test program that needs a real X display: starts a server
// with the given screen and Qt on it, runs the tests and stops the server.
// Without a server the tests still run, and each skips itself:
//   if (!xvfbRunning()) GTEST_SKIP() << whyNoXvfb();
int runTestsUnderXvfb(int argc, char** argv, const std::string& screen = "800x600x24");
bool xvfbRunning();
const std::string& whyNoXvfb();

}  // namespace corvane::win::testing
