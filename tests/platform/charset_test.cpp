/*
 * Checks the conversions between ANSI bytes, UTF-8 and the OEM code page, and the case mapping of
 * ANSI text. The tests call free functions and share no state, so they need no fixture and no
 * order. A character without an ANSI byte is met in two ways: ansiFromUtf8 stops, keeps what it
 * has converted and reports the offset, while ansiFromUtf8Lossy puts a question mark and goes on.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

namespace corvane::charset {
namespace {

TEST(CharsetTest, EveryAnsiByteRoundTripsThroughUtf8) {
  std::string all;
  // Starts at 1, leaving out the NUL byte. The int counter can reach 256 and end the loop, which a
  // uint8_t could not.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = utf8FromAnsi(all);
  EXPECT_TRUE(isValidUtf8(utf8));
  std::string back;
  ASSERT_TRUE(ansiFromUtf8(utf8, &back));
  EXPECT_EQ(back, all);
}

TEST(CharsetTest, Utf8ConversionCases) {
  struct Case {
    const char* utf8;
    bool ok;
    const char* ansi;
    size_t bad;
  } cases[] = {
      {"plain", true, "plain", 0},
      {"\xE2\x82\xAC 5", true, "\x80 5", 0},          // euro sign
      {"Gr\xC3\xBC\xC3\x9F" "e", true, "Gr\xFC\xDF" "e", 0},
      {"ab\xE2\x98\xBA", false, "ab", 2},             // U+263A has no ANSI byte
      {"x\xC3", false, "x", 1},                        // truncated sequence
      {"\xC0\xAF", false, "", 0},                      // overlong
  };
  for (const Case& c : cases) {
    std::string out;
    // 99 is no offset in these short texts, so a failure that leaves it unset is caught.
    size_t bad = 99;
    EXPECT_EQ(ansiFromUtf8(c.utf8, &out, &bad), c.ok) << c.utf8;
    EXPECT_EQ(out, c.ansi) << c.utf8;
    if (!c.ok) {
      EXPECT_EQ(bad, c.bad) << c.utf8;
    }
  }
  // One question mark stands for the whole three-byte character, not one for each byte.
  EXPECT_EQ(ansiFromUtf8Lossy("a\xE2\x98\xBA" "b"), "a?b");
}

TEST(CharsetTest, OemAndAnsiConversions) {
  struct Case {
    uint8_t oem;
    uint8_t ansi;
  } exact[] = {{0x81, 0xFC}, {0x84, 0xE4}, {0x9C, 0xA3}, {0xE1, 0xDF}, {0xF8, 0xB0}, {0x41, 0x41}};
  // These pairs must hold in both directions; the look-alikes below are checked in one direction.
  for (auto c : exact) {
    EXPECT_EQ(oemToAnsi(c.oem), c.ansi);
    EXPECT_EQ(ansiToOem(c.ansi), c.oem);
  }
  EXPECT_EQ(oemToAnsi(0xC4), '-');  // box drawing look-alikes
  EXPECT_EQ(oemToAnsi(0xB3), '|');
  EXPECT_EQ(oemToAnsi(0xDA), '+');
  EXPECT_EQ(ansiToOem(0xC0), 'A');  // no capital A grave in code page 437
  EXPECT_EQ(glyphFromOem(0x01), U'\u263A');
}

TEST(CharsetTest, AnsiCase) {
  // 0xFF maps to 0x9F, outside the usual distance of 0x20. The division sign 0xF7 and the sharp s
  // 0xDF have no capital byte and stay as they are.
  EXPECT_EQ(ansiUpper("abc\xE4\xFF\xF7\xDF"), "ABC\xC4\x9F\xF7\xDF");
  EXPECT_EQ(ansiLower("ABC\xC4\x8A\xD7"), "abc\xE4\x9A\xD7");
  EXPECT_TRUE(ansiIsAlpha(0xE9));
  EXPECT_FALSE(ansiIsAlpha('1'));
}

}  // namespace
}  // namespace corvane::charset
