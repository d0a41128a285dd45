// Files by name (ERASE, RENAME, GETDIR, CHDIR), EXEC, INTERRUPT, TRACE and
// the hand-over to the editor.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "runtime/exec.h"
#include "runtime/file_names.h"
#include "runtime/runtime.h"

namespace corvane::runtime {
namespace {

constexpr size_t kMaxText = 255;

// ERASE name: files only, never folders.
uint16_t erase(Call& c) {
  std::string path = hostPath(c.popText());
  struct stat st;
  bool ok = lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && unlink(path.c_str()) == 0;
  c.m.errorValue = ok ? kOk : kEraseRenameFailed;
  return 0;
}

// RENAME old, new: never replaces an existing file.
uint16_t renameFile(Call& c) {
  std::string to = hostPath(c.popText());
  std::string from = hostPath(c.popText());
  int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the exclusive rename: check, then rename.
    struct stat st;
    result = lstat(to.c_str(), &st) == 0 ? -1 : std::rename(from.c_str(), to.c_str());
  }
  c.m.errorValue = result == 0 ? kOk : kEraseRenameFailed;
  return 0;
}

// EXEC program, parameters, show mode (the show mode has no meaning here).
uint16_t exec(Call& c) {
  c.m.popInteger();
  std::string parameters = c.popText();
  std::string program = c.popText();
  if ((c.rt.qwin.getVersion() & 0xFF) < 3) return 0;
  std::string commandLine = program;
  if (!parameters.empty() && parameters[0] != ' ') commandLine += ' ';
  commandLine += parameters;
  std::vector<std::string> words = splitCommandLine(charset::utf8FromAnsi(commandLine));
  if (!words.empty() && words[0].find_first_of("/\\") != std::string::npos) {
    words[0] = hostPath(charset::ansiFromUtf8Lossy(words[0]));
  }
  c.m.errorValue = startDetached(words) ? kOk : kCannotOpen;
  return 0;
}

// GETDIR s$: the current folder, at most 255 characters.
uint16_t getDir(Call& c) {
  uint16_t oldRef = c.m.popWord();
  std::vector<char> buffer(4096);
  std::string folder;
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) break;
    buffer.resize(buffer.size() * 2);
  }
  folder = programPath(buffer.data());
  if (folder.empty() || folder.size() > kMaxText) {
    c.m.errorValue = kDirectoryFailed;
    folder.clear();
  } else {
    c.m.errorValue = kOk;
  }
  c.storeString(oldRef, folder);
  return 0;
}

uint16_t chDir(Call& c) {
  std::string path = hostPath(c.popText());
  c.m.errorValue = chdir(path.c_str()) == 0 ? kOk : kDirectoryFailed;
  return 0;
}

// INTERRUPT number, registers: there is no operating-system interrupt to
// call; the register record stays as it is.
uint16_t interrupt(Call& c) {
  c.m.popWord();
  c.m.popInteger();
  return 0;
}

uint16_t handOver(Call& c) {
  c.m.editor().handOver(c.popText());
  return 0;
}

uint16_t trace(Call& c) {
  switch (c.variant()) {
    case PV_TRACE_ON: c.m.traceState = kTraceOn; return 0;
    case PV_TRACE_OFF: c.m.traceState = kTraceOff; return 0;
    default: return traceDisplay(c);
  }
}

constexpr ProcedureEntry kTable[] = {
    {PROC_INTERRUPT, interrupt}, {PROC_ERASE, erase},          {PROC_RENAME, renameFile},
    {PROC_EXEC, exec},           {PROC_EDITOR, handOver},      {PROC_TRACE, trace},
    {PROC_GETDIR, getDir},       {PROC_CHDIR, chDir},
};

}  // namespace

std::span<const ProcedureEntry> systemProcedures() { return kTable; }

}  // namespace corvane::runtime
