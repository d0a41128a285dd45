// Character sets. All text inside the system is Windows-1252 ("ANSI");
// text from DOS programs and OEM fonts is code page 437 ("OEM"). Where text
// crosses to Linux (Qt strings, file names, source files, the clipboard) it
// is converted between Windows-1252 and UTF-8 here. No Qt in this module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::charset {

// Unicode of a Windows-1252 byte. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, so every byte round-trips.
char32_t unicodeFromAnsi(uint8_t b);
// Unicode of a code page 437 byte (0x00..0x7F as ASCII).
char32_t unicodeFromOem(uint8_t b);
// Unicode of a code page 437 byte as a glyph: 0x01..0x1F and 0x7F give the
// symbols a DOS screen shows (smileys, arrows, ...).
char32_t glyphFromOem(uint8_t b);
// The Windows-1252 byte of a code point; false when it has none.
bool ansiFromUnicode(char32_t c, uint8_t* out);

// Windows-1252 bytes to UTF-8.
std::string utf8FromAnsi(std::string_view ansi);
// UTF-8 to Windows-1252. On a code point without a Windows-1252 byte, or on
// invalid UTF-8, returns false and sets *badOffset to its byte offset in the
// input (when given); `out` then holds the text converted so far.
bool ansiFromUtf8(std::string_view utf8, std::string* out, size_t* badOffset = nullptr);
bool isValidUtf8(std::string_view bytes);
// Best effort for text that must not fail (file names, window titles): code
// points without a Windows-1252 byte become '?'.
std::string ansiFromUtf8Lossy(std::string_view utf8);

// DOS <-> Windows character sets. Characters without an exact counterpart
// take a look-alike: box drawing becomes + - |, shades #, Greek letters
// their Latin look-alikes, accented letters their base letter; '?' when
// nothing fits. 0x00..0x7F are unchanged.
uint8_t oemToAnsi(uint8_t b);
uint8_t ansiToOem(uint8_t b);
std::string oemToAnsi(std::string_view s);
std::string ansiToOem(std::string_view s);

// Upper and lower case of the Windows-1252 letters: ASCII, the Latin-1
// letters (not × and ÷; ß has no capital) and Š Œ Ž Ÿ with their small
// forms. Other bytes are unchanged.
uint8_t ansiUpper(uint8_t b);
uint8_t ansiLower(uint8_t b);
bool ansiIsAlpha(uint8_t b);
std::string ansiUpper(std::string_view s);
std::string ansiLower(std::string_view s);

}  // namespace corvane::charset
