// The clipboard on Qt's clipboard (see clipboard.h for the formats).
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/charset.h"
#include "platform/internal.h"
#include "platform/system.h"

namespace corvane::win {
namespace detail {
namespace {

// The order here is the order in which enumClipboardFormats reports formats. A new format must
// also be added to supported(), or it can be neither set nor fetched.
constexpr uint16_t kFormats[] = {CF_TEXT, CF_SYLK, CF_DIF};

// State of one open-to-close session. Changes gather in pending and reach the real clipboard when
// publish() runs at closing.
struct ClipboardState {
  bool open = false;
  // Hides the old content from current() while open, and tells publish() to replace it instead of
  // adding to it.
  bool emptied = false;
  Hwnd owner = 0;
  std::map<uint16_t, std::string> pending;  // set while open
  std::map<uint16_t, Hglobal> handedOut;    // blocks getClipboardData gave
  // Without Qt the clipboard is the process's own.
  std::map<uint16_t, std::string> fallback;
};

ClipboardState& cb() {
  static ClipboardState s;
  return s;
}

bool supported(uint16_t format) { return format == CF_TEXT || format == CF_SYLK || format == CF_DIF; }

QClipboard* qtClipboard() {
  return qtRunning() ? QGuiApplication::clipboard() : nullptr;
}

// Frees the blocks given out by getClipboardData, which stay the clipboard's property; callers
// must not free them.
void freeHandedOut() {
  for (auto& [format, block] : cb().handedOut) globalFree(block);
  cb().handedOut.clear();
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Goes on behind the inserted text. Otherwise replacing "\n" with "\r\n" would find its own
    // "\n" again without end. For the same reason `from` must not be empty.
    pos += to.size();
  }
  return s;
}

// Windows-1252 with CR LF to UTF-8 with LF, and back.
QString linuxText(const std::string& ansi) {
  return QString::fromStdString(charset::utf8FromAnsi(replaceAll(ansi, "\r\n", "\n")));
}
std::string windowsText(const QString& text) {
  // Brings all line ends to LF first; text that already has CR LF would otherwise end up with CR
  // CR LF.
  const std::string lf = replaceAll(charset::ansiFromUtf8Lossy(text.toStdString()), "\r\n", "\n");
  return replaceAll(lf, "\n", "\r\n");
}

// Everything but CF_SYLK counts as DIF, so callers must deal with CF_TEXT before they get here.
const char* ownMime(uint16_t format) { return format == CF_SYLK ? kSylkMimeType : kDifMimeType; }
const char* calcMime(uint16_t format) { return format == CF_SYLK ? kCalcSylkMimeType : kCalcDifMimeType; }

// What the clipboard holds in `format` now; false when it holds nothing.
bool current(uint16_t format, std::string* out) {
  // Looks at pending data first, then at Qt's clipboard or, without Qt, at the fallback. A null
  // `out` just asks whether the format is there.
  ClipboardState& s = cb();
  if (s.open) {
    if (auto it = s.pending.find(format); it != s.pending.end()) {
      if (out) *out = it->second;
      return true;
    }
    if (s.emptied) return false;
  }
  QClipboard* clip = qtClipboard();
  if (!clip) {
    auto it = s.fallback.find(format);
    if (it == s.fallback.end()) return false;
    if (out) *out = it->second;
    return true;
  }
  const QMimeData* mime = clip->mimeData();
  if (!mime) return false;
  if (format == CF_TEXT) {
    if (!mime->hasText()) return false;
    if (out) *out = windowsText(mime->text());
    return true;
  }
  for (const char* type : {ownMime(format), calcMime(format)}) {
    const QString name = QString::fromLatin1(type);
    if (!mime->hasFormat(name)) continue;
    if (out) {
      const QByteArray bytes = mime->data(name);
      *out = std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
      // Data from other programs may contain a zero byte; it is cut there, just as
      // setClipboardData stores text up to the first zero.
      if (const size_t nul = out->find('\0'); nul != std::string::npos) out->resize(nul);
    }
    return true;
  }
  return false;
}

// Hands what was set while open to Qt's clipboard.
void publish() {
  ClipboardState& s = cb();
  // Opening and closing without a change leaves the clipboard as it was; emptying without setting
  // anything clears it.
  if (s.pending.empty()) {
    if (s.emptied) {
      if (QClipboard* clip = qtClipboard()) clip->clear();
      s.fallback.clear();
    }
    return;
  }
  // Formats set without emptying first join what is there.
  std::map<uint16_t, std::string> all;
  if (!s.emptied) {
    for (uint16_t f : kFormats) {
      std::string data;
      // With open lowered, current() skips pending and reads the published content. It is raised
      // again at once, because the session is still running.
      s.open = false;
      if (current(f, &data)) all[f] = data;
      s.open = true;
    }
  }
  // Comes after the old content so that a newly set format replaces the old data of the same
  // format.
  for (const auto& [f, data] : s.pending) all[f] = data;
  QClipboard* clip = qtClipboard();
  if (!clip) {
    s.fallback = all;
    return;
  }
  auto mime = std::make_unique<QMimeData>();
  for (const auto& [f, data] : all) {
    if (f == CF_TEXT) {
      const QString text = linuxText(data);
      mime->setText(text);
      mime->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    } else {
      const QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
      mime->setData(QString::fromLatin1(ownMime(f)), bytes);
      mime->setData(QString::fromLatin1(calcMime(f)), bytes);
    }
  }
  // Qt's clipboard takes ownership of the object, hence release().
  clip->setMimeData(mime.release());
}

}  // namespace

// Drops pending data without publishing it and does not touch Qt's clipboard, so text already
// published stays there.
void clearClipboard() {
  freeHandedOut();
  ClipboardState& s = cb();
  s.open = s.emptied = false;
  s.pending.clear();
  s.fallback.clear();
}

}  // namespace detail

