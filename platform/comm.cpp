// Serial ports on QSerialPort: the control block, the queues and the
// notices of arriving bytes.
#include "platform/comm.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/charset.h"
#include "platform/system.h"
#include "platform/user.h"

namespace corvane::win {
namespace {

// Ids run from 0 to 8 for COM1 to COM9. This number sizes the table and bounds both portOf and
// commDevicePath; portNumber reads a single digit, so raising it alone would not make a COM10
// nameable.
constexpr int kPorts = 9;

// Qt's port reads and configures; writing goes straight to the terminal,
// so that a device holding us off (EAGAIN) is no error.
struct OpenPort {
  // Declared before `writable` and so destroyed after it: the notifier goes before the port whose
  // descriptor it watches.
  std::unique_ptr<QSerialPort> device;
  std::unique_ptr<QSocketNotifier> writable;  // on while `sending` holds bytes
  std::string received;  // the receive queue
  std::string sending;   // the transmit queue
  Dcb dcb;
  // CE_ bits gathered until getCommError hands them out.
  uint16_t errors = 0;
  // EV_ bits; each stays set until a getCommEventMask call names it.
  uint16_t events = 0;
  // Once set it stays set until the port is closed: nothing more is read from or written to the
  // device, only what was already received can still be taken.
  bool failed = false;
  // True while pull runs. Its wait can emit readyRead, whose handler calls pull again, and that
  // inner call has to return at once.
  bool pulling = false;
  Hwnd notify = 0;
};

// Indexed by device id; an empty slot is a closed port. The entries are pointers, so an OpenPort
// keeps its address, which the signal handlers of openComm hold on to.
std::array<std::unique_ptr<OpenPort>, kPorts>& ports() {
  static std::array<std::unique_ptr<OpenPort>, kPorts> table;
  return table;
}

// Null both for an id out of range and for a port that is not open, so callers need one test only.
OpenPort* portOf(int id) {
  if (id < 0 || id >= kPorts) return nullptr;
  return ports()[static_cast<size_t>(id)].get();
}

// Turns Qt's lasting error state into the port's own flags and then resets it, so that one failure
// is not counted again at the next look. Errors outside the four kinds, a timeout for example, are
// reset without failing the port.
void noteFailure(OpenPort& p) {
  const QSerialPort::SerialPortError e = p.device->error();
  if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError ||
      e == QSerialPort::WriteError || e == QSerialPort::UnknownError) {
    p.failed = true;
    p.errors |= CE_IOE;
    p.events |= EV_ERR;
  }
  if (e != QSerialPort::NoError) p.device->clearError();
}

// Hands the transmit queue to the terminal as far as it takes it now.
void sendSome(OpenPort& p) {
  // A write may take only a part: with 10000 bytes queued and 4096 taken, the next pass offers the
  // remaining 5904.
  while (!p.failed && !p.sending.empty()) {
    const ssize_t n = ::write(p.device->handle(), p.sending.data(), p.sending.size());
    if (n > 0) {
      p.sending.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN only means that the terminal's buffer is full. The bytes stay queued and the notifier
    // calls back when there is room; any other error fails the port.
    if (n < 0 && errno != EAGAIN) {
      p.failed = true;
      p.errors |= CE_IOE;
      p.events |= EV_ERR;
    }
    break;
  }
  // Set whenever a call ends with nothing queued, also when there was nothing to send to begin
  // with.
  if (p.sending.empty()) p.events |= EV_TXEMPTY;
  // The notifier is on only while bytes wait. A terminal is writable most of the time, so leaving
  // it on would fire it on every turn of the event loop.
  if (p.writable) p.writable->setEnabled(!p.failed && !p.sending.empty());
}

// Moves what the device has into the receive queue. The device's
// readyRead comes here too, also from inside the wait below.
void pull(OpenPort& p, int id) {
  if (p.failed || p.pulling) return;
  p.pulling = true;
  // Remembered before reading, because the window is told only when the queue goes from empty to
  // filled. A program that leaves bytes unread gets no further notice for those that follow.
  const bool wasEmpty = p.received.empty();
  // Reads what the terminal holds now, without waiting.
  while (p.device->isOpen() && p.device->waitForReadyRead(0)) {
  }
  // Running out of data ends the loop above with a timeout, which is its normal end and no
  // failure.
  if (p.device->error() == QSerialPort::TimeoutError) p.device->clearError();
  noteFailure(p);
  // Done even when a failure was just noted, so bytes that Qt had already read before it still
  // reach the queue.
  if (p.device->isOpen() && p.device->bytesAvailable() > 0) {
    const QByteArray bytes = p.device->readAll();
    for (const char c : bytes) {
      if (c == 0 && p.dcb.fNull) continue;
      p.received.push_back(c);
    }
    p.events |= EV_RXCHAR;
  }
  p.pulling = false;
  sendSome(p);
  if (wasEmpty && !p.received.empty() && p.notify) {
    postMessage(p.notify, WM_COMMNOTIFY, static_cast<WParam>(id), 0);
  }
}

// Gives 1 to 9, or 0 for anything that is not a port name. "com3:" becomes "COM3:", loses its
// colon and gives 3; "COM10" is five characters long and gives 0.
int portNumber(const char* name) {
  if (!name) return 0;
  const std::string n = charset::ansiUpper(name);
  if (n.size() < 4 || n.compare(0, 3, "COM") != 0) return 0;
  size_t end = n.size();
  if (n[end - 1] == ':') --end;
  if (end != 4 || n[3] < '1' || n[3] > '9') return 0;
  return n[3] - '0';
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool parseNumber(const std::string& s, uint32_t* out) {
  // Seven digits at most keep the value at 9999999 or less, so the multiplication below cannot
  // overflow.
  if (s.empty() || s.size() > 7) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  *out = v;
  return true;
}

// Only the listed abbreviations are expanded: 96 becomes 9600, while 14 or 57600 comes back as it
// is.
uint32_t expandBaud(uint32_t v) {
  switch (v) {
    case 11: return 110;
    case 15: return 150;
    case 30: return 300;
    case 60: return 600;
    case 12: return 1200;
    case 24: return 2400;
    case 48: return 4800;
    case 96: return 9600;
    case 19: return 19200;
    default: return v;
  }
}

QSerialPort::Parity qtParity(uint8_t p) {
  switch (p) {
    case ODDPARITY: return QSerialPort::OddParity;
    case EVENPARITY: return QSerialPort::EvenParity;
    case MARKPARITY: return QSerialPort::MarkParity;
    case SPACEPARITY: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
  }
}

// Bytes the terminal driver still has to send.
int kernelOutput(const QSerialPort& device) {
  int n = 0;
  // A device that is closed or cannot answer counts as having nothing left, so closeComm does not
  // wait for it.
  if (device.handle() < 0 || ::ioctl(device.handle(), TIOCOUTQ, &n) != 0) return 0;
  return n;
}

// Sleeps without running Qt's events, so the notifier cannot fire meanwhile; loops that wait for
// output must call sendSome themselves.
void pause(int ms) {
  QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace

int buildCommDCB(const char* settings, Dcb* dcb) {
  if (!settings || !dcb) return -1;
  std::string text = trimmed(settings);
  const std::string upper = charset::ansiUpper(text);
  if (upper.size() < 4 || upper.compare(0, 3, "COM") != 0 || upper[3] < '1' || upper[3] > '9') return -1;
  // All changes go to a copy that is stored at the very end, so every early return leaves the
  // caller's block as it was. For "COM1:96,e" the port becomes 1, the rate 9600 and the parity
  // even; data and stop bits are kept.
  Dcb out = *dcb;
  out.port = static_cast<uint8_t>(upper[3] - '0');
  size_t at = 4;
  if (at < text.size() && text[at] == ':') ++at;
  const std::string rest = trimmed(text.substr(at));
  if (!rest.empty()) {
    // Up to four fields; an empty field keeps its value.
    std::string fields[4];
    int count = 0;
    size_t from = 0;
    while (true) {
      // Checked before storing, as the array holds four. A comma after the fourth field already
      // starts a fifth and is refused.
      if (count == 4) return -1;
      const size_t comma = rest.find(',', from);
      fields[count++] = trimmed(rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    uint32_t v = 0;
    if (!fields[0].empty()) {
      if (!parseNumber(fields[0], &v) || v == 0) return -1;
      out.baudRate = expandBaud(v);
    }
    if (!fields[1].empty()) {
      if (fields[1].size() != 1) return -1;
      switch (std::tolower(static_cast<unsigned char>(fields[1][0]))) {
        case 'n': out.parity = NOPARITY; break;
        case 'o': out.parity = ODDPARITY; break;
        case 'e': out.parity = EVENPARITY; break;
        case 'm': out.parity = MARKPARITY; break;
        case 's': out.parity = SPACEPARITY; break;
        default: return -1;
      }
    }
    if (!fields[2].empty()) {
      if (!parseNumber(fields[2], &v) || v < 5 || v > 8) return -1;
      out.byteSize = static_cast<uint8_t>(v);
    }
    if (!fields[3].empty()) {
      if (fields[3] == "1") out.stopBits = ONESTOPBIT;
      else if (fields[3] == "1.5") out.stopBits = ONE5STOPBITS;
      else if (fields[3] == "2") out.stopBits = TWOSTOPBITS;
      else return -1;
    }
  }
  // Follows the parity in force, also when the text gave none and the old value was kept.
  out.fParity = out.parity != NOPARITY;
  *dcb = out;
  return 0;
}

std::string commDevicePath(int port) {
  if (port < 1 || port > kPorts) return {};
  const std::string key = "COM" + std::to_string(port);
  char value[256] = {};
  // The key without the colon is tried first; the first value that is an absolute path wins, and
  // the built-in defaults apply only when neither gives one.
  for (const std::string& k : {key, key + ":"}) {
    getProfileString("ports", k.c_str(), "", value, sizeof value);
    const std::string path = trimmed(value);
    if (!path.empty() && path[0] == '/') return charset::utf8FromAnsi(path.c_str());
  }
  if (port == 1) return "/dev/ttyS0";
  if (port == 2) return "/dev/ttyS1";
  return {};
}

int openComm(const char* name, uint16_t, uint16_t) {
  const int port = portNumber(name);
  const std::string path = commDevicePath(port);
  // An unreadable name gives port 0, which has no path, so it ends here together with an unmapped
  // COM3 and up.
  if (path.empty()) return IE_BADID;
  const int id = port - 1;
  auto& slot = ports()[static_cast<size_t>(id)];
  if (slot) return IE_OPEN;
  auto p = std::make_unique<OpenPort>();
  p->device = std::make_unique<QSerialPort>();
  p->device->setPortName(QString::fromStdString(path));
  // Nothing is dropped: the queue grows with what arrives.
  p->device->setReadBufferSize(0);
  if (!p->device->open(QIODevice::ReadWrite)) return IE_HARDWARE;
  // The handlers below keep this plain pointer. It stays good when `p` moves into the table, since
  // only the owner changes, and the connections end with the objects that send the signals.
  OpenPort* raw = p.get();
  QObject::connect(p->device.get(), &QSerialPort::readyRead, p->device.get(), [raw, id] { pull(*raw, id); });
  QObject::connect(p->device.get(), &QSerialPort::errorOccurred, p->device.get(),
                   [raw](QSerialPort::SerialPortError e) {
                     // Resetting an error reports NoError through the same signal, and pull's zero
                     // wait reports timeouts; neither is a failure.
                     if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) noteFailure(*raw);
                   });
  p->writable = std::make_unique<QSocketNotifier>(p->device->handle(), QSocketNotifier::Write);
  // A new notifier starts enabled; sendSome turns it on when bytes have to wait.
  p->writable->setEnabled(false);
  QObject::connect(p->writable.get(), &QSocketNotifier::activated, p->writable.get(), [raw] { sendSome(*raw); });
  // With the id filled in, a block from getCommState can be changed and given straight to
  // setCommState.
  p->dcb.id = static_cast<uint8_t>(id);
  p->dcb.port = static_cast<uint8_t>(port);
  // Stored only when everything worked. On an earlier return the local owner closes the device and
  // the slot stays free.
  slot = std::move(p);
  return id;
}

int setCommState(const Dcb& dcb) {
  OpenPort* p = portOf(dcb.id);
  if (!p) return IE_NOPEN;
  QSerialPort& d = *p->device;
  if (dcb.byteSize < 5 || dcb.byteSize > 8) return IE_BYTESIZE;
  if (dcb.baudRate == 0 || !d.setBaudRate(static_cast<qint32>(dcb.baudRate))) {
    d.clearError();
    return IE_BAUDRATE;
  }
  const QSerialPort::StopBits stop = dcb.stopBits == ONESTOPBIT ? QSerialPort::OneStop : QSerialPort::TwoStop;
  // A terminal has one and a half stop bits only as what two stop bits
  // give at five data bits.
  if (dcb.stopBits == ONE5STOPBITS && dcb.byteSize != 5) return IE_DEFAULT;
  // Qt has one software flow control for both directions, so either flag turns on both.
  const bool xonXoff = dcb.fInX || dcb.fOutX;
  if (!d.setDataBits(static_cast<QSerialPort::DataBits>(dcb.byteSize)) || !d.setParity(qtParity(dcb.parity)) ||
      !d.setStopBits(stop) ||
      !d.setFlowControl(xonXoff ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl)) {
    d.clearError();
    return IE_DEFAULT;
  }
  // Qt switches XON/XOFF on but offers no choice of characters, so these are written into the
  // terminal's settings directly, after setFlowControl.
  if (xonXoff) {
    termios t{};
    if (::tcgetattr(d.handle(), &t) == 0) {
      t.c_cc[VSTART] = static_cast<cc_t>(dcb.xonChar);
      t.c_cc[VSTOP] = static_cast<cc_t>(dcb.xoffChar);
      ::tcsetattr(d.handle(), TCSANOW, &t);
    }
  } else {
    // RTS and DTR stay asserted; a terminal without modem lines (a
    // pseudo-terminal) has nothing to assert.
    d.setRequestToSend(true);
    d.setDataTerminalReady(true);
    d.clearError();
  }
  // Recorded only once the settings were accepted; pull reads fNull from here.
  p->dcb = dcb;
  return 0;
}

int getCommState(int id, Dcb* dcb) {
  OpenPort* p = portOf(id);
  if (!p || !dcb) return IE_NOPEN;
  *dcb = p->dcb;
  return 0;
}

int flushComm(int id, int queue) {
  OpenPort* p = portOf(id);
  if (!p) return IE_NOPEN;
  if (queue == 0) {
    // Emptied first, so that sendSome has nothing to write and only switches the notifier off and
    // sets EV_TXEMPTY. What the driver already holds is dropped by the clear that follows.
    p->sending.clear();
    sendSome(*p);
    p->device->clear(QSerialPort::Output);
  } else {
    // Brings in what the terminal still holds, so that it is discarded with the rest and does not
    // turn up at the next read.
    pull(*p, id);
    p->received.clear();
    p->device->clear(QSerialPort::Input);
  }
  p->device->clearError();
  return 0;
}

int closeComm(int id) {
  OpenPort* p = portOf(id);
  if (!p) return IE_NOPEN;
  QSerialPort& d = *p->device;
  // What the program wrote goes out first, for a bounded time: a device
  // that holds us off with XOFF does not hold the program for ever.
  QElapsedTimer clock;
  clock.start();
  // Waits for both stages, this queue and the driver's own buffer, as bytes leave the first well
  // before they leave the machine.
  while (!p->failed && (!p->sending.empty() || kernelOutput(d) > 0) && clock.elapsed() < kCommDrainLimitMs) {
    sendSome(*p);
    pause(2);
  }
  // The notifier has to go while the descriptor it watches is still open.
  p->writable.reset();
  // Output is thrown away only when the device did not take it in time (a
  // flush would also take back what a pseudo-terminal's reader has not
  // read yet).
  const bool drained = p->sending.empty() && kernelOutput(d) == 0;
  d.clear(drained ? QSerialPort::Input : QSerialPort::AllDirections);
  d.close();
  // Destroys the port; `p` and `d` must not be used after this.
  ports()[static_cast<size_t>(id)].reset();
  return 0;
}

int readComm(int id, char* buffer, int size) {
  OpenPort* p = portOf(id);
  if (!p || !buffer || size < 0) return -1;
  pull(*p, id);
  const int n = std::min(size, static_cast<int>(p->received.size()));
  std::memcpy(buffer, p->received.data(), static_cast<size_t>(n));
  p->received.erase(0, static_cast<size_t>(n));
  // The failure shows only once the queue is empty, so bytes that arrived before it are still
  // delivered.
  if (n == 0 && p->failed) return -1;
  return n;
}

int writeComm(int id, const char* data, int size) {
  OpenPort* p = portOf(id);
  if (!p || !data || size < 0 || p->failed) return -1;
  auto room = [&] { return kCommTransmitLimit - static_cast<int>(p->sending.size()); };
  sendSome(*p);
  QElapsedTimer clock;
  clock.start();
  // Waits for room for the whole block. One larger than the limit, say 70000 bytes against 65536,
  // never fits, so it waits the full time and is then taken in part.
  while (room() < size && !p->failed && clock.elapsed() < kCommWriteWaitMs) {
    pause(2);
    sendSome(*p);
  }
  if (p->failed) return -1;
  const int n = std::max(0, std::min(size, room()));
  p->sending.append(data, static_cast<size_t>(n));
  sendSome(*p);
  if (n < size) p->errors |= CE_TXFULL;
  // At least -1, so that a failure with no bytes taken is not mistaken for a count of 0.
  return p->failed ? -std::max(n, 1) : n;
}

uint16_t getCommError(int id, ComStat* stat) {
  OpenPort* p = portOf(id);
  if (!p) {
    if (stat) *stat = ComStat{};
    return CE_MODE;
  }
  pull(*p, id);
  if (stat) {
    stat->status = 0;
    // The fields have 16 bits: 70000 waiting bytes are shown as 65535.
    stat->cbInQue = static_cast<uint16_t>(std::min<size_t>(p->received.size(), 0xFFFF));
    // Counts the driver's share too, since sendSome hands bytes on long before they are sent.
    const size_t out = p->sending.size() + static_cast<size_t>(kernelOutput(*p->device));
    stat->cbOutQue = static_cast<uint16_t>(std::min<size_t>(out, 0xFFFF));
  }
  const uint16_t e = p->errors;
  p->errors = p->failed ? CE_IOE : 0;
  return e;
}

uint16_t getCommEventMask(int id, uint16_t mask) {
  OpenPort* p = portOf(id);
  if (!p) return 0;
  // Reports what was recorded so far without reading the device. With RXCHAR and TXEMPTY set
  // (0x0005) and mask 0x0001 it returns 0x0001 and keeps 0x0004.
  const uint16_t e = p->events & mask;
  p->events = static_cast<uint16_t>(p->events & ~mask);
  return e;
}

bool enableCommNotification(int id, Hwnd hwnd) {
  OpenPort* p = portOf(id);
  if (!p) return false;
  // Bytes already queued cause no notice; pull posts one when the queue next fills from empty.
  p->notify = hwnd;
  return true;
}

}  // namespace corvane::win
