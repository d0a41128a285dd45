// The record form, FORM record, labels, answer%, x, y: a dialog of qwin's
// builder that shows a record variable one field a line, each with its
// label, for editing. `labels` is the caption and the labels, each ended
// by ';'; a label in parentheses shows its field read-only. OK (or Enter)
// stores 1, Cancel (or Escape, the close box) 2; the texts typed are taken
// either way. While it runs the shell routes its commands to it
// (runtime/command_routing.h).
//
// A field keeps its value unless its text was changed: what the form
// shows of a number is its table text (stars when it does not fit, a real
// cut to its decimals), which read back would not be the number.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "runtime/database_statements.h"

namespace corvane::runtime {
namespace {

constexpr int kFirstFieldId = 11;  // field n (from 0) is item 11 + n
constexpr int kMaxFields = 49;     // with their labels and the two buttons: 100 items
constexpr int16_t kOkId = 3, kCancelId = 4;
constexpr int kLastClosingId = 9;  // commands 1 to 9 end the form

int16_t toInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// '&' doubled: a static text shows it instead of underlining what follows.
std::string literal(std::string_view text) {
  std::string out;
  for (char ch : text) {
    out += ch;
    if (ch == '&') out += '&';
  }
  return out;
}

struct FormField {
  RecordField field;
  bool readOnly = false;
  std::string shown;  // the text the form started with
  std::string typed;  // the text it ended with
  bool read = false;  // whether `typed` was read
};

class Form final : public CommandTaker {
 public:
  Form(const QwinExports& qwin, std::vector<FormField>& fields) : qwin_(qwin), fields_(fields) {}

  int16_t command(uint16_t id, uint16_t dialog) override {
    if (id == 0) {
      // Limits the builder's type cannot carry.
      for (size_t n = 0; n < fields_.size() && dialog; ++n) {
        const FormField& f = fields_[n];
        if (!f.readOnly && f.field.width > kTextLimitMax) {
          win::sendDlgItemMessage(dialog, kFirstFieldId + static_cast<int>(n), win::EM_LIMITTEXT,
                                  static_cast<win::WParam>(f.field.width), 0);
        }
      }
      return 1;
    }
    if (id > kLastClosingId) return 1;
    for (size_t n = 0; n < fields_.size(); ++n) {
      FormField& f = fields_[n];
      if (f.readOnly) continue;
      std::string buffer(static_cast<size_t>(f.field.width) + 1, '\0');
      qwin_.getDlgItem(toInt16(kFirstFieldId + static_cast<int>(n)), buffer.data(),
                       toInt16(f.field.width + 1));
      f.typed.assign(buffer.c_str());
      f.read = true;
    }
    result_ = static_cast<int16_t>(id > 2 ? id - 2 : id);
    return 0;
  }

  int16_t result() const { return result_; }

