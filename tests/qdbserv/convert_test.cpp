// Conversions between program text, field text and keys.
#include <gtest/gtest.h>

#include <string>

#include "qdbserv/convert.h"

namespace {

// One conversion and its outcome. FromField shares the type but does not use decimals.
struct FieldCase {
  const char* text;
  int width, decimals;
  const char* expected;  // null: the conversion fails
};

TEST(Convert, ToField) {
  // Both texts hold the same 63 digits and differ by one leading blank, so the limit is on the
  // whole text, blanks included: 64 characters pass and 65 fail.
  const std::string sixtyFive = "  " + std::string(63, '1');
  const std::string sixtyFour = " " + std::string(63, '1');
  // The width covers sign, digits, point and decimals. "3.14159" in 8 with 2 decimals is cut to
  // "3.14" and gets four blanks in front. "12" in 3 with 2 decimals needs the five characters of
  // "12.00" and fails.
  const FieldCase cases[] = {
      {"3.14159", 8, 2, "    3.14"},
      {"-12.5", 8, 2, "  -12.50"},
      {"12.7", 5, 0, "   12"},
      {"0", 6, 2, "  0.00"},
      {"123456", 5, 0, nullptr},
      {"12", 3, 2, nullptr},
      {"2.999", 6, 2, "  2.99"},  // cut, never rounded
      {"0.00", 5, 1, "  0.0"},
      {"-0", 5, 1, "  0.0"},     // zero has no sign
      {" 007", 4, 0, "   7"},
      {"0.5", 4, 1, " 0.5"},
      {"5.", 3, 0, "  5"},
      {"+5", 3, 0, "  5"},
      {"12 ", 5, 0, nullptr},
      {"1.2.3", 6, 0, nullptr},
      {".", 3, 0, nullptr},
      {"-.5", 5, 1, nullptr},
      {"abc", 5, 0, nullptr},
      {"", 5, 0, nullptr},
      {"   ", 5, 0, nullptr},
      {"-", 5, 0, nullptr},
      {"12345", 5, 0, "12345"},
      {"1", 10, 2, "      1.00"},
      {"-3", 6, 1, "  -3.0"},
      {"-1234", 5, 0, "-1234"},
      {"12", 0, 0, nullptr},
      {"12", 5, -1, nullptr},
      // Choices for texts the check lets through: a leading point reads as
      // "0.", signs after the number are refused.
      {".5", 5, 2, " 0.50"},
      {"1+2", 5, 0, nullptr},
      {"1-2", 5, 0, nullptr},
      {"-+1", 5, 0, nullptr},
      {sixtyFour.c_str(), 70, 0, "       " "111111111111111111111111111111111111111111111111111111111111111"},
      {sixtyFive.c_str(), 70, 0, nullptr},
  };
  for (const FieldCase& c : cases) {
    std::string out;
    bool ok = qdb::toField(c.text, c.width, c.decimals, &out);
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok) << "'" << c.text << "' " << c.width << "," << c.decimals << " gave '" << out << "'";
    } else {
      ASSERT_TRUE(ok) << "'" << c.text << "'";
      EXPECT_EQ(out, c.expected) << "'" << c.text << "'";
    }
  }
}

