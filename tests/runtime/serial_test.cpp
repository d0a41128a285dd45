// The serial-port statements in programs run by `corvane run`, against a
// pseudo-terminal that win.ini maps to COM1: the result codes in ERROR%,
// reads of 255 bytes with the rest for the next read, the old text when
// nothing waits, XON/XOFF from ",x" and CLOSECOMM that lets the output go
// out first.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/pty_pair.h"
#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

struct SerialRun {
  SerialRun() { folder.write("win.ini", "[ports]\nCOM1=" + device.slavePath() + "\n"); }
  Outcome run(const std::string& source) {
    return folder.run(source, {}, {}, {{"CORVANE_CONFIG", folder.path()}});
  }
  RunFolder folder;
  PtyPair device;
};

TEST(Serial, TheStatementsTalkToTheDevice) {
  SerialRun serial;
  std::string heard, farewell;
  std::thread device([&] {
    heard = serial.device.receive(5, 20000);  // "ready"
    serial.device.send("\x13");               // XOFF: the program's output waits
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>('a' + i % 26);
    serial.device.send(bytes);
    // The program reads, then writes its farewell, which waits for XON.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    serial.device.send("\x11");
    farewell = serial.device.receive(3, 20000);
  });
  const Outcome o = serial.run(
      "OPENCOMM \"COM1:9600,n,8,1,x\"\n"
      "PRINT \"open \"; ERROR%()\n"
      "OPENCOMM \"COM1:9600,n,8,1\"\n"
      "PRINT \"open again \"; ERROR%()\n"
      "READCOMM A$\n"
      "PRINT \"nothing yet \"; ERROR%(); \" [\"; A$; \"]\"\n"
      "WRITECOMM \"ready\"\n"
      "PRINT \"write \"; ERROR%()\n"
      "REPEAT\n"
      "  READCOMM A$\n"
      "UNTIL LEN%(A$) > 0\n"
      "PRINT \"first \"; ERROR%(); LEN%(A$); \" \"; LEFT$(A$, 3)\n"
      "READCOMM B$\n"
      "PRINT \"rest \"; ERROR%(); LEN%(B$); \" \"; LEFT$(B$, 3)\n"
      "READCOMM C$\n"
      "PRINT \"old \"; ERROR%(); C$ = B$\n"
      "WRITECOMM \"bye\"\n"
      "CLOSECOMM\n"
      "PRINT \"close \"; ERROR%()\n"
      "READCOMM D$\n"
      "PRINT \"closed \"; ERROR%(); D$ = B$\n"
      "WRITECOMM \"x\"\n"
      "PRINT \"write closed \"; ERROR%()\n"
      "CLOSECOMM\n"
      "PRINT \"close again \"; ERROR%()\n");
  device.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "open 0\n"
            "open again 40\n"
            "nothing yet 0 []\n"
            "write 0\n"
            "first 0255 abc\n"
            "rest 045 vwx\n"  // 255 = 9 * 26 + 21: the rest starts at 'v'
            "old 0-1\n"       // nothing waits: the text of the last read
            "close 0\n"
            "closed 44-1\n"
            "write closed 44\n"
            "close again 0\n");
  EXPECT_EQ(heard, "ready");
  EXPECT_EQ(farewell, "bye") << "CLOSECOMM waited for the device to take it";
}

TEST(Serial, SettingsThatFailGiveTheirCodes) {
  SerialRun serial;
  serial.folder.write("win.ini", "[ports]\nCOM1=" + serial.device.slavePath() +
                                     "\nCOM2=/dev/corvane-no-such-device\n");
  const Outcome o = serial.run(
      "OPENCOMM \"X\" : PRINT ERROR%()\n"
      "OPENCOMM \"COM3:9600\" : PRINT ERROR%()\n"
      "OPENCOMM \"COM2:9600\" : PRINT ERROR%()\n"
      "OPENCOMM \"COM1:9600,n,8,1.5\" : PRINT ERROR%()\n"
      "OPENCOMM \"COM1:9600,n,8,1\" : PRINT ERROR%()\n"
      "WRITECOMM \"\" : PRINT ERROR%()\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "41\n41\n42\n43\n0\n0\n");
}

// OPENCOMM with an empty text shows the settings dialog, which the
// script's dialog actions answer.
TEST(Serial, AnEmptyTextAsksForTheSettings) {
  SerialRun serial;
  PtyPair second;
  serial.folder.write("win.ini", "[ports]\nCOM1=" + serial.device.slavePath() + "\nCOM2=" + second.slavePath() + "\n");
  serial.folder.write("script.txt", "dialog 502\ncheck 600\ndialog 1\ndialog 2\n");
  std::string heard;
  std::thread device([&] { heard = second.receive(5, 20000); });
  const Outcome o = serial.folder.run(
      "OPENCOMM \"\"\n"
      "PRINT \"open \"; ERROR%()\n"
      "WRITECOMM \"on 2 \"\n"
      "CLOSECOMM\n"
      "OPENCOMM \"\"\n"
      "PRINT \"cancelled \"; ERROR%()\n"
      "WRITECOMM \"x\"\n"
      "PRINT \"closed \"; ERROR%()\n",
      {}, {"--script", serial.folder.path("script.txt")}, {{"CORVANE_CONFIG", serial.folder.path()}});
  device.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "open 0\ncancelled 41\nclosed 44\n");
  EXPECT_EQ(heard, "on 2 ") << "the dialog chose COM2";
}

// The data event: one handler run for each time bytes arrive, none while
// nothing new waits (a handler that ran on old text would print it again).
TEST(Serial, TheDataEventComesWithDataOnly) {
  SerialRun serial;
  std::thread device([&] {
    serial.device.receive(5, 20000);  // "ready"
    serial.device.send("one");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    serial.device.send("end");
  });
  const Outcome o = serial.run(
      "OPENCOMM \"COM1:9600,n,8,1\"\n"
      "WRITECOMM \"ready\"\n"
      "_COMM:\n"
      "READCOMM T$\n"
      "PRINT \"event \"; T$\n"
      "IF T$ = \"end\" THEN END\n");
  device.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "event one\nevent end\n");
}

TEST(Serial, TheEchoExampleAnswersLineByLine) {
  std::ifstream in(std::string(CORVANE_EXAMPLES) + "/serial_echo.bas", std::ios::binary);
  std::ostringstream source;
  source << in.rdbuf();
  ASSERT_FALSE(source.str().empty());
  SerialRun serial;
  std::string heard;
  std::thread device([&] {
    auto exchange = [&](const std::string& line, size_t answer) {
      serial.device.send(line);
      heard += serial.device.receive(answer, 20000);
    };
    heard += serial.device.receive(12, 20000);  // "echo ready\r\n"
    exchange("hello\r\n", 7);
    exchange("two lines\r\nat once\n", 20);
    serial.device.send("a line in ");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    exchange("two pieces\r\n", 22);
    exchange("bye\r\n", 5);
  });
  const Outcome o = serial.run(source.str());
  device.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(heard, "echo ready\r\nHELLO\r\nTWO LINES\r\nAT ONCE\r\nA LINE IN TWO PIECES\r\nbye\r\n");
  EXPECT_EQ(o.out,
            "waiting for lines\n< hello\n< two lines\n< at once\n< a line in two pieces\n"
            "the device said bye\n");
}

}  // namespace
}  // namespace corvane::testing
