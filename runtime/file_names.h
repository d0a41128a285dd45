// File names as programs write them (Windows-1252, often in DOS form) and
// as Linux opens them (UTF-8 paths).
#pragma once

#include <string>
#include <string_view>

namespace corvane::runtime {

// The path a program's file name stands for: converted from Windows-1252
// to UTF-8, every '\' made '/', a leading drive "X:" dropped. Each part of
// the path that exists is taken as it is; a part without an exact match is
// looked up without regard to case among the entries of its folder (the
// first match in name order), and taken as written when none matches (a
// new file is created with the name as the program wrote it).
std::string hostPath(std::string_view programName);

// A Linux path (UTF-8) as a program sees it: Windows-1252, characters it
// lacks as '?'.
std::string programPath(std::string_view hostPath);

}  // namespace corvane::runtime
