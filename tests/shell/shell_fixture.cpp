/*
 * Runs a shell inside the test process: start writes the source into a temporary folder and builds
 * the shell, runProgram adds the compile and the run, and pump then delivers the waiting messages.
 * Output gathers in the interface until printed takes it. Message boxes go through a hook that
 * lasts as long as the interface object and records each one.
 */
#include "tests/shell/shell_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/charset.h"

namespace corvane::shell::testing {

using namespace corvane::win;

namespace {

int answerDefault(void* ui, const MessageBoxRequest& box) {
  static_cast<TestInterface*>(ui)->shown.push_back(std::string(box.caption) + ": " + box.text);
  return messageBoxDefaultAnswer(box.style);
}

}  // namespace

TestInterface::TestInterface() { setMessageBoxHook(&answerDefault, this); }
TestInterface::~TestInterface() { setMessageBoxHook(nullptr, nullptr); }

const runtime::QwinExports& ShellTest::qwin() {
  // Loaded once for the whole process and never deleted, so the reference stays valid across
  // tests.
  static runtime::QwinLibrary* library = [] {
    auto* l = new runtime::QwinLibrary();
    std::string problem;
    EXPECT_TRUE(l->load(QWIN_LIBRARY, &problem)) << problem;
    return l;
  }();
  return library->exports();
}

void ShellTest::SetUp() {
  char pattern[] = "/tmp/shell-tests-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  ASSERT_NE(qwin().createWindow, nullptr);
}

void ShellTest::TearDown() {
  shell.reset();
  // Messages left by the shell's destruction are drained here, before the base class tears down.
  pump();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  PlatformTest::TearDown();
}

Shell::Started ShellTest::start(const std::string& source, const std::string& file) {
  const std::string full = file.empty() ? std::string() : path(file);
  if (!full.empty()) {
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << source;
  }
  // Without this the new shell would be built while the old one still held the same editor and
  // interface.
  shell.reset();
  shell = std::make_unique<Shell>(qwin(), editor, ui, allocate);
  return shell->start(full, SW_SHOWNORMAL);
}

void ShellTest::runProgram(const std::string& source, const std::string& file) {
  ASSERT_EQ(start(source, file), Shell::Started::Running);
  ASSERT_EQ(shell->compile(), Shell::Compiled::Succeeded) << diagnostics.str();
  ASSERT_TRUE(shell->run());
  pump();
}

void ShellTest::pump() {
  letQtIn();
  Msg m;
  while (peekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    // A quit message is dropped, so the messages behind it are still delivered.
    if (m.message == WM_QUIT) continue;
    translateMessage(m);
    dispatchMessage(m);
  }
}

std::string ShellTest::printed() {
  std::string out;
  out.swap(ui.printed);
  return out;
}

}  // namespace corvane::shell::testing
