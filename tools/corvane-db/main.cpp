// corvane-db: a command-line tool over the qdbserv library for .dbf tables
// and .ndx indexes. Every value goes through the library's own conversions.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/le_words.h"
#include "tools/corvane-db/library.h"
#include "tools/corvane-db/messages.h"

namespace corvane::tools::db {
namespace {

constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

const char kHelp[] =
    "Usage: corvane-db COMMAND ARGS... [OPTIONS]\n"
    "\n"
    "Options may stand anywhere, before or after the file; '--' ends them,\n"
    "so that the words after it may begin with '--'.\n"
    "\n"
    "Tables (.dbf):\n"
    "  create FILE.dbf NAME:TYPE[:LEN[:DEC]] ...\n"
    "      Creates an empty table. TYPE is C (LEN required), N (LEN required,\n"
    "      DEC default 0), D, L or M (their lengths are fixed: 8, 1, 10).\n"
    "      A table with an M field gets an empty FILE.dbt beside it.\n"
    "  info FILE.dbf\n"
    "      Prints the header and the fields, one 'name: value' a line:\n"
    "        table: FILE.dbf\n"
    "        version: 0x03\n"
    "        updated: YYYY-MM-DD\n"
    "        records: N\n"
    "        header length: N\n"
    "        record length: N      (the flag byte included)\n"
    "        fields: N\n"
    "      then one line a field: NAME<TAB>TYPE<TAB>LEN<TAB>DEC. Names written\n"
    "      by other tools may have 11 characters. The year is 1900 plus the\n"
    "      header's year byte.\n"
    "  dump FILE.dbf [--csv]\n"
    "      Prints every record, one a line, fields separated by tabs. A deleted\n"
    "      record's line starts with '*' and a tab. Numbers lose their leading\n"
    "      blanks, other fields their trailing blanks. --csv prints RFC 4180\n"
    "      CSV instead (CRLF line ends, a header line 'deleted,NAME,...', the\n"
    "      first column '*' for a deleted record, else empty).\n"
    "  append FILE.dbf VALUE ...\n"
    "      Appends one record; one VALUE per field, in field order. Numbers are\n"
    "      numeric text (for N fields and the F fields of other tools), dates\n"
    "      CCYYMMDD, logicals T or F; an empty value leaves the field blank.\n"
    "  append FILE.dbf --stdin\n"
    "      Appends one record per input line, values separated by tabs.\n"
    "  read FILE.dbf RECNO\n"
    "      Prints one record by its number, as dump does.\n"
    "  delete FILE.dbf RECNO\n"
    "      Marks a record deleted (it keeps its number).\n"
    "\n"
    "Indexes (.ndx):\n"
    "  index create FILE.ndx EXPR TYPE LEN\n"
    "      Creates an empty index. TYPE is C (key of LEN bytes, 1 to 100), N or\n"
    "      D (8-byte keys whatever LEN says). EXPR is stored, not evaluated.\n"
    "  index keys FILE.ndx [--date]\n"
    "      Prints every key in key order: KEY<TAB>RECNO a line. Character keys\n"
    "      lose their trailing blanks.\n"
    "  index add FILE.ndx KEY RECNO [--date]\n"
    "  index remove FILE.ndx KEY RECNO [--date]\n"
    "  index find FILE.ndx KEY [--date]\n"
    "      Prints the record number of KEY; a missing key is a failure.\n"
    "  index add FILE.ndx --stdin [--date]\n"
    "      Adds one key per input line: KEY<TAB>RECNO.\n"
    "  index find FILE.ndx --stdin [--read FILE.dbf] [--date]\n"
    "      One key per input line; prints its record number, an empty line for\n"
    "      a missing key. With --read: RECNO<TAB>record as dump prints it.\n"
    "  Character keys are padded with blanks to the key length. Keys of a\n"
    "  numeric index are numbers; with --date they are dates CCYYMMDD (a date\n"
    "  index stores day numbers, so the tool must be told).\n"
    "\n"
    "Options:\n"
    "  --stats   print to standard error how many read and write calls the\n"
    "            library made on the files (standard input and output not\n"
    "            counted)\n"
    "  --help    this text\n"
    "\n"
    "Exit status: 0 success; 1 failure (the library's result and extended code\n"
    "are printed with a short explanation; a bad line of --stdin input is named\n"
    "by its number); 2 usage error.\n";

// Filled by loadLibrary in run before a command starts. The Table and Index destructors call
// through it too, so neither may hold a handle before that.
Library lib;

// Buffered standard output through write(2), counting the calls.
class Output {
 public:
  ~Output() { flush(); }
  // Flushes before a piece that would take the buffer past 64 KiB. A piece larger than that is
  // still held whole and goes out with the next flush.
  void put(std::string_view s) {
    if (buffer_.size() + s.size() > kSize) flush();
    buffer_.append(s);
  }
  void line(std::string_view s) {
    put(s);
    put("\n");
  }
  // write may take only part of the buffer, so done marks how far it got: with 100 bytes held and
  // 60 accepted, the next call offers the last 40. A call interrupted by a signal is counted and
  // repeated from the same place.
  void flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(1, buffer_.data() + done, buffer_.size() - done);
      ++calls;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    buffer_.clear();
  }
  long calls = 0;

