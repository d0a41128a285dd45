// The record browser, DBBROWSE #channel, answer%, key, format, x, y, rows:
// a dialog of qwin's builder listing the channel's records in key order, a
// page at a time, one radio button per row (ids 10 and up), with Cancel (4),
// OK (3), "-" (5) and "+" (6). While it runs the shell routes its commands
// to it (runtime/command_routing.h); Page Up and Page Down page it.
//
// The browser keeps the key and record of every row it shows and of the
// record after the page, and puts the index's cursor back on them before
// each step, so that keys the index holds more than once and anything the
// program's handlers do to the index meanwhile do not move it. OK on a row
// makes that row the channel's current key and record: DBFIND "." reads it.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/user.h"
#include "runtime/database_statements.h"

namespace corvane::runtime {
namespace {

constexpr int kFirstRowId = 10;
constexpr int kMaxRows = 90;     // row ids stay below 100, the first id of the program's events
constexpr int kLineEnd = 78;     // rows end before this character column
constexpr int kMaxColumn = 255;  // a column's width at most
constexpr int16_t kOkId = 3, kCancelId = 4, kBackId = 5, kForwardId = 6;
constexpr int16_t kMarkFlags = 6;  // QSETDLGITEM: check (4) and focus (2)

int16_t toInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// A place in the index: a key in index form and its record.
struct Position {
  std::array<char, kKeyArea> key{};
  uint32_t record = 0;
};

// The width a column list item gives: the integer at its start (blanks
// and a sign allowed), 0 for none and for negative ones.
int columnWidth(std::string_view item) {
  size_t at = item.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (item[at] == '-' || item[at] == '+') negative = item[at++] == '-';
  int v = 0;
  for (; at < item.size() && item[at] >= '0' && item[at] <= '9'; ++at)
    v = std::min(v * 10 + (item[at] - '0'), kMaxColumn);
  return negative ? 0 : v;
}

class Browser final : public CommandTaker {
 public:
  Browser(Call& c, const QdbExports& db, DbChannel& ch, std::vector<int> widths, int rowWidth,
          int rows, const Position& start)
      : c_(c),
        db_(db),
        ch_(ch),
        serial_(ch.serial),
        widths_(std::move(widths)),
        rowWidth_(rowWidth),
        rows_(rows),
        start_(start) {}

  int16_t command(uint16_t id, uint16_t dialog) override {
    if (dialog) dialog_ = dialog;
    switch (id) {
      case 0: fill(&start_); return 1;
      case kBackId: back(); return 1;
      case kForwardId: forward(); return 1;
      case win::IDOK:
      case kOkId:
        if (selected_ < 0 || !intact()) return 1;
        ch_.key = shown_[static_cast<size_t>(selected_)].key;
        ch_.record = static_cast<int32_t>(shown_[static_cast<size_t>(selected_)].record);
        result_ = 1;
        return 0;
      case win::IDCANCEL:
      case kCancelId: result_ = 2; return 0;
      default:
        if (id >= kFirstRowId && id - kFirstRowId < static_cast<int>(shown_.size())) {
          selected_ = id - kFirstRowId;
          c_.rt.qwin.setDlgItem(static_cast<int16_t>(id), kFirstRowId,
                                static_cast<int16_t>(kFirstRowId + rows_ - 1), kMarkFlags, nullptr);
        }
        return 1;
    }
  }

  void key(uint16_t virtualKey) override {
    if (virtualKey == win::VK_PRIOR)
      back();
    else if (virtualKey == win::VK_NEXT)
      forward();
  }

  // 1 after OK, 2 after Cancel (and when the dialog went without either).
  int16_t result() const { return result_; }
  bool intact() const { return ch_.open() && ch_.serial == serial_; }

  // Whether `hwnd` is the browser's dialog or one of its controls.
  bool owns(win::Hwnd hwnd) const {
    return dialog_ && (hwnd == dialog_ || win::getParent(hwnd) == dialog_);
  }

 private:
  // The cursor on `at`, or on the next greater key when the index no
  // longer holds it (a handler may change it while the browser is open):
  // the search's result, 0 or QDB_R_GREATER, or another when there is no
  // such key.
  uint16_t seek(Position* at) {
    uint32_t found = 0;
    const uint16_t r = resultCode(seekKey(db_, ch_.index, at->key.data(), ch_.keyBytes(),
                                          static_cast<int32_t>(at->record), &found));
    if (r == 0 || r == QDB_R_GREATER) at->record = found;
    return r;
  }

