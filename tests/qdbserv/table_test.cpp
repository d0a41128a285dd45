// Table files: layout after create, create errors, the block buffer's
// appends, inserts and in-place changes, and failures injected into the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "qdbserv/database.h"
#include "qdbserv/format.h"
#include "qdbserv/table.h"
#include "tests/qdbserv/memory_fs.h"

namespace {

using qdb::FieldDef;
using qdb::Status;
using qdb::Table;
using qdbtest::MemoryFileSystem;
using Op = MemoryFileSystem::Op;

// With the default length the header takes 32 + 32 + 2 = 66 bytes and a record 1 + 10 = 11, the
// figures behind most offsets below.
std::vector<FieldDef> oneField(int length = 10) { return {{"NAME", 'C', length, 0}}; }

std::unique_ptr<Table> openTable(MemoryFileSystem& fs, const std::string& path) {
  std::unique_ptr<Table> t;
  Status s = Table::open(fs, path, &t);
  EXPECT_TRUE(s.isOk()) << s.result() << "/" << s.extended();
  return t;
}

// A table of one C(10) field holding records "R1".."Rn".
std::unique_ptr<Table> tableWith(MemoryFileSystem& fs, int n, int length = 10) {
  EXPECT_TRUE(Table::create(fs, "t.dbf", oneField(length)).isOk());
  auto t = openTable(fs, "t.dbf");
  // Each put goes one past the current size and so appends. The table comes back open and may
  // still hold records in its buffer, so tests close and reopen it before they count operations or
  // arm faults.
  for (int i = 1; i <= n; ++i) {
    std::string r = "R" + std::to_string(i);
    r.resize(static_cast<size_t>(length), ' ');
    EXPECT_TRUE(t->put(static_cast<uint32_t>(i), reinterpret_cast<const uint8_t*>(r.data())).isOk());
  }
  return t;
}

// A failed read comes back as text, such as "<3/401>" for result 3 and extended 401, so one string
// comparison covers both outcomes. The flag behind deleted is set only when the read succeeds. The
// buffer leaves out the record's leading flag byte, hence recordLength() - 1.
std::string readText(Table& t, uint32_t r, bool* deleted = nullptr) {
  std::string out(static_cast<size_t>(t.recordLength() - 1), '\0');
  bool gone = false;
  Status s = t.read(r, reinterpret_cast<uint8_t*>(out.data()), &gone);
  if (!s.isOk()) return "<" + std::to_string(s.result()) + "/" + std::to_string(s.extended()) + ">";
  if (deleted) *deleted = gone;
  // Trailing blanks are padding. An all-blank record gives npos and becomes an empty string.
  size_t end = out.find_last_not_of(' ');
  return out.substr(0, end == std::string::npos ? 0 : end + 1);
}

std::vector<std::string> all(Table& t) {
  std::vector<std::string> v;
  for (uint32_t r = 1; r <= t.size(); ++r) v.push_back(readText(t, r));
  return v;
}

// Pads with blanks, or cuts, to the full width, because put gets no length and needs all the field
// bytes of a record. A number up to size() inserts before that record; size() + 1 appends.
Status putText(Table& t, uint32_t r, std::string text) {
  text.resize(static_cast<size_t>(t.recordLength() - 1), ' ');
  return t.put(r, reinterpret_cast<const uint8_t*>(text.data()));
}

TEST(TableCreate, FileLayout) {
  struct Case {
    std::vector<FieldDef> fields;
    size_t fileSize;
    int headerLength, recordLength;
    uint8_t version;
  };
  const Case cases[] = {
      {oneField(), 67, 66, 11, 0x03},
      // D, L and M take 8, 1 and 10 whatever is given; C keeps no decimals.
      {{{"D", 'D', 3, 0}, {"L", 'l', 9, 0}, {"M", 'M', 1, 0}, {"C", 'C', 5, 4}, {"N", 'N', 8, 2}},
       32 * 6 + 2 + 1, 32 * 6 + 2, 8 + 1 + 10 + 5 + 8 + 1, 0x83},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    ASSERT_TRUE(Table::create(fs, "a.dbf", c.fields).isOk());
    const auto& b = fs.bytes("a.dbf");
    ASSERT_EQ(b.size(), c.fileSize);
    EXPECT_EQ(b[0], c.version);
    EXPECT_EQ(qdb::readLe32(&b[4]), 0u);
    EXPECT_EQ(qdb::readLe16(&b[8]), c.headerLength);
    EXPECT_EQ(qdb::readLe16(&b[10]), c.recordLength);
    // The header length counts the 0x0D and the 0x00 but not the 0x1A: in the 67-byte file they
    // lie at offsets 64, 65 and 66.
    EXPECT_EQ(b[c.fileSize - 3], 0x0D);
    EXPECT_EQ(b[c.fileSize - 2], 0x00);
    EXPECT_EQ(b[c.fileSize - 1], 0x1A);
  }
  MemoryFileSystem fs;
  ASSERT_TRUE(Table::create(fs, "a.dbf", cases[1].fields).isOk());
  const auto& b = fs.bytes("a.dbf");
  // The descriptor of field i starts at 32 + 32 * i, with the length at +16 and the decimals at
  // +17. For N, where i is 4, these are bytes 176 and 177.
  const int lengths[] = {8, 1, 10, 5, 8}, decimals[] = {0, 0, 0, 0, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b[32 + 32 * i + 16], lengths[i]) << i;
    EXPECT_EQ(b[32 + 32 * i + 17], decimals[i]) << i;
  }
  EXPECT_EQ(b[32 + 32 + 11], 'L');  // type letters are upper-cased
  // A memo table gets an empty memo file: one block, next free block 1.
  ASSERT_TRUE(fs.exists("a.dbt"));
  const auto& memo = fs.bytes("a.dbt");
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(qdb::readLe32(memo.data()), 1u);
  EXPECT_FALSE(fs.exists("t.dbt"));
}

