/*
 * Finds an identifier in the sorted keyword table by binary search, with compile-time checks that
 * keep the table fit for it. A row out of order, a duplicate text or a lacking end row stops the
 * build. findKeywordEnd gives the bound that findKeyword takes as endRow.
 */
#include "compiler/keywords.h"

#include <cstring>

namespace corvane::compiler {
namespace {

constexpr int compareText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    auto x = static_cast<unsigned char>(*a);
    auto y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

constexpr int endRowOf(const std::array<KeywordRow, kKeywordRows>& table) {
  for (int i = 0; i < kKeywordRows; ++i) {
    if (table[static_cast<size_t>(i)].text[0] == kKeywordEndText[0]) return i;
  }
  return kKeywordRows - 1;
}

constexpr bool sortedBeforeEnd(const std::array<KeywordRow, kKeywordRows>& table) {
  int end = endRowOf(table);
  for (int i = 1; i < end; ++i) {
    if (compareText(table[static_cast<size_t>(i - 1)].text, table[static_cast<size_t>(i)].text) >= 0)
      return false;
  }
  return true;
}

static_assert(sortedBeforeEnd(kKeywordTable), "keyword rows must stay in ascending byte order");
static_assert(endRowOf(kKeywordTable) < kKeywordRows - 1 || kKeywordTable.back().text[0] == '#',
              "the keyword table needs its end row");

}  // namespace

int findKeywordEnd() { return endRowOf(kKeywordTable); }

int findKeyword(std::string_view text, int endRow) {
  if (text.size() >= sizeof(KeywordRow::text)) return -1;  // no keyword is that long
  char key[sizeof(KeywordRow::text)] = {};
  std::memcpy(key, text.data(), text.size());
  int low = 0;
  int high = endRow;
  // The end row can be probed, but only once low and high both stand on it; a letter sorts above
  // '#', so low then passes high and the result is -1.
  while (low <= high) {
    int middle = (low + high) / 2;
    int cmp = compareText(key, kKeywordTable[static_cast<size_t>(middle)].text);
    if (cmp == 0) return middle;
    if (cmp > 0) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

}  // namespace corvane::compiler
