// The serial port: one port at a time, configured from a settings text or
// the settings dialog, read and written with the result codes of qwin.h.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "qwin/library.h"
#include "qwin/resources.h"

namespace qwin {

using namespace corvane::win;

namespace {

// Result codes.
constexpr int16_t kOk = 0;
// Each result keeps its own number, because the functions below return these values directly to
// their caller.
constexpr int16_t kAlreadyOpen = 40;
constexpr int16_t kBadSettings = 41;  // also: a port that does not exist, the dialog cancelled
constexpr int16_t kOpenFailed = 42;
constexpr int16_t kSetupFailed = 43;
constexpr int16_t kNotOpen = 44;
constexpr int16_t kReadFailed = 45;
constexpr int16_t kShortWrite = 48;

constexpr size_t kSettingsBuffer = 60;  // the settings text and its NUL
constexpr uint16_t kReceiveQueue = 255, kTransmitQueue = 128;
constexpr int kReadMax = 255;

// The dialog edits a copy and hands it back on OK.
Dcb settingsWork;
// Set at WM_INITDIALOG and written through on OK. It points at the local Dcb of openSerial, so it
// is good only while the dialog runs.
Dcb* settingsTarget = nullptr;

// Gives settingsDialogProc the callback signature that dialogBoxIndirect takes.
LResult settingsAdapter(Hwnd dialog, uint16_t message, WParam wParam, LParam lParam) {
  return settingsDialogProc(dialog, message, wParam, lParam);
}

// True only when the dialog ended through OK with the value 1; a missing template and a cancelled
// dialog both give false. The address of dcb travels as the dialog's lParam.
bool runSettingsDialog(uint16_t owner, Dcb* dcb) {
  const std::vector<uint8_t>* tmpl = dialogResource("SETTINGSDLG");
  return tmpl && dialogBoxIndirect(lib().instance, tmpl->data(), tmpl->size(), owner, settingsAdapter,
                                   reinterpret_cast<LParam>(dcb)) == 1;
}

void check(Hwnd dialog, int id, bool on) { sendDlgItemMessage(dialog, id, BM_SETCHECK, on ? 1 : 0, 0); }

// Keeps the error and event state of the failed transfer in the library record. It must run while
// commId is still open.
void recordFailure() {
  Library& l = lib();
  l.commError = getCommError(l.commId, nullptr);
  l.commEvents = getCommEventMask(l.commId, 0xFFFF);
}

}  // namespace

int16_t openSerial(uint16_t owner, const char* settings) {
  Library& l = lib();
  if (l.commOpen) return kAlreadyOpen;
  // All changes go to a copy, so a failed open leaves the stored settings alone; they are the
  // starting values of the next open.
  Dcb work = l.dcb;
  const bool fromDialog = !settings || !*settings;
  if (!fromDialog) {
    // The scan stops after 60 bytes, so 59 characters is the longest text accepted.
    const size_t length = strnlen(settings, kSettingsBuffer);
    if (length >= kSettingsBuffer) return kBadSettings;  // too long for the buffer: refused, not cut
    char text[kSettingsBuffer] = {};
    std::memcpy(text, settings, length);
    size_t n = length;
    work.fInX = false;
    // A final X asks for XON/XOFF; a separator before it goes too.
    const bool xonXoff = text[n - 1] == 'X' || text[n - 1] == 'x';
    if (xonXoff) {
      text[--n] = 0;
      // "COM1:9600,N,8,1,X" loses the X and then the comma, leaving "COM1:9600,N,8,1". With "8,1X"
      // the digit before the X stays.
      if (n > 0 && !std::isdigit(static_cast<unsigned char>(text[n - 1]))) text[--n] = 0;
    }
    if (buildCommDCB(text, &work) != 0) return kBadSettings;
    if (xonXoff) work.fInX = true;
  }
  // Set after the settings text is parsed, so these values win over anything buildCommDCB stored.
  work.ctsTimeout = 100;
  work.dsrTimeout = 100;
  work.xonChar = 0x11;
  work.xoffChar = 0x13;
  work.xonLim = 30;
  work.xoffLim = 128;
  work.fNull = true;
  work.fBinary = false;
  // The dialog comes after the fixed values because OK hands back the whole structure, not just
  // the fields it shows.
  if (fromDialog && !runSettingsDialog(owner, &work)) return kBadSettings;
  const std::string name = "COM" + std::to_string(work.port);
  const int id = openComm(name.c_str(), kReceiveQueue, kTransmitQueue);
  // Only a bad port id counts as a settings error; other negative results, such as a port in use,
  // are open failures.
  if (id < 0) return id == IE_BADID ? kBadSettings : kOpenFailed;
  flushComm(id, 0);
  flushComm(id, 1);
  work.id = static_cast<uint8_t>(id);
  // Flow control is one or the other: XON/XOFF in both directions, or the RTS and DTR lines.
  work.fOutX = work.fInX;
  work.fRtsflow = work.fDtrflow = !work.fInX;
  if (setCommState(work) != 0) {
    closeComm(id);  // nothing stays open that cannot be reached
    return kSetupFailed;
  }
  // The shared state changes only here, once every step that can fail has passed.
  l.dcb = work;
  l.commOpen = true;
  l.commId = id;
  // Arriving bytes wake the owner's message loop, which polls the port.
  enableCommNotification(id, owner);
  return kOk;
}

// May be called with no port open. The settings in l.dcb stay for the next openSerial.
int16_t closeSerial() {
  Library& l = lib();
  if (l.commOpen) closeComm(l.commId);
  l.commOpen = false;
  l.commId = -1;
  return kOk;
}

// Returns 1 or 0 rather than a result code, and a closed port counts as nothing waiting.
int16_t pollSerial() {
  Library& l = lib();
  if (!l.commOpen) return 0;
  getCommError(l.commId, &l.commStat);
  return l.commStat.cbInQue > 0 ? 1 : 0;
}

int16_t readSerial(char* buffer) {
  Library& l = lib();
  if (!l.commOpen) return kNotOpen;
  const uint16_t errors = getCommError(l.commId, &l.commStat);
  // Nothing waiting: the buffer stays as it was, unless the device failed.
  if (l.commStat.cbInQue == 0 && !(errors & CE_IOE)) return kOk;
  if (!buffer) return kOk;
  // At most 255 bytes are taken per call, so the buffer needs 256 with the NUL. With 300 waiting,
  // 45 are left for the next call.
  const int n = std::min<int>(l.commStat.cbInQue, kReadMax);
  const int got = readComm(l.commId, buffer, n);
  if (got < 0) {
    recordFailure();
    return kReadFailed;
  }
  buffer[got] = 0;
  return kOk;
}

int16_t writeSerial(const char* data, int16_t count) {
  Library& l = lib();
  if (!l.commOpen) return kNotOpen;
  if (count <= 0) return kOk;
  // A missing buffer is reported like a short write, but no device error is recorded.
  if (!data) return kShortWrite;
  if (writeComm(l.commId, data, count) == count) return kOk;
  recordFailure();
  return kShortWrite;
}

int16_t settingsDialogProc(uint16_t dialog, uint16_t message, uint16_t wParam, intptr_t lParam) {
  Dcb& w = settingsWork;
  switch (message) {
    case WM_INITDIALOG:
      settingsTarget = reinterpret_cast<Dcb*>(lParam);
      // From here on the controls change only this copy, so Cancel has nothing to undo.
      if (settingsTarget) w = *settingsTarget;
      check(dialog, w.port == 2 ? 502 : 501, true);
      check(dialog, w.baudRate == 1200 ? 102 : w.baudRate == 2400 ? 103 : w.baudRate == 9600 ? 104 : 101, true);
      check(dialog, w.byteSize == 8 ? 202 : 201, true);
      check(dialog, w.parity == EVENPARITY ? 401 : w.parity == ODDPARITY ? 402 : 403, true);
      check(dialog, w.stopBits == TWOSTOPBITS ? 302 : 301, true);
      check(dialog, 600, w.fInX);
      return 1;
    case WM_COMMAND: {
      if (wParam == IDOK) {
        if (settingsTarget) *settingsTarget = w;
        endDialog(dialog, 1);
        return 1;
      }
      if (wParam == IDCANCEL) {
        endDialog(dialog, 0);
        return 1;
      }
      // A nonzero high word is a notification other than a plain click, and it changes no setting.
      if (hiWord(static_cast<uint32_t>(lParam)) != 0) return 1;
      const Hwnd control = getDlgItem(dialog, wParam);
      if (control && (getWindowLong(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
        // The one pressed is marked and the rest of its group cleared.
        sendMessage(control, BM_SETCHECK, 1, 0);
        // The group walk wraps round, so it ends on returning to the pressed button or when no
        // further item is found.
        for (Hwnd other = getNextDlgGroupItem(dialog, control, false); other && other != control;
             other = getNextDlgGroupItem(dialog, other, false)) {
          sendMessage(other, BM_SETCHECK, 0, 0);
        }
      }
      switch (wParam) {
        case 101: w.baudRate = 300; break;
        case 102: w.baudRate = 1200; break;
        case 103: w.baudRate = 2400; break;
        case 104: w.baudRate = 9600; break;
        case 201: w.byteSize = 7; break;
        case 202: w.byteSize = 8; break;
        case 301: w.stopBits = ONESTOPBIT; break;
        case 302: w.stopBits = TWOSTOPBITS; break;
        case 401: w.parity = EVENPARITY; break;
        case 402: w.parity = ODDPARITY; break;
        case 403: w.parity = NOPARITY; break;
        case 501: w.port = 1; break;
        case 502: w.port = 2; break;
        case 600: w.fInX = isDlgButtonChecked(dialog, 600) == 1; break;
        default: break;
      }
      // Parity checking follows the parity choice, so it is worked out again after each click.
      w.fParity = w.parity != NOPARITY;
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace qwin