TEST(TableCreate, Errors) {
  struct Case {
    const char* what;
    std::vector<FieldDef> fields;
    uint16_t extended;
  };
  // One-byte fields keep the sum at 129, far below the limit on the sum, so the field count alone
  // is at fault.
  std::vector<FieldDef> many(129, FieldDef{"F", 'C', 1, 0});
  // 4 * 254 + 5 = 1021, which must be accepted; the case also shows that a C field may be 254
  // long.
  std::vector<FieldDef> wide = {{"A", 'C', 254, 0}, {"B", 'C', 254, 0}, {"C", 'C', 254, 0},
                                 {"D", 'C', 254, 0}, {"E", 'C', 5, 0}};
  std::vector<FieldDef> tooWide;
  for (int i = 0; i < 16; ++i) tooWide.push_back({"F" + std::to_string(i), 'C', 250, 0});
  tooWide.push_back({"G", 'C', 1, 0});  // 4001
  const Case cases[] = {
      {"no fields", {}, 101},
      {"129 fields", many, 102},
      {"11-character name", {{"ABCDEFGHIJK", 'C', 5, 0}}, 103},
      {"type X", {{"A", 'X', 5, 0}}, 104},
      {"N of 255", {{"A", 'N', 255, 0}}, 105},
      {"C of 0", {{"A", 'C', 0, 0}}, 105},
      {"sum 4001", tooWide, 106},
      {"sum 1021", wide, 0},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    Status s = Table::create(fs, "x.dbf", c.fields);
    EXPECT_EQ(s.extended(), c.extended) << c.what;
    EXPECT_EQ(s.result(), c.extended == 0 ? 0 : 1) << c.what;
    // exists() only looks the path up. Calling bytes() here would add an empty entry and make the
    // file appear.
    EXPECT_EQ(fs.exists("x.dbf"), c.extended == 0) << c.what << ": nothing is written on errors";
  }
  MemoryFileSystem fs;
  // A short write returns half the count instead of -1, so create notices it only by comparing the
  // count with what it asked for.
  fs.failAt(Op::ShortWrite, 1);
  EXPECT_EQ(Table::create(fs, "x.dbf", oneField()), Status(4, 108));
}

