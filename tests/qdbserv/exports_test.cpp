// The exported interface, through the shared library loaded as callers load
// it: the export table, the result convention, handles, exchange areas,
// keyed writes and reads, describe and the conversions.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qdbserv/qdbserv.h"

namespace {

// Builds the expected return value: the result in the low 16 bits, the extended code in the high
// ones. packed(1, 202) is 202 * 65536 + 1 = 13238273, and plain 0 means success.
constexpr uint32_t packed(uint16_t result, uint16_t extended) {
  return static_cast<uint32_t>(result) | static_cast<uint32_t>(extended) << 16;
}

// The library, bound once for all tests through its table.
struct Api {
  void* handle = nullptr;
  const QdbExportTable* table = nullptr;
  template <typename T>
  T at(int n) const {
    // Nothing checks the cast, so T has to be the function type that belongs to slot n.
    return reinterpret_cast<T>(table->proc[n]);
  }
};

// Loads both libraries on first use and keeps them for the whole run. The checks are EXPECT and
// not ASSERT because ASSERT needs a function that returns void.
const Api& api() {
  static Api a = [] {
    Api x;
    // Another library with its own WEP is loaded first, globally.
    void* other = dlopen(QDBSERV_OTHER_WEP, RTLD_NOW | RTLD_GLOBAL);
    EXPECT_NE(other, nullptr) << dlerror();
    // RTLD_LOCAL keeps these names out of the global scope, where the other library's WEP already
    // is. WepIsItsOwn depends on this order and on both flags.
    x.handle = dlopen(QDBSERV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(x.handle, nullptr) << dlerror();
    auto exports = reinterpret_cast<const QdbExportTable* (*)()>(dlsym(x.handle, "QDBEXPORTS"));
    EXPECT_NE(exports, nullptr);
    x.table = exports();
    return x;
  }();
  return a;
}

// QDB(QDBOPEN, QdbOpenFn) becomes api().at<QdbOpenFn>(QDB_QDBOPEN), so calls go through the table
// and not through a symbol lookup.
#define QDB(name, type) api().at<type>(QDB_##name)

// Gives each test a fresh directory and removes it afterwards, so files of one test do not show up
// in another.
class Exports : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qdbserv-exports-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // A table NAME C(10), AMT N(6,2) and an index on NAME, both open.
  void openPair(uint16_t* table, uint16_t* index) {
    // Zeroed first, so names end in NUL and the length and decimals not set below are 0.
    QdbFieldDesc fields[2] = {};
    std::strcpy(fields[0].name, "NAME");
    fields[0].type = 'C';
    fields[0].length = 10;
    std::strcpy(fields[1].name, "AMT");
    // Lower case goes in here, and DescribeAndKeyExpression expects 'N' back.
    fields[1].type = 'n';
    fields[1].length = 6;
    fields[1].decimals = 2;
    ASSERT_EQ(QDB(QDBCREAT, QdbCreatFn)(path("t.dbf").c_str(), 2, fields), 0u);
    ASSERT_EQ(QDB(QDBICREAT, QdbICreatFn)(path("t.ndx").c_str(), "NAME", 10, 'C'), 0u);
    ASSERT_EQ(QDB(QDBOPEN, QdbOpenFn)(path("t.dbf").c_str(), table), 0u);
    ASSERT_EQ(QDB(QDBIOPEN, QdbOpenFn)(path("t.ndx").c_str(), index), 0u);
  }

  std::string dir_;
};

TEST_F(Exports, TableHoldsEveryExportUnderItsNumber) {
  // The count includes slot 0, which is kept empty. That is why the entries listed below come to
  // one less than QDB_EXPORT_COUNT.
  ASSERT_EQ(api().table->count, static_cast<uint32_t>(QDB_EXPORT_COUNT));
  EXPECT_EQ(api().table->proc[0], nullptr);
  int listed = 0;
// Expanded once for each entry of the export list. It checks that the name is exported and that
// its slot holds that same function, so a shifted number fails here.
#define QDB_CHECK_ENTRY(number, name, type)                                                     \
  ++listed;                                                                                     \
  EXPECT_NE(dlsym(api().handle, #name), nullptr) << #name;                                      \
  EXPECT_EQ(reinterpret_cast<void*>(api().table->proc[number]), dlsym(api().handle, #name)) << #name;
  QDB_EXPORT_LIST(QDB_CHECK_ENTRY)
#undef QDB_CHECK_ENTRY
  EXPECT_EQ(listed, QDB_EXPORT_COUNT - 1);
}

TEST_F(Exports, WepIsItsOwn) {
  EXPECT_EQ(QDB(WEP, QdbWepFn)(0), 1) << "the table's WEP is qdbserv's, not the other library's";
  auto other = reinterpret_cast<short (*)()>(dlsym(RTLD_DEFAULT, "OTHER_CALLS_WEP"));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other(), 77) << "qdbserv does not capture the other library's calls";
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "QDBOPEN"), nullptr) << "qdbserv's names stay local to its handle";
}

TEST_F(Exports, ResultsHandlesAndOpens) {
  // Starts at 99 to show that a failed open writes 0 into the handle.
  uint16_t h = 99;
  EXPECT_EQ(QDB(QDBOPEN, QdbOpenFn)(path("missing.dbf").c_str(), &h), packed(1, 202));
  EXPECT_EQ(h, 0);
  EXPECT_EQ(QDB(QDBIOPEN, QdbOpenFn)(path("missing.ndx").c_str(), &h), packed(1, 1402));
  uint16_t table = 0, index = 0;
  openPair(&table, &index);
  EXPECT_NE(table, index) << "the two kinds of handle never share a value";
  // Since the values differ, a handle of the wrong kind is recognised and refused: 390 from the
  // table functions, 1590 from the index functions. Zero is refused in the same way, and so is a
  // handle already closed, as the last line checks.
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(index), packed(1, 390));
  EXPECT_EQ(QDB(QDBICLOSE, QdbHandleFn)(table), packed(1, 1590));
  EXPECT_EQ(QDB(QDBREWIND, QdbHandleFn)(0), packed(1, 1590));
  uint32_t count = 7;
  EXPECT_EQ(QDB(QDBSIZE, QdbSizeFn)(index, &count), packed(1, 390));
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), 0u);
  EXPECT_EQ(QDB(QDBICLOSE, QdbHandleFn)(index), 0u);
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), packed(1, 390));
}