  // A page from `from` (none: an empty page). The selection goes.
  void fill(const Position* from) {
    selected_ = -1;
    shown_.clear();
    next_.reset();
    Position at;
    uint16_t found = QDB_R_NOT_FOUND;
    if (from && intact()) {
      at = *from;
      found = seek(&at);
    }
    std::array<char, kImageArea + 1> image{};
    for (int row = 0; (found == 0 || found == QDB_R_GREATER) && row < rows_; ++row) {
      image.fill(0);
      uint8_t deleted = 0;
      db_.QDBGETR(ch_.table, at.record, image.data(), &deleted);
      // A greater key found stands for the record read: its first field.
      if (row == 0 && found == QDB_R_GREATER)
        keyOfImage(db_, c_.rt.qwin, ch_, image.data(), at.key.data());
      setRow(row, rowText(image.data()));
      shown_.push_back(at);
      Position step;
      if (resultCode(db_.QDBNKEY(ch_.index, step.key.data(), &step.record)) != 0) break;
      // One record is read ahead: the next page starts with it.
      if (row + 1 == rows_)
        next_ = step;
      else
        at = step;
    }
    for (int row = static_cast<int>(shown_.size()); row < rows_; ++row) setRow(row, "");
    if (dialog_) {
      for (int row = 0; row < rows_; ++row) win::checkDlgButton(dialog_, kFirstRowId + row, 0);
    }
  }

  // The page before: as many keys back from the first row as a page has;
  // from the first key when fewer are left.
  void back() {
    if (!intact()) return fill(nullptr);
    Position at;
    bool stepped = false;
    if (!shown_.empty()) {
      at = shown_.front();
      const uint16_t found = seek(&at);
      stepped = found == 0 || found == QDB_R_GREATER;
      for (int i = 0; stepped && i < rows_; ++i) {
        Position step;
        if (resultCode(db_.QDBPKEY(ch_.index, step.key.data(), &step.record)) != 0)
          stepped = false;
        else
          at = step;
      }
    }
    if (!stepped) {
      db_.QDBREWIND(ch_.index);
      if (resultCode(db_.QDBNKEY(ch_.index, at.key.data(), &at.record)) != 0) return fill(nullptr);
    }
    fill(&at);
  }

  // The page after, from the record read ahead. When the page shown ends
  // with the last key there is none: the page stays as it is.
  void forward() {
    if (!intact()) return fill(nullptr);
    if (!next_) return;
    const Position from = *next_;
    fill(&from);
  }

  // A row: each shown field's text cut or blank-padded to its column and a
  // blank, all cut to the row width; the OEM set converted, '&' doubled so
  // that the button shows it.
  std::string rowText(const char* image) const {
    std::string row;
    size_t offset = 0;
    for (size_t i = 0; i < widths_.size() && row.size() < static_cast<size_t>(rowWidth_); ++i) {
      const size_t length = ch_.fields[i].length;
      if (widths_[i] > 0 && offset + length <= ch_.recordSize) {
        std::string text(image + offset, strnlen(image + offset, length));
        text.resize(static_cast<size_t>(widths_[i]), ' ');
        row += text;
        row += ' ';
      }
      offset += length;
    }
    if (row.size() > static_cast<size_t>(rowWidth_)) row.resize(static_cast<size_t>(rowWidth_));
    if (ch_.oem) row = oemToAnsi(c_.rt.qwin, row);
    std::string shown;
    shown.reserve(2 * row.size());
    for (char ch : row) {
      shown += ch;
      if (ch == '&') shown += '&';
    }
    return shown;
  }

  void setRow(int row, const std::string& text) {
    c_.rt.qwin.setDlgItem(static_cast<int16_t>(kFirstRowId + row), 0, 0, 0, text.c_str());
  }

  Call& c_;
  const QdbExports& db_;
  DbChannel& ch_;
  const uint32_t serial_;  // the channel's open the browser started on
  const std::vector<int> widths_;
  const int rowWidth_;
  const int rows_;
  const Position start_;
  uint16_t dialog_ = 0;
  std::vector<Position> shown_;   // the rows that show a record
  std::optional<Position> next_;  // the record after the page
  int selected_ = -1;
  int16_t result_ = 2;
};

// Page Up and Page Down in the browser's dialog page it. One message
// filter serves every browser; the innermost one running has the keys.
struct PagingKeys {
  Browser* browser = nullptr;
  win::Hhook hook = 0;
  int users = 0;
};

PagingKeys& pagingKeys() {
  static PagingKeys keys;
  return keys;
}

win::LResult pagingFilter(int code, win::WParam wParam, win::LParam lParam) {
  PagingKeys& p = pagingKeys();
  const auto* msg = reinterpret_cast<const win::Msg*>(lParam);
  if (code == win::MSGF_DIALOGBOX && msg && msg->message == win::WM_KEYDOWN &&
      (msg->wParam == win::VK_PRIOR || msg->wParam == win::VK_NEXT) && p.browser &&
      p.browser->owns(msg->hwnd)) {
    p.browser->key(msg->wParam);
    return 1;
  }
  return win::callNextHookEx(p.hook, code, wParam, lParam);
}

// While it lives `browser` takes its dialog's paging keys.
class PagingKeysTaken {
 public:
  explicit PagingKeysTaken(Browser* browser) : before_(pagingKeys().browser) {
    PagingKeys& p = pagingKeys();
    p.browser = browser;
    if (p.users++ == 0) p.hook = win::setWindowsHookEx(win::WH_MSGFILTER, pagingFilter, 0);
  }
  ~PagingKeysTaken() {
    PagingKeys& p = pagingKeys();
    p.browser = before_;
    if (--p.users == 0 && p.hook) {
      win::unhookWindowsHookEx(p.hook);
      p.hook = 0;
    }
  }
  PagingKeysTaken(const PagingKeysTaken&) = delete;
  PagingKeysTaken& operator=(const PagingKeysTaken&) = delete;