TEST(TableRecords, AppendsCollectAndEndWithEofAndToday) {
  MemoryFileSystem fs;
  auto t = tableWith(fs, 2);
  ASSERT_TRUE(t->close().isOk());
  // The file system owns this vector, so the reference stays good through close and reopen and
  // shows the file as it stands at each check.
  auto& b = fs.bytes("t.dbf");
  b[1] = 80;  // an old date, to see close stamp today's
  b[2] = 1;
  b[3] = 1;
  t = openTable(fs, "t.dbf");
  long writesBefore = fs.writes;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(putText(*t, t->size() + 1, "N" + std::to_string(i)).isOk());
  EXPECT_EQ(t->size(), 5u) << "the size counts records still in the buffer";
  EXPECT_EQ(fs.writes, writesBefore) << "nothing written before the buffer fills";
  ASSERT_TRUE(t->close().isOk());
  EXPECT_EQ(qdb::readLe32(&b[4]), 5u);
  // 66 + 55 + 1 = 122 bytes: the new records overwrite the 0x1A that ended the two-record file,
  // and a new one follows the last record.
  EXPECT_EQ(b.size(), 66u + 5 * 11 + 1);
  EXPECT_EQ(b.back(), 0x1A);
  uint8_t y, m, d;
  qdb::todayForHeader(&y, &m, &d);
  EXPECT_EQ(b[1], y);
  EXPECT_EQ(b[2], m);
  EXPECT_EQ(b[3], d);
  t = openTable(fs, "t.dbf");
  EXPECT_EQ(all(*t), (std::vector<std::string>{"R1", "R2", "N0", "N1", "N2"}));
}

TEST(TableRecords, InsertsMoveLaterRecordsUp) {
  struct Case {
    std::vector<uint32_t> puts;  // record numbers put in order, texts X1, X2, ...
    std::vector<std::string> expected;
    long tailReads;              // reads the flushes needed to move the tail
  };
  const Case cases[] = {
      {{1}, {"X1", "R1", "R2", "R3", "R4", "R5"}, 1},
      // Contiguous puts are inserted as one block in one move.
      {{2, 3}, {"R1", "X1", "X2", "R2", "R3", "R4", "R5"}, 1},
      // A put elsewhere writes the first block before starting the next.
      {{2, 5}, {"R1", "X1", "R2", "R3", "X2", "R4", "R5"}, 2},
      {{5}, {"R1", "R2", "R3", "R4", "X1", "R5"}, 1},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    auto t = tableWith(fs, 5);
    ASSERT_TRUE(t->close().isOk());
    t = openTable(fs, "t.dbf");
    // Taken after the open, so that reading the header does not count and the difference is what
    // the inserts cost.
    long readsBefore = fs.reads;
    int k = 0;
    // A number means the place at the time of that put, earlier puts included. In {2, 5}, X1 has
    // pushed R4 to place 5, so X2 lands before R4 and not before R5.
    for (uint32_t r : c.puts) ASSERT_TRUE(putText(*t, r, "X" + std::to_string(++k)).isOk());
    ASSERT_TRUE(t->close().isOk());
    EXPECT_EQ(fs.reads - readsBefore, c.tailReads);
    t = openTable(fs, "t.dbf");
    EXPECT_EQ(all(*t), c.expected);
    EXPECT_EQ(fs.bytes("t.dbf").back(), 0x1A);
  }
}

