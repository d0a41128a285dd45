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

#include "runtime/format.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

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
  c.realResult(std::fabs(result) < FLT_MIN ? 0.0f : static_cast<float>(result));
}

void atn(Call& c) { mathFunction(c, [](double x) { return std::atan(x); }); }
void cosine(Call& c) { mathFunction(c, [](double x) { return std::cos(x); }); }
void exponential(Call& c) { mathFunction(c, [](double x) { return std::exp(x); }); }
void logarithm(Call& c) { mathFunction(c, [](double x) { return std::log(x); }); }
void sine(Call& c) { mathFunction(c, [](double x) { return std::sin(x); }); }
void tangent(Call& c) { mathFunction(c, [](double x) { return std::tan(x); }); }
void squareRoot(Call& c) { mathFunction(c, [](double x) { return std::sqrt(x); }); }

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

}  // namespace corvane::runtime