 private:
  static constexpr size_t kSize = 1 << 16;
  std::string buffer_;
};

// Lines of standard input through read(2), counting the calls.
class Input {
 public:
  // Hands out the next line without its line feed, or returns false when the input is used up.
  // start_ marks the first byte not yet handed out, and chunks are appended until a line feed
  // turns up, so a line may span several reads. A last line that lacks a line feed is still
  // returned.
  bool next(std::string* line) {
    line->clear();
    for (;;) {
      size_t nl = buffer_.find('\n', start_);
      if (nl != std::string::npos) {
        line->assign(buffer_, start_, nl - start_);
        start_ = nl + 1;
        break;
      }
      if (eof_) {
        if (start_ >= buffer_.size()) return false;
        line->assign(buffer_, start_, std::string::npos);
        start_ = buffer_.size();
        break;
      }
      // Consumed text is dropped only when more data is needed, so taking many short lines from
      // one chunk does not shift the buffer each time. start_ has to go back to 0 together with
      // the erase.
      buffer_.erase(0, start_);
      start_ = 0;
      char chunk[1 << 16];
      ssize_t n = ::read(0, chunk, sizeof chunk);
      ++calls;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) eof_ = true;
      else buffer_.append(chunk, static_cast<size_t>(n));
    }
    // Input with CRLF line ends gives the same values as input with plain line feeds; only one
    // carriage return is removed.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    // Counts from 1 and includes empty lines, so that messages name the line as an editor would
    // show it.
    ++number;
    return true;
  }
  long calls = 0;
  long number = 0;

 private:
  std::string buffer_;
  size_t start_ = 0;
  bool eof_ = false;
};

// Shared by all commands. run reads the call counts of both to take standard input and output out
// of the --stats figures.
Output out;
Input in;

int usage(const std::string& message) {
  std::fprintf(stderr, "corvane-db: %s\nTry 'corvane-db --help'.\n", message.c_str());
  return kUsage;
}

// The library packs two 16-bit words into its return value, the result in the low half and the
// extended code in the high half: 0x00050002 prints as result 2, extended code 5. A null from
// extendedText leaves the explanation out.
int failed(const std::string& what, uint32_t packed) {
  const uint16_t result = static_cast<uint16_t>(packed), extended = static_cast<uint16_t>(packed >> 16);
  const char* why = extendedText(extended);
  std::fprintf(stderr, "corvane-db: %s: result %u (%s), extended code %u%s%s\n", what.c_str(), result,
               resultText(result), extended, why ? ": " : "", why ? why : "");
  return kFailure;
}

// For errors that come without a library result code. Unlike usage it returns status 1 and does
// not point to the help.
int badInput(const std::string& what) {
  std::fprintf(stderr, "corvane-db: %s\n", what.c_str());
  return kFailure;
}

// Names the line that in.next returned last, so it must be called before the next line is fetched.
std::string lineLabel() { return "line " + std::to_string(in.number) + ": "; }

// Takes plain decimal digits only, with no sign or blanks. Ten digits are as many as 4294967295
// has, and the limit keeps v within a 64-bit unsigned long before the range check after the loop.
// On failure *value is left alone.
bool parseNumber(std::string_view text, unsigned long max, unsigned long* value) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v > max) return false;
  *value = v;
  return true;
}

// Record numbers start at 1, so 0 is refused as well as anything beyond 32 bits.
bool parseRecord(std::string_view text, uint32_t* record) {
  unsigned long v = 0;
  if (!parseNumber(text, 0xFFFFFFFFul, &v) || v == 0) return false;
  *record = static_cast<uint32_t>(v);
  return true;
}

// Empty pieces are kept: "a::b" split at ':' gives three parts, and an empty line gives one empty
// part. Blank fields in appended lines depend on this. The parts are views into line, so its text
// must outlive them.
std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = line.find(sep, start);
    parts.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Removes blanks only; tabs stay. Text made of blanks alone becomes the empty string.
