// Calls of functions by name from programs: the system modules with far
// pointers to texts, string variables and arrays, arguments that do not
// fit, and a C library through libffi.
#include <gtest/gtest.h>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

TEST(LibraryCalls, SystemFunctionsTakeWordsAndFarPointers) {
  RunFolder folder;
  folder.check({
      {"a text's far pointer", "PRINT _KERNEL.LSTRLEN(\"hello\"); _WINDOWS.LSTRLEN(\"\")\n", "50\n"},
      {"a bare name in the four modules, a Long result", "V& = _WINDOWS.GETVERSION()\nPRINT V&\n", "83888643\n"},
      {"a string variable is written in place, within its text; a Long 0 is a null pointer",
       "B$ = \"..........\" + \"\"\nZ& = 0\nH% = _USER.FINDWINDOW(Z&, \"prog\")\n"
       "N& = _USER.GETWINDOWTEXT(H%, B$, 300)\nPRINT N&; \"[\"; B$; \"]\"\n",
       "4[prog]\n"},
      {"a constant's text is not written; arguments that do not fit give 0 without a box",
       "PRINT _KERNEL.LSTRCPY(\"constant\", \"x\"); _USER.GETWINDOWTEXT(1)\n", "00\n"},
  });
}

TEST(LibraryCalls, ACLibraryThroughFfi) {
  RunFolder folder;
  const std::vector<std::pair<std::string, std::string>> env = {{"LD_LIBRARY_PATH", CORVANE_TEST_LIBRARIES}};
  Outcome o = folder.run(
      "DIM N%(4)\nA% = 1\nPRINT _CVFFI.CVF_ADD(40, 2); _CVFFI.CVFMIXEDCASE(-7); _CVFFI.CVF_LENGTH(\"abc\")\n"
      "R& = _CVFFI.CVF_FILL(VAR N%, 100)\nPRINT R&; N%(1); N%(4); A%\n"
      "PRINT _C.STRLEN(\"four\")\n",
      "", {}, env);
  EXPECT_EQ(o.out, "4273\n10031354313541\n4\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
}  // namespace corvane::testing
