// The database statements under `corvane run`: the tables and indexes they
// leave, checked byte for byte, through corvane-db and through other dBASE
// tools (python3-dbf, Perl's XBase::Index) where they are installed.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/le_words.h"
#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// Runs a shell command line in the folder and returns its stdout.
std::string shell(const RunFolder& folder, const std::string& command) {
  std::string line = "cd '" + folder.path() + "' && " + command;
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::string db(const RunFolder& folder, const std::string& arguments) {
  return shell(folder, std::string(CORVANE_DB_BINARY) + " " + arguments);
}

bool pythonDbf() { return std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") == 0; }
bool perlXBase() { return std::system("perl -MXBase::Index -e 1 2>/dev/null") == 0; }

// The records of a table file as they are stored, flag bytes included.
std::string recordBytes(const std::string& file) {
  if (file.size() < 12) return "(no table)";
  const auto* b = reinterpret_cast<const uint8_t*>(file.data());
  const uint32_t count = readLe32(b + 4);
  const uint16_t header = readLe16(b + 8), length = readLe16(b + 10);
  return file.substr(header, static_cast<size_t>(count) * length);
}

// The key length, type (0 character, 1 number) and expression of an index.
std::string indexHeader(const std::string& file) {
  if (file.size() < 512) return "(no index)";
  const auto* b = reinterpret_cast<const uint8_t*>(file.data());
  return std::to_string(readLe16(b + 12)) + " " + std::to_string(readLe16(b + 16)) + " " +
         std::string(file.c_str() + 24);
}

const std::string kPerson =
    "RECTYPE PERSON\n"
    "RECVAR NAME$ 5, AGE% 3, PAY 8:2, LONGFIELDNAME$ 4, COUNT%, ABCDEFGHI$ 2\n"
    "ENDREC\nRECORD PERSON P\n";

// Three people: one of plain values, one too wide for its numbers, one of
// zeros with a real cut to its decimals.
const std::string kPeople =
    kPerson +
    "DBCREATE \"people\", PERSON\nPRINT ERROR%()\n"
    "DBOPEN #1, \"people\"\nPRINT ERROR%()\n"
    "P.NAME$ = \"Ann\" : P.AGE% = 42 : P.PAY = 1234.5\n"
    "P.LONGFIELDNAME$ = \"abcdef\" : P.COUNT% = -7 : P.ABCDEFGHI$ = \"x\"\n"
    "DBWRITE #1, P\nPRINT ERROR%()\n"
    "P.NAME$ = \"Bob\" : P.AGE% = 1000 : P.PAY = 123456.7 : P.COUNT% = 32767\n"
    "DBWRITE #1, P\nPRINT ERROR%()\n"
    "P = NIL : P.NAME$ = \"Cy\" : P.PAY = 2.999\nDBWRITE #1, P\n"
    "DBCLOSE #1\nPRINT ERROR%()\n";

TEST(Database, CreateMakesATableOfEveryFieldKindAndWritesItsRecords) {
  RunFolder folder;
  Outcome o = folder.run(kPeople +
                         "RECTYPE WIDE\nRECVAR K$ 1, BIG 20:2, SMALL 5\nENDREC\nRECORD WIDE W\n"
                         "DBCREATE \"wide\", WIDE\nDBOPEN #2, \"wide\"\n"
                         "X = 1000000 : W.K$ = \"k\" : W.BIG = X * X * X * X * X\n"
                         "W.SMALL = 123456.5 : DBWRITE #2, W\nDBCLOSE #2\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "0\n0\n0\n0\n0\n");
  const std::string info = db(folder, "info people.dbf");
  EXPECT_EQ(info.substr(info.find("records")),
            "records: 3\nheader length: 226\nrecord length: 29\nfields: 6\n"
            "NAME\tC\t5\t0\nAGE\tN\t3\t0\nPAY\tN\t8\t2\nLONGFIELDN\tC\t4\t0\n"
            "COUNT\tN\t6\t0\nABCDEFGHI\tC\t2\t0\n");
  // Numbers right-aligned, too wide ones as stars, reals cut to their
  // decimals; texts blank-padded and cut.
  EXPECT_EQ(recordBytes(folder.read("people.dbf")),
            " Ann   42 1234.50abcd    -7x "
            " Bob  ***********abcd 32767x "
            " Cy     0    2.99         0  ");
  EXPECT_EQ(indexHeader(folder.read("people.ndx")), "5 0 NAME");
  EXPECT_EQ(db(folder, "index keys people.ndx"), "Ann\t1\nBob\t2\nCy\t3\n");
  EXPECT_EQ(recordBytes(folder.read("wide.dbf")), " k    *********************");
}

TEST(Database, OtherToolsReadTheTable) {
  if (!pythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  RunFolder folder;
  folder.run(kPeople);
  EXPECT_EQ(
      shell(folder,
            "/usr/bin/python3 -c \"import dbf\nt = dbf.Table('people.dbf')\nt.open()\n"
            "for r in t: print(repr(r.name), r.age, r.pay, repr(r.longfieldn), r.count)\""),
      "'Ann  ' 42 1234.5 'abcd' -7\n'Bob  ' None None 'abcd' 32767\n'Cy   ' 0 2.99 '    ' 0\n");
}

TEST(Database, OtherToolsReadTheIndex) {
  if (!perlXBase()) GTEST_SKIP() << "Perl's XBase (libdbd-xbase-perl) is not installed";
  RunFolder folder;
  folder.run(kPeople);
  EXPECT_EQ(shell(folder,
                  "perl -MXBase::Index -e 'my $i = XBase::Index->new(\"people.ndx\"); "
                  "$i->prepare_select; while (my @k = $i->fetch) { print \"$k[0]|$k[1]\\n\" }'"),
            "Ann  |1\nBob  |2\nCy   |3\n");
  folder.run(
      "RECTYPE ITEM\nRECVAR PRICE 7:2, WHAT$ 4\nENDREC\nRECORD ITEM I\n"
      "DBCREATE \"items\", ITEM\nDBOPEN #1, \"items\"\n"
      "I.PRICE = 10.5 : DBWRITE #1, I\nI.PRICE = -2 : DBWRITE #1, I\nI.PRICE = 100 : DBWRITE #1, "
      "I\n");
  EXPECT_EQ(shell(folder,
                  "perl -MXBase::Index -e 'my $i = XBase::Index->new(\"items.ndx\"); "
                  "$i->prepare_select; while (my @k = $i->fetch) { print \"$k[0]|$k[1]\\n\" }'"),
            "-2|2\n10.5|1\n100|3\n");
}

TEST(Database, CreateTakesFiftyFieldsKeysOnTheFirstAndRefusesWhatMakesNoTable) {
  RunFolder folder;
  std::string many = "RECTYPE MANY";
  for (int i = 1; i <= 60; ++i)
    many += (i % 10 == 1 ? "\nRECVAR F" : ", F") + std::to_string(i) + "%";
  std::string big = "RECTYPE BIG\nRECVAR S1$ 250";
  for (int i = 2; i <= 9; ++i) big += ", S" + std::to_string(i) + "$ 250";
  folder.write("clash.dbf", "keep");
  Outcome o = folder.run(many + "\nENDREC\n" + big + "\nENDREC\n" +
                         "RECTYPE CLASH\nRECVAR ABCDEFGHIJ1$ 2, ABCDEFGHIJ2$ 2\nENDREC\n"
                         "DBCREATE \"many\", MANY\nPRINT ERROR%()\n"
                         "DBCREATE \"big\", BIG\nPRINT ERROR%()\n"
                         "DBCREATE \"clash\", CLASH\nPRINT ERROR%()\n");
  EXPECT_EQ(o.out, "0\n32\n32\n");
  std::string info = db(folder, "info many.dbf");
  EXPECT_NE(info.find("record length: 301\nfields: 50\nF1\tN\t6\t0\n"), std::string::npos) << info;
  EXPECT_NE(info.find("F50\tN\t6\t0\n"), std::string::npos);
  EXPECT_EQ(indexHeader(folder.read("many.ndx")), "8 1 F1");
  // Nothing made, nothing replaced.
  EXPECT_FALSE(folder.exists("big.dbf"));
  EXPECT_FALSE(folder.exists("clash.ndx"));
  EXPECT_EQ(folder.read("clash.dbf"), "keep");
}

const std::string kAddresses =
    "RECTYPE ADDR\nRECVAR NAME$ 8, AGE%\nENDREC\nRECORD ADDR A\n"
    "SUBROUTINE LIST()\nPRINT \"[\"; A.NAME$; \"]\"; A.AGE%; ERROR%()\nENDSUB\n"
    "SUBROUTINE ADD(N$, G%)\nA.NAME$ = N$ : A.AGE% = G%\nDBWRITE #1, A\nENDSUB\n"
    "DBCREATE \"addr\", ADDR\nDBOPEN #1, \"addr\"\n"
    "GOSUB ADD(\"Carl\", 30)\nGOSUB ADD(\"Ann\", 20)\nGOSUB ADD(\"Dora\", 40)\n";

TEST(Database, WriteReplacesAnExistingKeyAndAppendsANewOne) {
  RunFolder folder;
  Outcome o = folder.run(
      kAddresses +
      "GOSUB ADD(\"Ann\", 21)\nPRINT ERROR%()\nGOSUB ADD(\"Bert\", 50)\nPRINT ERROR%()\n");
  EXPECT_EQ(o.out, "0\n0\n");
  EXPECT_EQ(recordBytes(folder.read("addr.dbf")),
            " Carl        30 Ann         21 Dora        40 Bert        50");
  EXPECT_EQ(db(folder, "index keys addr.ndx"), "Ann\t2\nBert\t4\nCarl\t1\nDora\t3\n");
}

TEST(Database, FindPositionsByKeyAndStepsThroughTheIndex) {
  RunFolder folder;
  Outcome o = folder.run(kAddresses +
                         "DBFIND #1, \"^\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"+\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"+\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"+\", A : GOSUB LIST()\n"  // past the end: unchanged
                         "DBFIND #1, \"-\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"*\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"Carl\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"B\", A : GOSUB LIST()\n"  // the next greater
                         "DBFIND #1, \".\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"Zed\", A : GOSUB LIST()\n"
                         "DBFIND #1, \"^\", A : DBFIND #1, \"-\", A : GOSUB LIST()\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "[Ann     ]200\n[Carl    ]300\n[Dora    ]400\n[Dora    ]4029\n[Carl    ]300\n"
            "[Dora    ]400\n[Carl    ]300\n[Carl    ]3028\n[Carl    ]300\n[Carl    ]3029\n"
            "[Ann     ]2031\n");
}

TEST(Database, DeleteTakesTheCurrentRecordOutOfTheIndexAndReopenSeesIt) {
  RunFolder folder;
  Outcome o =
      folder.run(kAddresses +
                 "DBFIND #1, \"Carl\", A\nDBDELETE #1\nPRINT ERROR%()\n"
                 "DBDELETE #1\nPRINT ERROR%()\n"  // gone already
                 "DBCLOSE #1\nDBOPEN #1, \"addr\"\nGOSUB LIST()\n"
                 "DBFIND #1, \".\", A : GOSUB LIST()\nDBFIND #1, \"+\", A : GOSUB LIST()\n"
                 "DBFIND #1, \"+\", A : GOSUB LIST()\nDBFIND #1, \"Carl\", A : GOSUB LIST()\n");
  EXPECT_EQ(o.out,
            "0\n27\n[Carl    ]300\n[Ann     ]200\n[Dora    ]400\n[Dora    ]4029\n[Dora    ]4028\n");
  EXPECT_EQ(db(folder, "dump addr.dbf"), "*\tCarl\t30\nAnn\t20\nDora\t40\n");
  EXPECT_EQ(db(folder, "index keys addr.ndx"), "Ann\t2\nDora\t3\n");
}

// A numeric first field makes a numeric index: keys are numbers, and the
// current key of '.' and DBDELETE is one.
TEST(Database, NumericKeyTables) {
  RunFolder folder;
  Outcome o = folder.run(
      "RECTYPE ITEM\nRECVAR PRICE 7:2, WHAT$ 4\nENDREC\nRECORD ITEM I\n"
      "DBCREATE \"items\", ITEM\nDBOPEN #1, \"items\"\n"
      "I.PRICE = 10.5 : I.WHAT$ = \"pen\" : DBWRITE #1, I\n"
      "I.PRICE = -2 : I.WHAT$ = \"cut\" : DBWRITE #1, I\n"
      "I.PRICE = 100 : I.WHAT$ = \"box\" : DBWRITE #1, I\n"
      "I.PRICE = 10.5 : I.WHAT$ = \"ink\" : DBWRITE #1, I\n"
      "DBFIND #1, \"^\", I : PRINT I.PRICE; I.WHAT$; ERROR%()\n"
      "DBFIND #1, \"+\", I : PRINT I.PRICE; I.WHAT$; ERROR%()\n"
      "DBFIND #1, \".\", I : PRINT I.PRICE; I.WHAT$; ERROR%()\n"
      "DBFIND #1, \"50\", I : PRINT I.PRICE; I.WHAT$; ERROR%()\n"
      "DBFIND #1, \"10.50\", I : PRINT I.PRICE; I.WHAT$; ERROR%()\n"
      "DBDELETE #1 : PRINT ERROR%()\n");
  EXPECT_EQ(
      o.out,
      "-2.000000cut 0\n10.500000ink 0\n10.500000ink 0\n100.000000box 28\n10.500000ink 0\n0\n");
  EXPECT_EQ(indexHeader(folder.read("items.ndx")), "8 1 PRICE");
  EXPECT_EQ(db(folder, "index keys items.ndx"), "-2\t2\n100\t3\n");
  EXPECT_EQ(recordBytes(folder.read("items.dbf")), "*  10.50ink    -2.00cut   100.00box ");
}

// With the OEM flag the table holds its texts in the DOS character set;
// keys given by the program are converted too.
TEST(Database, OemTables) {
  RunFolder folder;
  Outcome o = folder.run(
      "RECTYPE T\nRECVAR NAME$ 6\nENDREC\nRECORD T R\n"
      "DBCREATE \"oem\", T\nDBOPEN #1, \"oem\", 1\n"
      "R.NAME$ = \"Müller\" : DBWRITE #1, R\nR.NAME$ = \"Åsa\" : DBWRITE #1, R\n"
      "R = NIL : DBFIND #1, \"Müller\", R : PRINT R.NAME$; ERROR%()\n"
      "DBOPEN #1, \"oem\"\nDBFIND #1, \"^\", R : PRINT LEN%(R.NAME$); ASC%(MID$(R.NAME$, 2, 1))\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "Müller0\n6129\n");
  EXPECT_EQ(recordBytes(folder.read("oem.dbf")), " M\x81ller \x8Fsa   ");
}

// Channels: numbers outside 1..4, closed channels, and the engine's
// handles, which it reuses, never reached through a closed channel.
TEST(Database, ChannelsAndTheirHandles) {
  RunFolder folder;
  folder.check({
      {"channels 0 and 5",
       kAddresses + "DBOPEN #0, \"addr\" : PRINT ERROR%();\nDBCLOSE #5 : PRINT ERROR%();\n"
                    "DBWRITE #0, A : PRINT ERROR%();\nDBFIND #5, \"^\", A : PRINT ERROR%();\n"
                    "DBDELETE #0 : PRINT ERROR%();\nDBMODE #5, * : PRINT ERROR%();\n"
                    "DBMODE #1, \"x\" : PRINT ERROR%()\n",
       "2020202020200\n"},
      {"a closed channel",
       kAddresses + "DBCLOSE #1 : PRINT ERROR%();\nDBCLOSE #1 : PRINT ERROR%();\n"
                    "DBFIND #1, \"^\", A : PRINT ERROR%();\nDBWRITE #1, A : PRINT ERROR%();\n"
                    "DBDELETE #2 : PRINT ERROR%();\nDBMODE #2, 0 : PRINT ERROR%()\n",
       "0212121210\n"},
      // Closing channel 1 twice, or channel 3 after its open failed, must
      // not close the index channel 2 was given meanwhile.
      {"a second close",
       kAddresses + "DBCLOSE #1\nDBOPEN #2, \"addr\"\nDBCLOSE #1\n"
                    "DBOPEN #3, \"none\" : PRINT ERROR%();\nDBCLOSE #3 : PRINT ERROR%()\n"
                    "DBFIND #2, \"^\", A : GOSUB LIST()\nDBFIND #2, \"+\", A : GOSUB LIST()\n",
       "2121\n[Ann     ]200\n[Carl    ]300\n"},
      // An open channel is closed before it opens again: its last records
      // are in the table.
      {"open again",
       kAddresses + "DBOPEN #1, \"addr\" : PRINT ERROR%();\nDBFIND #1, \"*\", A : GOSUB LIST()\n",
       "0[Dora    ]400\n"},
  });
  EXPECT_EQ(db(folder, "index keys addr.ndx"), "Ann\t2\nCarl\t1\nDora\t3\n");
}

// Each channel has its own current key.
TEST(Database, EachChannelKeepsItsCurrentKey) {
  RunFolder folder;
  Outcome o = folder.run(kAddresses +
                         "DBCREATE \"more\", ADDR\nDBOPEN #2, \"more\"\n"
                         "A.NAME$ = \"Bo\" : DBWRITE #2, A\nA.NAME$ = \"Al\" : DBWRITE #2, A\n"
                         "DBFIND #1, \"Dora\", A\nDBFIND #2, \"Bo\", A\n"
                         "DBFIND #1, \".\", A : GOSUB LIST()\nDBFIND #2, \".\", A : GOSUB LIST()\n"
                         "DBDELETE #1 : PRINT ERROR%()\n");
  EXPECT_EQ(o.out, "[Dora    ]400\n[Bo      ]400\n0\n");
  EXPECT_EQ(db(folder, "index keys addr.ndx"), "Ann\t2\nCarl\t1\n");
  EXPECT_EQ(db(folder, "index keys more.ndx"), "Al\t2\nBo\t1\n");
}

// A record variable of another layout than the open table's is not
// written; one too large for a table's record is refused.
TEST(Database, WriteRefusesARecordOfAnotherLayout) {
  RunFolder folder;
  Outcome o = folder.run(
      kAddresses +
      "RECTYPE OTHER\nRECVAR NAME$ 8, AGE% 4\nENDREC\nRECORD OTHER B\n"
      "RECTYPE HUGE\nRECVAR S1$ 250, S2$ 250, S3$ 250, S4$ 250, S5$ 250, S6$ 250, S7$ 250, "
      "S8$ 250, S9$ 250\nENDREC\nRECORD HUGE H\n"
      "B.NAME$ = \"Eve\" : DBWRITE #1, B : PRINT ERROR%();\n"
      "DBWRITE #1, H : PRINT ERROR%();\nDBFIND #1, \"^\", H : PRINT ERROR%();\n"
      "DBFIND #1, \"^\", B : PRINT ERROR%(); B.NAME$\n");
  EXPECT_EQ(o.out, "3232320Ann     \n");
  EXPECT_EQ(db(folder, "index keys addr.ndx"), "Ann\t2\nCarl\t1\nDora\t3\n");
}

// Keys are cut to the key length; a first field longer than the engine's
// keys gets keys of 79 bytes.
TEST(Database, LongKeysAreCutToTheKeyLength) {
  RunFolder folder;
  Outcome o = folder.run(
      "RECTYPE T\nRECVAR TEXT$ 100, N%\nENDREC\nRECORD T R\n"
      "DBCREATE \"long\", T\nDBOPEN #1, \"long\"\n"
      "K$ = \"\"\nFOR I% = 1 TO 90\nK$ = K$ + \"a\"\nNEXT\n"
      "R.TEXT$ = K$ + \"1\" : R.N% = 1 : DBWRITE #1, R\n"
      "R.TEXT$ = \"b\" : R.N% = 2 : DBWRITE #1, R\n"
      "FOR I% = 1 TO 110\nK$ = K$ + \"a\"\nNEXT\nR = NIL : DBFIND #1, K$, R : PRINT R.N%; "
      "ERROR%()\n"
      "DBFIND #1, \".\", R : PRINT R.N%; ERROR%(); LEN%(R.TEXT$)\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "10\n10100\n");
  EXPECT_EQ(indexHeader(folder.read("long.ndx")), "79 0 TEXT");
}

// Duplicate keys made by another tool: '.' reads the record the channel
// stands on, not the first of its key.
TEST(Database, DuplicateKeysAndTheCurrentRecord) {
  RunFolder folder;
  folder.run(kAddresses);
  db(folder, "append addr.dbf Ann 99");
  db(folder, "index add addr.ndx Ann 4");
  Outcome o = folder.run(
      "RECTYPE ADDR\nRECVAR NAME$ 8, AGE%\nENDREC\nRECORD ADDR A\nDBOPEN #1, \"addr\"\n"
      "DBFIND #1, \"Ann\", A : PRINT A.AGE%;\nDBFIND #1, \"+\", A : PRINT A.AGE%;\n"
      "DBFIND #1, \".\", A : PRINT A.AGE%;\nDBFIND #1, \"+\", A : PRINT A.AGE%;\n"
      "DBFIND #1, \"-\", A : DBDELETE #1 : PRINT ERROR%()\n");
  EXPECT_EQ(o.out, "209999300\n");
  EXPECT_EQ(db(folder, "index keys addr.ndx"), "Ann\t2\nCarl\t1\nDora\t3\n");
}

TEST(Database, EmptyIndexesAndNumbersThatDoNotFitAnInteger) {
  RunFolder folder;
  db(folder, "create wide.dbf N:N:6 S:C:2");
  db(folder, "index create wide.ndx N N 8");
  Outcome o = folder.run(
      "RECTYPE T\nRECVAR N%, S$ 2\nENDREC\nRECORD T R\n"
      "DBOPEN #1, \"wide\" : PRINT ERROR%();\n"
      "DBFIND #1, \".\", R : PRINT ERROR%();\nDBFIND #1, \"+\", R : PRINT ERROR%();\n"
      "DBDELETE #1 : PRINT ERROR%()\n");
  EXPECT_EQ(o.out, "0272927\n");
  db(folder, "append wide.dbf 99999 a");
  db(folder, "index add wide.ndx 99999 1");
  db(folder, "append wide.dbf -40000 b");
  db(folder, "index add wide.ndx -40000 2");
  o = folder.run(
      "RECTYPE T\nRECVAR N%, S$ 2\nENDREC\nRECORD T R\nDBOPEN #1, \"wide\"\n"
      "DBFIND #1, \"^\", R : PRINT R.N%; R.S$; ERROR%()\nDBFIND #1, \"+\", R : PRINT R.N%; R.S$; "
      "ERROR%()\n");
  EXPECT_EQ(o.out, "-32768b 33\n32767a 33\n");
}

// Every way a run ends closes the channels: the last records are in the
// table and the index, also when a signal stops the program.
TEST(Database, ChannelsCloseAtTheEndAtTheCloseEventAndOnSignals) {
  RunFolder folder;
  // The close handler runs while the channels are still open, so it can
  // save its data; they close after it.
  Outcome o = folder.run(kAddresses +
                         "END\n_CLOSE:\nGOSUB ADD(\"Eve\", 50) : PRINT \"close\"; ERROR%()\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "close0\n");
  EXPECT_EQ(db(folder, "dump addr.dbf"), "Carl\t30\nAnn\t20\nDora\t40\nEve\t50\n");

  pid_t pid = folder.start(
      "RECTYPE T\nRECVAR K%\nENDREC\nRECORD T R\nDBCREATE \"sig\", T\nDBOPEN #1, \"sig\"\n"
      "I% = 0\nWHILE 1\nI% = I% + 1 : R.K% = I%\nDBWRITE #1, R\n"
      "IF I% = 50 THEN OPEN \"O\", #2, \"ready\" : CLOSE #2\nWEND\n");
  for (int i = 0; i < 600 && !folder.exists("ready"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGTERM);
  EXPECT_EQ(RunFolder::wait(pid).signal, SIGTERM);
  const std::string table = folder.read("sig.dbf");
  const uint32_t count = readLe32(reinterpret_cast<const uint8_t*>(table.data()) + 4);
  EXPECT_GE(count, 50u);
  EXPECT_EQ(table.size(), 66 + count * 7 + 1);  // header, records, end mark
  const std::string keys = db(folder, "index keys sig.ndx");
  EXPECT_EQ(static_cast<size_t>(std::count(keys.begin(), keys.end(), '\n')), count);
}

// ---- The record browser and the record form, driven by a script -----------------------

Outcome scripted(const RunFolder& folder, const std::string& source, const std::string& script) {
  folder.write("script.txt", script);
  return folder.run(source, "", {"--script", "script.txt", "--timeout", "30"});
}

// The address table with Ann twice (records 2 and 4), opened in channel 1.
const std::string kBrowse =
    "RECTYPE ADDR\nRECVAR NAME$ 8, AGE%\nENDREC\nRECORD ADDR A\n"
    "SUBROUTINE LIST()\nPRINT \"[\"; A.NAME$; \"]\"; A.AGE%; ERROR%()\nENDSUB\n"
    "DBOPEN #1, \"addr\"\n";

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.run(kAddresses);
    db(folder, "append addr.dbf Ann 99");
    db(folder, "index add addr.ndx Ann 4");
  }
  // Browses `rows` rows a page, then reads '.' and '+'.
  std::string browse(const std::string& script, int rows = 2) {
    const std::string program = kBrowse + "R% = 7 : DBFIND #1, \"Carl\", A\n" +
                                "DBBROWSE #1, R%, \"\", \"\", 1, 3, " + std::to_string(rows) +
                                "\nPRINT R%; ERROR%()\nDBFIND #1, \".\", A : GOSUB LIST()\n"
                                "DBFIND #1, \"+\", A : GOSUB LIST()\n";
    Outcome o = scripted(folder, program, script);
    EXPECT_EQ(o.err, "") << script;
    return o.out;
  }
  RunFolder folder;
};

TEST_F(Browser, OkMakesTheChosenRowTheChannelsRecord) {
  // The second Ann: '.' reads that very record, '+' the one after it.
  EXPECT_EQ(browse("dialog 11\ndialog 3\n"), "10\n[Ann     ]990\n[Carl    ]300\n");
  // Page Down, the first row of the second page, Enter.
  EXPECT_EQ(browse("key pgdn\ndialog 10\ndialog 1\n"), "10\n[Carl    ]300\n[Dora    ]400\n");
  // Page Down and Page Up: the first page again.
  EXPECT_EQ(browse("key pgdn\nkey pgup\ndialog 10\ndialog 3\n"),
            "10\n[Ann     ]200\n[Ann     ]990\n");
}

TEST_F(Browser, CancelAndOkWithoutAChoiceLeaveTheChannelAsItWas) {
  EXPECT_EQ(browse("dialog 11\ndialog 4\n"), "20\n[Carl    ]300\n[Dora    ]400\n");
  // A new page drops the choice: OK then does nothing; an empty row cannot
  // be chosen; a page forward after the last key keeps the page.
  EXPECT_EQ(browse("dialog 11\nkey pgdn\ndialog 3\nkey pgdn\ndialog 3\ndialog 2\n"),
            "20\n[Carl    ]300\n[Dora    ]400\n");
  EXPECT_EQ(browse("key pgdn\ndialog 11\ndialog 3\ndialog 4\n", 3),
            "20\n[Carl    ]300\n[Dora    ]400\n");
  EXPECT_EQ(browse(""), "20\n[Carl    ]300\n[Dora    ]400\n") << "nobody answers: Escape";
}

TEST_F(Browser, WhatShowsNoBrowser) {
  folder.check({
      {"channels",
       kBrowse + "R% = 7\nDBBROWSE #0, R% : PRINT ERROR%();\nDBBROWSE #2, R% : PRINT ERROR%();\n"
                 "DBBROWSE #1, R%, \"Zed\" : PRINT ERROR%(); R%\n",
       "2021297\n"},
      {"an empty table",
       "RECTYPE T\nRECVAR K$ 2\nENDREC\nDBCREATE \"empty\", T\nDBOPEN #1, \"empty\"\n"
       "DBBROWSE #1, R% : PRINT ERROR%()\n",
       "27\n"},
  });
}

// A start key: the first page from it, or from the next greater key.
TEST_F(Browser, APageFromTheStartKey) {
  Outcome o =
      scripted(folder,
               kBrowse +
                   "DBBROWSE #1, R%, \"B\", \"Pick:3\"\nDBFIND #1, \".\", A : GOSUB LIST()\n"
                   "DBBROWSE #1, R%, \"Dora\"\nDBFIND #1, \".\", A : GOSUB LIST()\n",
               "dialog 10\ndialog 3\ndialog 10\ndialog 3\n");
  EXPECT_EQ(o.out, "[Carl    ]300\n[Dora    ]400\n");
}

TEST(Form, EditsTheFieldsWithOkAndCancelAndLeavesAloneWhatWasNotChanged) {
  RunFolder folder;
  Outcome o = scripted(
      folder,
      "RECTYPE ITEM\nRECVAR NAME$ 6, QTY% 3, PRICE 5:2, NOTE$ 130\nENDREC\nRECORD ITEM I\n"
      "DBCREATE \"items\", ITEM\nDBOPEN #1, \"items\"\n"
      "I.NAME$ = \"pen\" : I.QTY% = 5 : I.PRICE = 1234.5 : I.NOTE$ = \"blue\"\n"
      "FORM I, \"Item;Name;Qty;Price;Note;\", R%\n"
      "PRINT R%; \" \"; I.NAME$; I.QTY%; I.PRICE; LEN%(TRIM$(I.NOTE$))\nDBWRITE #1, I\n"
      "FORM I, \"Item;(Name);Qty;Price;\", R%, 20, 2\nPRINT R%; \" \"; I.NAME$; I.QTY%; I.PRICE\n"
      "DBWRITE #1, I\nDBCLOSE #1\n",
      // The name and the note are cut to their fields; the price, shown as
      // stars, is left alone. Cancel takes the texts too.
      "edit 11 inkpot and more\nedit 12 12\nedit 14 " + std::string(200, 'x') +
          "\ndialog 3\nedit 12 7\nedit 13 2.5\ndialog 4\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "1 inkpot121234.500000130\n2 inkpot72.500000\n");
  EXPECT_EQ(recordBytes(folder.read("items.dbf")), " inkpot  7 2.50" + std::string(130, 'x'));
}

// A form opened from a program dialog's handler, and one opened by the
// timer's handler while the browser is open: each outer dialog has its
// commands again when the inner one has closed.
TEST(Form, FormsInsideOtherDialogs) {
  RunFolder folder;
  const std::string record = "RECTYPE T\nRECVAR NAME$ 5\nENDREC\nRECORD T X\n";
  Outcome o = scripted(
      folder,
      record +
          "SUBROUTINE OUTER()\nDIALOG 10, 10, 160, 80, 0, 0, \"Outer\"\n"
          "DIALOG 4, 20, 40, 14, 5, 11, \"Edit\"\nDIALOG 4, 40, 40, 14, 1, 13, \"OK\"\nDIALOG\n"
          "_5:\nFORM X, \"T;Name;\", R%\nPRINT \"form\"; R%; X.NAME$\n"
          "_1:\nPRINT \"outer ok\"\nDIALOG @\nENDSUB\n"
          "GOSUB OUTER()\nPRINT \"after\"\nEND\n",
      "dialog 5\nedit 11 cap\ndialog 3\ndialog 1\n");
  EXPECT_EQ(o.out, "form1cap  \nouter ok\nafter\n");
  EXPECT_EQ(o.err, "");

  folder.run(kAddresses);
  o = scripted(folder,
               record + kBrowse +
                   "TIMER 100\nDBBROWSE #1, R%\nPRINT \"browse\"; R%\nDBFIND #1, \".\", A : GOSUB "
                   "LIST()\nEND\n"
                   "_TIMER:\nFORM X, \"T;Name;\", F%\nPRINT \"form\"; F%; X.NAME$\n",
               // The browser waits (a click on an empty row first makes the
               // wait the browser's); the timer's form opens meanwhile.
               "dialog 20\nwait 600\nedit 11 tick\ndialog 3\ndialog 12\ndialog 3\n");
  EXPECT_EQ(o.out, "form1tick \nbrowse1\n[Dora    ]400\n");
  EXPECT_EQ(o.err, "");
}

}  // namespace
}  // namespace corvane::testing
