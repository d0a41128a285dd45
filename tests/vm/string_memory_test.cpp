#include "vm/string_memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvane {
namespace {

class StringMemoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<StringMemory> mem = std::make_unique<StringMemory>();
  uint16_t put(const std::string& s) {
    uint16_t ref = mem->alloc(static_cast<uint32_t>(s.size() + 1));
    mem->write(ref, s);
    return ref;
  }
};

TEST_F(StringMemoryTest, BlocksComeFromTheTailOfTheFirstChunk) {
  // 5 bytes take (5 + 3) / 4 + 1 = 3 units; the first chunk is 256 units and
  // the block is cut from its end.
  uint16_t a = mem->alloc(5);
  EXPECT_EQ(a, StringMemory::kHeapBase + 4 * (256 - 3) + 4);
  EXPECT_EQ(mem->blockCapacity(a), 8u);
  uint16_t b = mem->alloc(5);
  EXPECT_EQ(b, a - 12);
}

TEST_F(StringMemoryTest, ReleasedBlocksMergeAndAreReused) {
  uint16_t a = put("alpha"), b = put("beta"), c = put("gamma");
  EXPECT_EQ(mem->text(b), "beta");
  mem->free(b);
  mem->free(a);
  mem->free(c);  // all three merge back into the one chunk
  uint16_t big = mem->alloc(4 * 250);
  EXPECT_NE(big, 0);
  EXPECT_EQ(big, StringMemory::kHeapBase + 4 * 5 + 4);  // 256 - 251 units left below
}

TEST_F(StringMemoryTest, ExhaustionFailsAndBogusReleasesAreIgnored) {
  int n = 0;
  while (mem->alloc(255) != 0) ++n;
  // 65 units a block; 24 chunks of 256 units fit, each holding 3 blocks
  // (with 61 units left over in each chunk, too small to serve a request).
  EXPECT_EQ(n, 24 * 3);
  mem->free(12345);  // not the start of a block: ignored
  mem->free(0);
  mem->free(StringMemory::kTempBase);
  EXPECT_EQ(mem->alloc(255), 0);
  mem->resetHeap();
  EXPECT_NE(mem->alloc(255), 0);
}

TEST_F(StringMemoryTest, ReadsStopAt255CharactersAndAtTheRegionEnd) {
  auto t = mem->acquireTemp();
  std::string longText(300, 'x');
  mem->write(t.ref, longText);
  EXPECT_EQ(mem->text(t.ref).size(), 255u);
  // A reference into the last bytes of the constant space never reads on
  // into the string space.
  uint16_t nearEnd = StringMemory::kConstBase + StringMemory::kConstSize - 3;
  mem->bytes()[nearEnd] = 'a';
  mem->bytes()[nearEnd + 1] = 'b';
  mem->bytes()[nearEnd + 2] = 'c';
  mem->bytes()[nearEnd + 3] = 'd';
  EXPECT_EQ(mem->text(nearEnd), "abc");
  EXPECT_EQ(mem->text(0), "");
}

TEST_F(StringMemoryTest, TemporariesAreDistinctUntilReset) {
  uint16_t mark = mem->tempMark();
  auto a = mem->acquireTemp();
  auto b = mem->acquireTemp();
  EXPECT_NE(a.ref, b.ref);
  EXPECT_TRUE(StringMemory::isTemp(a.ref));
  mem->resetTemps(mark);
  EXPECT_EQ(mem->acquireTemp().ref, a.ref);
  for (int i = 1; i < StringMemory::kTempCount; ++i) EXPECT_NE(mem->acquireTemp().ref, 0);
  auto none = mem->acquireTemp();
  EXPECT_EQ(none.ref, 0);
  none.data[0] = 'z';  // the sink takes writes harmlessly
}

}  // namespace
}  // namespace corvane