 private:
  Browser* before_;
};

}  // namespace

uint16_t dbBrowse(Call& c) {
  const int rowsAsked = c.m.popInteger();
  const int yAsked = c.m.popInteger();
  const int xAsked = c.m.popInteger();
  const std::string format = c.popText();
  const std::string startKey = c.popText();
  c.m.popWord();  // the answer variable's old value
  DbChannel* ch = dbChannel(c, c.m.popInteger(), true);
  if (!ch) return 0;
  const QdbExports* db = dbEngine(c);
  if (!db) return 0;
  uint32_t r = db->QDBGETF(ch->table, &ch->recordSize, nullptr, nullptr, nullptr, &ch->fieldCount,
                           ch->fields.data());
  if (resultCode(r) != 0) {
    c.m.errorValue = dbError(r);
    return 0;
  }

  // "title:widths", or the widths alone.
  std::string title = "Browse";
  std::string_view columns = format;
  if (const size_t colon = format.find(':'); colon != std::string::npos) {
    title = format.substr(0, colon);
    columns.remove_prefix(colon + 1);
  }
  std::vector<std::string_view> items;
  for (size_t at = 0; !columns.empty() && at <= columns.size();) {
    const size_t comma = std::min(columns.find(',', at), columns.size());
    items.push_back(columns.substr(at, comma - at));
    at = comma + 1;
  }
  std::vector<int> widths(ch->fieldCount);
  int rowWidth = 2;
  for (size_t i = 0; i < widths.size(); ++i) {
    widths[i] = i < items.size() ? columnWidth(items[i]) : ch->fields[i].length;
    if (widths[i] > 0) rowWidth += widths[i] + 1;
  }
  const int x = std::clamp(xAsked, 0, kLineEnd - 1);
  rowWidth = std::min(rowWidth, kLineEnd - x);
  const int rows = std::clamp(rowsAsked, 1, kMaxRows);

  // Where the first page starts: the key or the next greater one, or the
  // first key.
  Position start;
  if (!startKey.empty()) {
    keyFromText(*db, c.rt.qwin, *ch, startKey, true, start.key.data());
    r = db->QDBTKEY(ch->index, start.key.data(), &start.record);
    if (resultCode(r) == QDB_R_GREATER) {
      std::array<char, kImageArea + 1> image{};
      uint8_t deleted = 0;
      db->QDBGETR(ch->table, start.record, image.data(), &deleted);
      keyOfImage(*db, c.rt.qwin, *ch, image.data(), start.key.data());
      r = 0;
    }
  } else {
    db->QDBREWIND(ch->index);
    r = db->QDBNKEY(ch->index, start.key.data(), &start.record);
  }
  // Afterwards the index's cursor stands where the channel does again.
  auto backToChannel = [&] {
    uint32_t found = 0;
    if (ch->open() && ch->record > 0)
      seekKey(*db, ch->index, ch->key.data(), ch->keyBytes(), ch->record, &found);
  };
  if (resultCode(r) != 0) {
    backToChannel();
    c.m.errorValue = dbError(r);
    return 0;
  }

  const QwinExports& q = c.rt.qwin;
  const uint16_t owner = c.rt.host.mainWindow();
  if (q.makeDialog(owner, toInt16(x * 8), toInt16(yAsked * 8),
                   toInt16(std::max((rowWidth + 1) * 4, 170)), toInt16((rows + 2) * 10), 0,
                   kBeginDialogCommand, title.c_str()) != 0) {
    backToChannel();
    c.m.errorValue = kDbFailure;  // no dialog can be made now
    return 0;
  }
  for (int i = 0; i < rows; ++i) {
    q.makeDialog(owner, 2, toInt16(i * 10 + 2), toInt16(rowWidth * 4), 10, toInt16(kFirstRowId + i),
                 kRadioButtonItem, "");
  }
  const int16_t buttons = toInt16(rows * 10 + 6);
  q.makeDialog(owner, 10, buttons, 36, 10, kCancelId, kButtonItem, "Cancel");
  q.makeDialog(owner, 50, buttons, 36, 10, kOkId, kDefaultButtonItem, "OK");
  q.makeDialog(owner, 90, buttons, 36, 10, kBackId, kButtonItem, "-");
  q.makeDialog(owner, 130, buttons, 36, 10, kForwardId, kButtonItem, "+");

  Browser browser(c, *db, *ch, std::move(widths), rowWidth, rows, start);
  {
    PagingKeysTaken keys(&browser);
    runDialog(c, [&](CommandRouting& routing) {
      routing.form = nullptr;
      routing.browser = &browser;
      routing.watchDialogOpen = false;
    });
  }
  if (browser.intact()) backToChannel();
  if (c.m.abandoned()) return 0;
  *c.m.resultWords() = static_cast<uint16_t>(browser.result());
  c.m.errorValue = kOk;
  return 0;
}

}  // namespace corvane::runtime
