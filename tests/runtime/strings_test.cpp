// The string and numeric built-in functions and the string-editing
// statements, as programs see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/runtime/run_harness.h"

namespace corvane::testing {
namespace {

// Positions count from 1, and a start of 0 or past the end gives an empty text. MID$ with start 3
// and length 32767 must still give "c", although their sum, 32770, does not fit in a signed 16-bit
// integer.
TEST(Strings, FunctionsAtTheirEdges) {
  RunFolder folder;
  // Several results run together in the output. "430" is INSTR% three times: an empty search text
  // is found at length + 1, "ca" at 3, and "C" not at all. "6502550" is 65 (321 - 256), 0 for the
  // empty text, 255, and length 0 for CHR$(0). TIMEDATE$ is checked by length and separators
  // alone, since its digits follow the clock.
  folder.check({
      {"MID$, RIGHT$, LEFT$; negative lengths count as 0",
       "PRINT MID$(\"abc\", 4, 2); \"|\"; MID$(\"abc\", 5, 2); \"|\"; MID$(\"abc\", 0, 2); \"|\"; MID$(\"abc\", 2, 9)\n"
       "PRINT RIGHT$(\"abc\", 5); \"|\"; LEFT$(\"abc\", 0); \"|\"; LEFT$(\"abc\", -1); \"|\"; MID$(\"abc\", 2, -5); \"|\"; "
       "RIGHT$(\"abc\", -2); \"|\"; MID$(\"abc\", 3, 32767); \"|\"; LEFT$(\"abc\", 300)\n",
       "|||bc\nabc|||||c|abc\n"},
      {"INSTR%, TRIM$, LTRIM$, LEN%",
       "PRINT INSTR%(\"abc\", \"\"); INSTR%(\"abcabc\", \"ca\"); INSTR%(\"abc\", \"C\")\n"
       "PRINT \"[\"; TRIM$(\"  a  \"); \"][\"; LTRIM$(\"  a  \"); \"]\"; LEN%(\"\"); LEN%(\"abc\")\n",
       "430\n[  a][a  ]03\n"},
      {"STR$, CHR$, ASC%",
       "L& = 70000L\nPRINT STR$(-5); \"|\"; STR$(1.5); \"|\"; STR$(L&)\nPRINT ASC%(CHR$(321)); ASC%(\"\"); ASC%(CHR$(255)); LEN%(CHR$(0))\n",
       "-5|1.500000|70000\n6502550\n"},
      {"upper and lower case of the Windows character set",
       "PRINT UCASE$(\"stra\" + CHR$(223) + \"e \" + CHR$(233)); LCASE$(\"ABC\" + CHR$(201))\n",
       "STRA\xC3\x9F" "E \xC3\x89" "abc\xC3\xA9\n"},
      {"DOS and Windows character sets",
       "PRINT ASC%(DOSTOWIN$(CHR$(130))); ASC%(WINTODOS$(CHR$(233))); DOSTOWIN$(\"plain\")\n", "233130plain\n"},
      {"every string result has its own temporary",
       "A$ = \"hello\"\nB$ = \"wo\"\nPRINT LEFT$(UCASE$(A$), LEN%(UCASE$(B$))); MID$(LCASE$(\"XYZ\"), 2, LEN%(UCASE$(\"ab\")))\n",
       "HEyz\n"},
      {"TIMEDATE$ shapes; another selector gives the empty text",
       "T$ = TIMEDATE$(1)\nD$ = TIMEDATE$(2)\nE$ = TIMEDATE$(3)\n"
       "PRINT LEN%(T$); MID$(T$, 3, 1); MID$(T$, 6, 1); LEN%(D$); MID$(D$, 3, 1); LEN%(E$); MID$(E$, 6, 1)\n"
       "PRINT \"[\"; TIMEDATE$(0); TIMEDATE$(4); \"]\"\n",
       "8::8/8.\n[]\n"},
  });
}

TEST(Strings, EditingStatements) {
  RunFolder folder;
  // DELETE$ from position 3 finds two characters in "abcd", so asking for 5 changes nothing.
  // INSERT$ may append at length + 1 but ignores positions beyond. In the last row S$ repeats ten
  // digits to 160 characters; SET$ at 100 puts its character 156 at place 255, the last one kept,
  // hence the ending 345.
  folder.check({
      {"DELETE$ needs enough characters",
       "S$ = \"abcd\"\nDELETE$ S$, 3, 5\nPRINT S$\nDELETE$ S$, 3, 2\nPRINT S$\nDELETE$ S$, 1, 0\nPRINT S$\n",
       "abcd\nab\nab\n"},
      {"SET$ and INSERT$ at the edges",
       "S$ = \"abcd\"\nSET$ S$, 3, \"XYZ\"\nPRINT S$\nINSERT$ S$, 6, \"!\"\nPRINT S$\nINSERT$ S$, 8, \"?\"\n"
       "SET$ S$, 0, \"Q\"\nPRINT S$\nINSERT$ S$, 1, \"-\"\nPRINT S$\n",
       "abXYZ\nabXYZ!\nabXYZ!\n-abXYZ!\n"},
      {"an array element as the target", "DIM A$(3)\nA$(2) = \"xy\"\nINSERT$ A$(2), 2, \"--\"\nPRINT A$(1); A$(2); A$(3)\n",
       "x--y\n"},
      {"results beyond 255 characters are cut",
       "S$ = \"0123456789\"\nFOR I% = 1 TO 4\nS$ = S$ + S$\nNEXT\nT$ = S$\nINSERT$ S$, 81, T$ + T$\nPRINT LEN%(S$)\n"
       "SET$ T$, 100, S$\nPRINT LEN%(T$); RIGHT$(T$, 3)\n",
       "255\n255345\n"},
  });
}

TEST(Numbers, ValAndValInteger) {
  RunFolder folder;
  // "-10.000000" is two results: -1 for the true comparison, then 0.000000 for a number too small
  // to show. VAL% of 70000 is 70000 - 65536 = 4464.
  folder.check({
      {"VAL reads a number at the start", "PRINT VAL(\"  -1.5e2xyz\"); \" \"; VAL(\".5\"); \" \"; VAL(\"1,5\")\n",
       "-150.000000 0.500000 1.000000\n"},
      {"inf, nan and hexadecimal give 0", "PRINT VAL(\"inf\"); \" \"; VAL(\"nan\"); \" \"; VAL(\"0x10\")\n",
       "0.000000 0.000000 0.000000\n"},
      {"beyond the Real range: the largest Real", "X = VAL(\"1e39\")\nPRINT X > 3.4E38; VAL(\"1e-50\")\n",
       "-10.000000\n"},
      {"VAL% keeps the low 16 bits", "PRINT VAL%(\"70000\"); \" \"; VAL%(\"abc\"); \" \"; VAL%(\" -12x\")\n",
       "4464 0 -12\n"},
  });
}

// Numbers are read and written the same under every locale.
TEST(Numbers, NoLocaleChangesThem) {
  RunFolder folder;
  const std::string locales = folder.path("locale");
  std::filesystem::create_directories(locales);
  std::string make = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
  // localedef succeeding is not enough: bash must really print 1,0 under the new locale, or the
  // test could pass without a decimal comma ever being in force.
  std::string proof = "LOCPATH='" + locales + "' LC_ALL=de_DE.UTF-8 bash -c 'printf %.1f 1' 2>/dev/null | grep -q '1,0'";
  if (std::system(make.c_str()) != 0 || std::system(proof.c_str()) != 0) {
    GTEST_SKIP() << "no de_DE locale can be made here (localedef of the locales package)";
  }
  // The two VAL calls tell the locales apart: with a decimal comma, "1.5" would stop at the point
  // and give 1, while "1,5" would give 1.5. INPUT gets 3.75 from stdin to cover that way of
  // reading as well.
  Outcome o = folder.run("PRINT VAL(\"1.5\"); \" \"; VAL(\"1,5\"); \" \"; STR$(2.25)\nX = 0.5\nINPUT \"x\", 0, X\nPRINT X\n",
                         "3.75\n", {},
                         {{"LOCPATH", locales}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}});
  // X starts at 0.5, so 3.750000 shows that the input was taken.
  EXPECT_EQ(o.out, "1.500000 1.000000 2.250000\n3.750000\n");
  EXPECT_EQ(o.err, "");
}

}  // namespace
}  // namespace corvane::testing
