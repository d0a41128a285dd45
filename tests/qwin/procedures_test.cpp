// Functions found by name and called with a program's arguments: the
// lookup order of the system modules, checked far pointers, arguments that
// do not fit, qwin's own exports and a C library called through libffi.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win.h"
#include "qwin/qwin.h"
#include "tests/platform/qt_fixture.h"

// C linkage keeps the symbol name plain, so that a lookup by the text cvf_add can find it in the
// library.
extern "C" int cvf_add(int a, int b);

namespace qwin::testing {
namespace {

using namespace corvane::win;

// The value is cut to 16 bits, so -5 travels as 0xFFFB and it is up to the called function's
// signature whether it is signed again.
QwinArgument word(int v) {
  QwinArgument a{};
  a.kind = QWIN_ARG_WORD;
  a.word = static_cast<uint16_t>(v);
  return a;
}

// The size is the bound of what the callee may touch, and writable = false marks text that must
// not be changed. The data is only pointed at, so it has to outlive the call.
QwinArgument pointer(void* data, uint32_t size, bool writable = true) {
  QwinArgument a{};
  a.kind = QWIN_ARG_POINTER;
  a.data = static_cast<char*>(data);
  a.size = size;
  a.writable = writable ? 1 : 0;
  return a;
}

// Looks a name up and calls it in one step. The status starts at -1, so a call that never set it
// does not look like one that did; callers that only want the result leave the pointer out.
int32_t call(const char* name, std::vector<QwinArgument> args, int16_t* status = nullptr) {
  const uint32_t address = QGETPROCADRESS(name);
  EXPECT_NE(address, 0u) << name;
  int16_t s = -1;
  const int32_t r = QCALLPROC(address, args.data(), static_cast<int16_t>(args.size()), &s);
  if (status) *status = s;
  return r;
}

// WEP(0) ends the library while the platform is still up, so the base class checks and closes a
// platform the library no longer uses.
class ProceduresTest : public corvane::win::testing::PlatformTest {
 protected:
  void TearDown() override {
    WEP(0);
    PlatformTest::TearDown();
  }
};

TEST_F(ProceduresTest, NamesAreFoundInTheirModuleOrInTheFourInOrder) {
  const uint32_t tick = QGETPROCADRESS("USER.GETTICKCOUNT");
  EXPECT_NE(tick, 0u);
  // The address stands for the function and not for the spelling, so programs may compare
  // addresses.
  EXPECT_EQ(QGETPROCADRESS("user.GetTickCount"), tick) << "any case, the same address";
  EXPECT_EQ(QGETPROCADRESS("GETTICKCOUNT"), QGETPROCADRESS("GetTickCount"));
  EXPECT_NE(QGETPROCADRESS("GETVERSION"), 0u) << "a bare name reaches KERNEL";
  EXPECT_NE(QGETPROCADRESS("ANSITOOEM"), 0u) << "and KEYBOARD";
  EXPECT_EQ(QGETPROCADRESS("KERNEL.GETTICKCOUNT"), 0u) << "a module name uses that module only";
  EXPECT_EQ(QGETPROCADRESS("NOSUCHFUNCTION"), 0u);
  EXPECT_EQ(QGETPROCADRESS("QWINMENU"), 0u) << "bare names do not reach the libraries";
  EXPECT_EQ(QGETPROCADRESS(nullptr), 0u);
  // Forty characters are one more than a module name may have.
  EXPECT_EQ(QGETPROCADRESS((std::string(40, 'M') + ".X").c_str()), 0u) << "module names of 39 at most";
  // Characters that would lead to another folder do not make a module name.
  EXPECT_EQ(QGETPROCADRESS("../etc.X"), 0u);
  int16_t status = -1;
  // A number that the lookup did not hand out is refused with a status and the result 0, without a
  // call.
  EXPECT_EQ(QCALLPROC(12345, nullptr, 0, &status), 0);
  EXPECT_EQ(status, QWIN_CALL_NO_PROCEDURE);
}

TEST_F(ProceduresTest, ResultsAndTheirWidths) {
  const uint32_t version = QGETPROCADRESS("KERNEL.GETVERSION");
  // With a count of 0 the argument array may be null, and so may the status.
  EXPECT_EQ(QCALLPROC(version, nullptr, 0, nullptr), static_cast<int32_t>(QWIN_VERSION));
  EXPECT_EQ(QFARPROC(version), 0x0A03) << "QFARPROC gives the low word";
  // The function's 16-bit 0xFFFF has to arrive as -1 in the 32-bit result and not as 65535.
  EXPECT_EQ(call("KEYBOARD.VKKEYSCAN", {word('#')}), -1) << "16-bit results sign-extended";
  EXPECT_EQ(call("GETSYSTEMMETRICS", {word(2)}), kScrollBarSize);
  EXPECT_EQ(call("LSTRCMPI", {pointer(const_cast<char*>("abc"), 4, false), pointer(const_cast<char*>("ABC"), 4, false)}), 0);
}

TEST_F(ProceduresTest, FarPointersAreCheckedReferences) {
  WndClass c;
  c.className = "ProcWindow";
  c.wndProc = defWindowProc;
  registerClass(c);
  const Hwnd hwnd = createWindow("ProcWindow", "A long window title", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0);
  // The function writes into the 6 bytes the pointer names, whatever size
  // the program claims.
  char area[16];
  std::memset(area, '#', sizeof area);
  // The program claims room for 100, but the pointer covers 6 bytes. That leaves 5 characters and
  // the NUL, and the result counts the 5.
  EXPECT_EQ(call("USER.GETWINDOWTEXT", {word(hwnd), pointer(area, 6), word(100)}), 5);
  // The explicit length keeps the NUL in the expected string; without it the comparison would end
  // at "A lon".
  EXPECT_EQ(std::string(area, 6), std::string("A lon\0", 6));
  EXPECT_EQ(std::string(area + 6, 10), std::string(10, '#'));
  // Text without a NUL inside its bounds ends there.
  char abc[] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(call("KERNEL.LSTRLEN", {pointer(abc, 3, false)}), 3);
  // A Long 0 is a null pointer.
  char title[] = "A long window title";
  // Two zero words fill the place of one 32-bit pointer, here the class name, so the search goes
  // by title only.
  EXPECT_EQ(call("FINDWINDOW", {word(0), word(0), pointer(title, sizeof title, false)}), hwnd);
  // What does not fit calls nothing.
  int16_t status = -1;
  // One zero word is only half a pointer, and the count is missing as well.
  EXPECT_EQ(call("USER.GETWINDOWTEXT", {word(hwnd), word(0)}, &status), 0);
  EXPECT_EQ(status, QWIN_CALL_BAD_ARGUMENTS);
  EXPECT_EQ(call("KERNEL.LSTRCPY", {pointer(title, sizeof title, false), pointer(abc, 3, false)}, &status), 0);
  EXPECT_EQ(status, QWIN_CALL_BAD_ARGUMENTS) << "a constant's text cannot be written";
  EXPECT_STREQ(title, "A long window title");
  EXPECT_EQ(call("KERNEL.GETVERSION", {word(1)}, &status), 0);
  EXPECT_EQ(status, QWIN_CALL_BAD_ARGUMENTS) << "nor can too many arguments";
  char cat[8] = "ab";
  call("KERNEL.LSTRCAT", {pointer(cat, sizeof cat), pointer(title, sizeof title, false)}, &status);
  EXPECT_EQ(status, QWIN_CALL_DONE);
  // Of the 8 bytes "ab" uses 2 and the NUL 1, so 5 characters of the title are added and the call
  // still counts as done.
  EXPECT_EQ(std::string(cat, sizeof cat), std::string("abA lon\0", 8));
  destroyWindow(hwnd);
  unregisterClass("ProcWindow", 0);
}

TEST_F(ProceduresTest, TheLibrarysOwnExportsAsFarAsAProgramCanCallThem) {
  char text[] = "shout";
  int16_t status = -1;
  call("QWIN.QANSIUPPER", {pointer(text, sizeof text)}, &status);
  EXPECT_EQ(status, QWIN_CALL_DONE);
  EXPECT_STREQ(text, "SHOUT");
  // An export that writes through a pointer writes a copy that is cut to
  // the variable.
  char dos[3] = {'x', 'x', 'x'};
  char source[] = "\xE4\xF6\xFC\xDF";
  call("QWIN.QANSITOOEM", {pointer(source, sizeof source, false), pointer(dos, 2)});
  // Four characters are converted but the variable holds two, so only the first two come back,
  // without a NUL, and the third byte keeps its x.
  EXPECT_EQ(std::string(dos, 3), "\x84\x94x");
  EXPECT_EQ(QGETPROCADRESS("QWIN.QCALLPROC"), 0u) << "it would take pointers of a program's making";
  EXPECT_EQ(QGETPROCADRESS("QWIN.DYNAMICDLG"), 0u);
  EXPECT_EQ(QGETPROCADRESS("QWIN.NOSUCH"), 0u);
}

TEST_F(ProceduresTest, ACLibraryIsCalledThroughFfi) {
  ASSERT_EQ(cvf_add(1, 1), 2);  // the test library is loaded with the test
  EXPECT_EQ(call("CVFFI.CVF_ADD", {word(40), word(2)}), 42) << "the name lower-cased";
  EXPECT_EQ(call("CVFFI.CVF_ADD", {word(-5), word(2)}), -3) << "words are signed ints";
  // The exported name has capitals of its own, so lower-casing the request is not enough and the
  // names are compared without case.
  EXPECT_EQ(call("CVFFI.CVFMIXEDCASE", {word(7)}), -7) << "found without regard to case";
  char area[8];
  std::memset(area, '#', sizeof area);
  // The function is told to write 100 bytes and returns 100, yet only the 4 bytes of the variable
  // change.
  EXPECT_EQ(call("CVFFI.CVF_FILL", {pointer(area, 4), word(100)}), 100);
  EXPECT_EQ(std::string(area, 8), "zzzz####") << "what it wrote past the variable went nowhere";
  char hello[] = "hello";
  EXPECT_EQ(call("CVFFI.CVF_LENGTH", {pointer(hello, sizeof hello, false)}), 5);
  // A null pointer is handed on as null, and the function answers it with -1.
  EXPECT_EQ(call("CVFFI.CVF_LENGTH", {pointer(nullptr, 0)}), -1);
  EXPECT_EQ(QGETPROCADRESS("CVFFI.NOSUCH"), 0u);
  EXPECT_EQ(QGETPROCADRESS("NOSUCHLIBRARY.X"), 0u);
  // The C library, found by its version beside the running one.
  char text[] = "abc";
  EXPECT_EQ(call("C.STRLEN", {pointer(text, sizeof text, false)}), 3);
}

}  // namespace
}  // namespace qwin::testing
