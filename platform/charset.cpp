/*
 * Converts text between Windows-1252, code page 437 and UTF-8, and changes the case of
 * Windows-1252 letters. Unicode code points are the common ground: constant tables lead from bytes
 * to code points, and ansiFromUnicode searches the way back. The UTF-8 functions walk the text one
 * sequence at a time through a strict decoder, and differ in whether they stop at a bad sequence
 * or put a question mark in its place. Conversions between the two byte sets go through a pair of
 * 256-entry tables, built on first use from the same constants and not changed afterwards.
 */
#include "platform/charset.h"

#include <array>

namespace corvane::charset {
namespace {

// Windows-1252 0x80..0x9F (the rest is Latin-1).
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code page 437 0x80..0xFF.
constexpr std::array<char16_t, 128> kOemHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Glyphs a DOS screen shows for 0x00..0x1F.
constexpr std::array<char16_t, 32> kOemControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Look-alikes in Windows-1252 for code page 437 characters it lacks.
char lookAlikeOfOem(char32_t c) {
  switch (c) {
    case 0x2502: case 0x2551: return '|';
    case 0x2500: case 0x2550: return '-';
    case 0x2591: case 0x2592: case 0x2593: case 0x2588: case 0x2584:
    case 0x258C: case 0x2590: case 0x2580: case 0x25A0: return '#';
    case 0x03B1: return 'a';
    case 0x0393: return 'G';
    case 0x03C0: return 'p';
    case 0x03A3: return 'S';
    case 0x03C3: return 's';
    case 0x03C4: return 't';
    case 0x03A6: return 'F';
    case 0x0398: return 'T';
    case 0x03A9: return 'O';
    case 0x03B4: return 'd';
    case 0x221E: return '8';
    case 0x03C6: return 'f';
    case 0x03B5: return 'e';
    case 0x2229: return 'n';
    case 0x2261: case 0x2265: case 0x2264: case 0x2248: return '=';
    case 0x2320: case 0x2321: return '|';
    case 0x2219: return '.';
    case 0x221A: return 'v';
    case 0x207F: return 'n';
    case 0x20A7: return 'P';
    case 0x2310: return '-';
    default: break;
  }
  if (c >= 0x2500 && c <= 0x257F) return '+';  // corners and junctions
  return '?';
}

// Base letters of the accented Latin-1 letters 0xC0..0xFF.
constexpr char kLatin1Base[65] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"   // C0..DF
    "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // E0..FF

// The passes of the constructor depend on their order: exact pairs first, then base letters for
// the places still open, then single substitutes. toAnsi and toOem are not inverses, because
// several characters can share one substitute.
struct OemTables {
  std::array<uint8_t, 256> toAnsi{};
  std::array<uint8_t, 256> toOem{};
  OemTables() {
    for (int b = 0; b < 256; ++b) {
      toAnsi[b] = static_cast<uint8_t>(b);
      // In the upper half '?' also marks a byte that has no counterpart yet; the base letter pass
      // tests for it.
      toOem[b] = b < 0x80 ? static_cast<uint8_t>(b) : static_cast<uint8_t>('?');
    }
    for (int b = 0x80; b < 0x100; ++b) {
      char32_t u = kOemHigh[b - 0x80];
      uint8_t a;
      // An exact match fills both directions: OEM 0x81 is U+00FC, so toAnsi[0x81] is 0xFC and
      // toOem[0xFC] is 0x81. A look-alike fills one direction: OEM 0xB3 becomes '|', but '|' still
      // converts to itself.
      if (ansiFromUnicode(u, &a)) {
        toAnsi[b] = a;
        toOem[a] = static_cast<uint8_t>(b);
      } else {
        toAnsi[b] = static_cast<uint8_t>(lookAlikeOfOem(u));
      }
    }
    // Windows-1252 letters code page 437 lacks take their base letter.
    for (int a = 0xC0; a < 0x100; ++a) {
      // ANSI 0xC0 has no code page 437 byte and takes kLatin1Base[0] = 'A'; 0xC7 already has its
      // exact byte 0x80 and keeps it.
      if (toOem[a] == '?') toOem[a] = static_cast<uint8_t>(kLatin1Base[a - 0xC0]);
    }
    const std::pair<uint8_t, char> extra[] = {
        {0x8A, 'S'}, {0x9A, 's'}, {0x8E, 'Z'}, {0x9E, 'z'}, {0x9F, 'Y'},
        {0x8C, 'O'}, {0x9C, 'o'}, {0x91, '\''}, {0x92, '\''}, {0x93, '"'},
        {0x94, '"'}, {0x96, '-'}, {0x97, '-'}, {0x85, '.'}, {0x8B, '<'},
        {0x9B, '>'}, {0x88, '^'}, {0x98, '~'}, {0xA9, 'c'}, {0xAE, 'r'}};
    // These bytes lie outside 0xC0..0xFF, so the loop above does not reach them. Bytes with
    // neither an exact match nor an entry here, such as 0x80, stay '?'.
    for (auto [a, o] : extra) toOem[a] = static_cast<uint8_t>(o);
  }
};

const OemTables& oemTables() {
  // Built at the first call, when the constant tables it reads are certainly ready, even if that
  // call comes from another file's static initialiser.
  static const OemTables tables;
  return tables;
}

void appendUtf8(std::string& out, char32_t c) {
  // The branch fixes the number of bytes; the lead byte takes the top bits and every further byte
  // six more. U+20AC takes the three-byte branch and becomes E2 82 AC.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t decodeUtf8(std::string_view s, size_t i, char32_t* c) {
  // The caller must pass i < s.size(). *c is written on success alone, so it must not be read
  // after a result of 0.
  auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    *c = b0;
    return 1;
  }
  size_t len;
  char32_t v;
  // Smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to 0,
  // which is below 0x80.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) { len = 2; v = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; v = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; v = b0 & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
  // the view.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  // Surrogate halves and values above 0x10FFFF are not valid in UTF-8, even when their bit pattern
  // is well formed.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *c = v;
  return len;
}

}  // namespace

