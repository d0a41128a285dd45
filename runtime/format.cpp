/*
 * Converts between numbers and text without consulting the user's locale. On the way out, a value
 * is rebuilt from its 16-bit words and printed, and applyUsing can then lay that text into a
 * format. On the way in, integers and floating-point numbers take separate paths: integers wrap
 * around, while the others are copied into a checked string for strtod_l and limited to the range
 * of their type.
 */
#include "runtime/format.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace corvane::runtime {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The white space VAL skips: blank, tab, line feed, vertical tab, form feed,
// carriage return (as in the C locale, whatever the user's locale says).
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t skipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

template <class T>
T wordsAs(const uint16_t* words) {
  // Copying the bytes avoids reading the words through a pointer of another type, which might also
  // be misaligned.
  T v;
  std::memcpy(&v, words, sizeof v);
  return v;
}

// Accumulates the digits of a decimal integer modulo 2^32.
uint32_t parseWrapped(std::string_view text) {
  size_t i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Unsigned arithmetic makes the wrap-around well defined: 70000 read as an Integer keeps its low
  // 16 bits and gives 4464.
  uint32_t v = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) v = v * 10u + static_cast<uint32_t>(text[i] - '0');
  return negative ? 0u - v : v;
}

}  // namespace

std::string formatFixed(double v) {
  // The widest fixed form of a double: 309 integer digits, sign, point and
  // six decimals.
  std::array<char, 400> buffer;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                 std::chars_format::fixed, 6);
  if (ec != std::errc()) return {};
  return std::string(buffer.data(), end);
}

std::string formatValue(uint8_t t, const uint16_t* words) {
  switch (t) {
    case 1: return std::to_string(static_cast<int16_t>(words[0]));
    case 2: return std::to_string(wordsAs<int32_t>(words));
    case 3: return formatFixed(wordsAs<float>(words));
    case 4: return formatFixed(wordsAs<double>(words));
    default: return {};
  }
}

// The text is placed outward from the point: -12.345600 in ###.## gets 34 after it, then 2, 1 and
// a blank before it, and the sign takes that blank, giving -12.34.
std::string applyUsing(std::string_view number, std::string_view format) {
  std::string f(format.substr(0, 255));
  std::string_view v = number;
  bool negative = !v.empty() && v.front() == '-';
  if (negative) v.remove_prefix(1);
  size_t vPoint = v.find('.');
  std::string_view whole = v.substr(0, vPoint);
  std::string_view fraction = vPoint == std::string_view::npos ? std::string_view() : v.substr(vPoint + 1);

  size_t point = f.find('.');
  size_t integerEnd = point == std::string::npos ? f.size() : point;
  if (point != std::string::npos) {
    size_t next = 0;
    for (size_t i = point + 1; i < f.size(); ++i) {
      if (f[i] == '#') f[i] = next < fraction.size() ? fraction[next++] : '0';
    }
  }
  size_t left = whole.size();  // digits of the whole part not yet placed
  for (size_t i = integerEnd; i-- > 0;) {
    if (f[i] == '#') f[i] = left > 0 ? whole[--left] : ' ';
    else if (left == 0) f[i] = ' ';
  }
  if (negative) {
    // The search starts just before the point, so a blank in the fraction part cannot take the
    // sign.
    size_t blank = f.rfind(' ', integerEnd == 0 ? 0 : integerEnd - 1);
    if (integerEnd > 0 && blank != std::string::npos) f[blank] = '-';
  }
  return f;
}

double parseDouble(std::string_view text) {
  size_t i = skipBlanks(text);
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) number += text[i];
  if (i < text.size() && text[i] == '.') {
    size_t j = i + 1, fractionDigits = 0;
    while (j < text.size() && isDigit(text[j])) ++j, ++fractionDigits;
    // A point counts only with a digit on at least one side: 5. and .5 are numbers, a lone point
    // is not.
    if (digits + fractionDigits > 0) {
      number.append(text.substr(i, j - i));
      digits += fractionDigits;
      i = j;
    }
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t k = j;
    while (k < text.size() && isDigit(text[k])) ++k;
    // The exponent is taken only when digits follow it, so 1e+ reads as 1.
    if (k > j) number.append(text.substr(i, k - i));
  }
  // strtod in the C locale reads exactly this grammar now; out of range it
  // gives +-HUGE_VAL or a value near 0.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  double v = strtod_l(number.c_str(), nullptr, cLocale);
  if (std::isinf(v)) v = v > 0 ? DBL_MAX : -DBL_MAX;
  return v;
}

float parseReal(std::string_view text) {
  double v = parseDouble(text);
  // Limited before the cast, because converting a double beyond the range of float is undefined.
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

int32_t parseLong(std::string_view text) { return static_cast<int32_t>(parseWrapped(text)); }
int16_t parseInteger(std::string_view text) { return static_cast<int16_t>(parseWrapped(text) & 0xFFFF); }

}  // namespace corvane::runtime
