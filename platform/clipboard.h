// The clipboard: Qt's clipboard, which is the system clipboard under X11 and
// Wayland and the process's own on the offscreen platform.
//
// Formats and what they are on the Linux clipboard:
//
//   CF_TEXT  Windows-1252 text with CR LF line ends; on the clipboard UTF-8
//            with LF as "text/plain" (and "text/plain;charset=utf-8"). Text
//            another program put there comes back as Windows-1252 ('?' for a
//            character it lacks) with CR LF.
//   CF_SYLK  the bytes as they are, as "application/x-sylk" and as
//            LibreOffice Calc's "application/x-openoffice-sylk;
//            windows_formatname=\"Sylk\""; either is read.
//   CF_DIF   likewise as "application/x-dif" and LibreOffice Calc's
//            "application/x-openoffice-dif;windows_formatname=\"DIF\"".
//
// The data of these formats is text: a block handed over ends at its first
// NUL (or its end), and a block handed out holds the data and a NUL.
//
// Like the platform's: open, then empty, set or get, then close. Data set
// while the clipboard is open reaches Qt's clipboard when it is closed.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/win_defs.h"

namespace corvane::win {

// False when the clipboard is already open.
CORVANE_PLATFORM_API bool openClipboard(Hwnd owner);
CORVANE_PLATFORM_API bool closeClipboard();
// Drops everything on the clipboard; the caller becomes its owner. False
// when the clipboard is not open.
CORVANE_PLATFORM_API bool emptyClipboard();
// Hands a global memory block (platform/system.h) over in `format`; the
// clipboard owns it from now on and frees it. Returns the block, 0 when the
// clipboard is not open or the format is not one of the three.
CORVANE_PLATFORM_API Hglobal setClipboardData(uint16_t format, Hglobal data);
// The data in `format` as a block that the clipboard owns (valid until the
// clipboard is emptied or opened again); 0 when there is none or the
// clipboard is not open.
CORVANE_PLATFORM_API Hglobal getClipboardData(uint16_t format);
CORVANE_PLATFORM_API bool isClipboardFormatAvailable(uint16_t format);
// The formats on the clipboard in the order CF_TEXT, CF_SYLK, CF_DIF: the
// one after `format` (0 for the first); 0 at the end. The clipboard must be
// open.
CORVANE_PLATFORM_API uint16_t enumClipboardFormats(uint16_t format);
CORVANE_PLATFORM_API int countClipboardFormats();

// The MIME types of the formats (the first is the one written first).
inline constexpr const char* kSylkMimeType = "application/x-sylk";
inline constexpr const char* kDifMimeType = "application/x-dif";
inline constexpr const char* kCalcSylkMimeType =
    "application/x-openoffice-sylk;windows_formatname=\"Sylk\"";
inline constexpr const char* kCalcDifMimeType =
    "application/x-openoffice-dif;windows_formatname=\"DIF\"";

}  // namespace corvane::win