TEST(Convert, FromField) {
  // The width is applied before leading blanks are dropped: "  abcdef" at width 5 is first "
  // abc", then "abc". A field of blanks fails instead of giving an empty text.
  const FieldCase cases[] = {{"   abc", 6, 0, "abc"}, {"      ", 6, 0, nullptr}, {"abc", 0, 0, nullptr},
                             {"  12.50", 7, 0, "12.50"}, {"  abcdef", 5, 0, "abc"}};
  for (const FieldCase& c : cases) {
    std::string out;
    bool ok = qdb::fromField(c.text, c.width, &out);
    EXPECT_EQ(ok, c.expected != nullptr) << c.text;
    if (ok) {
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(Convert, ToKey) {
  // The number at the start counts and the rest is ignored; a text without one gives 0. Doubles
  // compare -0 equal to 0, so the sign of a zero is not checked.
  const std::pair<const char*, double> cases[] = {
      {"  -1.5xyz", -1.5}, {"", 0}, {"abc", 0}, {"\t+42", 42}, {"007.25", 7.25}, {"12.", 12}, {"-0", 0}};
  for (auto [text, value] : cases) EXPECT_EQ(qdb::toKey(text), value) << text;
}

TEST(Convert, NumberKeyToTextRoundsHalfUp) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // Halves go away from zero, so -0.25 becomes "-0.3" and 2.5 becomes "3". 0.95 is stored slightly
  // below its decimal value and must still give "1.0", so rounding the exact binary value would
  // not do. Unlike toField, which cuts 2.999 to "2.99", this carries to "3.00".
  const Case cases[] = {
      {12.345, 2, "12.35"}, {0.0096, 2, "0.01"}, {0.004, 2, "0.00"}, {0.95, 1, "1.0"},
      {9.96, 1, "10.0"},    {0.096, 1, "0.1"},   {2.5, 0, "3"},       {-3, 1, "-3.0"},
      {12, 2, "12.00"},     {0, 3, "0.000"},     {0, 0, "0"},          {2.999, 2, "3.00"},
      {1234567, 0, "1234567"}, {99.5, 0, "100"}, {0.5, 60, "0.50"},  // decimals above 59 count as 2
      {-0.25, 1, "-0.3"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(qdb::numberKeyToText(c.value, c.decimals, &out)) << c.value;
    EXPECT_EQ(out, c.expected) << c.value << " with " << c.decimals;
  }
  std::string out;
  EXPECT_FALSE(qdb::numberKeyToText(1e70, 0, &out)) << "more than 63 digits";
  // Decimals count towards the 63 digits. 1e60 has 61 before the point, so 5 decimals make 66 and
  // fail, while the 2 below make exactly 63 and pass.
  EXPECT_FALSE(qdb::numberKeyToText(1e60, 5, &out));
  EXPECT_TRUE(qdb::numberKeyToText(1e60, 2, &out));
  EXPECT_FALSE(qdb::numberKeyToText(std::numeric_limits<double>::quiet_NaN(), 2, &out));
  EXPECT_FALSE(qdb::numberKeyToText(std::numeric_limits<double>::infinity(), 2, &out));
}

// The day number of the table formula, as the old tables gave it for
// 1900..1999: Y[k] = 365k + k/4, M = days before each month, one day less in
// January and February of a leap year (1900 is none).
int64_t tableDay(int year, int month, int day) {
  static const int M[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int yy = year - 1900;
  // yy / 4 already counts the current leap year's extra day, which has not come yet in January and
  // February, hence the day taken off. For 29 February 1904: 1460 + 1 + 31 + 29 - 1 = 1520, and
  // 2415020 + 1520 = 2416540.
  int n = 365 * yy + yy / 4 + M[month - 1] + day - (yy % 4 == 0 && yy != 0 && month <= 2 ? 1 : 0);
  return 2415020 + n;
}

TEST(Convert, DatesOfTheTwentiethCenturyKeepTheirDayNumbers) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Counts up by one a day without the formula, so the calendar, tableDay and the library must
  // agree on each date.
  int64_t expected = 2415021;
  for (int y = 1900; y <= 1999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      int last = days[m - 1] + (m == 2 && y % 4 == 0 && y != 1900 ? 1 : 0);
      for (int d = 1; d <= last; ++d, ++expected) {
        ASSERT_EQ(tableDay(y, m, d), expected);
        char text[40];
        std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
        double key = 0;
        ASSERT_TRUE(qdb::dateTextToKey(text, &key)) << text;
        ASSERT_EQ(key, static_cast<double>(expected)) << text;
        std::string back;
        // The fraction of a day is ignored: 0.75 added to the key still gives the same date.
        ASSERT_TRUE(qdb::dateKeyToText(key + 0.75, &back));
        ASSERT_EQ(back, text);
      }
    }
  }
  // The loop ends one past 31 December 1999, after 100 * 365 + 24 = 36524 days.
  EXPECT_EQ(expected, 2451545);
}

TEST(Convert, DateKeys) {
  // The accepted keys run from 2415021 to 5373484; the numbers just outside fail.
  const std::pair<double, const char*> cases[] = {
      {2415021, "19000101"}, {2451544, "19991231"}, {2415080, "19000301"}, {2416540, "19040229"},
      {2451545, "20000101"}, {2451604, "20000229"}, {2488069, "20991231"}, {5373484, "99991231"},
      {2415020, nullptr},    {5373485, nullptr},    {std::numeric_limits<double>::quiet_NaN(), nullptr}};
  for (auto [key, text] : cases) {
    // Starts as "x" to show that a failed conversion empties the text.
    std::string out = "x";
    bool ok = qdb::dateKeyToText(key, &out);
    EXPECT_EQ(ok, text != nullptr) << key;
    EXPECT_EQ(out, text ? text : "") << key;
    if (text) {
      double back = 0;
      EXPECT_TRUE(qdb::dateTextToKey(text, &back));
      EXPECT_EQ(back, key);
    }
  }
  // 1900 and 2100 are divisible by 100 but not by 400, so they have no 29 February; 2000 and 2400
  // below do. The rest break the range of year, month or day, or the form of eight digits.
  for (const char* bad : {"19000229", "21000229", "18991231", "20231301", "20230100", "2023011", "2023-1-1",
                          "202301011", "        "}) {
    double key = 0;
    EXPECT_FALSE(qdb::dateTextToKey(bad, &key)) << bad;
  }
  double key = 0;
  EXPECT_TRUE(qdb::dateTextToKey("20000229", &key));
  EXPECT_TRUE(qdb::dateTextToKey("24000229", &key));
}

}  // namespace
