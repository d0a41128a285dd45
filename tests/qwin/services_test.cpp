// The system services that need no window: case conversion in place, the
// DOS/Windows character-set conversions and the version word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qwin/qwin.h"

namespace {

TEST(CharacterSets, CaseConversionsWorkInPlaceAndReturnTheirText) {
  struct Case {
    const char* lower;
    const char* upper;
  } cases[] = {
      {"abc xyz 09", "ABC XYZ 09"},
      {"\xE4\xF6\xFC\xE9\xFE", "\xC4\xD6\xDC\xC9\xDE"},  // ä ö ü é þ
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},          // š œ ž ÿ
      {"", ""},
  };
  for (const Case& k : cases) {
    std::string text = k.lower;
    EXPECT_EQ(QANSIUPPER(text.data()), text.data());
    EXPECT_EQ(text, k.upper);
    EXPECT_EQ(QANSILOWER(text.data()), text.data());
    EXPECT_EQ(text, k.lower);
  }
  // Bytes that are no letters, or have no other case, stay.
  std::string other = "\xDF\xD7\xF7\x80[@]";  // ß × ÷ € and ASCII neighbours of the letters
  QANSIUPPER(other.data());
  EXPECT_EQ(other, "\xDF\xD7\xF7\x80[@]");
  QANSILOWER(other.data());
  EXPECT_EQ(other, "\xDF\xD7\xF7\x80[@]");
  // Conversion stops at the NUL.
  char tail[] = "ab\0cd";
  QANSIUPPER(tail);
  EXPECT_EQ(std::string(tail, 5), std::string("AB\0cd", 5));
  EXPECT_EQ(QANSIUPPER(nullptr), nullptr);
  EXPECT_EQ(QANSILOWER(nullptr), nullptr);
}

TEST(CharacterSets, OemAndAnsiConvertIntoACopyOrInPlace) {
  // OEM: ä ü é Ä ß, box drawing, a shade, ASCII.
  const std::string oem = "\x84\x81\x82\x8E\xE1\xC4\xB3\xB0 A~";
  const std::string ansi = "\xE4\xFC\xE9\xC4\xDF-|# A~";
  char out[32];
  std::memset(out, 'x', sizeof out);
  QOEMTOANSI(oem.c_str(), out);
  EXPECT_EQ(std::string(out), ansi);
  EXPECT_EQ(out[ansi.size() + 1], 'x');  // nothing written after the NUL

  std::string back = ansi;
  QANSITOOEM(back.data(), back.data());
  // The letters come back; box drawing and shades were look-alikes already.
  EXPECT_EQ(back, std::string("\x84\x81\x82\x8E\xE1") + "-|# A~");

  std::string text = oem;
  QOEMTOANSI(text.data(), text.data());
  EXPECT_EQ(text, ansi);

  // Characters DOS lacks take their base letter or '?'.
  char dos[8];
  QANSITOOEM("\xC3\xF5\x80", dos);  // Ã õ €
  EXPECT_EQ(std::string(dos), "Ao?");

  // Null pointers change nothing.
  std::memset(out, 'x', sizeof out);
  QOEMTOANSI(nullptr, out);
  QANSITOOEM(nullptr, out);
  QOEMTOANSI("abc", nullptr);
  QANSITOOEM("abc", nullptr);
  EXPECT_EQ(out[0], 'x');
}

TEST(Version, WindowsThreeTenOnDosFive) {
  const uint32_t v = QGETVERSION();
  EXPECT_EQ(v, static_cast<uint32_t>(QWIN_VERSION));
  EXPECT_GE(v & 0xFF, 3u);            // major
  EXPECT_EQ((v >> 8) & 0xFF, 10u);    // minor
  EXPECT_EQ(v >> 16, 0x0500u);        // DOS 5.00
}

}  // namespace