std::string trimRight(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return std::string(s.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The options may stand anywhere after the program's name, before or after
// the file; "--" ends them, so that a value may begin with "--".
struct Options {
  bool help = false, stats = false;
  bool csv = false, bulk = false, date = false;
  // Empty means that --read was not given.
  std::string readTable;
  // Lets run refuse an option that the chosen command does not take. --help and --stats are not
  // recorded, since they go with every command.
  std::vector<std::string> given;  // the command's options, as written
};

// Tables -------------------------------------------------------------------

struct Table {
  // 0 means that there is nothing to close. The destructor covers early returns but throws the
  // close result away, so commands that write call close() themselves.
  uint16_t handle = 0;
  // Length of the fields together, without the flag byte that stands before them in the file.
  uint16_t recordSize = 0;
  uint8_t month = 0, day = 0;
  uint8_t fieldCount = 0;
  QdbFieldDesc fields[50] = {};
  std::string names[50];  // whole: 11 characters where the file has them
  ~Table() {
    if (handle != 0) lib.close(handle);
  }
  uint32_t close() {
    uint32_t r = lib.close(handle);
    // After a write failure with any extended code but QDB_X_CLOSE_WRITE the handle is kept, and
    // the destructor closes once more. In the other cases it is cleared, so that the destructor
    // does not close a handle already given up.
    if (static_cast<uint16_t>(r) != QDB_R_WRITE || static_cast<uint16_t>(r >> 16) == QDB_X_CLOSE_WRITE) handle = 0;
    return r;
  }
};

// Returns 0 or the library's packed result. When a call after the open fails, the handle stays in
// t and the Table's destructor closes it.
uint32_t openTable(const std::string& path, Table* t) {
  uint32_t r = lib.open(path.c_str(), &t->handle);
  if (r != 0) return r;
  r = lib.getf(t->handle, &t->recordSize, &t->month, &t->day, nullptr, &t->fieldCount, t->fields);
  for (int i = 0; r == 0 && i < t->fieldCount; ++i) {
    char name[12];
    // The library numbers fields from 1, so names[0] comes from field 1. The buffer has room for
    // 11 characters and the terminator.
    r = lib.fname(t->handle, static_cast<int16_t>(i + 1), name);
    t->names[i] = name;
  }
  return r;
}

// Numbers: N and F (floating) fields alike, right-aligned numeric text.
bool isNumeric(const QdbFieldDesc& f) { return f.type == 'N' || f.type == 'F'; }

// Field text from a value given as text; false with a reason in `error`.
bool encodeField(const QdbFieldDesc& f, const std::string& name, std::string_view value, char* dest,
                 std::string* error) {
  const size_t len = f.length;
  // Blanking comes first, so an empty value leaves a blank field whatever its type, and a short
  // character value needs no padding later: "AB" in a field of 5 ends up as AB and three blanks.
  std::memset(dest, ' ', len);
  if (value.empty()) return true;
  switch (f.type) {
    case 'N':
    case 'F': {
      char field[80];
      std::string text(value);
      if (lib.atofld(text.c_str(), f.length, f.decimals, field) != 0) {
        *error = name + ": '" + text + "' is not a number that fits " + std::string(1, f.type) + "(" +
                 std::to_string(f.length) + "," + std::to_string(f.decimals) + ")";
        return false;
      }
      // Exactly len bytes are copied from the local buffer, because the next field of the record
      // begins right behind dest.
      std::memcpy(dest, field, len);
      return true;
    }
    case 'D': {
      // The key is thrown away. The conversion serves only as a test that the text is a date; the
      // field itself stores the eight characters CCYYMMDD, not a day number.
      char key[8];
      std::string text(value);
      if (lib.datetokey(text.c_str(), key) != 0) {
        *error = name + ": '" + text + "' is not a date CCYYMMDD";
        return false;
      }
      std::memcpy(dest, value.data(), 8);
      return true;
    }
    case 'L':
      if (value.size() == 1 && std::strchr("TtFf", value[0]) != nullptr) {
        // Clearing bit 0x20 turns a lower-case ASCII letter into upper case: 't' is 0x74 and
        // becomes 0x54, 'T'. Capitals stay as they are.
        dest[0] = static_cast<char>(value[0] & ~0x20);
        return true;
      }
      *error = name + ": '" + std::string(value) + "' is not T or F";
      return false;
    default:
      // The length must be tested before the copy, since dest has only len bytes before the next
      // field. A value that is too long is refused, not cut.
      if (value.size() > len) {
        *error = name + ": '" + std::string(value) + "' is longer than " + std::to_string(len) + " characters";
        return false;
      }
      std::memcpy(dest, value.data(), value.size());
      return true;
  }
}

// raw has no terminator, so f.length bounds the text. Numeric fields below 80 bytes go through the
// library's fldtoa, and a failed conversion gives an empty string. Longer ones would not fit the
// buffer and have their blanks trimmed here instead.
std::string decodeField(const QdbFieldDesc& f, const char* raw) {
  std::string_view text(raw, f.length);
  if (isNumeric(f)) {
    std::string field(text);
    char plain[80];
    if (field.size() < 80) return lib.fldtoa(field.c_str(), f.length, plain) == 0 ? trimRight(plain) : std::string();
    size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : trimRight(text.substr(start));
  }
  return trimRight(text);
}

// Text with a comma, a quote or a line break is wrapped in quotes and its own quotes are doubled,
// so a"b becomes "a""b". Other text passes unchanged.
std::string csvQuote(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string formatRecord(const Table& t, const char* raw, bool deleted, bool csv) {
  std::string line;
  // In CSV the deletion mark is a column in every row, empty for a live record, which keeps the
  // rows in step with the header. That is why the first value also gets a comma before it. In tab
  // form the mark and its tab appear only on deleted records.
  if (csv) line = deleted ? "*" : "";
  else if (deleted) line = "*\t";
  // raw holds the fields back to back, so the offset is the sum of the lengths before: with fields
  // of 10 and 8 bytes the second starts at 10.
  size_t at = 0;
  for (int i = 0; i < t.fieldCount; ++i) {
    std::string value = decodeField(t.fields[i], raw + at);
    at += t.fields[i].length;
    if (csv) line += "," + csvQuote(value);
    else line += (i > 0 ? "\t" : "") + value;
  }
  return line;
}

// Every field description is checked before the one library call at the end, so a usage error
// leaves no file behind.
int cmdCreate(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage("create: FILE.dbf and at least one NAME:TYPE[:LEN[:DEC]]");
  std::vector<QdbFieldDesc> fields;
  for (size_t i = 1; i < args.size(); ++i) {
    auto parts = split(args[i], ':');
    // Zeroed so that the bytes after a short name are 0.
    QdbFieldDesc f {};
    if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1)
      return usage("create: bad field '" + args[i] + "' (NAME:TYPE[:LEN[:DEC]])");
    if (parts[0].size() > 10) return usage("create: field name '" + std::string(parts[0]) + "' is longer than 10");
    std::memcpy(f.name, parts[0].data(), parts[0].size());
    f.type = static_cast<char>(parts[1][0] & ~0x20);
    unsigned long len = 0, dec = 0;
    if (parts.size() >= 3 && !parseNumber(parts[2], 255, &len)) return usage("create: bad length in '" + args[i] + "'");
    if (parts.size() == 4 && !parseNumber(parts[3], 255, &dec)) return usage("create: bad decimals in '" + args[i] + "'");
    // Only C and N must state a length. For the other types a missing length reaches the library
    // as 0, as do decimals that are not given.
    if ((f.type == 'C' || f.type == 'N') && parts.size() < 3) return usage("create: '" + args[i] + "' needs a length");
    f.length = static_cast<uint8_t>(len);
    f.decimals = static_cast<uint8_t>(dec);
    fields.push_back(f);
  }
  if (fields.size() > 128) return usage("create: more than 128 fields");
  uint32_t r = lib.creat(args[0].c_str(), static_cast<int16_t>(fields.size()), fields.data());
  return r == 0 ? kOk : failed("create " + args[0], r);
}

int cmdInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("info: FILE.dbf");
  Table t;
  uint32_t r = openTable(args[0], &t);
  if (r != 0) return failed("info " + args[0], r);
  uint32_t count = 0;
  lib.size(t.handle, &count);
  // The version, the year and the header length are not reported by the
  // library; they are read from the header itself.
  unsigned char head[12] = {};
  // Byte 0 is the version, byte 1 the year counted from 1900, and bytes 8 and 9 the header length,
  // low byte first. If the file cannot be opened or yields fewer than 12 bytes, head is all zeros
  // and the lines below print zero values, with 1900 as the year.
  int fd = ::open(args[0].c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::read(fd, head, sizeof head) != static_cast<ssize_t>(sizeof head)) std::memset(head, 0, sizeof head);
    ::close(fd);
  }
  char line[64];
  out.line("table: " + args[0]);
  std::snprintf(line, sizeof line, "version: 0x%02X", head[0]);
  out.line(line);
  std::snprintf(line, sizeof line, "updated: %04d-%02u-%02u", 1900 + head[1], t.month, t.day);
  out.line(line);
  out.line("records: " + std::to_string(count));
  out.line("header length: " + std::to_string(corvane::readLe16(&head[8])));
  // The flag byte is added back here: fields of 20 bytes in all print as 21.
  out.line("record length: " + std::to_string(t.recordSize + 1));
  out.line("fields: " + std::to_string(t.fieldCount));
  for (int i = 0; i < t.fieldCount; ++i) {
    const QdbFieldDesc& f = t.fields[i];
    out.line(t.names[i] + "\t" + std::string(1, f.type) + "\t" + std::to_string(f.length) + "\t" +
             std::to_string(f.decimals));
  }
  return kOk;
}