TEST(TableRecords, LongTailMovesInChunksLastFirst) {
  MemoryFileSystem fs;
  auto t = tableWith(fs, 3000, 20);  // 63 000 bytes of records: four chunks
  ASSERT_TRUE(t->close().isOk());
  t = openTable(fs, "t.dbf");
  // Every record moves up by 21 bytes, so a moved chunk reaches into the one after it. Going from
  // the last chunk to the first keeps records from being overwritten before they are read.
  ASSERT_TRUE(putText(*t, 1, "FIRST").isOk());
  // After the first insert R1500 stands at place 1501, and this one pushes it to 1502. Place 1500
  // therefore keeps R1499, and R3000 ends at 3002.
  ASSERT_TRUE(putText(*t, 1501, "MIDDLE").isOk());
  ASSERT_TRUE(t->close().isOk());
  t = openTable(fs, "t.dbf");
  ASSERT_EQ(t->size(), 3002u);
  EXPECT_EQ(readText(*t, 1), "FIRST");
  EXPECT_EQ(readText(*t, 2), "R1");
  EXPECT_EQ(readText(*t, 1500), "R1499");
  EXPECT_EQ(readText(*t, 1501), "MIDDLE");
  EXPECT_EQ(readText(*t, 1502), "R1500");
  EXPECT_EQ(readText(*t, 3002), "R3000");
}

TEST(TableRecords, ReplaceDeleteAndRanges) {
  MemoryFileSystem fs;
  auto t = tableWith(fs, 5);
  ASSERT_TRUE(t->close().isOk());
  t = openTable(fs, "t.dbf");
  EXPECT_EQ(readText(*t, 0), "<3/401>");
  EXPECT_EQ(readText(*t, 6), "<3/401>");
  EXPECT_EQ(putText(*t, 0, "x"), Status(3, 501));
  // With five records, reading or deleting 6 is out of range, but a put to 6 would append, so 7 is
  // the first number put refuses.
  EXPECT_EQ(putText(*t, 7, "x"), Status(3, 501));
  EXPECT_EQ(t->markDeleted(6), Status(3, 701));
  ASSERT_TRUE(t->markDeleted(2).isOk());
  std::string four = "CHANGED";
  // replace takes the ten field bytes without the flag byte, so the text is padded to the full
  // width.
  four.resize(10, ' ');
  ASSERT_TRUE(t->replace(4, reinterpret_cast<const uint8_t*>(four.data())).isOk());
  EXPECT_EQ(t->state(), Table::State::Modified);
  ASSERT_TRUE(t->close().isOk());
  const auto& b = fs.bytes("t.dbf");
  // Record 2 starts at 66 + 11 = 77 with its flag byte, and its text follows at 78.
  EXPECT_EQ(b[66 + 11], '*');
  EXPECT_EQ(std::string(b.begin() + 66 + 12, b.begin() + 66 + 14), "R2") << "a deleted record keeps its bytes";
  t = openTable(fs, "t.dbf");
  bool deleted = false;
  EXPECT_EQ(readText(*t, 2, &deleted), "R2");
  EXPECT_TRUE(deleted);
  EXPECT_EQ(readText(*t, 3, &deleted), "R3");
  EXPECT_FALSE(deleted);
  EXPECT_EQ(readText(*t, 4), "CHANGED");
  // A change to a record still in the append buffer stays in the buffer.
  ASSERT_TRUE(putText(*t, 6, "NEW").isOk());
  ASSERT_TRUE(t->markDeleted(6).isOk());
  EXPECT_EQ(t->state(), Table::State::Appending);
  ASSERT_TRUE(t->close().isOk());
  t = openTable(fs, "t.dbf");
  EXPECT_EQ(readText(*t, 6, &deleted), "NEW");
  EXPECT_TRUE(deleted);
}

