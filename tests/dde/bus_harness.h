// A private session bus for one test, and corvane programs started in the
// background on it: tests running at the same time never hear each other.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane::dde::testing {

class PrivateBus {
 public:
  // Starts dbus-daemon --session; address() is empty when it did not start.
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& address() const { return address_; }
  // Waits until `name` is owned on the bus; false when it is not within 30 s.
  bool waitForName(const std::string& name) const;

 private:
  pid_t pid_ = -1;
  std::string address_;
};

struct Ended {
  int status = -1;  // the exit status, -1 when a signal ended it or it hung
  std::string out, err;
};

// `corvane run --headless FILE` started in `folder` with the environment
// given added to this process's; stdout and stderr go to files there.
class Program {
 public:
  Program(const std::string& folder, const std::string& file,
          const std::vector<std::pair<std::string, std::string>>& environment);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  pid_t pid() const { return pid_; }
  // The bus name the program registers under.
  std::string busName() const { return "org.corvane.Dde.p" + std::to_string(pid_); }
  // Waits for its end (killed after 60 s: a hang fails the test).
  Ended wait();

 private:
  std::string folder_, file_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// A fresh folder named after the test and the process, removed at the end.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace corvane::dde::testing
