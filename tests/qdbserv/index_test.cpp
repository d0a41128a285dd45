// Index files: layout after create, search, stepping, adds with splits,
// removes, the cursor after changes, corrupt files and injected failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "qdbserv/index.h"
#include "tests/qdbserv/index_helpers.h"
#include "tests/qdbserv/memory_fs.h"

namespace {

using qdb::Index;
using qdb::Status;
using qdbtest::bytes;
using qdbtest::MemoryFileSystem;
using qdbtest::numKey;
using qdbtest::textKey;
using Op = MemoryFileSystem::Op;

// Opens the index and hands it to the caller. It returns a value, so it uses EXPECT: a failed open
// marks the test as failed but still returns the pointer, which may then be null. A failure prints
// both codes, such as 5/1406.
std::unique_ptr<Index> openIndex(MemoryFileSystem& fs, const std::string& path) {
  std::unique_ptr<Index> x;
  Status s = Index::open(fs, path, &x);
  EXPECT_TRUE(s.isOk()) << s.result() << "/" << s.extended();
  return x;
}

// Creates i.ndx with the expression KEY and opens it. Tests that look at the raw file or reopen it
// rely on that fixed name. By default keys are 8-byte numbers, 31 to a page.
std::unique_ptr<Index> newIndex(MemoryFileSystem& fs, char type = 'N', int length = 8) {
  EXPECT_TRUE(Index::create(fs, "i.ndx", "KEY", length, type).isOk());
  return openIndex(fs, "i.ndx");
}

// Asserts nothing by itself: it returns the report of checkIntegrity, and the caller compares it
// with the empty string, which means that no damage was found.
std::string expectSound(Index& x) { return x.checkIntegrity(); }

// The child field of the second entry of the root page.
uint8_t* secondChild(std::vector<uint8_t>& b) { return b.data() + 512 * qdb::readLe32(&b[0]) + 4 + 16; }

// Checks the two pages that create writes, byte by byte, for each kind of key and for lengths that
// give different page capacities.
TEST(IndexCreate, FileLayout) {
  struct Case {
    char type;
    int givenLength, keyLength, keysPerPage, keyType;
  };
  // An entry is the key plus 8 bytes, and 4 bytes of the 512-byte page go to the count. So a
  // 10-byte key gives 508 / 18 = 28 keys per page and a 100-byte key gives 508 / 108 = 4.
  // Lower-case types are accepted, and types N and d ignore the given length and use 8, which
  // gives 508 / 16 = 31.
  const Case cases[] = {{'C', 10, 10, 28, 0}, {'c', 20, 20, 18, 0}, {'C', 50, 50, 8, 0},
                        {'C', 100, 100, 4, 0}, {'N', 3, 8, 31, 1}, {'d', 0, 8, 31, 1}};
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    ASSERT_TRUE(Index::create(fs, "i.ndx", "NAME", c.givenLength, c.type).isOk());
    const auto& b = fs.bytes("i.ndx");
    // One header page and one empty root page, so the root is page 1 and the next free page is 2.
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(qdb::readLe32(&b[0]), 1u);
    EXPECT_EQ(qdb::readLe32(&b[4]), 2u);
    EXPECT_EQ(qdb::readLe16(&b[12]), c.keyLength);
    EXPECT_EQ(qdb::readLe16(&b[14]), c.keysPerPage);
    EXPECT_EQ(qdb::readLe16(&b[16]), c.keyType);
    EXPECT_EQ(qdb::readLe16(&b[18]), c.keyLength + 8);
    // The length 5 makes the zero byte after NAME part of the comparison, so the terminator in the
    // file is checked too.
    EXPECT_EQ(std::string(b.begin() + 24, b.begin() + 29), std::string("NAME\0", 5));
    EXPECT_TRUE(std::all_of(b.begin() + 512, b.end(), [](uint8_t v) { return v == 0; }));
  }
}

