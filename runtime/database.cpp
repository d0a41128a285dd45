// The database statements and the record form: they take their arguments
// and do nothing until the database statements arrive.
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

template <int kWords>
uint16_t later(Call& c) {
  for (int i = 0; i < kWords; ++i) c.m.popWord();
  return 0;
}

// A record argument is two words (the variable's index and its entry).
constexpr ProcedureEntry kTable[] = {
    {PROC_DB_CREATE, later<2>},   // base name, record type
    {PROC_DB_OPEN, later<3>},     // channel, base name, OEM flag
    {PROC_DB_CLOSE, later<1>},
    {PROC_DB_WRITE, later<3>},    // channel, record
    {PROC_DB_FIND, later<4>},     // channel, search text, record
    {PROC_DB_MODE, later<2>},     // channel, mode
    {PROC_DB_DELETE, later<1>},
    {PROC_FORM, later<6>},        // record, labels, the variable's old value, x, y
    {PROC_DB_BROWSE, later<7>},   // channel, the variable's old value, key, format, x, y, rows
};

}  // namespace

std::span<const ProcedureEntry> databaseProcedures() { return kTable; }

}  // namespace corvane::runtime
