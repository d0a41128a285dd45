// Short explanations of the library's result and extended codes.
#pragma once

#include <cstdint>

namespace corvane::tools::db {

const char* resultText(uint16_t result);
// Null for codes without an explanation of their own.
const char* extendedText(uint16_t extended);

}  // namespace corvane::tools::db