TEST(IndexCreate, Errors) {
  struct Case {
    const char* expression;
    int length;
    char type;
    Status expected;
  };
  const std::string longest(449, 'E'), tooLong(450, 'E');
  // Text keys may be 1 to 100 bytes long and expressions 1 to 449 characters. The last case passes
  // 101 with type N and succeeds, because the length limit does not apply to numeric keys.
  const Case cases[] = {{"K", 10, 'X', Status(1, 1301)},        {"K", 101, 'C', Status(1, 1302)},
                        {"K", 0, 'C', Status(1, 1302)},         {"", 10, 'C', Status(6, 1304)},
                        {tooLong.c_str(), 10, 'C', Status(6, 1304)}, {longest.c_str(), 10, 'C', Status::ok()},
                        {"K", 101, 'N', Status::ok()}};
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    EXPECT_EQ(Index::create(fs, "i.ndx", c.expression, c.length, c.type), c.expected) << c.length << c.type;
  }
}

// Each operation has its own extended code on an empty index. The place of the cursor matters as
// well: previous gives 7 after forward, but 11 after rewind, where it already stands before the
// beginning.
TEST(IndexSearch, EmptyIndex) {
  MemoryFileSystem fs;
  auto x = newIndex(fs);
  uint8_t key[8];
  uint32_t r = 0;
  EXPECT_EQ(x->search(bytes(numKey(1)), &r), Status(7, 2601));
  x->rewind();
  EXPECT_EQ(x->next(key, &r), Status(7, 2020));
  x->forward();
  EXPECT_EQ(x->previous(key, &r), Status(7, 1820));
  x->rewind();
  EXPECT_EQ(x->previous(key, &r), Status(11, 1810));
  EXPECT_EQ(x->remove(bytes(numKey(1)), 1), Status(7, 1701));
  EXPECT_EQ(expectSound(*x), "");
}

// Follows the cursor through exact hits, misses and both ends. Each expectation depends on where
// the call before it left the cursor, so the order of the calls is part of the test.
TEST(IndexSearch, ResultsAndSteps) {
  MemoryFileSystem fs;
  auto x = newIndex(fs, 'C', 3);
  // The pointer from bytes points into a temporary string that lives until the end of this
  // statement. It can be passed on directly, but must not be kept in a variable for later use.
  ASSERT_TRUE(x->add(bytes("A  "), 10).isOk());
  ASSERT_TRUE(x->add(bytes("C  "), 30).isOk());
  ASSERT_TRUE(x->add(bytes("B  "), 20).isOk());
  // One byte more than the key length, so that the zero at the end lets the buffer be read as a C
  // string below.
  char key[4] = {};
  uint8_t* k = reinterpret_cast<uint8_t*>(key);
  uint32_t r = 0;
  EXPECT_EQ(x->search(bytes("B  "), &r), Status::ok());
  EXPECT_EQ(r, 20u);
  ASSERT_TRUE(x->next(k, &r).isOk());
  EXPECT_EQ(std::string(key), "C  ");
  EXPECT_EQ(x->next(k, &r), Status(9, 2010));
  // The failed next moved the cursor past the last key, so previous gives C (30) and not B (20).
  ASSERT_TRUE(x->previous(k, &r).isOk());
  EXPECT_EQ(r, 30u);

  // No key equals BB, so the search stops at the next greater one, C, and reports its record
  // number, 30, together with result 8.
  EXPECT_EQ(x->search(bytes("BB "), &r), Status(8, 2602));
  EXPECT_EQ(r, 30u);
  ASSERT_TRUE(x->previous(k, &r).isOk());
  EXPECT_EQ(r, 20u) << "the step before the greater key";
  EXPECT_EQ(x->search(bytes("D  "), &r), Status(9, 2603));
  ASSERT_TRUE(x->previous(k, &r).isOk());
  EXPECT_EQ(r, 30u) << "a search past the end leaves the cursor at the end";
  // The character 0 sorts before A, so the greater key found is the first one, and there is
  // nothing before it to step to.
  EXPECT_EQ(x->search(bytes("0  "), &r), Status(8, 2602));
  EXPECT_EQ(r, 10u);
  EXPECT_EQ(x->previous(k, &r), Status(11, 1810));
}