int cmdDump(const std::vector<std::string>& args, bool csv) {
  if (args.size() != 1) return usage("dump: FILE.dbf [--csv]");
  Table t;
  uint32_t r = openTable(args[0], &t);
  if (r != 0) return failed("dump " + args[0], r);
  if (csv) {
    std::string head = "deleted";
    for (int i = 0; i < t.fieldCount; ++i) head += "," + csvQuote(t.names[i]);
    out.put(head + "\r\n");
  }
  // The count is taken once, and records 1 to count are read by number, deleted ones included. A
  // failure ends the dump, but the lines already put out are still written, since run flushes
  // after the command returns.
  uint32_t count = 0;
  lib.size(t.handle, &count);
  std::vector<char> raw(t.recordSize + 1u);
  for (uint32_t n = 1; n <= count; ++n) {
    uint8_t deleted = 0;
    r = lib.getr(t.handle, n, raw.data(), &deleted);
    if (r != 0) return failed("dump " + args[0] + ": record " + std::to_string(n), r);
    std::string text = formatRecord(t, raw.data(), deleted != 0, csv);
    out.put(text + (csv ? "\r\n" : "\n"));
  }
  return kOk;
}

// Builds one record from its values and writes it behind the last one. Nothing reaches the table
// until all values are encoded, so a bad value adds no partial record. where is the start of the
// error message, a line label or nothing.
int appendValues(Table& t, const std::vector<std::string_view>& values, const std::string& where) {
  if (values.size() != t.fieldCount)
    return badInput(where + std::to_string(values.size()) + " values for " + std::to_string(t.fieldCount) + " fields");
  std::vector<char> record(t.recordSize + 1u, ' ');
  size_t at = 0;
  for (int i = 0; i < t.fieldCount; ++i) {
    std::string error;
    if (!encodeField(t.fields[i], t.names[i], values[static_cast<size_t>(i)], record.data() + at, &error))
      return badInput(where + error);
    at += t.fields[i].length;
  }
  // Asked again for every record, because each append raises it: a table of 7 records gets number
  // 8, then 9.
  uint32_t count = 0;
  lib.size(t.handle, &count);
  uint32_t r = lib.putr(t.handle, count + 1, record.data());
  return r == 0 ? kOk : failed(where + "append", r);
}

