// The repaint list of an output window: every text string and drawing
// operation, recorded so that the window can be painted again at any time.
//
// Records lie back to back in 16-bit words from word 0 to the length:
//
//   word 0      kind (RecordKind)
//   words 1..k  the kind's k fields, 16-bit signed
//   then        for text and bitmap records: the n characters (n is the
//               third field) and one NUL byte, two bytes a word in memory
//               order, padded to a whole word
//
//   kind          fields                                     size in words
//   1  text       x, y, n                                    5 + n/2
//   2  font       height, width, weight, flags, family word  6
//   4  move       x, y                                       3
//   5  line       x, y                                       3
//   6  rectangle  x, y, width, height                        5
//   7  arc        x, y, rx, ry, start, end                   7
//   8  pie        x, y, r, start, end                        6
//   9  style      fg, bg (negative: transparent), pen, hatch, width   6
//   10 bitmap     x, y, n                                    5 + n/2
//
// The list grows in steps of 1024 words: a record is appended when length
// + 8 + n/2 fits the capacity, else the capacity grows first. The length and
// capacity are 32-bit, so a list may hold far more than 64 KB.
#pragma once

#include <cstdint>
#include <vector>

namespace qwin {

enum RecordKind : uint16_t {
  kTextRecord = 1,
  kFontRecord = 2,
  kMoveRecord = 4,
  kLineRecord = 5,
  kRectRecord = 6,
  kArcRecord = 7,
  kPieRecord = 8,
  kStyleRecord = 9,
  kBitmapRecord = 10,
};

// Fields after the kind word (the characters not counted); -1 for a kind
// that does not exist.
int fieldCount(uint16_t kind);
bool carriesText(uint16_t kind);

// One record as the walk sees it.
struct Record {
  uint16_t kind = 0;
  const int16_t* fields = nullptr;  // fieldCount(kind) values
  char* text = nullptr;             // text and bitmap records; NUL-terminated
  int textLength = 0;               // the stored character count
  uint32_t offset = 0;              // word position of the kind word
  uint32_t size = 0;                // words
};

class RepaintList {
 public:
  static constexpr uint32_t kStepWords = 1024;
  // The largest list (16 MiB); a record that would need more is dropped.
  static constexpr uint32_t kMaxWords = 8u << 20;
  // The longest text a record carries (its count is a 16-bit field).
  static constexpr int kMaxText = 32767;

  // Appends a record of `kind` with its fields; text and bitmap records take
  // the n characters of `text` (n is fields[2]). False when the record was
  // dropped because the list cannot grow.
  bool append(uint16_t kind, const int16_t* fields, int count, const char* text = nullptr);
  // Back to no block at all: length and capacity 0.
  void clear();
  // Removes the first `words` words (whole records), keeping what follows.
  void dropFront(uint32_t words);

  uint32_t length() const { return length_; }
  uint32_t capacity() const { return static_cast<uint32_t>(words_.size()); }
  const uint16_t* words() const { return words_.data(); }

  // The record at word `offset`; false at the end, at a kind that does not
  // exist or at a record that would run past the length.
  bool recordAt(uint32_t offset, Record* out);
  // Calls f(Record&) for every record in order; f returns false to stop.
  template <class F>
  void forEach(F f) {
    Record r;
    for (uint32_t at = 0; recordAt(at, &r); at += r.size) {
      if (!f(r)) return;
    }
  }

 private:
  std::vector<uint16_t> words_;  // sized to the capacity, zero beyond the length
  uint32_t length_ = 0;
};

}  // namespace qwin