TEST(IndexAdd, DuplicateKeys) {
  MemoryFileSystem fs;
  auto x = newIndex(fs, 'C', 1);
  // The second (K, 5) reports success but adds nothing. Record 3 comes after 5 in the walk, since
  // equal keys are not sorted by record number.
  for (uint32_t r : {5u, 5u, 3u, 9u}) ASSERT_TRUE(x->add(bytes("K"), r).isOk());
  ASSERT_TRUE(x->add(bytes("A"), 1).isOk());
  auto keys = qdbtest::walkForward(*x);
  std::vector<std::pair<std::string, uint32_t>> expected = {{"A", 1}, {"K", 5}, {"K", 3}, {"K", 9}};
  EXPECT_EQ(keys, expected) << "the same pair is kept once; equal keys stay in the order added";
  uint32_t r = 0;
  EXPECT_TRUE(x->search(bytes("K"), &r).isOk());
  EXPECT_EQ(r, 5u) << "a search lands on the first equal key";
}

// A numeric page holds 31 keys, so the 32nd add splits the root leaf. Page 1 keeps keys 1 to 15,
// page 2 takes 16 to 32, and page 3 becomes the new root above them.
TEST(IndexAdd, ThirtyTwoAscendingKeysSplitTheRoot) {
  MemoryFileSystem fs;
  auto x = newIndex(fs);
  for (int i = 1; i <= 32; ++i) ASSERT_TRUE(x->add(bytes(numKey(i)), static_cast<uint32_t>(i)).isOk());
  EXPECT_EQ(expectSound(*x), "");
  // The root and next free fields are read from the file below, and it is close that writes a
  // changed header.
  ASSERT_TRUE(x->close().isOk());
  const auto& b = fs.bytes("i.ndx");
  ASSERT_EQ(b.size(), 4u * 512);
  EXPECT_EQ(qdb::readLe32(&b[0]), 3u) << "root";
  EXPECT_EQ(qdb::readLe32(&b[4]), 4u) << "next free";
  EXPECT_EQ(b[512], 15) << "left page";
  EXPECT_EQ(b[1024], 17) << "right page";
  // The count is that of the keys, and an interior page has one child more than that: count 1 goes
  // with the two children checked next.
  EXPECT_EQ(b[1536], 1) << "root count byte";
  EXPECT_EQ(qdb::readLe32(&b[1536 + 4]), 1u);
  EXPECT_EQ(qdb::readLe32(&b[1536 + 4 + 16]), 2u);
  // Entries start 4 bytes into the page and take 16 bytes each: child, record number, then the key
  // at offset 8. The key beside a child is the greatest one below it, here 15 for page 1 and 32
  // for page 2.
  EXPECT_EQ(qdb::getDouble(&b[1536 + 4 + 8]), 15.0);
  EXPECT_EQ(qdb::getDouble(&b[1536 + 4 + 16 + 8]), 32.0);
  x = openIndex(fs, "i.ndx");
  auto keys = qdbtest::walkForward(*x);
  ASSERT_EQ(keys.size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(keys[static_cast<size_t>(i)].second, static_cast<uint32_t>(i + 1));
}

// 400 keys added in shuffled order need many leaves. Key v has record v + 1, so position i of the
// forward walk must give record i + 1, and the backward walk must be its exact reverse.
TEST(IndexSteps, AcrossPageBoundariesBothWays) {
  MemoryFileSystem fs;
  auto x = newIndex(fs);
  std::vector<int> values(400);
  for (int i = 0; i < 400; ++i) values[static_cast<size_t>(i)] = i;
  std::shuffle(values.begin(), values.end(), std::mt19937(7));
  for (int v : values) ASSERT_TRUE(x->add(bytes(numKey(v)), static_cast<uint32_t>(v + 1)).isOk());
  EXPECT_EQ(expectSound(*x), "");
  auto forward = qdbtest::walkForward(*x);
  auto backward = qdbtest::walkBackward(*x);
  ASSERT_EQ(forward.size(), 400u);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
  for (size_t i = 0; i < forward.size(); ++i) EXPECT_EQ(forward[i].second, i + 1);

  // From a search, stepping goes on through neighbouring pages.
  uint8_t key[8];
  uint32_t r = 0;
  // Up to 39 steps forward and 40 back are more than the 31 keys a page can hold, so a full run
  // has to cross into another page. Starting at 0 or 399 leaves no steps in one of the two
  // directions.
  for (int at : {0, 14, 15, 16, 100, 399}) {
    ASSERT_TRUE(x->search(bytes(numKey(at)), &r).isOk());
    for (int k = at + 1; k < std::min(at + 40, 400); ++k) {
      ASSERT_TRUE(x->next(key, &r).isOk());
      EXPECT_EQ(r, static_cast<uint32_t>(k + 1));
    }
    // The forward steps moved the cursor away, so search again before stepping back.
    ASSERT_TRUE(x->search(bytes(numKey(at)), &r).isOk());
    for (int k = at - 1; k >= std::max(at - 40, 0); --k) {
      ASSERT_TRUE(x->previous(key, &r).isOk());
      EXPECT_EQ(r, static_cast<uint32_t>(k + 1));
    }
  }
}

// The std::set holds the keys added so far and supplies the expected neighbours. With 4, 10 and 20
// present and 10 just added, next must give 20 and previous 4.
TEST(IndexAdd, CursorAfterAddStandsOnTheNewKey) {
  // Also when the add split pages on the way: the next step gives the key
  // after the new one and the previous step the key before it.
  MemoryFileSystem fs;
  auto x = newIndex(fs);
  std::vector<int> values(600);
  for (int i = 0; i < 600; ++i) values[static_cast<size_t>(i)] = i * 2;
  std::shuffle(values.begin(), values.end(), std::mt19937(3));
  std::set<int> present;
  uint8_t key[8];
  uint32_t r = 0;
  for (int v : values) {
    ASSERT_TRUE(x->add(bytes(numKey(v)), static_cast<uint32_t>(v)).isOk());
    present.insert(v);
    auto it = present.find(v);
    Status s = x->next(key, &r);
    // The new key is the greatest so far, so next must report the end.
    if (std::next(it) == present.end()) {
      EXPECT_EQ(s.result(), 9);
    } else {
      ASSERT_TRUE(s.isOk());
      EXPECT_EQ(r, static_cast<uint32_t>(*std::next(it))) << "after adding " << v;
    }
    // The next above moved the cursor off the new key. Adding the pair again puts it back there,
    // so that previous can be checked from the same place.
    ASSERT_TRUE(x->add(bytes(numKey(v)), static_cast<uint32_t>(v)).isOk());  // same pair: nothing changes
    s = x->previous(key, &r);
    if (it == present.begin()) {
      EXPECT_EQ(s.result(), 11);
    } else {
      ASSERT_TRUE(s.isOk());
      EXPECT_EQ(r, static_cast<uint32_t>(*std::prev(it))) << "after adding " << v;
    }
  }
  EXPECT_EQ(expectSound(*x), "");
}

// Starts from the two leaves that 32 ascending keys give, 1 to 15 and 16 to 32, and removes the
// keys in ascending order until the index is empty.
TEST(IndexRemove, EveryKeyAndTheCursorAfterwards) {
  MemoryFileSystem fs;
  auto x = newIndex(fs);
  for (int i = 1; i <= 32; ++i) ASSERT_TRUE(x->add(bytes(numKey(i)), static_cast<uint32_t>(i)).isOk());
  uint8_t key[8];
  uint32_t r = 0;
  // Emptying the left page makes the right page the root (bypass); stepping
  // must then walk the new root, not a page left over from before.
  for (int i = 1; i <= 15; ++i) {
    ASSERT_TRUE(x->remove(bytes(numKey(i)), static_cast<uint32_t>(i)).isOk()) << i;
    ASSERT_TRUE(x->next(key, &r).isOk());
    EXPECT_EQ(r, static_cast<uint32_t>(i + 1)) << "after a remove, next gives the first key";
    EXPECT_EQ(expectSound(*x), "") << i;
  }
  // The 15th remove emptied page 1, so page 2 with its 17 keys is now the root itself.
  EXPECT_EQ(x->root(), 2u);
  EXPECT_EQ(qdbtest::walkForward(*x).size(), 17u);
  // Extended code 1702 means that the pair was not found in an index that has keys; an empty index
  // gives 1701 instead.
  EXPECT_EQ(x->remove(bytes(numKey(40)), 40), Status(7, 1702));
  EXPECT_EQ(x->remove(bytes(numKey(20)), 99), Status(7, 1702)) << "the record number must match";
  for (int i = 16; i <= 32; ++i) ASSERT_TRUE(x->remove(bytes(numKey(i)), static_cast<uint32_t>(i)).isOk()) << i;
  // Once the last key is gone, the root and next free fields are back at the values that create
  // gives them.
  EXPECT_EQ(x->root(), 1u);
  EXPECT_EQ(x->nextFree(), 2u);
  x->rewind();
  EXPECT_EQ(x->next(key, &r).result(), 7);
  ASSERT_TRUE(x->close().isOk());
  const auto& b = fs.bytes("i.ndx");
  EXPECT_EQ(b.size(), 4u * 512) << "the file keeps its length";
  EXPECT_EQ(qdb::readLe32(&b[0]), 1u);
  EXPECT_EQ(qdb::readLe32(&b[4]), 2u);
  x = openIndex(fs, "i.ndx");
  // The file still has its four pages, but the add starts again from page 1, and the walk must
  // find the new key alone and nothing from the old pages.
  ASSERT_TRUE(x->add(bytes(numKey(5)), 5).isOk());
  EXPECT_EQ(qdbtest::walkForward(*x).size(), 1u);
}

TEST(IndexClose, HeaderRewrittenOnlyWhenRootOrPagesChange) {
  MemoryFileSystem fs;
  auto x = newIndex(fs);
  // The first key goes into the existing root page, so neither the root nor the next free page
  // changes and close has no reason to write the header.
  ASSERT_TRUE(x->add(bytes(numKey(1)), 1).isOk());
  fs.bytes("i.ndx")[8] = 0x55;  // a marker the header write would not touch
  fs.bytes("i.ndx")[4] = 99;    // the close would restore this if it wrote the header
  ASSERT_TRUE(x->close().isOk());
  EXPECT_EQ(fs.bytes("i.ndx")[4], 99);
  // Put the true page count back before opening: 99 pages would reach beyond this two-page file,
  // and open checks the count against the file length.
  fs.bytes("i.ndx")[4] = 2;
  x = openIndex(fs, "i.ndx");
  // The 32nd key splits the root and uses pages 2 and 3, so this time close must write the header
  // with next free page 4.
  for (int i = 2; i <= 40; ++i) ASSERT_TRUE(x->add(bytes(numKey(i)), static_cast<uint32_t>(i)).isOk());
  ASSERT_TRUE(x->close().isOk());
  EXPECT_EQ(qdb::readLe32(&fs.bytes("i.ndx")[4]), 4u);
}

TEST(IndexExpression, ReadBack) {
  MemoryFileSystem fs;
  auto x = newIndex(fs, 'd');
  char type = 0;
  std::string text;
  ASSERT_TRUE(x->expression(&type, &text).isOk());
  // The index was created with type d, but the header stores just whether keys are numeric, so the
  // type reads back as N.
  EXPECT_EQ(type, 'N');
  EXPECT_EQ(text, "KEY");
  // Fill the rest of the header page so that no zero byte ends the expression; reading it must
  // then fail and not run on into the next page. The index is still open, so this also shows that
  // expression reads the file again.
  std::fill(fs.bytes("i.ndx").begin() + 24, fs.bytes("i.ndx").begin() + 512, 'x');
  EXPECT_EQ(x->expression(&type, &text), Status(5, 2504));
}

TEST(IndexCorrupt, BadHeadersAndPagesFail) {
  // A sound two-level index of 100 keys to spoil: root 7 (interior) over
  // leaves; each case breaks one thing and the search must fail cleanly.
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*mutate)(std::vector<uint8_t>&);
    Status open;    // result of opening
    int search;     // result of a search when it opened (-1: not checked)
  };
  // The cases with a wrong header are refused by open. Damage inside the pages is not seen there,
  // so open succeeds and the search must report it with result 1.
  const Case cases[] = {
      {"header short", [](std::vector<uint8_t>& b) { b.resize(300); }, Status(1, 1404), -1},
      {"key type 2", [](std::vector<uint8_t>& b) { b[16] = 2; }, Status(5, 1405), -1},
      {"key length 0", [](std::vector<uint8_t>& b) { b[12] = 0; }, Status(5, 1406), -1},
      {"numeric key of 4", [](std::vector<uint8_t>& b) { b[12] = 4; }, Status(5, 1406), -1},
      {"entry size 99", [](std::vector<uint8_t>& b) { b[18] = 99; }, Status(5, 1406), -1},
      {"keys per page 200", [](std::vector<uint8_t>& b) { b[14] = 200; }, Status(5, 1406), -1},
      {"root beyond the file", [](std::vector<uint8_t>& b) { b[0] = 200; }, Status(5, 1406), -1},
      {"page count beyond the file", [](std::vector<uint8_t>& b) { qdb::writeLe32(&b[4], 100000); }, Status(5, 1406), -1},
      {"child beyond the pages", [](std::vector<uint8_t>& b) { qdb::writeLe32(secondChild(b), 90); }, Status::ok(), 1},
      {"child is the header", [](std::vector<uint8_t>& b) { qdb::writeLe32(secondChild(b), 0); }, Status::ok(), 1},
      {"cycle", [](std::vector<uint8_t>& b) { qdb::writeLe32(secondChild(b), qdb::readLe32(&b[0])); }, Status::ok(), 1},
      {"leaf count too large", [](std::vector<uint8_t>& b) { b[1024] = 255; }, Status::ok(), 1},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    auto x = newIndex(fs);
    for (int i = 1; i <= 100; ++i) ASSERT_TRUE(x->add(bytes(numKey(i)), static_cast<uint32_t>(i)).isOk());
    ASSERT_TRUE(x->close().isOk());
    c.mutate(fs.bytes("i.ndx"));
    // A fresh pointer for each case; the check for null below skips the cases in which open gave
    // no index.
    std::unique_ptr<Index> y;
    ASSERT_EQ(Index::open(fs, "i.ndx", &y), c.open) << c.what;
    if (!y) continue;
    uint32_t r = 0;
    uint8_t key[8];
    if (c.search >= 0) {
      // Key 20 lies in the second leaf, page 2 at byte 1024, since the first split left 1 to 15 in
      // page 1. The search therefore has to pass through the child field or the leaf count that
      // the case has spoiled.
      EXPECT_EQ(y->search(bytes(numKey(20)), &r).result(), c.search) << c.what;
    }
    // Whatever the file holds, walking, adding and removing end.
    qdbtest::walkForward(*y);
    qdbtest::walkBackward(*y);
    // Results are ignored on purpose: some of these keys reach sound leaves and succeed, others
    // meet the damage and fail. What counts is that each call returns.
    for (int i = 0; i < 50; ++i) y->add(bytes(numKey(i * 3)), 1000);
    for (int i = 0; i < 50; ++i) y->remove(bytes(numKey(i * 2)), static_cast<uint32_t>(i * 2));
    y->next(key, &r);
    // The adds and removes above must not hide the damage from the integrity check.
    EXPECT_FALSE(y->checkIntegrity().empty()) << c.what;
    y->close();
  }
}

