// The shared library as callers load it: bound through its table by name,
// next to the database library and another library with a WEP of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qwin/qwin.h"
#include "tests/platform/qt_fixture.h"

namespace {

// The library handles are not closed by these tests, so the table and the function pointers stay
// valid for the whole run.
struct Loaded {
  void* qwin = nullptr;
  const QwinExportTable* table = nullptr;
  short (*otherWep)(short) = nullptr;
  short (*qdbWep)(short) = nullptr;
};

// The libraries are loaded on the first call only, so their order is the same whichever test runs
// first. A failed load is reported in the test that happened to come first.
const Loaded& loaded() {
  static Loaded l = [] {
    Loaded x;
    // The worst neighbours: both loaded globally before qwin.
    void* other = dlopen(QWIN_OTHER_WEP, RTLD_NOW | RTLD_GLOBAL);
    void* qdb = dlopen(QWIN_QDBSERV, RTLD_NOW | RTLD_GLOBAL);
    EXPECT_NE(other, nullptr) << dlerror();
    EXPECT_NE(qdb, nullptr) << dlerror();
    x.otherWep = reinterpret_cast<short (*)(short)>(dlsym(other, "WEP"));
    x.qdbWep = reinterpret_cast<short (*)(short)>(dlsym(qdb, "WEP"));
    // RTLD_LOCAL keeps this library's WEP out of the global scope, where the two loaded above
    // already offer theirs.
    x.qwin = dlopen(QWIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(x.qwin, nullptr) << dlerror();
    auto exports = reinterpret_cast<const QwinExportTable* (*)()>(dlsym(x.qwin, "QWINEXPORTS"));
    EXPECT_NE(exports, nullptr);
    x.table = exports ? exports() : nullptr;
    return x;
  }();
  return l;
}

// The cast to F is unchecked, so F has to be the type the export list gives for that name.
template <typename F>
F bind(const char* name) {
  QwinProc p = qwinFindExport(loaded().table, name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(p);
}

class ExportsTest : public corvane::win::testing::PlatformTest {};

TEST_F(ExportsTest, TableNamesEveryExportOnceAndMatchesTheSymbols) {
  const QwinExportTable* table = loaded().table;
  ASSERT_NE(table, nullptr);
// Turns each entry of the list into its name as a string and ignores the type, so the array
// follows the header without being kept by hand.
#define QWIN_NAME(name, type) #name,
  const char* names[] = {QWIN_EXPORT_LIST(QWIN_NAME)};
#undef QWIN_NAME
  EXPECT_EQ(table->count, std::size(names));
  std::set<std::string> seen;
  for (uint32_t i = 0; i < table->count; ++i) seen.insert(table->entries[i].name);
  // A set drops duplicates; equal sizes mean that no name occurs twice.
  EXPECT_EQ(seen.size(), table->count);
  for (const char* name : names) {
    void* symbol = dlsym(loaded().qwin, name);
    EXPECT_NE(symbol, nullptr) << name;
    EXPECT_EQ(reinterpret_cast<void*>(qwinFindExport(table, name)), symbol) << name;
  }
  EXPECT_EQ(qwinFindExport(table, "QNOSUCH"), nullptr);
}

TEST_F(ExportsTest, ServicesThroughTheTable) {
  // The literal is split because the "e" would otherwise be read as another hex digit of the
  // escape.
  char text[] = "stra\xDF" "e \xE4";
  EXPECT_EQ(bind<QwinAnsiCaseFn>("QANSIUPPER")(text), text);
  // The sharp s has no single capital and stays 0xDF, while 0xE4 becomes 0xC4. The conversion is
  // done in place, hence the same pointer above.
  EXPECT_STREQ(text, "STRA\xDF" "E \xC4");
  char dos[sizeof text];
  bind<QwinCharsetFn>("QANSITOOEM")(text, dos);
  EXPECT_STREQ(dos, "STRA\xE1" "E \x8E");
  EXPECT_GE(bind<QwinGetVersionFn>("QGETVERSION")() & 0xFF, 3u);
}

TEST_F(ExportsTest, EachLibraryKeepsItsOwnWep) {
  auto mapMode = bind<QwinMapModeFn>("QMAPMODE");
  auto wep = bind<QwinWepFn>("WEP");
  EXPECT_EQ(mapMode(0x7001, 2), 2);
  // Handle 0 depends on state inside the library, which makes it the probe for whether a WEP has
  // ended that state.
  EXPECT_EQ(mapMode(0, 3), 3);  // the window of the previous call
  // The neighbours' WEPs leave qwin's windows alone ...
  EXPECT_EQ(loaded().otherWep(0), 77);
  EXPECT_EQ(loaded().qdbWep(0), 1);
  EXPECT_EQ(mapMode(0, 4), 4);
  // ... and qwin's own, found through its table, ends them.
  EXPECT_EQ(wep(0), 1);
  // With the windows ended there is no previous one to stand for 0, so the call fails with 0.
  EXPECT_EQ(mapMode(0, 2), 0);
}

TEST_F(ExportsTest, AProgramReachesTheDatabaseLibraryThroughItsTable) {
  auto find = bind<QwinGetProcFn>("QGETPROCADRESS");
  auto call = bind<QwinCallProcFn>("QCALLPROC");
  const uint32_t size = find("QDBSERV.QDBSIZE");
  ASSERT_NE(size, 0u) << "the library beside qwin, loaded by name";
  uint8_t count[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  QwinArgument args[2] = {};
  args[0].kind = QWIN_ARG_WORD;
  args[0].word = 0x7777;  // no such table
  args[1].kind = QWIN_ARG_POINTER;
  args[1].data = reinterpret_cast<char*>(count);
  args[1].size = sizeof count;
  args[1].writable = 1;
  // Starts at a value other than the expected one, so QWIN_CALL_DONE must have been written by the
  // call.
  int16_t status = -1;
  const int32_t result = call(size, args, 2, &status);
  EXPECT_EQ(status, QWIN_CALL_DONE);
  // Only the low word is compared, as the procedure's answer is 16 bits wide.
  EXPECT_EQ(result & 0xFFFF, 1) << "the database library's own answer for a bad handle";
  // Names are matched without regard to case, and asking again gives the same number.
  EXPECT_EQ(find("qdbserv.qdbsize"), size);
  EXPECT_EQ(find("QDBSERV.NOSUCH"), 0u);
}

}  // namespace
