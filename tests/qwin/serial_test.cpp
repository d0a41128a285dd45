// The serial port's exports against a pseudo-terminal mapped to COM1 (and
// COM2, COM3): the settings text and its result codes, reads of 255 bytes
// at most with the rest kept, polling that answers only for waiting bytes,
// short writes, a failed device, and the settings dialog.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/comm.h"
#include "tests/platform/pty_pair.h"
#include "tests/qwin/qwin_fixture.h"

namespace qwin::testing {
namespace {

using corvane::testing::PtyPair;

class SerialTest : public QwinTest {
 protected:
  void SetUp() override {
    QwinTest::SetUp();
    ASSERT_TRUE(com1.ok() && com2.ok());
    writeWinIni("[ports]\nCOM1=" + com1.slavePath() + "\nCOM2=" + com2.slavePath() +
                "\nCOM4=/dev/corvane-no-such-device\n");
  }
  void TearDown() override {
    QCLOSECOMM(0);
    QwinTest::TearDown();
  }
  // Waits until the receive queue holds n bytes (polling as the
  // interpreter does).
  int waiting(int n) {
    for (int i = 0; i < 400; ++i) {
      QPOLLCOMM(0);
      if (lib().commStat.cbInQue >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lib().commStat.cbInQue;
  }
  PtyPair com1, com2;
};

TEST_F(SerialTest, OpenReadWriteClose) {
  ASSERT_EQ(QOPENCOMM(hwnd, "COM1:9600,n,8,1"), 0);
  EXPECT_EQ(QOPENCOMM(hwnd, "COM2:9600,n,8,1"), 40) << "one port at a time";
  EXPECT_EQ(lib().dcb.port, 1) << "and the open one is unchanged";
  EXPECT_EQ(QPOLLCOMM(0), 0) << "nothing waits";

  std::string sent;
  for (int i = 0; i < 300; ++i) sent += static_cast<char>('A' + i % 26);
  com1.send(sent);
  ASSERT_EQ(waiting(300), 300);
  EXPECT_EQ(QPOLLCOMM(0), 1);
  char buffer[256];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(QREADCOMM(0, buffer), 0);
  EXPECT_EQ(std::string(buffer), sent.substr(0, 255)) << "255 bytes and a NUL";
  EXPECT_EQ(QPOLLCOMM(0), 1) << "the rest waits";
  EXPECT_EQ(QREADCOMM(0, buffer), 0);
  EXPECT_EQ(std::string(buffer), sent.substr(255));
  EXPECT_EQ(QPOLLCOMM(0), 0);
  // With nothing waiting the buffer keeps what it held.
  std::strcpy(buffer, "old content");
  EXPECT_EQ(QREADCOMM(0, buffer), 0);
  EXPECT_STREQ(buffer, "old content");

  // Received NUL bytes are dropped.
  com1.send(std::string("n\0u\0l", 5));
  ASSERT_EQ(waiting(3), 3);
  EXPECT_EQ(QREADCOMM(0, buffer), 0);
  EXPECT_STREQ(buffer, "nul");

  EXPECT_EQ(QWRITECOMM(0, "hello, device", 13), 0);
  EXPECT_EQ(QWRITECOMM(0, "", 0), 0);
  EXPECT_EQ(com1.receive(13), "hello, device");
  EXPECT_EQ(QCLOSECOMM(0), 0);
  EXPECT_EQ(QREADCOMM(0, buffer), 44);
  EXPECT_EQ(QWRITECOMM(0, "x", 1), 44);
  EXPECT_EQ(QPOLLCOMM(0), 0);
  EXPECT_EQ(QCLOSECOMM(0), 0) << "closing a closed port is no error";
}

TEST_F(SerialTest, SettingsTextsGiveTheirResultCodes) {
  struct Case {
    const char* text;
    int16_t result;
    bool xonXoff;
    int port, stopBits;
  } cases[] = {
      {"COM1:9600,n,8,1", 0, false, 1, corvane::win::ONESTOPBIT},
      {"COM1:9600,n,8,1,x", 0, true, 1, corvane::win::ONESTOPBIT},  // the comma goes with the x
      {"COM1:9600,n,8,2X", 0, true, 1, corvane::win::TWOSTOPBITS},  // the digit before it stays
      {"COM2:1200,n,8,1 x", 0, true, 2, corvane::win::ONESTOPBIT},
      {"X", 41, false, 0, 0},
      {"x", 41, false, 0, 0},
      {"COM1:9600,q,8,1", 41, false, 0, 0},
      {"COM3:9600,n,8,1", 41, false, 0, 0},  // not COM1: a port that does not exist
      {"LPT1:", 41, false, 0, 0},
      {"COM4:9600,n,8,1", 42, false, 0, 0},
      {"COM1:9600,n,8,1.5", 43, false, 0, 0},  // the terminal has no 1.5 stop bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QOPENCOMM(hwnd, c.text), c.result);
    EXPECT_EQ(lib().commOpen, c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(lib().dcb.port, c.port);
      EXPECT_EQ(lib().dcb.fInX, c.xonXoff);
      EXPECT_EQ(lib().dcb.fOutX, c.xonXoff);
      EXPECT_EQ(lib().dcb.fRtsflow, !c.xonXoff);
      EXPECT_EQ(lib().dcb.stopBits, c.stopBits);
      EXPECT_TRUE(lib().dcb.fNull);
    }
    // After 43 the port was closed again: it opens at once.
    if (c.result == 43) {
      EXPECT_EQ(QOPENCOMM(hwnd, "COM1:9600,n,8,1"), 0);
    }
    QCLOSECOMM(0);
  }
  // The settings buffer holds 59 characters: a longer text is refused, not cut.
  const std::string settings = "COM1:9600,n,8,1";
  EXPECT_EQ(QOPENCOMM(hwnd, (settings + std::string(59 - settings.size(), ' ')).c_str()), 0);
  QCLOSECOMM(0);
  EXPECT_EQ(QOPENCOMM(hwnd, (settings + std::string(60 - settings.size(), ' ')).c_str()), 41);
}

TEST_F(SerialTest, AMappedThirdPortOpens) {
  PtyPair com3;
  writeWinIni("[ports]\nCOM3=" + com3.slavePath() + "\n");
  ASSERT_EQ(QOPENCOMM(hwnd, "COM3:"), 0) << "the rest of the settings as before";
  EXPECT_EQ(QWRITECOMM(0, "three", 5), 0);
  EXPECT_EQ(com3.receive(5), "three");
}

TEST_F(SerialTest, XonXoffHoldsTheOutputAndAFullQueueWritesShort) {
  ASSERT_EQ(QOPENCOMM(hwnd, "COM1:9600,n,8,1,x"), 0);
  com1.send("\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string chunk(255, 'w');
  int16_t result = 0;
  int writes = 0;
  while (result == 0 && writes < 1000) {
    result = QWRITECOMM(0, chunk.data(), 255);
    ++writes;
  }
  EXPECT_EQ(result, 48);
  EXPECT_EQ(lib().commError & corvane::win::CE_TXFULL, corvane::win::CE_TXFULL);
  EXPECT_GE(writes * 255, corvane::win::kCommTransmitLimit);
  EXPECT_EQ(com1.receive(0, 50), "") << "held by XOFF";
  com1.send("\x11");
  const size_t taken = static_cast<size_t>(writes - 1) * 255;
  std::string got;
  for (int i = 0; i < 500 && got.size() < taken; ++i) {
    QPOLLCOMM(0);  // the message processing lets the held bytes go
    got += com1.receive(0, 10);
  }
  EXPECT_GE(got.size(), taken);
}

TEST_F(SerialTest, AFailedDeviceIsReportedAfterWhatCameBefore) {
  ASSERT_EQ(QOPENCOMM(hwnd, "COM1:9600,n,8,1"), 0);
  com1.send("last words");
  ASSERT_EQ(waiting(10), 10);
  com1.hangUp();
  char buffer[256];
  EXPECT_EQ(QREADCOMM(0, buffer), 0);
  EXPECT_STREQ(buffer, "last words");
  int16_t result = 0;
  for (int i = 0; i < 100 && result == 0; ++i) {
    result = QREADCOMM(0, buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(result, 45);
  EXPECT_EQ(lib().commError & corvane::win::CE_IOE, corvane::win::CE_IOE);
  EXPECT_EQ(QWRITECOMM(0, "x", 1), 48);
  EXPECT_EQ(QCLOSECOMM(0), 0);
}

// The settings dialog, driven from a timer inside its modal loop.
std::function<void(Hwnd)> inDialog;
void dialogTick(Hwnd, uint16_t, uint16_t id, uint32_t) {
  const Hwnd dialog = findWindow(nullptr, "Serial Port");
  if (!dialog) return;
  killTimer(0, id);
  inDialog(dialog);
}

TEST_F(SerialTest, AnEmptyTextShowsTheSettingsDialog) {
  std::vector<int> checked;
  inDialog = [&](Hwnd dialog) {
    for (int id : {501, 502, 101, 102, 103, 104, 201, 202, 301, 302, 401, 402, 403, 600}) {
      if (isDlgButtonChecked(dialog, id)) checked.push_back(id);
    }
    // A pseudo-terminal takes only 8 data bits without parity.
    for (int id : {502, 102, 201, 401, 302, 600, 202, 403}) sendDlgItemMessage(dialog, id, BM_CLICK, 0, 0);
    EXPECT_EQ(isDlgButtonChecked(dialog, 501), 0) << "the group's other button is cleared";
    EXPECT_EQ(isDlgButtonChecked(dialog, 201), 0);
    EXPECT_EQ(isDlgButtonChecked(dialog, 401), 0);
    sendDlgItemMessage(dialog, IDOK, BM_CLICK, 0, 0);
  };
  setTimer(0, 0, 5, dialogTick);
  ASSERT_EQ(QOPENCOMM(hwnd, ""), 0);
  EXPECT_EQ(checked, (std::vector<int>{501, 104, 202, 301, 403})) << "9600,n,8,1 on COM1 at first";
  const corvane::win::Dcb& dcb = lib().dcb;
  EXPECT_EQ(dcb.port, 2);
  EXPECT_EQ(dcb.baudRate, 1200u);
  EXPECT_EQ(dcb.byteSize, 8);
  EXPECT_EQ(dcb.parity, corvane::win::NOPARITY);
  EXPECT_EQ(dcb.stopBits, corvane::win::TWOSTOPBITS);
  EXPECT_TRUE(dcb.fInX && dcb.fOutX);
  EXPECT_EQ(QWRITECOMM(0, "two", 3), 0);
  EXPECT_EQ(com2.receive(3), "two") << "COM2 was opened";
  EXPECT_EQ(QCLOSECOMM(0), 0);

  // Opened again, the dialog shows the port that was chosen, not the
  // device id; Cancel opens nothing.
  checked.clear();
  inDialog = [&](Hwnd dialog) {
    for (int id : {501, 502, 600}) {
      if (isDlgButtonChecked(dialog, id)) checked.push_back(id);
    }
    sendDlgItemMessage(dialog, IDCANCEL, BM_CLICK, 0, 0);
  };
  setTimer(0, 0, 5, dialogTick);
  EXPECT_EQ(QOPENCOMM(hwnd, ""), 41);
  EXPECT_EQ(checked, (std::vector<int>{502, 600}));
  EXPECT_FALSE(lib().commOpen);
  EXPECT_EQ(QWRITECOMM(0, "x", 1), 44);
  inDialog = nullptr;
}

}  // namespace
}  // namespace qwin::testing