char32_t unicodeFromAnsi(uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return kAnsiHigh[b - 0x80];
  return b;
}

char32_t unicodeFromOem(uint8_t b) { return b < 0x80 ? b : kOemHigh[b - 0x80]; }

char32_t glyphFromOem(uint8_t b) {
  if (b < 0x20) return kOemControlGlyphs[b];
  if (b == 0x7F) return 0x2302;
  return unicodeFromOem(b);
}

bool ansiFromUnicode(char32_t c, uint8_t* out) {
  // 0x80..0x9F is left to the table, where position and code point mostly differ: U+20AC is at
  // index 0 and gives byte 0x80. U+0080 itself is not in the table and fails.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *out = static_cast<uint8_t>(c);
    return true;
  }
  for (size_t i = 0; i < kAnsiHigh.size(); ++i) {
    if (kAnsiHigh[i] == c) {
      *out = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string utf8FromAnsi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) appendUtf8(out, unicodeFromAnsi(static_cast<uint8_t>(ch)));
  return out;
}

bool ansiFromUtf8(std::string_view utf8, std::string* out, size_t* badOffset) {
  out->clear();
  out->reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    size_t len = decodeUtf8(utf8, i, &c);
    uint8_t b;
    // The length test must come first, since c is not set when decoding fails. For "a" followed by
    // U+03A9 the function stops with *badOffset = 1 and "a" in *out.
    if (len == 0 || !ansiFromUnicode(c, &b)) {
      if (badOffset) *badOffset = i;
      return false;
    }
    *out += static_cast<char>(b);
    i += len;
  }
  return true;
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    size_t len = decodeUtf8(bytes, i, &c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string ansiFromUtf8Lossy(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    size_t len = decodeUtf8(utf8, i, &c);
    uint8_t b;
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    out += ansiFromUnicode(c, &b) ? static_cast<char>(b) : '?';
    i += len;
  }
  return out;
}

uint8_t oemToAnsi(uint8_t b) { return oemTables().toAnsi[b]; }
uint8_t ansiToOem(uint8_t b) { return oemTables().toOem[b]; }

std::string oemToAnsi(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(oemToAnsi(static_cast<uint8_t>(c)));
  return out;
}

std::string ansiToOem(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ansiToOem(static_cast<uint8_t>(c)));
  return out;
}

uint8_t ansiUpper(uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 32);
  // Capital and small letters are 32 apart here too. 0xF7 is the division sign and would turn into
  // 0xD7, the multiplication sign. 0xFF is outside the range because its capital is 0x9F, handled
  // below.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<uint8_t>(b - 32);
  switch (b) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return b;
  }
}

uint8_t ansiLower(uint8_t b) {
  if (b >= 'A' && b <= 'Z') return static_cast<uint8_t>(b + 32);
  // The range ends at 0xDE because 0xDF (ß) plus 32 would give 0xFF, a different letter.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<uint8_t>(b + 32);
  switch (b) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return b;
  }
}

bool ansiIsAlpha(uint8_t b) {
  // A byte that changes in either direction is a letter. The bytes listed are letters without a
  // case partner in this set, which that test cannot find.
  return ansiUpper(b) != b || ansiLower(b) != b || b == 0xDF || b == 0x83 || b == 0xAA ||
         b == 0xB5 || b == 0xBA;
}

std::string ansiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ansiUpper(static_cast<uint8_t>(c)));
  return out;
}

std::string ansiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ansiLower(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace corvane::charset