TEST_F(Exports, ExchangeAreasRefuseWhatDoesNotFit) {
  // File names: any length the system takes (here 300 characters), refused
  // only beyond its path limit.
  std::string deep = dir_;
  // Each round adds 30 characters and makes one directory, as mkdir creates a single level. From
  // the 27 characters of the test directory this ends at 327.
  while (deep.size() < 300) {
    deep += "/directory_name_of_some_length";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  QdbFieldDesc f = {};
  std::strcpy(f.name, "A");
  f.type = 'C';
  f.length = 5;
  EXPECT_EQ(QDB(QDBCREAT, QdbCreatFn)((deep + "/long.dbf").c_str(), 1, &f), 0u);
  uint16_t table = 0;
  ASSERT_EQ(QDB(QDBOPEN, QdbOpenFn)((deep + "/long.dbf").c_str(), &table), 0u);
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), 0u);
  const std::string huge(5000, 'x');
  // 5000 characters exceed the 4096 of Linux's PATH_MAX.
  EXPECT_EQ(QDB(QDBCREAT, QdbCreatFn)(huge.c_str(), 1, &f), packed(1, 9001));

  // Key expressions: 39 characters fit, 40 do not.
  EXPECT_EQ(QDB(QDBICREAT, QdbICreatFn)(path("e.ndx").c_str(), std::string(39, 'E').c_str(), 10, 'C'), 0u);
  EXPECT_EQ(QDB(QDBICREAT, QdbICreatFn)(path("e.ndx").c_str(), std::string(40, 'E').c_str(), 10, 'C'),
            packed(1, 9002));

  // Field lists: at most 50 entries; the count checks of the table come first.
  std::vector<QdbFieldDesc> many(129, f);
  // 129 fields break the table's own limit and 51 only that of the exchange area, so the codes
  // show which check answers first.
  EXPECT_EQ(QDB(QDBCREAT, QdbCreatFn)(path("m.dbf").c_str(), 129, many.data()), packed(1, 102));
  EXPECT_EQ(QDB(QDBCREAT, QdbCreatFn)(path("m.dbf").c_str(), 51, many.data()), packed(1, 9006));
  EXPECT_EQ(QDB(QDBCREAT, QdbCreatFn)(path("m.dbf").c_str(), 0, many.data()), packed(1, 101));

  // Records: tables of up to 4000 bytes are made, 2048 pass.
  std::vector<QdbFieldDesc> wide(9, f);
  // 9 fields of 240 bytes make a record of 2160: within the 4000 a table may have, but over the
  // 2048 that can be exchanged.
  for (auto& w : wide) w.length = 240;
  ASSERT_EQ(QDB(QDBCREAT, QdbCreatFn)(path("w.dbf").c_str(), 9, wide.data()), 0u);
  ASSERT_EQ(QDB(QDBOPEN, QdbOpenFn)(path("w.dbf").c_str(), &table), 0u);
  std::vector<char> record(2160, 'r');
  EXPECT_EQ(QDB(QDBPUTR, QdbPutRFn)(table, 1, record.data()), packed(1, 9005));
  uint8_t deleted = 0;
  // The table is empty, so 9005 instead of the 401 of a record past the end shows that the size is
  // checked before the record number.
  EXPECT_EQ(QDB(QDBGETR, QdbGetRFn)(table, 1, record.data(), &deleted), packed(1, 9005));
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), 0u);

  // Keys: fewer than 80 characters; an index of longer keys cannot step.
  ASSERT_EQ(QDB(QDBICREAT, QdbICreatFn)(path("k.ndx").c_str(), "K", 90, 'C'), 0u);
  uint16_t index = 0;
  ASSERT_EQ(QDB(QDBIOPEN, QdbOpenFn)(path("k.ndx").c_str(), &index), 0u);
  const std::string key80(80, 'k');
  EXPECT_EQ(QDB(QDBAKEY, QdbKeyFn)(index, key80.c_str(), 1), packed(1, 9004));
  char out[200];
  uint32_t r = 0;
  EXPECT_EQ(QDB(QDBNKEY, QdbStepFn)(index, out, &r), packed(1, 9004));
  // 89 characters get past the length check, and the answer is that of a missing key, as the index
  // is empty.
  EXPECT_EQ(QDB(QDBRMVKEY, QdbKeyFn)(index, std::string(89, 'k').c_str(), 1), packed(7, 1701))
      << "the remove area is 160 bytes";
  EXPECT_EQ(QDB(QDBICLOSE, QdbHandleFn)(index), 0u);

  // Conversion texts: fewer than 80 characters.
  char key[8];
  EXPECT_EQ(QDB(QDBATOKEY, QdbAToKeyFn)(std::string(80, '1').c_str(), key), packed(1, 9007));
  EXPECT_EQ(QDB(QDBATOFLD, QdbAToFldFn)("1", 80, 0, out), packed(1, 9007));
}