TEST(TableOpen, HeaderChecks) {
  struct Case {
    const char* what;
    void (*mutate)(std::vector<uint8_t>&);
    Status expected;
  };
  const Case cases[] = {
      {"memo version opens", [](std::vector<uint8_t>& b) { b[0] = 0x83; }, Status::ok()},
      {"other version", [](std::vector<uint8_t>& b) { b[0] = 0x30; }, Status(2, 204)},
      {"record length off", [](std::vector<uint8_t>& b) { b[10] = 12; }, Status(2, 205)},
      // Other tools write the header length without the 0x00 byte, and an
      // empty one-field table may lack the end-of-file byte as well.
      {"65 bytes, complete header", [](std::vector<uint8_t>& b) { b.resize(65); b[8] = 65; },
       Status::ok()},
      {"66 bytes", [](std::vector<uint8_t>& b) { b.resize(66); }, Status::ok()},
      {"header cut before 0x0D", [](std::vector<uint8_t>& b) { b.resize(64); }, Status(1, 203)},
      {"shorter than a header", [](std::vector<uint8_t>& b) { b.resize(20); }, Status(1, 203)},
      // The header length must hold the descriptors and the 0x0D, and end in
      // the terminator's 32 bytes; otherwise records would lie over them.
      {"header length 0", [](std::vector<uint8_t>& b) { b[8] = 0; }, Status(2, 207)},
      {"header length 32", [](std::vector<uint8_t>& b) { b[8] = 32; }, Status(2, 207)},
      {"no room for the 0x0D", [](std::vector<uint8_t>& b) { b[8] = 64; }, Status(2, 207)},
      {"padded within the terminator's 32 bytes",
       [](std::vector<uint8_t>& b) { b[8] = 96; b.resize(97); b[96] = 0x1A; }, Status::ok()},
      {"one byte beyond them", [](std::vector<uint8_t>& b) { b[8] = 97; b.resize(98); b[97] = 0x1A; },
       Status(2, 207)},
      {"0x0D after a descriptor the length does not count",
       [](std::vector<uint8_t>& b) {
         // Grows the file by one 32-byte descriptor, from 67 to 99 bytes. The copy of the first
         // descriptor covers the old 0x0D at 64 and the new one goes to 96, while the header
         // length still says 66.
         b.resize(99);
         std::copy(b.begin() + 32, b.begin() + 64, b.begin() + 64);
         b[96] = 0x0D, b[97] = 0, b[98] = 0x1A;
       },
       Status(2, 207)},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    ASSERT_TRUE(Table::create(fs, "t.dbf", oneField()).isOk());
    // Edits the stored bytes in place, so open sees the change. Each case starts from 67 bytes
    // with the 0x0D at 64; b[8] and b[10] are the low bytes of the header length, 66, and the
    // record length, 11.
    c.mutate(fs.bytes("t.dbf"));
    std::unique_ptr<Table> t;
    EXPECT_EQ(Table::open(fs, "t.dbf", &t), c.expected) << c.what;
    if (t) {
      EXPECT_EQ(t->size(), 0u) << c.what;
    }
  }
  MemoryFileSystem fs;
  std::unique_ptr<Table> t;
  EXPECT_EQ(Table::open(fs, "missing.dbf", &t), Status(1, 202));
}

// The bytes of an empty table of n one-byte C fields, as another tool writes
// them: names F0, F1, ...
std::vector<uint8_t> tableOfFields(int n) {
  // For 128 fields this is 32 * 129 + 2 = 4130. The vector is one byte longer, for the 0x1A.
  const size_t headerLength = 32 * (static_cast<size_t>(n) + 1) + 2;
  // The zero fill also supplies the record count of 0, the NULs after the names, the zero decimals
  // and the 0x00 after the 0x0D.
  std::vector<uint8_t> b(headerLength + 1, 0);
  b[0] = 0x03;
  qdb::writeLe16(&b[8], static_cast<uint16_t>(headerLength));
  // One byte for each field plus the flag byte.
  qdb::writeLe16(&b[10], static_cast<uint16_t>(n + 1));
  for (int i = 0; i < n; ++i) {
    uint8_t* d = &b[32 + 32 * static_cast<size_t>(i)];
    const std::string name = "F" + std::to_string(i);
    std::copy(name.begin(), name.end(), d);
    d[11] = 'C';
    d[16] = 1;
  }
  b[headerLength - 2] = 0x0D;
  b[headerLength] = 0x1A;
  return b;
}

