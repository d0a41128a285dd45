// Programs run as a user runs them: `corvane run --headless prog.bas` in a
// folder of their own, with stdin given and stdout, stderr, the exit status
// and the files they leave checked.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

struct Outcome {
  int status = -1;  // the exit status, or -1 when a signal ended the process
  int signal = 0;
  std::string out, err;
};

// A table row: a program, its input, what it must print.
struct ProgramCase {
  const char* what;
  std::string source;
  std::string out;
  std::string input = {};
  std::string err = {};
  int status = 0;
};

class RunFolder {
 public:
  // A fresh folder, named after the test and the process (tests run in
  // parallel); removed at the end.
  RunFolder();
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  std::string path(const std::string& name = {}) const;
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

  // Writes `source` to prog.bas and runs it headless in the folder;
  // `options` come before the file name, `environment` adds to the
  // process's environment.
  Outcome run(const std::string& source, const std::string& input = {},
              const std::vector<std::string>& options = {},
              const std::vector<std::pair<std::string, std::string>>& environment = {}) const;
  // Runs `corvane` with these arguments as they are, in the folder.
  Outcome corvane(const std::vector<std::string>& arguments, const std::string& input = {},
                  const std::vector<std::pair<std::string, std::string>>& environment = {}) const;
  // Starts prog.bas with `source` and returns at once (stdin and stdout
  // are /dev/null); wait() collects it.
  pid_t start(const std::string& source) const;
  static Outcome wait(pid_t pid);

  // Runs every case in a fresh copy of the folder's files and checks it.
  void check(const std::vector<ProgramCase>& cases) const;

 private:
  std::string dir_;
};

}  // namespace corvane::testing
