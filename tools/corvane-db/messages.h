// Short explanations of the library's result and extended codes.
#ifndef TOOLS_CORVANE_DB_MESSAGES_H
#define TOOLS_CORVANE_DB_MESSAGES_H

#include <cstdint>

namespace corvanedb {

const char* resultText(uint16_t result);
// Null for codes without an explanation of their own.
const char* extendedText(uint16_t extended);

}  // namespace corvanedb

#endif