TEST_F(Exports, KeyedWriteAndRead) {
  uint16_t table = 0, index = 0;
  openPair(&table, &index);
  auto putrk = QDB(QDBPUTRK, QdbPutRKFn);
  auto getrk = QDB(QDBGETRK, QdbGetRKFn);
  // The key is passed padded to its full length of 10, and the record is the two fields joined, 10
  // + 6 = 16 bytes with no deletion mark.
  ASSERT_EQ(putrk(table, index, "ann       ", "ann         1.00"), 0u);
  ASSERT_EQ(putrk(table, index, "bob       ", "bob         2.00"), 0u);
  uint32_t count = 0;
  ASSERT_EQ(QDB(QDBSIZE, QdbSizeFn)(table, &count), 0u);
  EXPECT_EQ(count, 2u) << "a new key appends, before any flush";
  ASSERT_EQ(putrk(table, index, "ann       ", "ann        99.00"), 0u);
  ASSERT_EQ(QDB(QDBSIZE, QdbSizeFn)(table, &count), 0u);
  EXPECT_EQ(count, 2u) << "an existing key overwrites its record";

  // One byte more than the record, which itself has no NUL.
  char data[17] = {};
  // Starts at 9 so that the 0 expected below must have been written by the call.
  uint8_t deleted = 9;
  ASSERT_EQ(getrk(table, index, "ann       ", data, &deleted), 0u);
  EXPECT_EQ(std::string(data, 16), "ann        99.00");
  EXPECT_EQ(deleted, 0);
  // Filled with 'x' so that the zeroing of the record on a missing key can be seen.
  std::memset(data, 'x', 16);
  EXPECT_EQ(getrk(table, index, "carl      ", data, &deleted), packed(7, 2603));
  EXPECT_EQ(std::string(data, 16), std::string(16, '\0')) << "a missing key gives a zeroed record";

  // Every key once, in order, as NUL-terminated key-length texts.
  char key[80];
  uint32_t r = 0;
  // Stepping starts from the first key after a rewind. The key goes out padded, and the step past
  // the last one gives result 9.
  ASSERT_EQ(QDB(QDBREWIND, QdbHandleFn)(index), 0u);
  ASSERT_EQ(QDB(QDBNKEY, QdbStepFn)(index, key, &r), 0u);
  EXPECT_STREQ(key, "ann       ");
  EXPECT_EQ(r, 1u);
  ASSERT_EQ(QDB(QDBNKEY, QdbStepFn)(index, key, &r), 0u);
  EXPECT_EQ(r, 2u);
  EXPECT_EQ(QDB(QDBNKEY, QdbStepFn)(index, key, &r), packed(9, 2010));

  // An index that points beyond the table.
  ASSERT_EQ(QDB(QDBAKEY, QdbKeyFn)(index, "zed       ", 40), 0u);
  EXPECT_EQ(putrk(table, index, "zed       ", "zed         0.00"), packed(10, 2403));
  EXPECT_EQ(getrk(table, index, "zed       ", data, &deleted), packed(10, 401));

  // Deleting only marks the record: it can still be read, with the flag set to 1, and the numbers
  // of the others stay.
  ASSERT_EQ(QDB(QDBDELETE, QdbRecordFn)(table, 2), 0u);
  ASSERT_EQ(QDB(QDBGETR, QdbGetRFn)(table, 2, data, &deleted), 0u);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(QDB(QDBGETR, QdbGetRFn)(table, 3, data, &deleted), packed(3, 401));
  // With two records, writing number 5 would leave a gap and is refused.
  EXPECT_EQ(QDB(QDBPUTR, QdbPutRFn)(table, 5, data), packed(3, 501));
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), 0u);
  EXPECT_EQ(QDB(QDBICLOSE, QdbHandleFn)(index), 0u);
}

