// Serial ports, on Qt's serial port module.
//
// Ports are named COM1 to COM9. Each is a device file: COM1 and COM2 are
// /dev/ttyS0 and /dev/ttyS1 unless the [ports] section of win.ini maps them
// (COM1=/dev/ttyUSB0, the key also as COM1:); COM3 and up exist only when
// mapped. A value that is not an absolute path (the old "9600,n,8,1" form)
// maps nothing.
//
// Queues: what arrives is read into the receive queue as soon as the
// layer's events run (and whenever the queue is asked about), and the queue
// grows as needed: nothing that arrived is ever dropped. The transmit queue
// holds up to kCommTransmitLimit bytes that the device has not taken yet;
// a write waits up to kCommWriteWaitMs for room before it takes fewer bytes
// than asked.
//
// Flow control (setCommState): fOutX / fInX give XON/XOFF both ways (the
// device's XOFF holds our output until its XON; the terminal driver sends
// XOFF when its own input buffer fills). Without them RTS and DTR are kept
// asserted and output never waits for CTS, so a device without CTS wired
// still gets what is written; fRtsflow / fDtrflow ask for no more than that.
// Output the terminal does not take at once waits in the transmit queue and
// goes out as the layer's events run and whenever a port is asked about.
// XonChar and XoffChar (^Q and ^S) are the characters both ways; the limits
// XonLim and XoffLim are the terminal driver's own.
//
// All on the thread that started the layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

// The control block of a port: what buildCommDCB reads and setCommState
// applies. `port` is the port's number and stays apart from `id`, the
// device id openComm gave.
struct Dcb {
  uint8_t id = 0;
  uint8_t port = 1;            // COMn
  uint32_t baudRate = 9600;
  uint8_t byteSize = 8;        // 5 to 8
  uint8_t parity = 0;          // NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY
  uint8_t stopBits = 0;        // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
  uint16_t rlsTimeout = 0, ctsTimeout = 0, dsrTimeout = 0;
  bool fBinary = false;
  bool fRtsDisable = false;
  bool fParity = false;
  bool fOutxCtsFlow = false;
  bool fOutxDsrFlow = false;
  bool fDtrDisable = false;
  bool fOutX = false;          // XON/XOFF on output
  bool fInX = false;           // XON/XOFF on input
  bool fPeChar = false;
  bool fNull = false;          // received NUL bytes are discarded
  bool fChEvt = false;
  bool fDtrflow = false;
  bool fRtsflow = false;
  char xonChar = 0x11, xoffChar = 0x13;
  uint16_t xonLim = 0, xoffLim = 0;
  char peChar = 0, eofChar = 0, evtChar = 0;
  uint16_t txDelay = 0;
};

inline constexpr uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
inline constexpr uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

// The state of a port's queues (getCommError).
struct ComStat {
  uint8_t status = 0;   // no status bits are kept
  uint16_t cbInQue = 0;  // bytes in the receive queue
  uint16_t cbOutQue = 0; // bytes in the transmit queue
};

// Error bits of getCommError.
inline constexpr uint16_t CE_RXOVER = 0x0001;
inline constexpr uint16_t CE_OVERRUN = 0x0002;
inline constexpr uint16_t CE_RXPARITY = 0x0004;
inline constexpr uint16_t CE_FRAME = 0x0008;
inline constexpr uint16_t CE_TXFULL = 0x0100;  // a write found no room
inline constexpr uint16_t CE_IOE = 0x0400;     // the device failed (gone, unreadable)
inline constexpr uint16_t CE_MODE = 0x8000;    // the id names no open port

// Results of openComm and setCommState.
inline constexpr int IE_BADID = -1;     // no such port
inline constexpr int IE_OPEN = -2;      // the port is open already
inline constexpr int IE_NOPEN = -3;     // not open
inline constexpr int IE_DEFAULT = -5;   // a setting the device does not take
inline constexpr int IE_HARDWARE = -10; // the device file cannot be opened
inline constexpr int IE_BYTESIZE = -11;
inline constexpr int IE_BAUDRATE = -12;

// Event bits of getCommEventMask.
inline constexpr uint16_t EV_RXCHAR = 0x0001;
inline constexpr uint16_t EV_TXEMPTY = 0x0004;
inline constexpr uint16_t EV_ERR = 0x0080;

// Posted to the window enableCommNotification names when bytes arrive
// (wParam the device id).
inline constexpr uint16_t WM_COMMNOTIFY = 0x0044;

inline constexpr int kCommTransmitLimit = 64 * 1024;
inline constexpr int kCommWriteWaitMs = 500;
// closeComm waits at most this long for output to go out.
inline constexpr int kCommDrainLimitMs = 5000;

// Reads "COMn[:][baud[,parity[,data[,stop]]]]" (blanks allowed around the
// fields, any case) into the control block: the port, and each field that
// is given; the others keep their values. Baud rates of two digits are the
// old abbreviations (11 110, 15 150, 30 300, 60 600, 12 1200, 24 2400,
// 48 4800, 96 9600, 19 19200); parity n, o, e, m or s; 5 to 8 data bits;
// 1, 1.5 or 2 stop bits. Returns 0, or -1 for a text it does not read (the
// block is then unchanged).
CORVANE_PLATFORM_API int buildCommDCB(const char* settings, Dcb* dcb);
// The device file of port n ("" when there is none).
CORVANE_PLATFORM_API std::string commDevicePath(int port);
// Opens "COMn" (any case). Queue sizes are accepted and not needed.
// Returns the device id (0 and up) or IE_BADID, IE_OPEN, IE_HARDWARE.
CORVANE_PLATFORM_API int openComm(const char* name, uint16_t inQueue, uint16_t outQueue);
// Applies the control block to the port of dcb.id: 0, or IE_NOPEN,
// IE_BAUDRATE, IE_BYTESIZE, IE_DEFAULT (a setting the device refuses; one
// and a half stop bits exist only with five data bits). A pseudo-terminal
// takes only 8 data bits without parity.
CORVANE_PLATFORM_API int setCommState(const Dcb& dcb);
CORVANE_PLATFORM_API int getCommState(int id, Dcb* dcb);
// Queue 0 discards the transmit queue, 1 the receive queue; 0 or IE_NOPEN.
CORVANE_PLATFORM_API int flushComm(int id, int queue);
// Lets what is still to be sent go out (at most kCommDrainLimitMs), then
// discards the receive queue and closes the port. 0 or IE_NOPEN.
CORVANE_PLATFORM_API int closeComm(int id);
// Takes up to `size` bytes of the receive queue. Returns the count; after
// the device failed and its queue is empty, -1 (a negative count -n when n
// bytes came before the failure).
CORVANE_PLATFORM_API int readComm(int id, char* buffer, int size);
// Puts bytes into the transmit queue and starts sending them. Returns the
// count taken; fewer than asked when the queue stayed full, negative when
// the device failed (-n when n bytes were taken).
CORVANE_PLATFORM_API int writeComm(int id, const char* data, int size);
// The errors since the last call (CE_ bits; CE_IOE stays while the device
// is failed), and the queues' state into *stat (may be null).
CORVANE_PLATFORM_API uint16_t getCommError(int id, ComStat* stat);
// The events since the last call that `mask` names, which are then cleared.
CORVANE_PLATFORM_API uint16_t getCommEventMask(int id, uint16_t mask);
// Posts WM_COMMNOTIFY to hwnd when bytes arrive into an empty receive queue
// (hwnd 0: no more notices).
CORVANE_PLATFORM_API bool enableCommNotification(int id, Hwnd hwnd);

}  // namespace corvane::win
