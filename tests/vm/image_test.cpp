/*
 * Checks the bookkeeping of a program image: variables grow up from word 4, constants down from
 * word 8192, and array blocks last from prepareRun to releaseArrays. Each test builds its own
 * image, so no state carries over.
 */
#include "vm/image.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

TEST(ImageTest, AllocatorsStartAtTheirEnds) {
  auto img = std::make_unique<ProgramImage>();
  img->resetForCompile();
  EXPECT_EQ(img->allocVariableWords(1), 4);   // integer
  EXPECT_EQ(img->allocVariableWords(2), 5);   // real
  EXPECT_EQ(img->allocVariableWords(4), 7);   // double
  EXPECT_EQ(img->allocVariableWords(0), 11);  // next free word, not taken
  EXPECT_EQ(img->allocConstantWords(4), 8188);
  EXPECT_EQ(img->allocConstantWords(1), 8187);
}

TEST(ImageTest, AllocatorsRefuseToMeet) {
  auto img = std::make_unique<ProgramImage>();
  img->resetForCompile();
  EXPECT_NE(img->allocVariableWords(8000), 0);
  EXPECT_EQ(img->allocConstantWords(189), 0);  // 8192 - 189 = 8003 is the last variable
  // 8192 - 188 = 8004 is the word just after the last variable, so this fills the gap exactly and
  // even one more variable word gets 0, the refusal value.
  EXPECT_NE(img->allocConstantWords(188), 0);
  EXPECT_EQ(img->allocVariableWords(1), 0);
}

TEST(ImageTest, CodeAreaGrowsInSteps) {
  auto img = std::make_unique<ProgramImage>();
  img->resetForCompile();
  for (int i = 0; i < 1025; ++i) ASSERT_EQ(img->appendInstruction(OP_NOP, 0, 0, 0), i);
  EXPECT_EQ(img->code.capacity(), 2048u);
}

TEST(ImageTest, ArrayBlocksAreAllocatedPerRun) {
  auto img = std::make_unique<ProgramImage>();
  img->resetForCompile();
  uint16_t desc = img->allocConstantWords(5);
  ASSERT_TRUE(img->registerArray(12, desc));
  ASSERT_TRUE(img->prepareRun());
  // Read before releaseArrays, which zeroes this descriptor word; the saved handle then shows that
  // the block itself is gone.
  uint16_t handle = img->data[desc];
  uint32_t size = 0;
  ASSERT_NE(img->arrays.block(handle, &size), nullptr);
  EXPECT_EQ(size, 12u);
  img->releaseArrays();
  EXPECT_EQ(img->data[desc], 0);
  EXPECT_EQ(img->arrays.block(handle, nullptr), nullptr);
}

TEST(ImageTest, EventTableSearchStopsAtTheFirstFreeEntry) {
  auto img = std::make_unique<ProgramImage>();
  ASSERT_TRUE(img->registerEventHandler(-200, 7));
  EXPECT_EQ(img->events.find(-200), 7);
  EXPECT_EQ(img->events.find(-300), -1);
  // Repeated codes take an entry each, so these fill the table after the first handler.
  for (int i = 1; i < EventTable::kEntries; ++i) ASSERT_TRUE(img->registerEventHandler(1, 1));
  EXPECT_FALSE(img->registerEventHandler(2, 2));
}

}  // namespace
}  // namespace corvane
