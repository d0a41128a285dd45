// Random valid BASIC programs from a fuzzer's bytes, for the differential
// fuzz target: every byte is a choice (an exhausted input chooses 0), and
// every program compiles, and ends unless a floating-point error, a stack
// overflow or the instruction budget stops it first (loops count to
// constants with loop variables nothing else assigns, recursion counts
// down a parameter nothing else assigns, GOTO jumps forward).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::testing {

struct GeneratedProgram {
  std::string text;
  bool hasTimerHandler = false;  // a _TIMER: handler (event -250)
};

GeneratedProgram generateProgram(const uint8_t* data, size_t size);

}  // namespace corvane::testing
