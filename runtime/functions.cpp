// The numeric built-in functions, STR$, VAL, VAL%, ERROR%, TIMEDATE$,
// INKEY$ and GETMESSAGE%.
//
// Math errors are found by testing each result: a result out of the
// function's domain (NaN), a singularity or an overflow of double precision
// (an infinity) shows "Math Error"; a result beyond the Real range shows
// "Floating Point Error"; both abandon the run. A result too small for a
// Real becomes 0. The result alone tells: the functions raise invalid,
// division by zero or overflow only when they return a NaN or an infinity,
// and reading the floating-point flags costs more than the function.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "runtime/format.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

// A result in the Real range, a result too small for a Real as 0.
float realOf(double result) { return std::fabs(result) < FLT_MIN ? 0.0f : static_cast<float>(result); }

void mathFunction(Call& c, double (*f)(double)) {
  const double result = f(c.m.popReal());
  if (!std::isfinite(result)) {
    c.m.mathError();
    return;
  }
  if (std::fabs(result) > FLT_MAX) {
    c.m.floatingPointError();
    return;
  }
  c.realResult(realOf(result));
}

double atnOf(double x) { return std::atan(x); }
double cosOf(double x) { return std::cos(x); }
double expOf(double x) { return std::exp(x); }
double logOf(double x) { return std::log(x); }
double sinOf(double x) { return std::sin(x); }
double tanOf(double x) { return std::tan(x); }
double sqrOf(double x) { return std::sqrt(x); }

void atn(Call& c) { mathFunction(c, atnOf); }
void cosine(Call& c) { mathFunction(c, cosOf); }
void exponential(Call& c) { mathFunction(c, expOf); }
void logarithm(Call& c) { mathFunction(c, logOf); }
void sine(Call& c) { mathFunction(c, sinOf); }
void tangent(Call& c) { mathFunction(c, tanOf); }
void squareRoot(Call& c) { mathFunction(c, sqrOf); }

// The same functions for the interpreter to call directly: a NaN for every
// result that mathFunction turns into an error.
template <double (*F)(double)>
float pureReal(float x) {
  const double r = F(static_cast<double>(x));
  if (!std::isfinite(r) || std::fabs(r) > FLT_MAX) return std::numeric_limits<float>::quiet_NaN();
  return realOf(r);
}

void errorValue(Call& c) { c.integerResult(static_cast<int16_t>(c.m.errorValue)); }
void val(Call& c) { c.realResult(parseReal(c.popText())); }
void valInteger(Call& c) { c.integerResult(parseInteger(c.popText())); }

void str(Call& c) {
  uint16_t words[4] = {};
  c.m.popValue(c.type(), words);
  std::string text = formatValue(c.type(), words);
  if (text.size() > 255) text.resize(255);
  c.stringResult(text);
}

// 1 the time 09:05:07, 2 the date 12/31/99, 3 the date 31.12.99, in local
// time; any other selector the empty string.
void timeDate(Call& c) {
  int16_t selector = c.m.popInteger();
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[32] = {};
  switch (selector) {
    case 1: std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec); break;
    case 2: std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100); break;
    case 3: std::snprintf(text, sizeof text, "%02d.%02d.%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100); break;
    default: break;
  }
  c.stringResult(text);
}

void inkey(Call& c) {
  auto key = static_cast<char>(c.m.lastKey & 0xFF);
  c.m.lastKey = 0;
  c.stringResult(key == 0 ? std::string() : std::string(1, key));
}

void getMessage(Call& c) { c.integerResult(c.m.lastEventCode); }

constexpr FunctionEntry kTable[] = {
    {FUN_ERROR, errorValue}, {FUN_VAL, val},           {FUN_VAL_INTEGER, valInteger},
    {FUN_STR, str},          {FUN_ATN, atn},           {FUN_COS, cosine},
    {FUN_EXP, exponential},  {FUN_LOG, logarithm},     {FUN_SIN, sine},
    {FUN_TAN, tangent},      {FUN_SQR, squareRoot},    {FUN_TIMEDATE, timeDate},
    {FUN_INKEY, inkey},      {FUN_GETMESSAGE, getMessage},
};

}  // namespace

std::span<const FunctionEntry> numericFunctions() { return kTable; }

RuntimeLibrary::RealFunction pureRealFunction(uint16_t number) {
  switch (number) {
    case FUN_ATN: return pureReal<atnOf>;
    case FUN_COS: return pureReal<cosOf>;
    case FUN_EXP: return pureReal<expOf>;
    case FUN_LOG: return pureReal<logOf>;
    case FUN_SIN: return pureReal<sinOf>;
    case FUN_TAN: return pureReal<tanOf>;
    case FUN_SQR: return pureReal<sqrOf>;
    default: return nullptr;
  }
}

}  // namespace corvane::runtime
