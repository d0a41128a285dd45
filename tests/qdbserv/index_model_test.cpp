// The index against a model: random adds and removes checked against a
// std::multimap (which, like the index, keeps equal keys in the order they
// were added), walking every key after each batch and after close and reopen,
// with the integrity check.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "qdbserv/index.h"
#include "tests/qdbserv/index_helpers.h"
#include "tests/qdbserv/memory_fs.h"

namespace {

using qdbtest::bytes;

struct Shape {
  const char* name;
  char type;
  int keyLength;
  int alphabet;  // distinct keys drawn from; small means many duplicates
};

class IndexModel : public testing::TestWithParam<Shape> {};

std::string keyFor(const Shape& shape, int value) {
  if (shape.type == 'N') return qdbtest::numKey(value * 0.5 - 100);
  std::string k = std::to_string(value);
  k.insert(0, 6 - std::min<size_t>(k.size(), 6), '0');
  return qdbtest::textKey(k, shape.keyLength);
}

TEST_P(IndexModel, RandomAddsAndRemovesMatchMultimap) {
  const Shape shape = GetParam();
  qdbtest::MemoryFileSystem fs;
  ASSERT_TRUE(qdb::Index::create(fs, "m.ndx", "K", shape.keyLength, shape.type).isOk());
  std::unique_ptr<qdb::Index> x;
  ASSERT_TRUE(qdb::Index::open(fs, "m.ndx", &x).isOk());

  // Model keys are ordered like the index: numbers as numbers, texts by bytes.
  auto less = [&shape](const std::string& a, const std::string& b) {
    if (shape.type == 'N') return qdb::getDouble(bytes(a)) < qdb::getDouble(bytes(b));
    return a < b;
  };
  std::multimap<std::string, uint32_t, decltype(less)> model(less);
  std::mt19937 rng(12345);
  uint32_t nextRecord = 1;

  auto expectMatches = [&](const std::string& when) {
    std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
    ASSERT_EQ(qdbtest::walkForward(*x), expected) << when;
    ASSERT_EQ(x->checkIntegrity(), "") << when;
  };

  const int batches = 8;
  for (int batch = 0; batch < batches; ++batch) {
    // Grow in early batches, shrink in later ones; the last empties the index
    // (without closing it) before it is filled again below.
    const int adds = batch < batches / 2 ? 700 : 150;
    const int removes = batch == batches - 1 ? static_cast<int>(model.size()) + adds : (batch < batches / 2 ? 250 : 500);
    for (int i = 0; i < adds; ++i) {
      std::string key = keyFor(shape, static_cast<int>(rng() % static_cast<unsigned>(shape.alphabet)));
      ASSERT_TRUE(x->add(bytes(key), nextRecord).isOk());
      model.emplace(key, nextRecord++);
    }
    for (int i = 0; i < removes && !model.empty(); ++i) {
      auto it = model.begin();
      std::advance(it, static_cast<long>(rng() % model.size()));
      ASSERT_TRUE(x->remove(bytes(it->first), it->second).isOk()) << "batch " << batch;
      model.erase(it);
      if (i % 97 == 0) {
        uint32_t r = 0;
        std::string missing = keyFor(shape, shape.alphabet + 5);
        EXPECT_EQ(x->remove(bytes(missing), 1).result(), 7);
        x->search(bytes(missing), &r);
      }
    }
    expectMatches("after batch " + std::to_string(batch));
    if (batch == batches - 1) break;
    ASSERT_TRUE(x->close().isOk());
    ASSERT_TRUE(qdb::Index::open(fs, "m.ndx", &x).isOk());
    expectMatches("after reopening in batch " + std::to_string(batch));
  }
  EXPECT_EQ(x->root(), 1u);
  EXPECT_EQ(x->nextFree(), 2u);

  // The emptied index hands its page numbers out again.
  for (int i = 0; i < 1500; ++i) {
    std::string key = keyFor(shape, static_cast<int>(rng() % static_cast<unsigned>(shape.alphabet)));
    ASSERT_TRUE(x->add(bytes(key), nextRecord).isOk());
    model.emplace(key, nextRecord++);
    if (i % 500 == 499) expectMatches("refilling, " + std::to_string(i + 1) + " keys");
  }
  ASSERT_TRUE(x->close().isOk());
  ASSERT_TRUE(qdb::Index::open(fs, "m.ndx", &x).isOk());
  expectMatches("after refilling and reopening");
  ASSERT_TRUE(x->close().isOk());
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndexModel,
                         testing::Values(Shape{"numeric", 'N', 8, 3000}, Shape{"text_dups", 'C', 6, 60},
                                         Shape{"text_100", 'C', 100, 5000}),
                         [](const testing::TestParamInfo<Shape>& p) { return std::string(p.param.name); });

}  // namespace
