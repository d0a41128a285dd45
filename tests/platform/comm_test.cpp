// Serial ports against a pseudo-terminal: the settings text, the port
// mapping of win.ini, the queues (NUL bytes dropped, nothing lost), XON/XOFF,
// closing that lets the output go out first, and a device that goes away.
#include <chrono>
#include <thread>

#include "platform/comm.h"
#include "tests/platform/pty_pair.h"
#include "tests/platform/qt_fixture.h"

namespace corvane::win::testing {
namespace {

using corvane::testing::ConfigFolder;
using corvane::testing::PtyPair;

class CommTest : public PlatformTest {};

TEST_F(CommTest, SettingsTextsAreReadOrRefused) {
  struct Case {
    const char* text;
    int port;
    uint32_t baud;
    int parity, bits, stop;
  } good[] = {
      {"COM1:9600,n,8,1", 1, 9600, NOPARITY, 8, ONESTOPBIT},
      {"com2: 96 , E , 7 , 2", 2, 9600, EVENPARITY, 7, TWOSTOPBITS},
      {"COM1:19,o,5,1.5", 1, 19200, ODDPARITY, 5, ONE5STOPBITS},
      {"COM1:115200,m,6", 1, 115200, MARKPARITY, 6, TWOSTOPBITS},
      {"COM4:12,s", 4, 1200, SPACEPARITY, 7, TWOSTOPBITS},
      // Fields not given keep their values.
      {"COM3:", 3, 300, EVENPARITY, 7, TWOSTOPBITS},
      {"COM3", 3, 300, EVENPARITY, 7, TWOSTOPBITS},
      {"COM1:,,8", 1, 300, EVENPARITY, 8, TWOSTOPBITS},
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    // The preset values show which fields the text touched: "COM1:,,8" changes the byte size from
    // 7 to 8 and leaves 300 baud, even parity and two stop bits. Short rates are expanded, so 96
    // reads as 9600 and 19 as 19200.
    Dcb dcb;
    dcb.baudRate = 300;
    dcb.parity = EVENPARITY;
    dcb.byteSize = 7;
    dcb.stopBits = TWOSTOPBITS;
    ASSERT_EQ(buildCommDCB(c.text, &dcb), 0);
    EXPECT_EQ(dcb.port, c.port);
    EXPECT_EQ(dcb.baudRate, c.baud);
    EXPECT_EQ(dcb.parity, c.parity);
    EXPECT_EQ(dcb.byteSize, c.bits);
    EXPECT_EQ(dcb.stopBits, c.stop);
    EXPECT_EQ(dcb.fParity, c.parity != NOPARITY);
  }
  for (const char* bad : {"", "X", "C", "COM", "COM0:9600", "COM10:9600", "LPT1:9600", "COM1:9600,q",
                          "COM1:fast", "COM1:0", "COM1:9600,n,9,1", "COM1:9600,n,8,3", "COM1:9600,n,8,1,p",
                          "COM1;9600", "COM1:9600,no"}) {
    SCOPED_TRACE(bad);
    Dcb dcb;
    // Texts such as "COM1:9600,n,9,1" hold a valid rate before the bad field. The marker 4711 must
    // survive them, so nothing may be stored before the whole text has been accepted.
    dcb.baudRate = 4711;
    EXPECT_EQ(buildCommDCB(bad, &dcb), -1);
    EXPECT_EQ(dcb.baudRate, 4711u) << "a refused text changes nothing";
  }
}

TEST_F(CommTest, WinIniMapsThePorts) {
  // COM1 has no entry here and falls back to its default device, while COM5 has none and gets an
  // empty path. The blanks around the COM3 path must be trimmed.
  ConfigFolder config("[ports]\nCOM2=/dev/ttyUSB0\nCOM3:= /dev/ttyACM1 \nCOM4=9600,n,8,1\n");
  EXPECT_EQ(commDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(commDevicePath(2), "/dev/ttyUSB0");
  EXPECT_EQ(commDevicePath(3), "/dev/ttyACM1");
  EXPECT_EQ(commDevicePath(4), "") << "old settings are no device";
  EXPECT_EQ(commDevicePath(5), "");
  EXPECT_EQ(openComm("COM5", 255, 128), IE_BADID);
  EXPECT_EQ(openComm("LPT1", 255, 128), IE_BADID);
  config.write("[ports]\nCOM1=/dev/corvane-no-such-device\n");
  // A port with no device gives IE_BADID; one that names a device which cannot be opened gives
  // IE_HARDWARE. The rewritten file counts from the next call on.
  EXPECT_EQ(openComm("COM1:", 255, 128), IE_HARDWARE);
}

// A port on COM1 mapped to a fresh pseudo-terminal.
struct OpenPty {
  OpenPty() : config("[ports]\nCOM1=" + pty.slavePath() + "\n") {
    id = openComm("COM1", 255, 128);
    // The fatal ASSERT macros return from the function and cannot be used in a constructor, so a
    // failed open is recorded and id keeps the error code.
    EXPECT_GE(id, 0);
    dcb.id = static_cast<uint8_t>(id);
  }
  ~OpenPty() {
    // Runs before the members are destroyed, so the pseudo-terminal is still there while the port
    // closes. A test that has closed the port itself sets id to -1.
    if (id >= 0) closeComm(id);
  }
  void configure(bool xonXoff) {
    // The two kinds of handshake exclude each other here: XON/XOFF in both directions, or the RTS
    // and DTR lines. Changes to dcb take effect with setCommState.
    dcb.fInX = dcb.fOutX = xonXoff;
    dcb.fRtsflow = dcb.fDtrflow = !xonXoff;
    dcb.fNull = true;
    ASSERT_EQ(setCommState(dcb), 0);
  }
  // Waits for the receive queue to hold n bytes.
  int waiting(int n) {
    ComStat stat;
    // Polls for about a second at most, 200 times 5 ms, and returns the last count, which can be
    // below n or above it. Each poll also clears the pending error bits, so read errors before
    // calling this.
    for (int i = 0; i < 200; ++i) {
      getCommError(id, &stat);
      if (stat.cbInQue >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return stat.cbInQue;
  }
  // Has to stay declared before config: members are built in declaration order, and config's text
  // needs the path from pty.
  PtyPair pty;
  ConfigFolder config;
  int id = -1;
  Dcb dcb;
};

TEST_F(CommTest, BytesGoBothWaysAndNulBytesAreDropped) {
  OpenPty port;
  port.configure(false);
  EXPECT_EQ(openComm("COM1", 255, 128), IE_OPEN);
  // The length is given because a plain literal would end at the first NUL. Of the 13 bytes two
  // are NUL, which leaves 11: a read of 8, then one of 3.
  port.pty.send(std::string("hello\0 world\0", 13));
  EXPECT_EQ(port.waiting(11), 11) << "the NUL bytes are gone";
  char buffer[8];
  EXPECT_EQ(readComm(port.id, buffer, 8), 8);
  EXPECT_EQ(std::string(buffer, 8), "hello wo");
  EXPECT_EQ(readComm(port.id, buffer, 8), 3) << "the rest stays for the next read";
  EXPECT_EQ(std::string(buffer, 3), "rld");
  EXPECT_EQ(readComm(port.id, buffer, 8), 0);
  EXPECT_EQ(getCommEventMask(port.id, EV_RXCHAR), EV_RXCHAR);
  EXPECT_EQ(getCommEventMask(port.id, EV_RXCHAR), 0) << "events are cleared when read";

  // Without fNull a NUL byte is data.
  port.dcb.fNull = false;
  ASSERT_EQ(setCommState(port.dcb), 0);
  port.pty.send(std::string("a\0b", 3));
  EXPECT_EQ(port.waiting(3), 3);
  EXPECT_EQ(readComm(port.id, buffer, 8), 3);

  // The count is what the transmit queue accepted; the receive call below shows that the bytes
  // reached the other end.
  EXPECT_EQ(writeComm(port.id, "to the device", 13), 13);
  EXPECT_EQ(port.pty.receive(13), "to the device");
  EXPECT_EQ(getCommError(port.id, nullptr), 0);
}

TEST_F(CommTest, ArrivingBytesAreNoticedByTheWindow) {
  OpenPty port;
  port.configure(false);
  WndClass c;
  c.wndProc = defWindowProc;
  c.className = "CommNotice";
  ASSERT_NE(registerClass(c), 0);
  const Hwnd w = createWindow("CommNotice", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0);
  ASSERT_TRUE(enableCommNotification(port.id, w));
  port.pty.send("ping");
  Msg m;
  bool noticed = false;
  // Waits up to about two seconds. The notice is posted while Qt's events run, so letQtIn has to
  // come before each peek.
  for (int i = 0; i < 400 && !noticed; ++i) {
    letQtIn();
    // The message range picks out the notice and leaves other messages queued.
    noticed = peekMessage(&m, w, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_REMOVE | PM_NOYIELD);
    if (!noticed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(noticed) << "the layer's events read the bytes and post the notice";
  EXPECT_EQ(m.wParam, port.id);
  ComStat stat;
  getCommError(port.id, &stat);
  // The notice consumes nothing: the four bytes still wait for readComm.
  EXPECT_EQ(stat.cbInQue, 4);
  destroyWindow(w);
  unregisterClass("CommNotice", 0);
}

TEST_F(CommTest, XoffHoldsTheOutputUntilXon) {
  OpenPty port;
  port.configure(true);
  port.pty.send("\x13");  // XOFF
  // Gives the XOFF time to reach the port before the write; otherwise the bytes might go out
  // first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Held output still counts as written, because writeComm reports what it queued.
  EXPECT_EQ(writeComm(port.id, "held", 4), 4);
  EXPECT_EQ(port.pty.receive(0, 100), "") << "nothing goes out after XOFF";
  port.pty.send("\x11");  // XON
  EXPECT_EQ(port.waiting(0), 0) << "XON and XOFF are not data";
  std::string got;
  for (int i = 0; i < 100 && got.size() < 4; ++i) {
    getCommError(port.id, nullptr);  // lets the held bytes go
    got += port.pty.receive(0, 20);
  }
  EXPECT_EQ(got, "held");
}

TEST_F(CommTest, ClosingLetsTheOutputGoOutFirst) {
  OpenPty port;
  port.configure(true);
  port.pty.send("\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(writeComm(port.id, "last words", 10), 10);
  // Left unread on purpose, so that the reopened port can show that old input is gone.
  port.pty.send("incoming");
  // closeComm blocks the test's own thread while output is held, so the XON has to come from a
  // second thread. It arrives after 150 ms, within the drain limit.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    port.pty.send("\x11");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(closeComm(port.id), 0);
  const int id = port.id;
  // Keeps the destructor from closing the port twice; the old number lives on in id for the read
  // that must fail.
  port.id = -1;
  device.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kCommDrainLimitMs));
  EXPECT_EQ(port.pty.receive(10), "last words");
  char buffer[4];
  EXPECT_EQ(readComm(id, buffer, 4), -1) << "closed";
  // Reopened, the port starts with empty queues.
  port.id = openComm("COM1", 255, 128);
  ASSERT_GE(port.id, 0);
  EXPECT_EQ(port.waiting(0), 0);
}

TEST_F(CommTest, ATransmitQueueThatStaysFullTakesFewerBytes) {
  OpenPty port;
  port.configure(true);
  port.pty.send("\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string block(16 * 1024, 'x');
  int taken = 0;
  // Offers 96 KB in six blocks with the output held by XOFF. Once the queue is full, writeComm
  // returns fewer bytes than asked, so the sum shows how much fitted.
  for (int i = 0; i < 6; ++i) taken += writeComm(port.id, block.data(), static_cast<int>(block.size()));
  EXPECT_LT(taken, 6 * 16 * 1024);
  EXPECT_GE(taken, kCommTransmitLimit - 16 * 1024);
  EXPECT_EQ(getCommError(port.id, nullptr) & CE_TXFULL, CE_TXFULL);
  EXPECT_EQ(getCommError(port.id, nullptr), 0) << "errors are cleared when read";
  // Queue 0 is the transmit queue. Emptying it leaves closeComm in the destructor nothing to wait
  // for, as no XON comes in this test.
  flushComm(port.id, 0);
}

TEST_F(CommTest, AFailedDeviceGivesWhatCameBeforeThenErrors) {
  OpenPty port;
  port.configure(false);
  port.pty.send("last");
  // The bytes must be in the receive queue before the hang-up, or there would be nothing to keep.
  ASSERT_EQ(port.waiting(4), 4);
  port.pty.hangUp();
  ComStat stat;
  uint16_t errors = 0;
  for (int i = 0; i < 100 && !(errors & CE_IOE); ++i) {
    errors = getCommError(port.id, &stat);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(errors & CE_IOE, CE_IOE);
  char buffer[8];
  EXPECT_EQ(readComm(port.id, buffer, 8), 4) << "what arrived is not lost";
  EXPECT_EQ(readComm(port.id, buffer, 8), -1);
  EXPECT_LT(writeComm(port.id, "x", 1), 0);
  // Unlike CE_TXFULL, this bit returns after it has been read, because the device is still gone.
  EXPECT_EQ(getCommError(port.id, nullptr) & CE_IOE, CE_IOE) << "the failure stays";
}

}  // namespace
}  // namespace corvane::win::testing