TEST(TableOpen, MoreFieldsThanTheEngineTakesAreRefusedAsSuch) {
  MemoryFileSystem fs;
  std::unique_ptr<Table> t;
  fs.bytes("t.dbf") = tableOfFields(128);
  ASSERT_TRUE(Table::open(fs, "t.dbf", &t).isOk());
  EXPECT_EQ(t->fields().size(), 128u);
  EXPECT_EQ(t->fields()[127].name, "F127");
  ASSERT_TRUE(t->close().isOk());
  // 128 fields opened above, so 129 is the first count refused. Both headers are well formed,
  // which is why the error is 208 and not the 207 of a bad layout.
  for (int n : {129, 282}) {
    fs.bytes("t.dbf") = tableOfFields(n);
    EXPECT_EQ(Table::open(fs, "t.dbf", &t), Status(1, 208)) << n;
  }
  // Without its 0x0D where the header length says, it is no table at all.
  auto& b = fs.bytes("t.dbf");
  // The last file written has 282 fields, so its 0x0D is at 32 + 32 * 282 = 9056. With that byte
  // gone the answer is 207 although there are still too many fields: the layout error comes before
  // the count error.
  b[32 + 32 * 282] = 0x20;
  EXPECT_EQ(Table::open(fs, "t.dbf", &t), Status(2, 207));
}

TEST(TableOpen, NamesOfElevenCharactersKeepAll) {
  MemoryFileSystem fs;
  ASSERT_TRUE(Table::create(fs, "t.dbf", {{"A", 'C', 3, 0}, {"B", 'N', 4, 1}}).isOk());
  auto& b = fs.bytes("t.dbf");
  const std::string eleven = "ABCDEFGHIJK";
  // Eleven characters fill offsets 32 to 42, right up to the type letter at 43. A reader that
  // waited for a NUL would take the C into the name.
  std::copy(eleven.begin(), eleven.end(), b.begin() + 32);  // no NUL after it
  auto t = openTable(fs, "t.dbf");
  ASSERT_EQ(t->fields().size(), 2u);
  EXPECT_EQ(t->fields()[0].name, eleven);
  EXPECT_EQ(t->fields()[0].type, 'C');
  EXPECT_EQ(t->fields()[1].name, "B");
  // Written names still have 10 characters at most.
  EXPECT_EQ(Table::create(fs, "u.dbf", {{eleven, 'C', 3, 0}}), Status(1, 103));
}

TEST(TableOpen, ReadOnlyKeepsHeaderAndRecordsAppendAfterShortHeader) {
  MemoryFileSystem fs;
  auto t = tableWith(fs, 3);
  ASSERT_TRUE(t->close().isOk());
  auto& b = fs.bytes("t.dbf");
  b[1] = 99, b[2] = 12, b[3] = 31;
  // A copy, not a reference: b follows the file, so comparing it with itself would prove nothing.
  // The odd date set above would show a close that stamps today's without any change made.
  const std::vector<uint8_t> before = b;
  t = openTable(fs, "t.dbf");
  EXPECT_EQ(readText(*t, 2), "R2");
  EXPECT_EQ(t->month(), 12);
  ASSERT_TRUE(t->close().isOk());
  EXPECT_EQ(b, before);

  // Records start at the header length the file gives.
  MemoryFileSystem fs2;
  ASSERT_TRUE(Table::create(fs2, "s.dbf", oneField()).isOk());
  auto& s = fs2.bytes("s.dbf");
  // Drops the 0x00 and the 0x1A, and the next line makes the header length agree. The first record
  // must then start at 65, with its flag byte there and its text at 66.
  s.resize(65);
  s[8] = 65;
  t = openTable(fs2, "s.dbf");
  ASSERT_TRUE(putText(*t, 1, "ONE").isOk());
  ASSERT_TRUE(t->close().isOk());
  EXPECT_EQ(s.size(), 65u + 11 + 1);
  EXPECT_EQ(s[65], ' ');
  EXPECT_EQ(s[66], 'O');
}

