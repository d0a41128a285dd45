#include "qedit/file_text.h"

#include "platform/charset.h"

namespace corvane::qedit {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool textToAnsi(std::string_view utf8, std::string* ansi, EncodingProblem* problem) {
  // sourceToAnsi would take a leading U+FEFF for a byte-order mark and drop
  // it; in the editor's text it is a character like any other.
  if (utf8.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    if (problem) *problem = {1, 1, 0xFEFF};
    return false;
  }
  return sourceToAnsi(utf8, ansi, problem);
}

std::string_view encodingName(FileEncoding encoding) {
  switch (encoding) {
    case FileEncoding::Utf8: return "UTF-8";
    case FileEncoding::Utf8WithMark: return "UTF-8 with BOM";
    case FileEncoding::Windows1252: return "Windows-1252";
  }
  return "UTF-8";
}

LineEnd firstLineEnd(std::string_view bytes) {
  size_t end = bytes.find_first_of("\r\n");
  if (end == std::string_view::npos || bytes[end] == '\n') return LineEnd::Lf;
  return end + 1 < bytes.size() && bytes[end + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

FileText decodeFile(std::string_view bytes) {
  FileText file;
  std::string_view body = bytes;
  bool marked = body.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  if (marked) body.remove_prefix(kByteOrderMark.size());
  if (charset::isValidUtf8(body)) {
    file.encoding = marked ? FileEncoding::Utf8WithMark : FileEncoding::Utf8;
    file.utf8.assign(body);
  } else {
    file.encoding = FileEncoding::Windows1252;
    file.utf8 = charset::utf8FromAnsi(bytes);
  }
  return file;
}

bool encodeFile(std::string_view utf8, FileEncoding encoding, std::string* bytes,
                EncodingProblem* problem) {
  switch (encoding) {
    case FileEncoding::Utf8:
      bytes->assign(utf8);
      return true;
    case FileEncoding::Utf8WithMark:
      bytes->assign(kByteOrderMark);
      bytes->append(utf8);
      return true;
    case FileEncoding::Windows1252: {
      // The same conversion that hands the text to the compiler: a text
      // that can be saved in Windows-1252 can be compiled, and back.
      std::string ansi;
      if (!textToAnsi(utf8, &ansi, problem)) return false;
      *bytes = std::move(ansi);
      return true;
    }
  }
  return false;
}

}  // namespace corvane::qedit
