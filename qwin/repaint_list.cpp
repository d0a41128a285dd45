/*
 * Packs drawing records into one growable word array that can be walked to repaint a window.
 * append writes at the end, and recordAt decodes the record at an offset, the next one lying at
 * offset plus size. Both use fieldCount, so writer and reader agree on where the fields end.
 * Growing, clearing or dropping the front makes the pointers in an earlier Record stale.
 */
#include "qwin/repaint_list.h"

#include <algorithm>
#include <cstring>

namespace qwin {

int fieldCount(uint16_t kind) {
  switch (kind) {
    case kTextRecord: return 3;
    case kFontRecord: return 5;
    case kMoveRecord: return 2;
    case kLineRecord: return 2;
    case kRectRecord: return 4;
    case kArcRecord: return 6;
    case kPieRecord: return 5;
    case kStyleRecord: return 5;
    case kBitmapRecord: return 3;
    default: return -1;
  }
}

bool carriesText(uint16_t kind) { return kind == kTextRecord || kind == kBitmapRecord; }

bool RepaintList::append(uint16_t kind, const int16_t* fields, int count, const char* text) {
  if (count != fieldCount(kind)) return false;
  const bool withText = carriesText(kind);
  const int n = withText ? fields[2] : 0;
  if (n < 0 || (withText && n > 0 && text == nullptr)) return false;
  const uint32_t s = static_cast<uint32_t>(n / 2);
  // The fixed 8 covers the longest record without text, 7 words, and the 5 words a text needs
  // besides s. A long text can need several steps, hence the loop.
  while (length_ + 8 + s > capacity()) {
    const uint32_t grown = capacity() + kStepWords;
    if (grown > kMaxWords) return false;
    words_.resize(grown, 0);
  }
  uint16_t* at = words_.data() + length_;
  at[0] = kind;
  for (int i = 0; i < count; ++i) at[1 + i] = static_cast<uint16_t>(fields[i]);
  uint32_t size = 1 + static_cast<uint32_t>(count);
  if (withText) {
    // The characters, a NUL and a pad byte if needed: n/2 + 1 words.
    auto* bytes = reinterpret_cast<char*>(at + size);
    std::memcpy(bytes, text, static_cast<size_t>(n));
    bytes[n] = 0;
    // With n = 4, text and NUL take 5 bytes and a sixth is cleared; with n = 5 they fill all 6.
    // Both give s + 1 = 3 words.
    if ((n & 1) == 0) bytes[n + 1] = 0;
    size += s + 1;
  }
  length_ += size;
  return true;
}

void RepaintList::clear() {
  std::vector<uint16_t>().swap(words_);
  length_ = 0;
}

void RepaintList::dropFront(uint32_t words) {
  if (words >= length_) {
    clear();
    return;
  }
  // With length 10 and words 3, words 3 to 9 move to 0 to 6, then 7 to 9 are cleared to keep the
  // words past the length zero.
  std::copy(words_.begin() + words, words_.begin() + length_, words_.begin());
  std::fill(words_.begin() + (length_ - words), words_.begin() + length_, uint16_t{0});
  length_ -= words;
}

bool RepaintList::recordAt(uint32_t offset, Record* out) {
  if (offset >= length_) return false;
  uint16_t* at = words_.data() + offset;
  const int k = fieldCount(at[0]);
  // The fields must lie within the length before fields[2] can be read as the text length below.
  if (k < 0 || offset + 1 + static_cast<uint32_t>(k) > length_) return false;
  out->kind = at[0];
  out->fields = reinterpret_cast<const int16_t*>(at + 1);
  out->offset = offset;
  out->size = 1 + static_cast<uint32_t>(k);
  out->text = nullptr;
  out->textLength = 0;
  if (carriesText(out->kind)) {
    const int n = out->fields[2];
    if (n < 0) return false;
    out->size += static_cast<uint32_t>(n / 2) + 1;
    if (offset + out->size > length_) return false;
    out->text = reinterpret_cast<char*>(at + 1 + k);
    out->textLength = n;
  }
  return true;
}

}  // namespace qwin