TEST(TableOpen, BufferSizeFollowsRecordLength) {
  const std::pair<int, int> cases[] = {{64, 512}, {65, 1024}, {128, 1024}, {200, 2048},
                                       {500, 4096}, {1000, 8192}, {1100, 16384}};
  for (auto [sum, size] : cases) {
    MemoryFileSystem fs;
    std::vector<FieldDef> fields;
    // One C field cannot hold the larger sums, so they are split into fields of at most 200: 500
    // becomes 200, 200 and 100.
    for (int left = sum, i = 0; left > 0; left -= 200, ++i)
      fields.push_back({"F" + std::to_string(i), 'C', std::min(left, 200), 0});
    ASSERT_TRUE(Table::create(fs, "b.dbf", fields).isOk());
    auto t = openTable(fs, "b.dbf");
    EXPECT_EQ(t->bufferSize(), size) << sum;
    // A record takes sum + 1 bytes and one byte of the buffer is left out of the division: for a
    // sum of 64, 511 / 65 gives 7 records.
    EXPECT_EQ(t->recordsPerBuffer(), (size - 1) / (sum + 1)) << sum;
  }
}

TEST(TableOpen, ElevenTablesAndHandleKinds) {
  MemoryFileSystem fs;
  qdb::Database db(fs);
  ASSERT_TRUE(Table::create(fs, "t.dbf", oneField()).isOk());
  std::vector<uint16_t> handles;
  for (int i = 0; i < 10; ++i) {
    uint16_t h = 0;
    ASSERT_TRUE(db.openTable("t.dbf", &h).isOk());
    EXPECT_NE(h, 0);
    handles.push_back(h);
  }
  // Starts nonzero to show that a refused open sets the handle to 0.
  uint16_t h = 7;
  EXPECT_EQ(db.openTable("t.dbf", &h), Status(1, 201));
  EXPECT_EQ(h, 0);
  ASSERT_TRUE(putText(*db.table(handles[9]), 1, "LAST").isOk());
  for (uint16_t open : handles) EXPECT_TRUE(db.closeTable(open).isOk());
  // A closed handle is refused just as 0 is. Given to closeIndex, the same number gets the index
  // error 1590 in place of 390.
  EXPECT_EQ(db.closeTable(handles[0]), Status(1, 390));
  EXPECT_EQ(db.closeTable(0), Status(1, 390));
  EXPECT_EQ(db.closeIndex(handles[0]), Status(1, 1590));

  ASSERT_TRUE(qdb::Index::create(fs, "i.ndx", "K", 4, 'C').isOk());
  std::vector<uint16_t> indexes;
  for (int i = 0; i < 10; ++i) {
    uint16_t x = 0;
    ASSERT_TRUE(db.openIndex("i.ndx", &x).isOk());
    indexes.push_back(x);
  }
  // Indexes have a limit of ten of their own and an error code apart from that of the tables.
  EXPECT_EQ(db.openIndex("i.ndx", &h), Status(1, 1401));
  EXPECT_TRUE(db.index(indexes[9])->add(reinterpret_cast<const uint8_t*>("ABCD"), 1).isOk());
  for (uint16_t x : indexes) EXPECT_TRUE(db.closeIndex(x).isOk());
}