TEST_F(Exports, ElevenCharacterNamesWholeThroughFnameCutThroughGetf) {
  uint16_t table = 0, index = 0;
  openPair(&table, &index);
  // Closed before the file is changed from outside, so that the open below reads the new header.
  ASSERT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), 0u);
  {
    // Another tool's name: all 11 bytes, no NUL.
    std::FILE* f = std::fopen(path("t.dbf").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // A dBASE table has a 32-byte header followed by the field descriptors, and each of those
    // begins with its 11-byte name.
    std::fseek(f, 32, SEEK_SET);
    std::fwrite("ABCDEFGHIJK", 1, 11, f);
    std::fclose(f);
  }
  ASSERT_EQ(QDB(QDBOPEN, QdbOpenFn)(path("t.dbf").c_str(), &table), 0u);
  QdbFieldDesc fields[50];
  std::memset(fields, 0x55, sizeof fields);
  uint8_t count = 0;
  // Null is accepted for the outputs the caller does not want.
  ASSERT_EQ(QDB(QDBGETF, QdbGetFFn)(table, nullptr, nullptr, nullptr, nullptr, &count, fields), 0u);
  // The name array has 11 bytes and must end in NUL, so the eleventh letter is lost here. QDBFNAME
  // returns it whole, into a buffer of 12.
  EXPECT_EQ(std::string(fields[0].name, sizeof fields[0].name), std::string("ABCDEFGHIJ\0", 11));
  EXPECT_EQ(fields[0].type, 'C');
  auto fname = QDB(QDBFNAME, QdbFNameFn);
  char name[12];
  ASSERT_EQ(fname(table, 1, name), 0u);
  EXPECT_STREQ(name, "ABCDEFGHIJK");
  ASSERT_EQ(fname(table, 2, name), 0u);
  EXPECT_STREQ(name, "AMT");
  // Fields are numbered from 1, so 0 and 3 both lie outside this table of two.
  EXPECT_EQ(fname(table, 0, name), packed(1, 391));
  EXPECT_EQ(fname(table, 3, name), packed(1, 391));
  EXPECT_EQ(fname(index, 1, name), packed(1, 390));
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), 0u);
  EXPECT_EQ(QDB(QDBICLOSE, QdbHandleFn)(index), 0u);
}

