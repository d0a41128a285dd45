// Conversions between program text and the forms of the files: numeric field
// text (right-aligned, fixed width), 8-byte numeric keys (little-endian
// doubles) and date keys (Julian day numbers as doubles).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qdb {

// Numeric text -> field text of exactly `width` characters with `decimals`
// decimals. Surplus decimals are cut off, never rounded. False when the
// arguments are bad, the text is not a number or the number does not fit.
bool toField(std::string_view text, int width, int decimals, std::string* field);

// Field text -> the text without its leading blanks, `length` characters at
// most. False when `length` <= 0 or the field is blank.
bool fromField(std::string_view field, int length, std::string* text);

// Numeric text -> the value as a double; stops at the first character that
// does not belong to a number and never fails (an empty text gives 0).
double toKey(std::string_view text);

// Numeric key -> text with exactly `decimals` decimals (values above 59 count
// as 2), rounded half up. False for values that are not finite or need more
// than 63 digits.
bool numberKeyToText(double key, int decimals, std::string* text);

// Date key (Julian day number) -> "CCYYMMDD" for 1900-01-01 .. 9999-12-31.
bool dateKeyToText(double key, std::string* text);

// "CCYYMMDD" -> Julian day number; false for anything but a valid date from
// 1900-01-01 to 9999-12-31.
bool dateTextToKey(std::string_view text, double* key);

// Julian day number of a Gregorian date, and back.
int64_t julianDay(int year, int month, int day);
void civilDate(int64_t julian, int* year, int* month, int* day);

inline constexpr double kFirstDateKey = 2415021;  // 1900-01-01
inline constexpr double kLastDateKey = 5373484;   // 9999-12-31

}  // namespace qdb