int cmdAppend(const std::vector<std::string>& args, bool bulk) {
  if (args.empty() || (bulk && args.size() != 1) || (!bulk && args.size() < 2))
    return usage("append: FILE.dbf VALUE ... or FILE.dbf --stdin");
  Table t;
  uint32_t r = openTable(args[0], &t);
  if (r != 0) return failed("append " + args[0], r);
  if (!bulk) {
    std::vector<std::string_view> values(args.begin() + 1, args.end());
    // appendValues makes the same test, but a wrong count on the command line is a usage error
    // with status 2, while in a line of --stdin it is bad input with status 1.
    if (values.size() != t.fieldCount)
      return usage("append: " + std::to_string(values.size()) + " values for " + std::to_string(t.fieldCount) +
                   " fields");
    int status = appendValues(t, values, "");
    if (status != kOk) return status;
  } else {
    std::string line;
    while (in.next(&line)) {
      int status = appendValues(t, split(line, '\t'), lineLabel());
      // Records from earlier lines have already been passed to the library and are not taken back.
      // The status of the bad line is returned, whatever the close reports.
      if (status != kOk) {
        t.close();
        return status;
      }
    }
  }
  // Closed here and not left to the destructor, because the close can report a failed write and
  // the command must then fail too.
  r = t.close();
  return r == 0 ? kOk : failed("append " + args[0], r);
}

int cmdRead(const std::vector<std::string>& args) {
  uint32_t record = 0;
  // The number is checked before the table is opened, so a bad RECNO is a usage error even when
  // the file does not exist.
  if (args.size() != 2 || !parseRecord(args[1], &record)) return usage("read: FILE.dbf RECNO");
  Table t;
  uint32_t r = openTable(args[0], &t);
  if (r != 0) return failed("read " + args[0], r);
  std::vector<char> raw(t.recordSize + 1u);
  uint8_t deleted = 0;
  r = lib.getr(t.handle, record, raw.data(), &deleted);
  if (r != 0) return failed("read " + args[0] + " record " + args[1], r);
  out.line(formatRecord(t, raw.data(), deleted != 0, false));
  return kOk;
}