TEST_F(Exports, DescribeAndKeyExpression) {
  uint16_t table = 0, index = 0;
  openPair(&table, &index);
  auto getf = QDB(QDBGETF, QdbGetFFn);
  uint16_t size = 0;
  uint8_t month = 0, day = 0, count = 0;
  QdbFieldDesc fields[50];
  std::memset(fields, 0x55, sizeof fields);
  // Without a field list the call still gives the count, so a caller can ask for it first.
  ASSERT_EQ(getf(table, nullptr, nullptr, nullptr, nullptr, &count, nullptr), 0u);
  EXPECT_EQ(count, 2);
  // One variable takes two of the outputs; its value is not checked.
  ASSERT_EQ(getf(table, &size, &month, &day, &day, &count, fields), 0u);
  // 10 + 6: the deletion byte is not part of the size.
  EXPECT_EQ(size, 16);
  EXPECT_GE(month, 1);
  EXPECT_STREQ(fields[1].name, "AMT");
  EXPECT_EQ(fields[1].type, 'N');
  EXPECT_EQ(fields[1].length, 6);
  EXPECT_EQ(fields[1].decimals, 2);
  // The 0x55 filled in before the calls must survive after the second entry, so the call writes
  // only as many entries as it reports.
  EXPECT_EQ(static_cast<uint8_t>(fields[2].name[0]), 0x55) << "nothing past the fields";

  char type = 0, expression[128];
  uint16_t length = 0;
  uint8_t keyLength = 0;
  ASSERT_EQ(QDB(QDBKEXPR, QdbKExprFn)(index, &type, expression, &length, &keyLength), 0u);
  EXPECT_EQ(type, 'C');
  EXPECT_STREQ(expression, "NAME");
  // Counts the NUL: four letters and one.
  EXPECT_EQ(length, 5);
  EXPECT_EQ(keyLength, 10);
  EXPECT_EQ(QDB(QDBCLOSE, QdbHandleFn)(table), 0u);
  EXPECT_EQ(QDB(QDBICLOSE, QdbHandleFn)(index), 0u);

  // An expression written by another program may be longer than the 127
  // characters the interface returns.
  FILE* f = std::fopen(path("t.ndx").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  // The key expression starts at byte 24 of the index header. 128 characters are one more than the
  // interface can return, so the open succeeds and only the request for the expression fails.
  std::fseek(f, 24, SEEK_SET);
  std::fputs(std::string(128, 'E').c_str(), f);
  std::fclose(f);
  ASSERT_EQ(QDB(QDBIOPEN, QdbOpenFn)(path("t.ndx").c_str(), &index), 0u);
  EXPECT_EQ(QDB(QDBKEXPR, QdbKExprFn)(index, &type, expression, &length, &keyLength), packed(1, 9003));
  EXPECT_EQ(QDB(QDBICLOSE, QdbHandleFn)(index), 0u);
}

TEST_F(Exports, Conversions) {
  // A key is the 8 raw bytes of a double. It is copied with memcpy because a char array need not
  // be aligned for one.
  char key[8], text[80];
  EXPECT_EQ(QDB(QDBATOKEY, QdbAToKeyFn)("no digits", key), 0u);
  double v = 1;
  std::memcpy(&v, key, 8);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(QDB(QDBATOKEY, QdbAToKeyFn)("12.345", key), 0u);
  // The text buffer is also an input: its first byte gives the decimals and its second the type.
  // The result overwrites both, so they have to be set again before each call.
  text[0] = 2;
  text[1] = 'N';
  EXPECT_EQ(QDB(QDBKEYTOA, QdbKeyToAFn)(key, text), 0u);
  EXPECT_STREQ(text, "12.35");

  EXPECT_EQ(QDB(QDBDATETOKEY, QdbDateToKeyFn)("20240229", key), 0u);
  text[0] = 0;
  // The type is taken in either case: 'd' here and 'D' below both ask for a date.
  text[1] = 'd';
  EXPECT_EQ(QDB(QDBKEYTOA, QdbKeyToAFn)(key, text), 0u);
  EXPECT_STREQ(text, "20240229");
  // A conversion that fails on its input has the extended code 0, unlike the 9007 for a text that
  // is too long.
  EXPECT_EQ(QDB(QDBDATETOKEY, QdbDateToKeyFn)("20230229", key), packed(1, 0));
  // The day before 1 January 1900, which is the first date with a text.
  v = 2415020;
  std::memcpy(key, &v, 8);
  text[0] = 0;
  text[1] = 'D';
  EXPECT_EQ(QDB(QDBKEYTOA, QdbKeyToAFn)(key, text), packed(1, 0));
  EXPECT_STREQ(text, "") << "a failed date gives an empty text";

  EXPECT_EQ(QDB(QDBATOFLD, QdbAToFldFn)("-12.5", 8, 2, text), 0u);
  EXPECT_STREQ(text, "  -12.50");
  EXPECT_EQ(QDB(QDBATOFLD, QdbAToFldFn)("123456", 5, 0, text), packed(1, 0));
  EXPECT_EQ(QDB(QDBFLDTOA, QdbFldToAFn)("   abc", 6, text), 0u);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(QDB(QDBFLDTOA, QdbFldToAFn)("      ", 6, text), packed(1, 0));
}

}  // namespace
