// Start-up, the interpreter's message pump, settings and memory blocks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

// ---- Start-up ------------------------------------------------------------------
// Builds the Qt application object unless one exists. When QT_QPA_PLATFORM
// is unset and there is neither an X11 nor a Wayland display, Qt's
// offscreen platform is chosen first (Qt would abort otherwise). Sets the
// layer's own style, palette and fonts so that nothing depends on the
// user's desktop theme. Returns false when Qt cannot start.
CORVANE_PLATFORM_API bool startup(int& argc, char** argv);
// Destroys every window left, the GDI objects and, when startup built it,
// the Qt application object.
CORVANE_PLATFORM_API void shutdown();
// True once startup succeeded and until shutdown.
CORVANE_PLATFORM_API bool isStarted();
// The Qt platform in use ("offscreen", "xcb", "wayland" ...).
CORVANE_PLATFORM_API std::string platformName();

// ---- The interpreter's pump ------------------------------------------------------
// The byte that is nonzero while a message waits for the program; the layer
// sets it whenever it queues a message (input, a posted message, a window
// that needs painting, a timer that fell due) and pumpProcess clears it.
// The shell points MessagePump::queued at it.
CORVANE_PLATFORM_API const volatile uint8_t* pumpQueuedFlag();

// Optional context of pumpProcess: called after every message it dispatches
// (the serial port is polled there).
struct PumpContext {
  void (*afterDispatch)(void* user) = nullptr;
  void* user = nullptr;
};

// The process function of MessagePump (context: a PumpContext* or null).
// Lets Qt's events in when about 2 ms have passed since they were last let
// in (a bare pass costs about a microsecond), then peeks, translates and
// dispatches every message queued for the program and clears the flag; a
// message of a dialog goes through the dialog manager and the
// message-filter hooks first (isAnyDialogMessage, platform/dialog.h).
// WM_QUIT is left in the queue for the main message loop.
CORVANE_PLATFORM_API void pumpProcess(void* context);
// The minimum time between two Qt event passes of pumpProcess and
// peekMessage, in microseconds (2000).
CORVANE_PLATFORM_API uint32_t pumpQtIntervalMicros();
// Lets Qt's events in now (for tests and modal loops).
CORVANE_PLATFORM_API void letQtIn();

// ---- Settings ----------------------------------------------------------------------
// The folder of win.ini: $CORVANE_CONFIG, else $XDG_CONFIG_HOME/corvane,
// else ~/.config/corvane (UTF-8, without a trailing slash).
CORVANE_PLATFORM_API std::string configFolder();
// Reads key `key` of section `section` of win.ini (both without regard to
// case) into buffer (at most size - 1 bytes and a NUL), or `fallback` when
// there is none. A null key lists the section's keys, each ended by a NUL,
// with one more NUL at the end. Returns the number of bytes copied (without
// the final NUL). The file is UTF-8 (or Windows-1252 when it is not valid
// UTF-8); the result is Windows-1252.
CORVANE_PLATFORM_API int getProfileString(const char* section, const char* key,
                                          const char* fallback, char* buffer, int size);
CORVANE_PLATFORM_API int getProfileInt(const char* section, const char* key, int fallback);
// Forgets the cached win.ini so that the next read loads it again.
CORVANE_PLATFORM_API void reloadProfile();

// The version of the window system: 3.10 (0x0A03: low byte the major
// version 3, second byte the minor version 10), so that programs that test
// for a major version of at least 3 take their modern path.
CORVANE_PLATFORM_API uint32_t getVersion();

// ---- Memory blocks ---------------------------------------------------------------------
// Global memory blocks with 16-bit handles. GMEM_ZEROINIT zero-fills,
// reallocating with it zero-fills the new part; a block may be 0 bytes. A
// locked block does not move until it is unlocked (lock counts nest).
inline constexpr uint16_t GMEM_FIXED = 0x0000;
inline constexpr uint16_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint16_t GMEM_ZEROINIT = 0x0040;
CORVANE_PLATFORM_API Hglobal globalAlloc(uint16_t flags, uint32_t bytes);
// Returns the handle (the same one) or 0 when the block cannot grow; the
// block is then unchanged. A locked block cannot be reallocated.
CORVANE_PLATFORM_API Hglobal globalReAlloc(Hglobal block, uint32_t bytes, uint16_t flags);
CORVANE_PLATFORM_API void* globalLock(Hglobal block);
CORVANE_PLATFORM_API bool globalUnlock(Hglobal block);
// Returns 0 on success, the handle when it cannot be freed.
CORVANE_PLATFORM_API Hglobal globalFree(Hglobal block);
CORVANE_PLATFORM_API uint32_t globalSize(Hglobal block);
// The largest block globalAlloc gives (16 MiB); larger requests fail.
inline constexpr uint32_t kGlobalBlockLimit = 16u << 20;

}  // namespace corvane::win
