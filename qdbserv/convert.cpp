/*
 * Converts numbers and dates between program text, fixed-width field text and double keys, keeping
 * no state between calls. toField has checkNumeric reduce the input to its significant characters
 * and then lays these out around the point; it works on characters throughout, so no binary
 * rounding enters a field. The numeric key functions compute in doubles instead. Date keys pass
 * through julianDay and civilDate, which use integer arithmetic and check nothing themselves:
 * dateTextToKey and dateKeyToText do the range and calendar checks before calling them.
 */
#include "qdbserv/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qdb {
namespace {

constexpr size_t kMaxNumericText = 64;
constexpr int kMaxDigits = 63;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The significant part of a numeric text: sign, digits without leading
// zeros, point; `decimals` counts the characters after the point. An empty
// significant text means the value is zero.
struct Significant {
  // Keeps a '-' but drops a '+'. It holds a point only when a digit follows, so `decimals` > 0
  // tells whether there is one.
  std::string text;
  int decimals = 0;
};

// Works in a single pass and refuses the text at the first misplaced character. "007.50" gives
// "7.50" with 2 decimals, ".5" gives "0.5" with 1, and "5." gives "5" with 0. `out` is written
// only on success.
bool checkNumeric(std::string_view text, Significant* out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;
  if (text.size() > kMaxNumericText) return false;
  std::string sig;
  bool started = false, plus = false, minus = false, point = false, nonzero = false;
  bool digitSeen = false;   // a digit (skipped or counted) has been read
  char previous = '\0';
  bool previousSkippedZero = false;
  int decimals = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    bool skippedZero = false;
    if (c == '+') {
      // A sign belongs before the number: "1+2", "-+1" and "1.+" are refused.
      if (plus || digitSeen || point || minus) return false;
      plus = true;
    } else if (c == '-') {
      if (minus || digitSeen || point) return false;
      minus = true;
      // From here on zeros are kept, so "-0.5" retains the zero before its point.
      started = true;
      sig += '-';
    } else if (isDigit(c)) {
      digitSeen = true;
      if (c == '0' && !started) {
        skippedZero = true;
      } else {
        started = true;
        if (c != '0') nonzero = true;
        sig += c;
        if (point) ++decimals;
      }
    } else if (c == '.') {
      if (point || previous == '-') return false;
      const bool last = i + 1 == text.size();
      // A leading zero before the point counts as a digit; so does the zero
      // that a text starting with the point (".5") leaves out.
      if (previousSkippedZero || sig.empty()) sig += '0', started = true;
      if (last) {
        if (sig.empty()) return false;
      } else {
        sig += '.';
        point = true;
      }
    } else {
      return false;
    }
    previous = c;
    previousSkippedZero = skippedZero;
  }
  if (!digitSeen) return false;  // a lone sign or point
  // "0.00" and "-0" both become the empty text, so a zero loses its sign and toField has one form
  // to write.
  out->text = nonzero ? sig : std::string();
  out->decimals = nonzero ? decimals : 0;
  return true;
}

}  // namespace

bool toField(std::string_view text, int width, int decimals, std::string* field) {
  // With decimals, the width must hold a digit, the point and the decimals. This also keeps the
  // blank count for a zero, a size_t subtraction, from wrapping.
  if (width <= 0 || decimals < 0 || (decimals > 0 && width < decimals + 2)) return false;
  Significant n;
  if (!checkNumeric(text, &n)) return false;
  const int w = width, d = decimals;
  std::string out;
  if (n.text.empty()) {
    std::string zero = d == 0 ? "0" : "0." + std::string(static_cast<size_t>(d), '0');
    out.assign(static_cast<size_t>(w) - zero.size(), ' ');
    out += zero;
    *field = out;
    return true;
  }
  const int len = static_cast<int>(n.text.size());
  // `m` is the length of the integer part with its sign, `wi` the room for it. "12.345" in width 8
  // with 2 decimals has m = 2 and wi = 5, giving three blanks, "12", the point and "34".
  const int m = n.decimals > 0 ? len - n.decimals - 1 : len;
  const int wi = d > 0 ? w - d - 1 : w;
  if (wi < m) return false;
  out.assign(static_cast<size_t>(wi - m), ' ');
  out.append(n.text, 0, static_cast<size_t>(m));
  if (d > 0) {
    const int taken = std::min(n.decimals, d);
    out += '.';
    if (taken > 0) out.append(n.text, static_cast<size_t>(m + 1), static_cast<size_t>(taken));
    out.append(static_cast<size_t>(d - taken), '0');
  }
  *field = out;
  return true;
}