// Injects one failure at a time into a split, a search and a close, and checks the code of each
// and that the index can be used afterwards.
TEST(IndexFaults, FailuresResetThePathAndReportTheStep) {
  MemoryFileSystem fs;
  auto x = newIndex(fs);
  // 31 keys fill the root leaf exactly, so the next add has to split it, and its first write is
  // the new page.
  for (int i = 1; i <= 31; ++i) ASSERT_TRUE(x->add(bytes(numKey(i)), static_cast<uint32_t>(i)).isOk());
  ASSERT_TRUE(x->close().isOk());
  x = openIndex(fs, "i.ndx");
  fs.failAt(Op::ShortWrite, 1);
  EXPECT_EQ(x->add(bytes(numKey(32)), 32), Status(4, 1606)) << "the split's new page";
  ASSERT_TRUE(x->close().isOk());
  x = openIndex(fs, "i.ndx");
  EXPECT_EQ(qdbtest::walkForward(*x).size(), 31u) << "the keys written before survive";
  EXPECT_EQ(x->checkIntegrity(), "");
  ASSERT_TRUE(x->close().isOk());
  // Reopen so that the search has to read its first page from the file, where the injected read
  // failure is waiting.
  x = openIndex(fs, "i.ndx");
  fs.failAt(Op::Read, 1);
  uint32_t r = 0;
  EXPECT_EQ(x->search(bytes(numKey(3)), &r), Status(1, 2705));
  ASSERT_TRUE(x->search(bytes(numKey(3)), &r).isOk()) << "the next operation reads afresh";
  // The remove succeeds and leaves its changed page to be written later, so the short write set up
  // next hits close.
  ASSERT_TRUE(x->remove(bytes(numKey(3)), 3).isOk());
  fs.failAt(Op::ShortWrite, 1);
  EXPECT_EQ(x->close(), Status(4, 2802));
}