int cmdDelete(const std::vector<std::string>& args) {
  uint32_t record = 0;
  if (args.size() != 2 || !parseRecord(args[1], &record)) return usage("delete: FILE.dbf RECNO");
  Table t;
  uint32_t r = openTable(args[0], &t);
  if (r != 0) return failed("delete " + args[0], r);
  r = lib.del(t.handle, record);
  if (r != 0) return failed("delete " + args[0] + " record " + args[1], r);
  // As in cmdAppend, the deletion counts as done only when the close succeeds as well.
  r = t.close();
  return r == 0 ? kOk : failed("delete " + args[0], r);
}

// Indexes ------------------------------------------------------------------

struct Index {
  uint16_t handle = 0;
  // 'N' marks a numeric index; encodeKey and decodeKey treat any other letter as character keys.
  char type = 'C';
  int keyLength = 0;
  // Set when the numbers of a numeric index are to be read and printed as dates.
  bool date = false;
  ~Index() {
    if (handle != 0) lib.iclose(handle);
  }
  // Unlike Table::close, this gives the handle up whatever the result, so the destructor does not
  // close it a second time.
  uint32_t close() {
    uint32_t r = lib.iclose(handle);
    handle = 0;
    return r;
  }
};

uint32_t openIndex(const std::string& path, bool date, Index* x) {
  uint32_t r = lib.iopen(path.c_str(), &x->handle);
  if (r != 0) return r;
  // The expression and its length are fetched because kexpr returns them along with the type and
  // key length; they are not kept.
  char expression[128];
  uint16_t length = 0;
  uint8_t keyLength = 0;
  r = lib.kexpr(x->handle, &x->type, expression, &length, &keyLength);
  x->keyLength = keyLength;
  // --date changes nothing on a character index; it is ignored there, not refused.
  x->date = date && x->type == 'N';
  return r;
}

// Converts key text to the form the library calls take. key must point to at least 80 bytes; all
// of them are cleared first, so a character key of up to 79 bytes is followed by a zero.
bool encodeKey(const Index& x, std::string_view text, char* key, std::string* error) {
  std::memset(key, 0, 80);
  std::string value(text);
  if (x.type != 'N') {
    if (value.size() > static_cast<size_t>(x.keyLength)) {
      *error = "key '" + value + "' is longer than " + std::to_string(x.keyLength) + " characters";
      return false;
    }
    if (x.keyLength >= 80) {
      *error = "keys of " + std::to_string(x.keyLength) + " characters cannot pass the interface (79 at most)";
      return false;
    }
    // Shorter keys are filled up with blanks: for a key length of 8, "SMITH" gets three. decodeKey
    // takes them off again.
    value.resize(static_cast<size_t>(x.keyLength), ' ');
    std::memcpy(key, value.data(), value.size());
    return true;
  }
  if (x.date) {
    if (lib.datetokey(value.c_str(), key) == 0) return true;
    *error = "key '" + value + "' is not a date CCYYMMDD";
    return false;
  }
  // atofld only tests that the text is a number, and field is not used afterwards. The key is made
  // from the original text, so the 0 decimals asked for here cost no precision. The text length is
  // bounded before the call.
  char field[80];
  if (value.size() >= 70 || lib.atofld(value.c_str(), 70, 0, field) != 0) {
    *error = "key '" + value + "' is not a number";
    return false;
  }
  lib.atokey(value.c_str(), key);
  return true;
}

std::string decodeKey(const Index& x, const char* key) {
  if (x.type != 'N') return trimRight(std::string_view(key, static_cast<size_t>(x.keyLength)));
  // text carries the format into keytoa and the result out of it: byte 0 the number of decimals,
  // byte 1 the type letter. Both must therefore be set again before every call of the loop below.
  char text[80] = {};
  if (x.date) {
    text[1] = 'D';
    return lib.keytoa(key, text) == 0 ? text : "?";
  }
  // The fewest decimals that give the same key back.
  for (int d = 0; d <= 15; ++d) {
    text[0] = static_cast<char>(d);
    text[1] = 'N';
    if (lib.keytoa(key, text) != 0) return "?";
    char again[8];
    lib.atokey(text, again);
    // Comparing the eight key bytes shows whether anything was rounded away. A key of 2.5 cannot
    // come back from text without decimals, but it does with d = 1, so "2.5" is printed. If no try
    // matches, the text with 15 decimals stands.
    if (std::memcmp(again, key, 8) == 0) break;
  }
  return text;
}

