/*
 * Forks an Xvfb process, reads the display number it chose from a pipe, and wraps a gtest run
 * around the server's lifetime. The child's pid is kept for stopXvfb, while runTestsUnderXvfb sets
 * the flag and the reason text that tests read to skip themselves. One pid is held, so stop a
 * server before starting the next.
 */
#include "tests/platform/xvfb_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/platform/qt_start.h"

namespace corvane::win::testing {
namespace {

pid_t xvfbPid = 0;
bool running = false;
std::string whyNot;

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int startXvfb(std::string* why, const std::string& screen) {
  const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
  const char* xvfb = nullptr;
  for (const char* c : candidates) {
    // No break here: with both installed, the later path, /usr/local/bin, wins.
    if (exists(c)) xvfb = c;
  }
  if (!xvfb) {
    *why = "Xvfb is not installed (scripts/setup installs it)";
    return -1;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe for Xvfb's display number";
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    const std::string fd = std::to_string(fds[1]);
    execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, read returns 0 as soon as a child that wrote nothing
  // exits, instead of waiting for the poll timeout.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    *why = "Xvfb could not be started";
    return -1;
  }
  // Xvfb writes the display number and a newline once it takes clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Ten seconds bound the wait for each byte, not for the whole number.
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    *why = "Xvfb did not start";
    return -1;
  }
  xvfbPid = pid;
  return std::atoi(number.c_str());
}

void stopXvfb() {
  if (xvfbPid <= 0) return;
  kill(xvfbPid, SIGTERM);
  waitpid(xvfbPid, nullptr, 0);
  xvfbPid = 0;
}

bool xvfbRunning() { return running; }
const std::string& whyNoXvfb() { return whyNot; }

int runTestsUnderXvfb(int argc, char** argv, const std::string& screen) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const int display = startXvfb(&whyNot, screen);
  running = display >= 0;
  if (!running) {
    std::fprintf(stderr, "skipping: %s\n", whyNot.c_str());
    return RUN_ALL_TESTS();
  }
  int rc = 1;
  {
    // The inner scope destroys qt before stopXvfb takes its display away.
    QtTestStart qt(QtDisplay::X11, ":" + std::to_string(display));
    if (qt.start(argc, argv)) rc = RUN_ALL_TESTS();
  }
  stopXvfb();
  running = false;
  return rc;
}

}  // namespace corvane::win::testing