 private:
  const QwinExports& qwin_;
  std::vector<FormField>& fields_;
  int16_t result_ = 0;
};

// The items of "caption;label;label;...": each ended by ';', what follows
// the last one is not used.
std::vector<std::string> labelItems(const std::string& labels) {
  std::vector<std::string> items;
  for (size_t at = 0, end; (end = labels.find(';', at)) != std::string::npos; at = end + 1) {
    items.push_back(labels.substr(at, end - at));
  }
  return items;
}

}  // namespace

uint16_t recordForm(Call& c) {
  const int y = c.m.popInteger();
  const int x = c.m.popInteger();
  c.m.popWord();  // the answer variable's old value
  const std::string labels = c.popText();
  RecordArgument arg;
  const bool recordOk = popRecord(c, &arg);

  int16_t result = 0;
  const std::vector<std::string> items = labelItems(labels);
  const QdbExports* db = recordOk && !items.empty() ? c.rt.database.engine() : nullptr;
  if (!db) {  // no dialog
    *c.m.resultWords() = 0;
    return 0;
  }

  // The record as a table holds it, without the OEM conversion.
  const RecordLayout& layout = arg.layout;
  std::vector<char> image(layout.imageBytes() + 1, ' ');
  recordToImage(layout, arg.bytes, arg.available, Conversion{*db, c.rt.qwin, false}, image.data());

  const size_t count = std::min<size_t>(static_cast<size_t>(layout.tableFieldCount()), kMaxFields);
  std::vector<FormField> fields(count);
  std::vector<std::string> fieldLabels(count);
  size_t labelWidth = 0;
  int longest = 0;
  for (size_t n = 0; n < count; ++n) {
    FormField& f = fields[n];
    f.field = layout.fields[n];
    std::string text(image.data() + f.field.imageOffset, static_cast<size_t>(f.field.width));
    text.erase(text.find_last_not_of(' ') + 1);
    f.shown = text;
    if (n + 1 < items.size()) {
      std::string label = items[n + 1];
      if (label.size() >= 2 && label.front() == '(' && label.back() == ')') {
        f.readOnly = true;
        label = label.substr(1, label.size() - 2);
      }
      labelWidth = std::max(labelWidth, label.size());
      fieldLabels[n] = std::move(label);
    }
    longest = std::max(longest, f.field.width);
  }

  const QwinExports& q = c.rt.qwin;
  const uint16_t owner = c.rt.host.mainWindow();
  const int count16 = static_cast<int>(count);
  const int labelUnits = static_cast<int>(labelWidth) * 4;
  if (q.makeDialog(owner, toInt16(x * 4), toInt16(y * 8),
                   toInt16(std::max((static_cast<int>(labelWidth) + longest + 4) * 4, 148)),
                   toInt16((count16 + 2) * 14), 0, kBeginDialogCommand, items[0].c_str()) != 0) {
    *c.m.resultWords() = 0;
    return 0;
  }
  for (size_t n = 0; n < count && n + 1 < items.size(); ++n) {
    const int k = static_cast<int>(n) + 1;
    q.makeDialog(owner, 4, toInt16(k * 14 - 8), toInt16(labelUnits), 12, -1, kTextItem,
                 literal(fieldLabels[n]).c_str());
  }
  for (size_t n = 0; n < count; ++n) {
    const FormField& f = fields[n];
    const int line = static_cast<int>(n) + 1;
    const auto id = toInt16(kFirstFieldId + static_cast<int>(n));
    const auto width = toInt16((f.field.width + 1) * 4);
    const auto at = toInt16(labelUnits + 6);
    if (f.readOnly) {
      q.makeDialog(owner, at, toInt16(line * 14 - 8), width, 12, id, kTextItem,
                   literal(f.shown).c_str());
      continue;
    }
    const int limit = f.field.width <= kTextLimitMax ? f.field.width : 0;
    const int kind = f.field.numeric() ? kRightEditItem : kEditItem;
    q.makeDialog(owner, at, toInt16(line * 14 - 10), width, 12, id,
                 toInt16(kind | (limit << kTextLimitShift)), f.shown.c_str());
  }
  const auto buttons = toInt16((count16 + 1) * 14);
  q.makeDialog(owner, 10, buttons, 60, 10, kCancelId, kButtonItem, "Cancel");
  q.makeDialog(owner, 80, buttons, 60, 10, kOkId, kDefaultButtonItem, "OK");

  Form form(q, fields);
  runDialog(c, [&](CommandRouting& routing) {
    routing.form = &form;
    routing.browser = nullptr;
    routing.watchDialogOpen = false;
  });
  if (c.m.abandoned()) return 0;
  result = form.result();

  // The fields whose text changed, and only they, take their new text.
  RecordLayout changed;
  changed.recordBytes = layout.recordBytes;
  for (const FormField& f : fields) {
    if (!f.read || f.typed == f.shown) continue;
    std::string text = f.typed.substr(0, static_cast<size_t>(f.field.width));
    text.resize(static_cast<size_t>(f.field.width), ' ');
    std::copy(text.begin(), text.end(), image.begin() + f.field.imageOffset);
    changed.fields.push_back(f.field);
  }
  if (!changed.fields.empty()) {
    imageToRecord(changed, image.data(), Conversion{*db, c.rt.qwin, false}, arg.bytes,
                  arg.available);
  }
  *c.m.resultWords() = static_cast<uint16_t>(result);
  return 0;
}

}  // namespace corvane::runtime
