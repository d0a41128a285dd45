/*
 * Stands in for the outside world in tests: a pseudo-terminal acts as the serial line and a
 * temporary win.ini as the configuration. The constructor of PtyPair keeps only the master, in
 * non-blocking mode, so send() and receive() do their waiting in poll(). ConfigFolder sets
 * CORVANE_CONFIG before it writes the file, because the reload after writing has to find the new
 * folder.
 */
#include "tests/platform/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/system.h"

namespace corvane::testing {

PtyPair::PtyPair() {
  int slave = -1;
  char name[256] = {};
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
    // Keeps ok() false and makes hangUp() do nothing.
    master_ = -1;
    return;
  }
  slave_ = name;
  // The slave stays open as long as the program's side has it; ours goes.
  ::close(slave);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() { hangUp(); }

void PtyPair::send(const std::string& bytes) const {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
    // A short write moves on by what was taken; otherwise poll() waits up to 100 ms for room
    // before the next try.
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

std::string PtyPair::receive(size_t expected, int ms) const {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // With expected at 0 only the deadline ends the loop. The result can be longer than expected,
  // since a read takes up to 4096 bytes at once.
  while (expected == 0 || out.size() < expected) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 20))) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<size_t>(n));
    } else {
      // No one has the other side open (yet, or any more).
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return out;
}

void PtyPair::hangUp() {
  if (master_ >= 0) ::close(master_);
  // Makes a second call harmless, such as the destructor's after a test has hung up.
  master_ = -1;
}

ConfigFolder::ConfigFolder(const std::string& winIni) {
  folder_ = ::testing::TempDir() + "corvane_config_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string cmd = "rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot make " << folder_;
  setenv("CORVANE_CONFIG", folder_.c_str(), 1);
  write(winIni);
}

ConfigFolder::~ConfigFolder() {
  unsetenv("CORVANE_CONFIG");
  win::reloadProfile();
}

void ConfigFolder::write(const std::string& winIni) const {
  std::ofstream(folder_ + "/win.ini", std::ios::binary) << winIni;
  win::reloadProfile();
}

}  // namespace corvane::testing