// Each leading blank also uses up one of `length`: three blanks and "12.34" with length 5 return
// "12". `text` is untouched on failure.
bool fromField(std::string_view field, int length, std::string* text) {
  if (length <= 0) return false;
  size_t i = 0;
  while (i < field.size() && field[i] == ' ' && length > 0) ++i, --length;
  if (length <= 0 || i == field.size()) return false;
  *text = std::string(field.substr(i, static_cast<size_t>(length)));
  return true;
}

double toKey(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  while (i < text.size() && text[i] == '0') ++i;
  double v = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) v = v * 10 + (text[i] - '0');
  double f = 0;
  if (i < text.size() && text[i] == '.') {
    double scale = 1;
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      // Repeated multiplication determines the low bits of the result; computing the fraction
      // another way may give a slightly different double, and so a different key, for the same
      // text.
      scale = scale * 0.1;
      f = f + (text[i] - '0') * scale;
    }
  }
  double value = v + f;
  return negative ? -value : value;
}

bool numberKeyToText(double x, int decimals, std::string* text) {
  text->clear();
  if (!std::isfinite(x)) return false;
  const int d = decimals > 59 ? 2 : decimals;
  // Negative zero compares equal to 0 and is caught here too, so it prints without a sign.
  if (x == 0) {
    *text = d > 0 ? "0." + std::string(static_cast<size_t>(d), '0') : "0";
    return true;
  }
  const bool negative = x < 0;
  x = std::fabs(x);

  // Integer digits, least significant first while they are produced.
  std::string digits;
  for (double i = std::floor(x); i >= 1; i = std::floor(i / 10)) {
    digits += static_cast<char>('0' + static_cast<int>(std::fmod(i, 10)));
    if (static_cast<int>(digits.size()) + d > kMaxDigits) return false;
  }
  if (digits.empty()) digits = "0";
  std::reverse(digits.begin(), digits.end());
  // Fraction digits 1 .. d + 1, each the last integer digit of x times ten
  // once more; the digit at d + 1 decides the rounding and is not printed.
  std::string fraction;
  double y = x;
  for (int k = 1; k <= d + 1; ++k) {
    y = y * 10;
    fraction += static_cast<char>('0' + static_cast<int>(std::fmod(std::floor(y), 10)));
  }
  // 0.125 with 2 decimals yields the digits 1, 2, 5 and becomes "0.13". The sign is already off,
  // so -0.125 becomes "-0.13".
  const bool roundUp = fraction.back() >= '5';
  fraction.pop_back();
  if (roundUp) {
    // Half up: add one at the last printed place and carry to the left.
    bool carry = true;
    // The fraction comes first because its carry runs into the integer digits. 9.96875 with 1
    // decimal turns "9" and "9" into "0" and "0", and the '1' put in front makes "10.0".
    for (auto* part : {&fraction, &digits}) {
      for (size_t k = part->size(); carry && k-- > 0;) {
        char& c = (*part)[k];
        c = c == '9' ? '0' : static_cast<char>(c + 1);
        carry = c == '0';
      }
    }
    if (carry) digits.insert(digits.begin(), '1');
  }
  std::string out = negative ? "-" : "";
  out += digits;
  if (d > 0) out += "." + fraction;
  *text = out;
  return true;
}

// Counts years from March, so that a leap day ends the year: `a` is 1 for January and February,
// which belong to the year before. Adding 4800 keeps `y` positive for the divisions, which
// truncate.
int64_t julianDay(int year, int month, int day) {
  const int64_t a = (14 - month) / 12;
  const int64_t y = year + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Peels off centuries (`b`), years (`d`) and months from March (`m`); m / 10 is 1 for January and
// February and moves them into the next year.
void civilDate(int64_t julian, int* year, int* month, int* day) {
  const int64_t a = julian + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

bool dateKeyToText(double key, std::string* text) {
  text->clear();
  // NaN needs its own test because it passes both comparisons. The range keeps the year at four
  // digits, and a fraction in the key is cut off by the cast below.
  if (std::isnan(key) || key < kFirstDateKey || key > kLastDateKey) return false;
  int year, month, day;
  civilDate(static_cast<int64_t>(key), &year, &month, &day);
  char out[16];
  std::snprintf(out, sizeof out, "%04d%02d%02d", year, month, day);
  *text = out;
  return true;
}

bool dateTextToKey(std::string_view text, double* key) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (!isDigit(c)) return false;
  auto number = [&text](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  // The month must be checked before it indexes kDays.
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 is not a leap year but 2000 is, so "19000229" is refused and "20000229" accepted.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return false;
  *key = static_cast<double>(julianDay(year, month, day));
  return true;
}

}  // namespace qdb
