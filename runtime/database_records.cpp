// Record types as tables: the layout read from the symbol table, and the
// conversions between a record variable and the record image.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "compiler/symbol_codes.h"
#include "runtime/database.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

// Reads a record type's entries from the symbol table into a layout that gives each field two
// positions: its offset in the record's memory and its offset in the text image. The conversions
// in both directions walk that layout, turning binary integers and reals into column text and
// back, and copying strings with an optional OEM conversion. Fields that do not fit in the bytes
// available are passed over both ways.
constexpr size_t kConversionText = 79;  // the engine's conversion texts, without the NUL
constexpr int kMaxStars = 16;

bool isAsciiAlnum(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

std::string_view entryName(const SymbolEntry& e) {
  return {e.name, strnlen(e.name, sizeof e.name)};
}

// The field text from `text` on, without leading blanks.
std::string_view skipBlanks(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// A field's text read as an integer: leading blanks, a sign, digits up to
// the first other character. *clamped when it lies outside -32768..32767.
int16_t integerFromField(std::string_view text, bool* clamped) {
  text = skipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    // The cap at 2^40 keeps a long run of digits from overflowing, yet stays far outside the
    // 16-bit range, so such text is still clamped: "99999" gives 32767.
    value = std::min<int64_t>(value * 10 + (ch - '0'), int64_t{1} << 40);
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    *clamped = true;
    value = std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                std::numeric_limits<int16_t>::max());
  }
  return static_cast<int16_t>(value);
}

// A field's text read as a real number; 0 when it holds none.
float realFromField(std::string_view text) {
  text = skipBlanks(text);
  // std::from_chars accepts a leading minus but not a plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  (void)end;
  // Text without a number and values beyond double's range give 0, as do "inf" and "nan", which
  // from_chars accepts. With the fixed format an exponent is not read: "1e5" gives 1.
  if (error != std::errc() || !std::isfinite(value)) return 0;
  constexpr double kMax = std::numeric_limits<float>::max();
  // The clamp comes before the cast because converting a double outside float's range is
  // undefined.
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

std::string converted(const QwinExports& qwin, std::string_view text, bool toOem) {
  return toOem ? ansiToOem(qwin, text) : oemToAnsi(qwin, text);
}

}  // namespace

// --- layouts -----------------------------------------------------------------------

uint32_t RecordLayout::imageBytes() const {
  uint32_t bytes = 0;
  for (int i = 0; i < tableFieldCount(); ++i)
    bytes += static_cast<uint32_t>(fields[static_cast<size_t>(i)].width);
  return bytes;
}

// Compares the names as readLayout shortened them, so two entries that differ only after the cut
// collide.
bool RecordLayout::namesCollide() const {
  std::set<std::string> seen;
  for (int i = 0; i < tableFieldCount(); ++i) {
    if (!seen.insert(fields[static_cast<size_t>(i)].name).second) return true;
  }
  return false;
}

// The last character is tested after the cut, and at most one is dropped: ".TOTAL#" gives "TOTAL",
// but ".A__" gives "A_".
std::string tableFieldName(std::string_view entryName) {
  if (!entryName.empty() && entryName[0] == '.') entryName.remove_prefix(1);
  std::string name(entryName.substr(0, kFieldNameMax));
  if (!name.empty() && !isAsciiAlnum(name.back())) name.pop_back();
  return name;
}

// *layout is written only on success; on false the caller's layout is unchanged. The fields are
// the entries that follow the type's own, up to the end marker.
bool readLayout(const SymbolTable& symbols, int typeEntry, RecordLayout* layout) {
  if (typeEntry < 0 || typeEntry >= SymbolTable::kEntries) return false;
  const SymbolEntry& type = symbols.entries[static_cast<size_t>(typeEntry)];
  if (type.kind != compiler::K_RECORD_TYPE) return false;
  RecordLayout l;
  // The type's size is held in two-byte units: 20 there means 40 bytes.
  l.recordBytes = 2u * static_cast<uint16_t>(type.address);
  uint32_t offset = 0, imageOffset = 0;
  for (int i = typeEntry + 1; i < SymbolTable::kEntries; ++i) {
    const SymbolEntry& e = symbols.entries[static_cast<size_t>(i)];
    if (e.kind == compiler::K_RECORD_END) break;
    RecordField f;
    switch (e.kind) {
      case compiler::S_INT_NAME:
        f.kind = RecordField::Kind::Integer;
        f.width = e.address & 0xFF;
        break;
      case compiler::S_REAL_NAME:
        f.kind = RecordField::Kind::Real;
        f.width = e.address & 0xFF;
        // The low byte is the width and the next one the decimals: 0x0208 is a width of 8 with 2
        // decimals.
        f.decimals = (e.address >> 8) & 0xFF;
        break;
      case compiler::S_FIXED_STRING:
        f.kind = RecordField::Kind::Text;
        f.width = static_cast<uint16_t>(e.address);
        break;
      // A filler takes a byte of the record but no column of the image, so the two offsets drift
      // apart here.
      case compiler::K_FILLER: offset += 1; continue;
      default:  // not a record type's entry: the list has ended
        // A break would leave only the switch; moving the index to the end stops the loop.
        i = SymbolTable::kEntries;
        continue;
    }
    f.offset = offset;
    f.imageOffset = imageOffset;
    f.name = tableFieldName(entryName(e));
    // Both offsets advance after the field has taken its own. Widths of 6, 8 and 10 give image
    // offsets 0, 6 and 14.
    offset += f.bytes();
    imageOffset += static_cast<uint32_t>(f.width);
    l.fields.push_back(std::move(f));
  }
  *layout = std::move(l);
  return true;
}

