// The plain parts of qwin, without windows: the repaint list's word format
// and growth, the scroll arithmetic, the style values and the points of
// arcs. The colour and font family tables are covered by what the drawing
// tests see on the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win_defs.h"
#include "qwin/repaint_list.h"
#include "qwin/scroll_math.h"
#include "qwin/style.h"

namespace qwin {
namespace {

using namespace corvane::win;
using Words = std::vector<uint16_t>;

// A copy in a vector lets gtest compare a whole list at once and print both sides when they
// differ.
Words wordsOf(const RepaintList& list) { return Words(list.words(), list.words() + list.length()); }

// Each case gets a list of its own, so its record starts at word 0. A negative field is stored as
// its 16-bit two's complement, so -20 becomes 0xFFEC. Text follows the fields two characters to a
// word, the first in the low byte, with a NUL and then padding to a full word: "abc" takes two
// words, "ab" also two because its NUL needs a new one, and "" still takes one.
TEST(RepaintList, EveryKindIsItsKindWordFieldsAndPaddedText) {
  struct Case {
    uint16_t kind;
    std::vector<int16_t> fields;
    const char* text;
    Words words;
  } cases[] = {
      {kTextRecord, {10, -20, 3}, "abc", {1, 10, 0xFFEC, 3, 'a' | 'b' << 8, 'c'}},
      {kTextRecord, {0, 0, 2}, "ab", {1, 0, 0, 2, 'a' | 'b' << 8, 0}},
      {kTextRecord, {0, 0, 0}, "", {1, 0, 0, 0, 0}},
      {kFontRecord, {20, 0, 700, 1, 0x0020}, nullptr, {2, 20, 0, 700, 1, 0x0020}},
      {kMoveRecord, {1, 2}, nullptr, {4, 1, 2}},
      {kLineRecord, {-1, 3}, nullptr, {5, 0xFFFF, 3}},
      {kRectRecord, {1, 2, -3, 4}, nullptr, {6, 1, 2, 0xFFFD, 4}},
      {kArcRecord, {1, 2, 3, 4, 0, 90}, nullptr, {7, 1, 2, 3, 4, 0, 90}},
      {kPieRecord, {1, 2, 3, 45, 180}, nullptr, {8, 1, 2, 3, 45, 180}},
      {kStyleRecord, {4, -7, 2, 5, 3}, nullptr, {9, 4, 0xFFF9, 2, 5, 3}},
      {kBitmapRecord, {5, 6, 5}, "a.bmp", {10, 5, 6, 5, 'a' | '.' << 8, 'b' | 'm' << 8, 'p'}},
  };
  for (const Case& k : cases) {
    RepaintList list;
    ASSERT_TRUE(list.append(k.kind, k.fields.data(), static_cast<int>(k.fields.size()), k.text));
    EXPECT_EQ(wordsOf(list), k.words) << "kind " << k.kind;
    // Reading the record back checks the other direction: its size must count the kind word, the
    // fields and the padded text, while textLength leaves out the NUL and the padding.
    Record r;
    ASSERT_TRUE(list.recordAt(0, &r));
    EXPECT_EQ(r.size, k.words.size());
    if (k.text) {
      EXPECT_EQ(std::string(r.text, static_cast<size_t>(r.textLength)), k.text);
    }
  }
}

// Kind 3 lies inside the range of used numbers and 11 just above it, so a plain range check would
// not be enough. The other two calls use valid kinds, one with a field too many and one without
// the text it needs.
TEST(RepaintList, RefusesKindsAndFieldCountsThatDoNotExist) {
  RepaintList list;
  const int16_t f[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(list.append(3, f, 2));
  EXPECT_FALSE(list.append(11, f, 2));
  EXPECT_FALSE(list.append(kMoveRecord, f, 3));
  EXPECT_FALSE(list.append(kTextRecord, f, 3, nullptr));
  // A refused append must leave nothing behind, not even a kind word.
  EXPECT_EQ(list.length(), 0u);
}

// A move takes 3 words. The 339th is added at length 1014, where 1014 + 8 = 1022 still fits into
// 1024. The 340th finds 1017 + 8 = 1025 and takes the list to 2048.
TEST(RepaintList, GrowsInStepsOf1024WordsWithEightWordsToSpare) {
  RepaintList list;
  EXPECT_EQ(list.capacity(), 0u);
  const int16_t move[2] = {0, 0};
  // 339 moves fill 1017 words: the next one needs 1017 + 8 > 1024.
  for (int i = 0; i < 339; ++i) list.append(kMoveRecord, move, 2);
  EXPECT_EQ(list.length(), 1017u);
  EXPECT_EQ(list.capacity(), 1024u);
  list.append(kMoveRecord, move, 2);
  EXPECT_EQ(list.capacity(), 2048u);
  // A record longer than a step grows the list as far as it needs.
  const std::string text(5000, 'x');
  const int16_t fields[3] = {0, 0, 5000};
  ASSERT_TRUE(list.append(kTextRecord, fields, 3, text.c_str()));
  // The text record is one kind word, three fields and 5001 bytes padded to 2501 words, 2505 in
  // all. With the 1020 words of the 340 moves that makes 3525, and the next multiple of 1024 is
  // 4096.
  EXPECT_EQ(list.length(), 1020u + 5 + 2500);
  EXPECT_EQ(list.capacity(), 4096u);
  int records = 0;
  // The callback returns true to go on to the next record; the comma expression counts and then
  // yields it.
  list.forEach([&](Record&) { return ++records, true; });
  EXPECT_EQ(records, 341);
  list.clear();
  EXPECT_EQ(list.length(), 0u);
  EXPECT_EQ(list.capacity(), 0u);
}

TEST(RepaintList, ListBeyond64KWordsAndARecordThatNoLongerFitsIsDropped) {
  RepaintList list;
  const std::string text(RepaintList::kMaxText, 'y');
  const int16_t fields[3] = {0, 0, RepaintList::kMaxText};
  uint32_t appended = 0;
  while (list.append(kTextRecord, fields, 3, text.c_str())) ++appended;
  const uint32_t size = 5 + RepaintList::kMaxText / 2;
  // A record is accepted as long as the current length plus 8 plus half the text length stays
  // within kMaxWords. The lengths tried are 0, size, 2 * size and so on, so the division gives the
  // last accepted multiple and the + 1 counts the append at length 0.
  EXPECT_EQ(appended, (RepaintList::kMaxWords - 8 - RepaintList::kMaxText / 2) / size + 1);
  EXPECT_EQ(list.length(), appended * size);
  EXPECT_LE(list.capacity(), RepaintList::kMaxWords);
  // What is there stays readable.
  Record r;
  ASSERT_TRUE(list.recordAt(list.length() - size, &r));
  EXPECT_EQ(r.textLength, RepaintList::kMaxText);
}

// The cases show a line as 32 and a page as the full page size: from 40 a line up gives 8, from
// 100 a page down gives 180. Results are held between 0 and the limit, so 190 + 32 ends at 200.
TEST(ScrollMath, EachCodeFromAPosition) {
  struct Case {
    uint16_t code;
    int pos, limit, page, thumb;
    int want;  // -1: no move at all
  } cases[] = {
      {SB_LINEUP, 40, 200, 80, 0, 8},         {SB_LINEUP, 10, 200, 80, 0, 0},
      {SB_LINEDOWN, 40, 200, 80, 0, 72},      {SB_LINEDOWN, 190, 200, 80, 0, 200},
      {SB_PAGEUP, 100, 200, 80, 0, 20},       {SB_PAGEUP, 50, 200, 80, 0, 0},
      {SB_PAGEDOWN, 100, 200, 80, 0, 180},    {SB_PAGEDOWN, 150, 200, 80, 0, 200},
      {SB_THUMBPOSITION, 0, 200, 80, 77, 77}, {SB_THUMBPOSITION, 0, 200, 80, 900, 200},
      {SB_TOP, 150, 200, 80, 0, 0},           {SB_BOTTOM, 10, 200, 80, 0, 200},
      {SB_THUMBTRACK, 10, 200, 80, 50, -1},   {SB_ENDSCROLL, 10, 200, 80, 0, -1},
      {99, 10, 200, 80, 0, -1},
  };
  for (const Case& k : cases) {
    const std::optional<int16_t> got = scrollTarget(k.code, k.pos, k.limit, k.page, k.thumb);
    // A target is never below 0, so -1 can stand for the empty optional without being mistaken for
    // a position.
    EXPECT_EQ(got ? *got : -1, k.want) << "code " << k.code << " from " << k.pos;
  }
  EXPECT_EQ(rangeMaximum(500, 184), 316);
  // Contents smaller than the window would give 100 - 184 = -84; the maximum stops at 0, which
  // leaves nothing to scroll.
  EXPECT_EQ(rangeMaximum(100, 184), 0);
}

// A foreground ends up in 0 to 7, so 12 becomes 7 and -3 becomes 0, while a background may go down
// to -7. Negative backgrounds are real values, so colours have a keep marker of their own. A kept
// value comes from `current`, as pen 1, hatch 2 and width 4 do in the last case.
TEST(Style, KeepMarkersAndClamps) {
  const StyleValues current{3, 5, 1, 2, 4};
  struct Case {
    int fg, bg, pen, hatch, width;
    StyleValues want;
  } cases[] = {
      {12, 0, 0, 0, 1, {7, 0, 0, 0, 1}},
      {-3, -9, 0, 0, 1, {0, -7, 0, 0, 1}},
      {kKeepColour, kKeepColour, 2, 5, 3, {3, 5, PS_DOT, 5, 3}},
      {1, 2, kKeep, kKeep, kKeep, {1, 2, 1, 2, 4}},
  };
  for (const Case& k : cases) {
    const StyleValues v = resolveStyle(current, k.fg, k.bg, k.pen, k.hatch, k.width);
    EXPECT_EQ(v.foreground, k.want.foreground);
    EXPECT_EQ(v.background, k.want.background);
    EXPECT_EQ(v.penStyle, k.want.penStyle);
    EXPECT_EQ(v.hatch, k.want.hatch);
    EXPECT_EQ(v.penWidth, k.want.penWidth);
  }
}

// Angle 0 lies on the positive y axis and 90 on the positive x axis, so the offset is rx * sin and
// ry * cos. At 45 degrees with radius 50 that is 35.36, rounded to 35, and -90 gives the same
// point as 270 would.
TEST(Style, ArcPoints) {
  struct Case {
    int rx, ry, degrees;
    Point want;
  } arcs[] = {
      {50, 30, 0, {0, 30}},   {50, 30, 90, {50, 0}},   {50, 30, 180, {0, -30}},
      {50, 30, 270, {-50, 0}}, {50, 50, 45, {35, 35}}, {50, 50, -90, {-50, 0}},
  };
  for (const Case& k : arcs) EXPECT_EQ(arcOffset(k.rx, k.ry, k.degrees), k.want) << k.degrees;
}

}  // namespace
}  // namespace qwin