TEST(IndexRoundedEntrySize, FileOfAnotherToolOpensAndGrows) {
  MemoryFileSystem fs;
  // QDBSERV_FIXTURES must be a string literal, because the compiler joins it with the file name.
  std::FILE* in = std::fopen(QDBSERV_FIXTURES "/rounded_entry.ndx", "rb");
  ASSERT_NE(in, nullptr);
  // A reference to the bytes of the file in memory: resizing it sets the length of the file that
  // open will see. It is cut down to the number of bytes read, up to 4096.
  auto& file = fs.bytes("r.ndx");
  file.resize(4096);
  file.resize(std::fread(file.data(), 1, file.size(), in));
  std::fclose(in);
  auto x = openIndex(fs, "r.ndx");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->keyLength(), 10);
  // The entries in this file take 20 bytes, not the 10 + 8 = 18 that create would use, so a page
  // holds 508 / 20 = 25 keys and not 28. Stepping through a page must use the size from the
  // header.
  EXPECT_EQ(x->keysPerPage(), 25);
  EXPECT_EQ(expectSound(*x), "");
  auto keys = qdbtest::walkForward(*x);
  ASSERT_EQ(keys.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "K%02zu", i + 1);
    EXPECT_EQ(keys[i], std::make_pair(textKey(expected, 10), static_cast<uint32_t>(i + 1)));
  }
  uint32_t r = 0;
  ASSERT_TRUE(x->search(bytes(textKey("K17", 10)), &r).isOk());
  EXPECT_EQ(r, 17u);
  // Going from 30 to 60 keys cannot fit in two leaves of 25, so the adds have to split pages using
  // the 20-byte entries.
  for (int i = 31; i <= 60; ++i) {
    char k[16];
    std::snprintf(k, sizeof k, "K%02d", i);
    ASSERT_TRUE(x->add(bytes(textKey(k, 10)), static_cast<uint32_t>(i)).isOk());
  }
  ASSERT_TRUE(x->close().isOk());
  EXPECT_EQ(fs.bytes("r.ndx")[18], 20) << "the header keeps its entry size";
  x = openIndex(fs, "r.ndx");
  EXPECT_EQ(expectSound(*x), "");
  EXPECT_EQ(qdbtest::walkForward(*x).size(), 60u);
}

}  // namespace
