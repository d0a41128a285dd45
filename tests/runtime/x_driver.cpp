/*
 * Gives a test the hands of a desktop user. The usual path is startOnDisplay, then windowNamed,
 * then xdotool with the id found, and at last waitFor. No state is shared, so the caller carries
 * the pid and the window id, and waitFor is what reaps the child.
 */
#include "tests/runtime/x_driver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace corvane::testing {

bool xdotool(const QStringList& args, QString* out) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(10000)) return false;
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

pid_t startOnDisplay(const char* program, const RunFolder& folder,
                     const std::vector<std::string>& options) {
  // Everything execv needs is built before the fork.
  std::vector<std::string> words{program, "run"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("prog.bas");
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not change from here on.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The folder is entered first because prog.bas, out.txt and err.txt are relative names.
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "r", stdin) || !freopen("out.txt", "w", stdout) ||
        !freopen("err.txt", "w", stderr)) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int waitFor(pid_t pid, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    int status = 0;
    // A child ended by a signal gives -1 too, just as a timeout does.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QThread::msleep(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

QString windowNamed(const QString& pattern) {
  QString id;
  QElapsedTimer clock;
  clock.start();
  while (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), pattern},
                  &id) &&
         clock.elapsed() < 20000) {
    QThread::msleep(50);
  }
  // Several matches come one id to a line.
  return id.section(QLatin1Char('\n'), 0, 0);
}

}  // namespace corvane::testing