// A variable's type link is the entry right after it, hence the bound on variableEntry + 1. The
// index returned is not checked here; readLayout rejects one that is out of range or not a record
// type.
int recordTypeOf(const SymbolTable& symbols, int variableEntry) {
  if (variableEntry < 0 || variableEntry + 1 >= SymbolTable::kEntries) return -1;
  const SymbolEntry& link = symbols.entries[static_cast<size_t>(variableEntry) + 1];
  if (link.kind != compiler::K_TYPE_LINK) return -1;
  return link.address;
}

// --- conversions ---------------------------------------------------------------------

std::string numberFieldText(const QdbExports& db, std::string_view number, int width,
                            int decimals) {
  if (width <= 0) return {};
  // The engine converts at most kConversionText characters; a wider field
  // gets the same text with more blanks in front.
  std::string text(number.substr(0, kConversionText));
  char field[kConversionText + 1] = {};
  const int room = std::min<int>(width, static_cast<int>(kConversionText));
  if (resultCode(db.QDBATOFLD(text.c_str(), static_cast<int16_t>(room),
                              static_cast<int16_t>(decimals), field)) == 0) {
    std::string out(field, strnlen(field, sizeof field));
    // Blanks go in front, so the number stays right-aligned in a column wider than the engine's
    // text.
    if (out.size() < static_cast<size_t>(width))
      out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
    return out;
  }
  // When the engine refuses the conversion the column shows stars, right-aligned and at most 16: a
  // width of 20 gives 4 blanks and 16 stars, a width of 5 gives 5 stars.
  const int stars = std::min(width, kMaxStars);
  return std::string(static_cast<size_t>(width - stars), ' ') +
         std::string(static_cast<size_t>(stars), '*');
}

void recordToImage(const RecordLayout& layout, const uint8_t* record, uint32_t available,
                   const Conversion& conversion, char* image) {
  // Blanking the whole image first gives skipped fields and short strings their blanks.
  std::memset(image, ' ', layout.imageBytes());
  for (int i = 0; i < layout.tableFieldCount(); ++i) {
    const RecordField& f = layout.fields[static_cast<size_t>(i)];
    if (f.offset + f.bytes() > available) continue;
    const uint8_t* at = record + f.offset;
    std::string text;
    if (f.kind == RecordField::Kind::Integer) {
      int16_t v;
      // Copied bytewise because one-byte fillers can leave a field at an odd address.
      std::memcpy(&v, at, sizeof v);
      text = numberFieldText(conversion.db, std::to_string(v), f.width, 0);
    } else if (f.kind == RecordField::Kind::Real) {
      float v;
      std::memcpy(&v, at, sizeof v);
      // The longest finite float fits: a sign, 39 digits, the point and 6 decimals make 47
      // characters.
      char number[64];
      auto [end, error] = std::to_chars(number, number + sizeof number, static_cast<double>(v),
                                        std::chars_format::fixed, 6);
      text = numberFieldText(
          conversion.db,
          error == std::errc() ? std::string_view(number, static_cast<size_t>(end - number)) : "x",
          f.width, f.decimals);
    } else {
      const char* bytes = reinterpret_cast<const char*>(at);
      // A string ends at its first NUL; whatever the record holds after it does not reach the
      // image.
      text.assign(bytes, strnlen(bytes, static_cast<size_t>(f.width)));
      if (conversion.oem) text = converted(conversion.qwin, text, true);
    }
    std::memcpy(image + f.imageOffset, text.data(),
                std::min<size_t>(text.size(), static_cast<size_t>(f.width)));
  }
}

// False means at least one integer was clamped. The record is still filled, with the limit stored
// in that field; reals that are clamped or unreadable do not change the result.
bool imageToRecord(const RecordLayout& layout, const char* image, const Conversion& conversion,
                   uint8_t* record, uint32_t available) {
  bool clamped = false;
  for (int i = 0; i < layout.tableFieldCount(); ++i) {
    const RecordField& f = layout.fields[static_cast<size_t>(i)];
    // A field that reaches past the available bytes keeps its old value in the record.
    if (f.offset + f.bytes() > available) continue;
    uint8_t* at = record + f.offset;
    std::string_view text(image + f.imageOffset, static_cast<size_t>(f.width));
    if (f.kind == RecordField::Kind::Integer) {
      int16_t v = integerFromField(text, &clamped);
      std::memcpy(at, &v, sizeof v);
    } else if (f.kind == RecordField::Kind::Real) {
      float v = realFromField(text);
      std::memcpy(at, &v, sizeof v);
    } else {
      std::memcpy(at, text.data(), text.size());
      if (conversion.oem) {
        size_t n = strnlen(text.data(), text.size());
        std::string ansi = converted(conversion.qwin, text.substr(0, n), false);
        // The string is first copied at full width, then its part before any NUL is overwritten
        // with the converted text, never by more than the n bytes it had, so the next field is not
        // touched.
        std::memcpy(at, ansi.data(), std::min(ansi.size(), n));
      }
    }
  }
  return !clamped;
}

}  // namespace corvane::runtime
