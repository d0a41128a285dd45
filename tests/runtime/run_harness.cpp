/*
 * Runs the corvane binary as a child process in a temporary folder and gathers what it prints and
 * how it ends. A table of cases goes through check() to run(), which writes the program and hands
 * its arguments to corvane(); that one forks, feeds stdin and drains both output pipes before it
 * reaps the child. start() takes a shorter way without pipes or a time limit, and its process must
 * be collected with wait().
 */
#include "tests/runtime/run_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::testing {
namespace fs = std::filesystem;

namespace {

// A run that has not ended by then has hung: it is killed and fails.
constexpr auto kHangLimit = std::chrono::seconds(60);

// Called in the forked child only. It leaves through _exit, so the child neither flushes the
// test's copied stdio buffers nor runs its exit handlers; status 126 means the folder could not be
// entered, 127 that the binary did not start.
[[noreturn]] void execCorvane(const std::string& dir, const std::vector<std::string>& arguments,
                              const std::vector<std::pair<std::string, std::string>>& environment) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  static char program[] = CORVANE_BINARY;
  argv.push_back(program);
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program, argv.data());
  _exit(127);
}

Outcome collect(pid_t pid) {
  Outcome o;
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  return o;
}

}  // namespace

RunFolder::RunFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterized tests have slashes in their names, which would turn into nested folders here.
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  fs::path dir = fs::path(::testing::TempDir()) / ("corvane_run_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  dir_ = dir.string();
}

RunFolder::~RunFolder() {
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string RunFolder::path(const std::string& name) const {
  return name.empty() ? dir_ : (fs::path(dir_) / name).string();
}

void RunFolder::write(const std::string& name, const std::string& bytes) const {
  fs::create_directories(fs::path(path(name)).parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // a program starts.
  std::ofstream(path(name), std::ios::binary) << bytes;
}

std::string RunFolder::read(const std::string& name) const {
  // A missing file reads as an empty string; exists() tells the two apart.
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool RunFolder::exists(const std::string& name) const { return fs::exists(path(name)); }

Outcome RunFolder::corvane(const std::vector<std::string>& arguments, const std::string& input,
                           const std::vector<std::pair<std::string, std::string>>& environment) const {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the spare pipe ends out of the program. If it held the write end of its
  // own stdin, it would never see the end of its input.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
    ADD_FAILURE() << "no pipes";
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execCorvane(dir_, arguments, environment);
  }
  // The parent gives up the child's ends, or its reads would never report the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A blocking write of a long input could deadlock: the test waits for room in stdin while the
  // program waits for its output to be read.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) close(in[1]);
  Outcome o;
  auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  bool outOpen = true, errOpen = true, inOpen = !input.empty();
  while (outOpen || errOpen) {
    // poll skips a negative descriptor, so a closed stdin no longer takes part. The one-second
    // timeout lets the deadline be checked even when the program is silent.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, 1000) < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "corvane did not end";
      break;
    }
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
      // A hangup without data must be read too: the read returns 0, and that marks the stream as
      // ended.
      if (!(fds[k].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) (k == 0 ? o.out : o.err).append(buffer, static_cast<size_t>(n));
      else if (n == 0) (k == 0 ? outOpen : errOpen) = false;
    }
    if (inOpen && (fds[2].revents & (POLLOUT | POLLERR))) {
      ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
      // A write may take only part of the input; the next one goes on from this offset.
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) {
        close(in[1]);
        inOpen = false;
      }
    }
  }
  if (inOpen) close(in[1]);
  close(out[0]);
  close(err[0]);
  Outcome end = collect(pid);
  o.status = end.signal ? -1 : end.status;
  o.signal = end.signal;
  return o;
}

Outcome RunFolder::run(const std::string& source, const std::string& input,
                       const std::vector<std::string>& options,
                       const std::vector<std::pair<std::string, std::string>>& environment) const {
  write("prog.bas", source);
  std::vector<std::string> arguments = {"run", "--headless"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("prog.bas");
  return corvane(arguments, input, environment);
}

// stderr stays that of the test, and the caller owns the process until it passes the id to wait().
pid_t RunFolder::start(const std::string& source) const {
  write("prog.bas", source);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execCorvane(dir_, {"run", "--headless", "prog.bas"}, {});
  }
  return pid;
}

Outcome RunFolder::wait(pid_t pid) { return collect(pid); }

// The cases run in order in this one folder, so files that one leaves are there for the next. A
// failed expectation does not stop the remaining cases.
void RunFolder::check(const std::vector<ProgramCase>& cases) const {
  for (const ProgramCase& c : cases) {
    Outcome o = run(c.source, c.input);
    EXPECT_EQ(o.out, c.out) << c.what;
    EXPECT_EQ(o.err, c.err) << c.what;
    EXPECT_EQ(o.status, c.status) << c.what;
  }
}

}  // namespace corvane::testing