// rest starts with the subcommand, which run has made sure is there; it is taken by value because
// that word is removed. create is dealt with first, since the other commands need an index that
// can be opened.
int cmdIndex(std::vector<std::string> rest, const Options& options) {
  const std::string sub = rest[0];
  rest.erase(rest.begin());
  const bool date = options.date, bulk = options.bulk;
  const std::string& readTable = options.readTable;
  if (!readTable.empty() && !bulk) return usage("index find: --read goes with --stdin");

  if (sub == "create") {
    unsigned long len = 0;
    if (rest.size() != 4 || rest[2].size() != 1 || !parseNumber(rest[3], 255, &len))
      return usage("index create: FILE.ndx EXPR TYPE LEN");
    // The command line has TYPE before LEN, while the library takes the length first and the type
    // last.
    uint32_t r = lib.icreat(rest[0].c_str(), rest[1].c_str(), static_cast<int16_t>(len), rest[2][0]);
    return r == 0 ? kOk : failed("index create " + rest[0], r);
  }
  const bool takesKey = sub == "add" || sub == "remove" || sub == "find";
  if (sub != "keys" && !takesKey) return usage("index: unknown command '" + sub + "'");
  // keys and the --stdin forms take FILE.ndx alone, find adds KEY, and add and remove add KEY and
  // RECNO. The words after the file are indexed further down on the strength of this count.
  const size_t wanted = sub == "keys" || bulk ? 1 : sub == "find" ? 2 : 3;
  if (rest.size() != wanted || (bulk && sub == "remove") || (bulk && sub == "keys"))
    return usage("index " + sub + ": wrong arguments");

  Index x;
  uint32_t r = openIndex(rest[0], date, &x);
  if (r != 0) return failed("index " + sub + " " + rest[0], r);
  char key[80];
  std::string error;

  if (sub == "keys") {
    uint32_t record = 0;
    lib.rewind(x.handle);
    for (;;) {
      r = lib.nkey(x.handle, key, &record);
      // Only the low word is compared, so the listing ends normally whatever extended code comes
      // with these results. Any other non-zero value is a failure.
      if (static_cast<uint16_t>(r) == QDB_R_END || static_cast<uint16_t>(r) == QDB_R_NOT_FOUND) break;
      if (r != 0) return failed("index keys " + rest[0], r);
      out.line(decodeKey(x, key) + "\t" + std::to_string(record));
    }
    return kOk;
  }

  if (!bulk) {
    uint32_t record = 0;
    // find has no third word, so rest[2] may be touched only after the test of sub.
    if (sub != "find" && !parseRecord(rest[2], &record)) return usage("index " + sub + ": bad RECNO '" + rest[2] + "'");
    if (!encodeKey(x, rest[1], key, &error)) return badInput(error);
    if (sub == "find") {
      r = lib.tkey(x.handle, key, &record);
      if (r != 0) return failed("index find " + rest[1], r);
      out.line(std::to_string(record));
      return kOk;
    }
    r = sub == "add" ? lib.akey(x.handle, key, record) : lib.rmvkey(x.handle, key, record);
    if (r != 0) return failed("index " + sub + " " + rest[1], r);
    // The change counts as made only if the close succeeds, and the destructor would lose its
    // result.
    r = x.close();
    return r == 0 ? kOk : failed("index " + sub + " " + rest[0], r);
  }

  Table t;
  if (!readTable.empty()) {
    r = openTable(readTable, &t);
    if (r != 0) return failed("index find --read " + readTable, r);
  }
  // Without --read the table stays unopened: its record size is 0, raw is a single byte that is
  // never filled, and the destructor has nothing to close.
  std::vector<char> raw(t.recordSize + 1u);
  std::string line;
  while (in.next(&line)) {
    if (sub == "add") {
      auto parts = split(line, '\t');
      uint32_t record = 0;
      if (parts.size() != 2 || !parseRecord(parts[1], &record)) {
        x.close();
        return badInput(lineLabel() + "expected KEY<TAB>RECNO");
      }
      if (!encodeKey(x, parts[0], key, &error)) {
        x.close();
        return badInput(lineLabel() + error);
      }
      r = lib.akey(x.handle, key, record);
      if (r != 0) return failed(lineLabel() + "index add", r);
      continue;
    }
    // From here on the command is find. A key that cannot be encoded ends the run, while a key
    // that is not found does not.
    if (!encodeKey(x, line, key, &error)) return badInput(lineLabel() + error);
    uint32_t record = 0;
    r = lib.tkey(x.handle, key, &record);
    if (r != 0) {
      out.line("");
      continue;
    }
    if (readTable.empty()) {
      out.line(std::to_string(record));
      continue;
    }
    uint8_t deleted = 0;
    r = lib.getr(t.handle, record, raw.data(), &deleted);
    if (r != 0) return failed(lineLabel() + "record " + std::to_string(record) + " of " + readTable, r);
    out.line(std::to_string(record) + "\t" + formatRecord(t, raw.data(), deleted != 0, false));
  }
  // Only add has changed the index, so only its close result matters; after find the destructor
  // closes it.
  if (sub == "add") {
    r = x.close();
    if (r != 0) return failed("index add " + rest[0], r);
  }
  return kOk;
}