using namespace detail;

bool openClipboard(Hwnd owner) {
  ClipboardState& s = cb();
  if (s.open) return false;
  // Blocks from the last session live until here, so a handle can still be read after
  // closeClipboard.
  freeHandedOut();
  s.open = true;
  s.emptied = false;
  s.owner = owner;
  s.pending.clear();
  return true;
}

bool closeClipboard() {
  ClipboardState& s = cb();
  if (!s.open) return false;
  // Must run before pending is cleared, since that is where it gets the new data.
  publish();
  s.open = false;
  s.pending.clear();
  return true;
}

bool emptyClipboard() {
  ClipboardState& s = cb();
  if (!s.open) return false;
  freeHandedOut();
  s.emptied = true;
  s.pending.clear();
  return true;
}

// On success the block is freed here and the returned handle is just a sign of success: the caller
// must neither use nor free it. When the result is 0 the block still belongs to the caller.
Hglobal setClipboardData(uint16_t format, Hglobal data) {
  ClipboardState& s = cb();
  if (!s.open || !supported(format)) return 0;
  const auto* bytes = static_cast<const char*>(globalLock(data));
  if (!bytes) return 0;
  const size_t size = globalSize(data);
  // Stops at the first zero, or at the end of the block when there is none.
  const size_t length = strnlen(bytes, size);
  s.pending[format] = std::string(bytes, length);
  globalUnlock(data);
  globalFree(data);  // the clipboard's now: it keeps a copy
  return data;
}

Hglobal getClipboardData(uint16_t format) {
  ClipboardState& s = cb();
  if (!s.open || !supported(format)) return 0;
  std::string data;
  if (!current(format, &data)) return 0;
  // The extra byte, zeroed by GMEM_ZEROINIT, ends the text: 5 characters ask for 6 bytes.
  const Hglobal block = globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<uint32_t>(data.size() + 1));
  if (!block) return 0;
  if (void* p = globalLock(block)) {
    std::memcpy(p, data.data(), data.size());
    globalUnlock(block);
  }
  // Fetching a format a second time frees the first block, so the earlier handle must no longer be
  // used.
  if (auto it = s.handedOut.find(format); it != s.handedOut.end()) globalFree(it->second);
  s.handedOut[format] = block;
  return block;
}

bool isClipboardFormatAvailable(uint16_t format) { return supported(format) && current(format, nullptr); }

// Start with 0 and pass back each result until 0 returns. With CF_TEXT and CF_DIF present the
// calls give CF_TEXT, CF_DIF, 0. A format not in kFormats also gives 0, because `after` is then
// not set.
uint16_t enumClipboardFormats(uint16_t format) {
  if (!cb().open) return 0;
  bool after = format == 0;
  for (uint16_t f : kFormats) {
    if (after && current(f, nullptr)) return f;
    if (f == format) after = true;
  }
  return 0;
}

// Works without opening the clipboard; while it is open, pending formats count as well.
int countClipboardFormats() {
  int n = 0;
  for (uint16_t f : kFormats) n += current(f, nullptr) ? 1 : 0;
  return n;
}

}  // namespace corvane::win
