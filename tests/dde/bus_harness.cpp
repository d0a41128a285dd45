/*
 * Forks the processes a bus test needs and reaps them again. PrivateBus runs a dbus-daemon and
 * reads its address from a pipe; that address goes into the environment of each Program, which
 * runs the corvane binary in the test's folder. A Program's output goes to files beside its
 * source, and wait() reads them once the process has ended. Destructors stop what still runs, so a
 * failed assertion leaves no child behind.
 */
#include "tests/dde/bus_harness.h"

#include <fcntl.h>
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
#include <thread>

namespace corvane::dde::testing {
namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

PrivateBus::PrivateBus() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 3);
    // It says on stderr what it may not do as it starts (fd limits).
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
           "--print-address=3", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its copy of the write end: otherwise a daemon that fails to start would
  // never bring end of file, and the loop below would block for good.
  close(fds[1]);
  char buffer[512];
  std::string line;
  ssize_t n;
  // The address may come in pieces, so reading goes on to the newline. End of file or an error
  // before it leaves address_ empty.
  while (line.find('\n') == std::string::npos && (n = read(fds[0], buffer, sizeof buffer)) > 0) {
    line.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (line.find('\n') != std::string::npos) address_ = line.substr(0, line.find('\n'));
}

PrivateBus::~PrivateBus() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
}

bool PrivateBus::waitForName(const std::string& name) const {
  const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + address_ +
                              "' gdbus wait --session --timeout 30 " + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

Program::Program(const std::string& folder, const std::string& file,
                 const std::vector<std::pair<std::string, std::string>>& environment)
    : folder_(folder), file_(file) {
  pid_ = fork();
  if (pid_ == 0) {
    // The change of folder comes first because the output files and the program's own name are
    // relative to it.
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((file + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((file + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execl(CORVANE_BINARY, CORVANE_BINARY, "run", "--headless", file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
}

Program::~Program() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

Ended Program::wait() {
  Ended e;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (true) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << file_ << " did not end";
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Set once the child is reaped, so that the destructor does not signal a process number the
  // system may have given to another process.
  ended_ = true;
  // A program that exits with 3 gives 3; one killed by SIGKILL has no exit code and gives -1.
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.out = readAll(folder_ + "/" + file_ + ".out");
  e.err = readAll(folder_ + "/" + file_ + ".err");
  return e;
}

TestFolder::TestFolder() {
  // gtest has this information only while a test runs, so a TestFolder must be made inside one,
  // for example as a fixture member.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("corvane_dde_" + std::to_string(getpid()) + "_" +
                                        info->test_suite_name() + "_" + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  path_ = dir.string();
}

TestFolder::~TestFolder() {
  std::error_code ec;
  // The form with an error code does not throw on a failed removal, which would be fatal in a
  // destructor.
  fs::remove_all(path_, ec);
}

void TestFolder::write(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // Program is started on it.
  std::ofstream(path_ + "/" + name, std::ios::binary) << text;
}

}  // namespace corvane::dde::testing
