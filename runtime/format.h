// Numbers as text and text as numbers, the way PRINT, STR$, VAL, VAL% and
// INPUT see them. Nothing here depends on the user's locale: the decimal
// point is always '.', under any LANG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::runtime {

// "%d", "%ld" or "%f" (six decimals) of a value of type t given as its
// words, lowest first (vm/pcode.h). Other types give the empty string. The
// text can be longer than 255 characters (a Double of 1e300); callers cut.
std::string formatValue(uint8_t t, const uint16_t* words);
std::string formatFixed(double v);

// PRINT USING: reshapes the text of a number by a format whose '#' stand
// for digits and whose '.' is the decimal point. Fraction digits fill the
// '#' after the point (missing ones become '0', extra ones are dropped
// without rounding); integer digits fill the '#' before it from the right
// (missing ones become blanks, extra ones are dropped); other characters of
// the integer part stay while digits are left and become blanks otherwise.
// A minus sign takes the rightmost blank of the integer part (none: it is
// lost). The format is used up to 255 characters.
std::string applyUsing(std::string_view number, std::string_view format);

// VAL: the decimal number at the start of the text (leading white space,
// optional sign, digits, optional point and fraction, optional exponent
// e/E with optional sign and digits); conversion stops at the first
// character that does not fit; 0 when there is no number ("inf", "nan" and
// hexadecimal text give 0). A number beyond the range of the type becomes
// the largest value of the type with its sign; one too small for it
// becomes 0.
double parseDouble(std::string_view text);
float parseReal(std::string_view text);

// VAL%: the decimal integer at the start of the text (leading white space,
// optional sign, digits). Digits beyond the type's range wrap around: the
// result is the number's low 32 (Long) or 16 (Integer) bits.
int32_t parseLong(std::string_view text);
int16_t parseInteger(std::string_view text);

}  // namespace corvane::runtime