TEST(TableFaults, FailedFlushReportsWriteFailureAndLosesOnlyTheBuffer) {
  // Each step of inserting a block, failing in turn.
  struct Case {
    Op op;
    int n;
    uint16_t extended;
  };
  // The flush at close seeks, seeks and reads the tail, seeks and writes it further up, then seeks
  // and writes the new record. That makes four seeks, one read and two writes, and the extended
  // code tells which step failed.
  const Case cases[] = {
      {Op::Seek, 1, 1202}, {Op::Seek, 2, 1211}, {Op::Read, 1, 1212}, {Op::Seek, 3, 1213},
      {Op::Write, 1, 1214}, {Op::Seek, 4, 1216}, {Op::ShortWrite, 2, 1206},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    auto t = tableWith(fs, 3);
    ASSERT_TRUE(t->close().isOk());
    t = openTable(fs, "t.dbf");
    ASSERT_TRUE(putText(*t, 1, "NEW").isOk());
    // Armed after the put, which only fills the buffer, so that n counts from the first operation
    // of the close.
    fs.failAt(c.op, c.n);
    EXPECT_EQ(t->close(), Status(4, c.extended)) << c.extended;
    EXPECT_TRUE(t->isOpen()) << "a failed flush leaves the table open";
    // The fault went off once and is gone, and the failed flush has given up its buffer, so
    // nothing is left to fail.
    EXPECT_TRUE(t->close().isOk()) << "and a second close completes";
  }
  // Appending: the held records are lost, the file keeps its old records.
  MemoryFileSystem fs;
  auto t = tableWith(fs, 2);
  ASSERT_TRUE(t->close().isOk());
  t = openTable(fs, "t.dbf");
  ASSERT_TRUE(putText(*t, 3, "LOST").isOk());
  fs.failAt(Op::Write, 1);
  // Reading record 1 flushes the append buffer first, so the read reports the failed write. The
  // size then falls back from 3 to the 2 records in the file.
  EXPECT_EQ(readText(*t, 1), "<4/1206>");
  EXPECT_EQ(t->size(), 2u);
  ASSERT_TRUE(t->close().isOk());
  t = openTable(fs, "t.dbf");
  EXPECT_EQ(all(*t), (std::vector<std::string>{"R1", "R2"}));
  // Header update at close.
  ASSERT_TRUE(putText(*t, 3, "R3").isOk());
  // The first write of this close is the held record and the second is the header. When the header
  // fails the table closes all the same, unlike after a failed flush.
  fs.failAt(Op::ShortWrite, 2);
  EXPECT_EQ(t->close(), Status(4, 302));
  EXPECT_FALSE(t->isOpen());
}

TEST(TableFaults, CountBeyondTheFileIsRefused) {
  MemoryFileSystem fs;
  auto t = tableWith(fs, 3);
  ASSERT_TRUE(t->close().isOk());
  auto& b = fs.bytes("t.dbf");
  // Three records make a file of 66 + 33 + 1 = 100 bytes, but a count of 4 needs records up to
  // byte 110.
  qdb::writeLe32(&b[4], 4);
  EXPECT_EQ(Table::open(fs, "t.dbf", &t), Status(2, 206));
  // Near the top of the 32-bit range, where the count times 11 no longer fits in 32 bits.
  qdb::writeLe32(&b[4], 0xFFFFFFF0u);
  EXPECT_EQ(Table::open(fs, "t.dbf", &t), Status(2, 206));
  // Records past the count (a count left behind by a crash) stay harmless.
  qdb::writeLe32(&b[4], 2);
  t = openTable(fs, "t.dbf");
  EXPECT_EQ(readText(*t, 3), "<3/401>");
  // The count of 2 makes this an append, so the new record takes the place of the old R3 at 66 +
  // 22 = 88, and R3 does not come back.
  ASSERT_TRUE(putText(*t, 3, "NEW").isOk());
  ASSERT_TRUE(t->close().isOk());
  t = openTable(fs, "t.dbf");
  EXPECT_EQ(all(*t), (std::vector<std::string>{"R1", "R2", "NEW"}));
}

}  // namespace
