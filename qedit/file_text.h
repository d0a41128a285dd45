// The bytes of a source file and the editor's text. The editor holds its
// text as UTF-8 (what the editing widget works in); a file keeps the
// encoding it was opened with when it is saved:
//   - a file that is valid UTF-8 after an optional byte-order mark is UTF-8
//     (and keeps its mark);
//   - any other file is Windows-1252, every byte as it stands.
// This is the rule the compiler's front ends read files by, so a file means
// the same in the editor and on the command line. No Qt in this module.
#pragma once

#include <string>
#include <string_view>

#include "shell/editor.h"

namespace corvane::qedit {

enum class FileEncoding { Utf8, Utf8WithMark, Windows1252 };

// What the status bar calls an encoding: "UTF-8", "UTF-8 with BOM",
// "Windows-1252".
std::string_view encodingName(FileEncoding encoding);

// How the lines of a file end, taken from its first line end (LF when it
// has none). The editor ends new lines the same way.
enum class LineEnd { Lf, CrLf, Cr };
LineEnd firstLineEnd(std::string_view bytes);

struct FileText {
  FileEncoding encoding = FileEncoding::Utf8;
  std::string utf8;  // without the byte-order mark
};

// A file's bytes as the editor's text; never fails (Windows-1252 maps
// every byte to a character and back).
FileText decodeFile(std::string_view bytes);

// The editor's text as Windows-1252, the system's character set (what the
// compiler reads). False when a character has no Windows-1252 form:
// `problem` then says where (line and column from 1) and which character.
bool textToAnsi(std::string_view utf8, std::string* ansi, EncodingProblem* problem);

// The editor's text as the bytes of a file in `encoding`. False when a
// character has no form in it (only Windows-1252 can lack one): `problem`
// then says where (line and column from 1) and which character, and
// `bytes` is unchanged.
bool encodeFile(std::string_view utf8, FileEncoding encoding, std::string* bytes,
                EncodingProblem* problem);

}  // namespace corvane::qedit