// Read and write system calls of this process so far, from /proc.
bool ioCalls(long* reads, long* writes) {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (f == nullptr) return false;
  char name[32];
  long value = 0;
  *reads = *writes = -1;
  // Reads pairs such as "syscr: 42". Both results start at -1, so a missing line makes the
  // function return false. The width 31 leaves room for the terminator in name.
  while (std::fscanf(f, "%31s %ld", name, &value) == 2) {
    if (std::strcmp(name, "syscr:") == 0) *reads = value;
    if (std::strcmp(name, "syscw:") == 0) *writes = value;
  }
  std::fclose(f);
  return *reads >= 0 && *writes >= 0;
}

bool parseOptions(int argc, char** argv, std::vector<std::string>* words, Options* o, std::string* error) {
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The search from position 0 tests whether the word begins with "--". A word with a single
    // dash, such as -5, is an ordinary value, so negative numbers need no "--" before them.
    if (ended || a.rfind("--", 0) != 0) {
      words->push_back(a);
      continue;
    }
    if (a == "--") {
      ended = true;
      continue;
    }
    if (a == "--help") o->help = true;
    else if (a == "--stats") o->stats = true;
    else if (a == "--csv") o->csv = true;
    else if (a == "--stdin") o->bulk = true;
    else if (a == "--date") o->date = true;
    else if (a == "--read" && i + 1 < argc) o->readTable = argv[++i];
    else if (a == "--read") return *error = "--read needs FILE.dbf", false;
    else return *error = "unknown option '" + a + "'", false;
    // a is a copy made before i moved on, so for --read it is the option that is recorded here,
    // not the file name behind it.
    if (a != "--help" && a != "--stats") o->given.push_back(a);
  }
  return true;
}

// The options each command takes besides --stats and --help.
bool takesOption(const std::string& command, const std::string& option) {
  // The index commands stand here with both words, the way run puts the name together. A pair
  // without a row is refused.
  static const std::pair<const char*, const char*> kTaken[] = {
      {"dump", "--csv"},       {"append", "--stdin"},   {"index keys", "--date"},
      {"index add", "--date"}, {"index add", "--stdin"}, {"index remove", "--date"},
      {"index find", "--date"}, {"index find", "--stdin"}, {"index find", "--read"}};
  for (const auto& [c, o] : kTaken)
    if (command == c && option == o) return true;
  return false;
}

int run(int argc, char** argv) {
  std::vector<std::string> args;
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &args, &options, &error)) return usage(error);
  if (options.help) {
    out.put(kHelp);
    return kOk;
  }
  if (args.empty()) return usage("no command");
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "index" && args.empty()) return usage("index: create, keys, add, remove or find");
  const std::string named = command == "index" ? "index " + args[0] : command;
  for (const std::string& o : options.given)
    if (!takesOption(named, o)) return usage(named + ": option '" + o + "' does not go with it");

  // Loaded only now, so --help and the usage errors above work without the library. An unknown
  // command with no command options is found out later, in the dispatch below.
  if (!loadLibrary(&lib, &error)) return badInput(error);
  // The first count follows the loading, which keeps the reads of the dynamic linker out of the
  // figures.
  long reads0 = 0, writes0 = 0;
  if (options.stats) ioCalls(&reads0, &writes0);

  int status;
  if (command == "create") status = cmdCreate(args);
  else if (command == "info") status = cmdInfo(args);
  else if (command == "dump") status = cmdDump(args, options.csv);
  else if (command == "append") status = cmdAppend(args, options.bulk);
  else if (command == "read") status = cmdRead(args);
  else if (command == "delete") status = cmdDelete(args);
  else if (command == "index") status = cmdIndex(args, options);
  else status = usage("unknown command '" + command + "'");
  // Must come before the second count: otherwise the last output would be written after it and
  // missing from both the process total and out.calls.
  out.flush();

  long reads1 = 0, writes1 = 0;
  // With 100 reads before, 160 after and 3 on standard input, the line reports 160 - 100 - 3 - 2 =
  // 55. If the second count cannot be had, no line is printed and the status of the command
  // stands.
  if (options.stats && ioCalls(&reads1, &writes1)) {
    // Less the calls on standard input and output and the two reads of
    // /proc that fall between the counts.
    std::fprintf(stderr, "library file calls: %ld reads, %ld writes\n", reads1 - reads0 - in.calls - 2,
                 writes1 - writes0 - out.calls);
  }
  return status;
}

}  // namespace
}  // namespace corvane::tools::db

int main(int argc, char** argv) { return corvane::tools::db::run(argc, argv); }
