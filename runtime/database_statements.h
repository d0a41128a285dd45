// What the database statements share: the channel and record arguments,
// the engine's results as error values, and the two dialogs (the record
// browser, database_browser.cpp, and the record form, database_form.cpp).
#pragma once

#include <cstdint>

#include "runtime/database.h"
#include "runtime/runtime.h"

namespace corvane::runtime {

// The error value of an engine result: 0, or 20 + the result.
uint16_t dbError(uint32_t result);

// The engine for a statement, or null with the error value of a failure.
const QdbExports* dbEngine(Call& c);

// The channel a statement names, or null with the error value set: 20
// outside 1..4, and for `mustBeOpen` 21 when the channel is closed (the
// engine's answer to a handle that names no table; no engine call is made
// for a closed channel).
DbChannel* dbChannel(Call& c, int16_t number, bool mustBeOpen);

// A record argument: the variable's bytes and its type's layout.
struct RecordArgument {
  RecordLayout layout;
  uint8_t* bytes = nullptr;
  uint32_t available = 0;  // bytes of the variable that may be used
};

// Pops a record argument (the entry first, then the word index). False
// when it names no record type, or one whose table fields would not fit
// the record image (the statement then gives 32).
bool popRecord(Call& c, RecordArgument* arg);

// The table's first field in a record image, as a key of the channel's
// index (the image holds the table's own texts: no OEM conversion).
void keyOfImage(const QdbExports& db, const QwinExports& qwin, const DbChannel& ch,
                const char* image, char* key);

// DBBROWSE #channel, answer%, key, format, x, y, rows.
uint16_t dbBrowse(Call& c);
// FORM record, labels, answer%, x, y.
uint16_t recordForm(Call& c);

}  // namespace corvane::runtime
