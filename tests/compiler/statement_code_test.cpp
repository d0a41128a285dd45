// The statements that call standard procedures: source -> instructions.
// Instructions are shown as "[x]MNEMONIC t:T [r:R] operand" ('x' marks a
// chained one), with the operand named: a PRO's number/variant, a global
// variable by its name, a constant word by its value ("=4", "\"text\"").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/dialog_statements.h"
#include "compiler/symbols.h"
#include "program.h"

namespace corvane::compiler {
namespace {

using testing::Program;
using Code = std::vector<std::string>;

// Addresses of the main program's variables and arrays (not fields,
// parameters or subroutines), by name.
std::map<uint16_t, std::string> variableNames(const ProgramImage& image) {
  std::map<uint16_t, std::string> names;
  bool inRecordType = false;
  for (int i = 0; i <= image.symbols.lastGlobal; ++i) {
    const SymbolEntry& e = image.symbols.entries[static_cast<size_t>(i)];
    if (e.kind == 72) inRecordType = true;
    if (e.kind == 75) inRecordType = false;
    bool variable = (e.kind >= 27 && e.kind <= 32) || e.kind == 73;
    if (inRecordType || !variable || (e.cls != 0 && e.cls != 5) || e.address < 4) continue;
    names.emplace(static_cast<uint16_t>(e.address), std::string(e.name, strnlen(e.name, sizeof e.name)));
  }
  return names;
}

std::string constantWord(const ProgramImage& image, uint8_t type, uint16_t word) {
  std::ostringstream out;
  const DataArea& d = image.data;
  switch (type) {
    case T_STRINGCONST: return "\"" + std::string(image.strings.text(d[word])) + "\"";
    case T_LONG: out << "=" << d.longValue(word); break;
    case T_REAL: out << "=" << d.real(word); break;
    case T_DOUBLE: out << "=" << d.doubleValue(word); break;
    default: out << "=" << d.integer(word); break;
  }
  return out.str();
}

// Instructions [from, to) of p (to = -1: up to the final STOP).
Code render(const Program& p, int from = 1, int to = -1) {
  if (to < 0) to = p.codeEnd() - 1;
  const ProgramImage& image = *p.image;
  std::map<uint16_t, std::string> names = variableNames(image);
  Code out;
  for (int i = from; i < to; ++i) {
    const PcodeInstruction& ins = image.code[static_cast<uint32_t>(i)];
    uint8_t op = ins.opcode();
    std::string line = std::string(ins.chained() ? "x" : "") + std::string(mnemonic(op)) + " t:" +
                       std::to_string(ins.type());
    if (ins.flags() != 0) line += " r:" + std::to_string(ins.flags());
    uint16_t operand = ins.operand();
    bool global = (ins.flags() & R_LOCAL) == 0;
    auto name = names.find(operand);
    if (op == OP_PRO) {
      line += " " + std::to_string(operand & 0xFF) + "/" + std::to_string(operand >> 8);
    } else if (op == OP_REG || op == OP_STOP) {
    } else if (global && name != names.end() && (op != OP_PAR || ins.type() == T_ADDRESS)) {
      line += " " + name->second;
    } else if ((op == OP_STO || op == OP_REC) && global && operand >= image.lowestConstantWord &&
               operand < DataArea::kConstantLimit) {
      line += " " + constantWord(image, op == OP_REC ? uint8_t{T_INTEGER} : ins.type(), operand);
    } else {
      line += " " + std::to_string(static_cast<int16_t>(operand));
    }
    out.push_back(line);
  }
  return out;
}

int entryIndex(const Program& p, std::string_view name) {
  const SymbolTable& t = p.image->symbols;
  for (int i = 0; i <= t.lastGlobal; ++i) {
    if (entryNameIs(t.entries[static_cast<size_t>(i)], name)) return i;
  }
  ADD_FAILURE() << "no entry " << name;
  return -1;
}

struct Case {
  std::string source;
  Code code;
};

// Each case compiles alone after the declarations.
void expectCode(const std::string& declarations, const std::vector<Case>& cases) {
  for (const Case& t : cases) {
    Program p(declarations + t.source + "\n");
    ASSERT_TRUE(p.succeeded()) << t.source << " " << ::testing::PrintToString(p.errors());
    EXPECT_EQ(render(p), t.code) << t.source;
  }
}

const std::string kRecord = "RECTYPE T\nRECVAR N$ 3, K%\nENDREC\nRECORD T R\n";

TEST(StatementCode, Output) {
  expectCode("", {
      // The new line carries the type left current: the last item's.
      {"PRINT", {"PRO t:0 60/1"}},
      {"? 1", {"xSTO t:1 =1", "xPRO t:1 60/0", "PRO t:1 60/1"}},
      // ';' joins without a zone; a separator at the end leaves the line open.
      {"PRINT \"a\";", {"xSTO t:10 \"a\"", "PRO t:6 60/0"}},
      {"PRINT \"a\",\"b\"",
       {"xSTO t:10 \"a\"", "xPRO t:6 60/0", "xPRO t:0 60/2", "xSTO t:10 \"b\"", "xPRO t:6 60/0", "PRO t:6 60/1"}},
      {"PRINT A; B%", {"xSTO t:3 A", "xPRO t:3 60/0", "xSTO t:1 B%", "xPRO t:1 60/0", "PRO t:1 60/1"}},
      {"PRINT ,A,", {"xPRO t:0 60/2", "xSTO t:3 A", "xPRO t:3 60/0", "PRO t:0 60/2"}},
      {"PRINT A$ + \"x\"", {"xSTO t:6 A$", "xSTO t:10 \"x\"", "xCAT t:6 0", "xPRO t:6 60/0", "PRO t:6 60/1"}},
      {"LPRINT X#", {"xSTO t:4 X#", "xPRO t:4 61/0", "PRO t:4 61/1"}},
      // WRITE writes its separators, ';' too.
      {"WRITE #1, A; B",
       {"xSTO t:1 =1", "xPRO t:0 80/3", "xSTO t:3 A", "xPRO t:3 80/0", "xPRO t:0 80/2", "xSTO t:3 B",
        "xPRO t:3 80/0", "PRO t:3 80/1"}},
      // With '#' PRINT and LPRINT are procedure 81.
      {"LPRINT #N%, \"x\";", {"xSTO t:1 N%", "xPRO t:0 81/3", "xSTO t:10 \"x\"", "PRO t:6 81/0"}},
      {"PRINT #1", {"xSTO t:1 =1", "xPRO t:0 81/3", "PRO t:0 81/1"}},
      {"PRINT #1,", {"xSTO t:1 =1", "xPRO t:0 81/3", "PRO t:0 81/1"}},
      {"PRINT USING \"##.##\"; X",
       {"xSTO t:10 \"##.##\"", "xPRO t:6 60/103", "xSTO t:3 X", "xPRO t:3 60/0", "PRO t:3 60/1"}},
      {"PRINT X; USING F$", {"xSTO t:3 X", "xPRO t:3 60/0", "xSTO t:6 F$", "PRO t:6 60/103"}},
      {"PRINT 1 : PRINT", {"xSTO t:1 =1", "xPRO t:1 60/0", "PRO t:1 60/1", "PRO t:1 60/1"}},
  });
}

TEST(StatementCode, Input) {
  expectCode("", {
      // The keyboard form pushes the variable's value as the default; LINE
      // marks the PRO with the array flag.
      {"INPUT \"x\", 10, A", {"xSTO t:10 \"x\"", "xSTO t:1 =10", "xSTO t:3 A", "xPRO t:3 62/0", "LOD t:3 A"}},
      {"LINE INPUT \"Name\", 0, N$",
       {"xSTO t:10 \"Name\"", "xSTO t:1 =0", "xSTO t:6 N$", "xPRO t:6 r:2 62/0", "LOD t:6 N$"}},
      {"INPUT #1, A, B$",
       {"xSTO t:1 =1", "xPRO t:0 82/3", "xPRO t:3 82/0", "xLOD t:3 A", "xPRO t:6 82/0", "LOD t:6 B$"}},
      {"LINE INPUT #F%, L$", {"xSTO t:1 F%", "xPRO t:0 82/3", "xPRO t:6 r:2 82/0", "LOD t:6 L$"}},
  });
  // An array element (file form) and record fields: the subscript and the
  // field offset lie under the value read.
  expectCode("DIM B$(3)\n", {
      {"INPUT #1, B$(I%)",
       {"xSTO t:1 =1", "xPRO t:0 82/3", "xSTO t:1 I%", "xARR t:1 B$", "xPRO t:6 82/0", "LOD t:6 r:2 B$"}},
  });
  expectCode(kRecord, {
      {"INPUT #2, R.K%", {"xSTO t:1 =2", "xPRO t:0 82/3", "xREC t:1 =2", "xPRO t:1 82/0", "LOD t:1 r:8 R"}},
      {"INPUT \"n\", 0, R.N$",
       {"xSTO t:10 \"n\"", "xSTO t:1 =0", "xSTO t:7 R", "xPAR t:1 3", "xPRO t:6 62/0", "LOD t:7 R", "PAR t:1 3"}},
      // The keyboard form met the field after its prompt: the value goes
      // through scratch word 0 to get the offset under it.
      {"INPUT \"k\", 0, R.K%",
       {"xSTO t:10 \"k\"", "xSTO t:1 =0", "xREC t:1 =2", "xSTO t:1 r:8 R", "xPRO t:1 62/0", "xLOD t:1 0",
        "xREC t:1 =2", "xSTO t:1 0", "LOD t:1 r:8 R"}},
  });
}

TEST(StatementCode, Files) {
  expectCode(kRecord, {
      // Only an upper-case R takes a record type, and then the record
      // length follows in a PAR.
      {"OPEN \"r\", #1, F$", {"xSTO t:10 \"r\"", "xSTO t:1 =1", "xSTO t:6 F$", "PRO t:0 77/0"}},
      {"OPEN \"R\", #2, \"data\", T",
       {"xSTO t:10 \"R\"", "xSTO t:1 =2", "xSTO t:10 \"data\"", "PRO t:0 77/0", "PAR t:1 6"}},
      {"CLOSE #1", {"xSTO t:1 =1", "PRO t:0 78/0"}},
      {"GET #1, N%, R",
       {"xSTO t:1 =1", "xPRO t:0 83/3", "xSTO t:1 N%", "xPRO t:0 83/4", "PRO t:9 83/0", "PAR t:9 R"}},
      {"PUT #1, 2.5, R",
       {"xSTO t:1 =1", "xPRO t:0 84/3", "xSTO t:3 =2.5", "xRTO t:1 0", "xPRO t:0 84/4", "PRO t:9 84/0",
        "PAR t:9 R"}},
      {"ERASE \"f\"", {"xSTO t:10 \"f\"", "PRO t:0 107/0"}},
      {"RENAME A$, B$", {"xSTO t:6 A$", "xSTO t:6 B$", "PRO t:0 108/0"}},
      {"FILES \"c:\\\", \"*.*\", F$",
       {"xSTO t:10 \"c:\\\"", "xSTO t:10 \"*.*\"", "xSTO t:6 F$", "REG t:0", "PRO t:0 106/0"}},
      {"CHDIR D$", {"xSTO t:6 D$", "PRO t:0 144/0"}},
      {"EXEC \"p\", \"-x\", 1", {"xSTO t:10 \"p\"", "xSTO t:10 \"-x\"", "xSTO t:1 =1", "PRO t:0 109/0"}},
      // The string editing statements edit the variable through the result
      // register.
      {"SET$ S$, 2, \"x\"", {"xSTO t:6 S$", "REG t:0", "xSTO t:1 =2", "xSTO t:10 \"x\"", "PRO t:0 85/0"}},
      {"INSERT$ S$, 1, T$", {"xSTO t:6 S$", "REG t:0", "xSTO t:1 =1", "xSTO t:6 T$", "PRO t:0 86/0"}},
      {"DELETE$ S$, P, 1", {"xSTO t:6 S$", "REG t:0", "xSTO t:3 P", "xRTO t:1 0", "xSTO t:1 =1", "PRO t:0 87/0"}},
  });
  expectCode("DIM D$(3)\n", {
      {"GETDIR D$(2)", {"xSTO t:1 =2", "xARR t:1 D$", "xSTO t:6 r:2 D$", "REG t:0", "PRO t:0 143/0"}},
  });
}

TEST(StatementCode, WindowsAndGraphics) {
  expectCode("", {
      {"CLS", {"xSTO t:1 =-1", "PRO t:0 88/0"}},
      {"CLS 4", {"xSTO t:1 =4", "PRO t:0 88/0"}},
      {"LOCATE 1, 2", {"xSTO t:1 =1", "xSTO t:1 =2", "PRO t:0 89/0"}},
      {"COLOUR 4", {"xSTO t:1 =4", "xSTO t:1 =-32000", "PRO t:0 99/0"}},
      {"COLOUR 4, -7", {"xSTO t:1 =4", "xSTO t:1 =7", "xNEG t:1 0", "PRO t:0 99/0"}},
      // Variant 1: no target written; 0: the target is on top.
      {"RECT 1, 2", {"xSTO t:1 =1", "xSTO t:1 =2", "PRO t:0 120/1"}},
      {"RECT 1, 2, 3", {"xSTO t:1 =1", "xSTO t:1 =2", "xSTO t:1 =3", "PRO t:0 120/0"}},
      {"MOVETO X, 2", {"xSTO t:3 X", "xRTO t:1 0", "xSTO t:1 =2", "PRO t:0 116/1"}},
      {"LINETO 1, 2, 2", {"xSTO t:1 =1", "xSTO t:1 =2", "xSTO t:1 =2", "PRO t:0 117/0"}},
      {"ARC 50, 0, 90", {"xSTO t:1 =50", "xSTO t:1 =0", "xSTO t:1 =90", "PRO t:0 118/1"}},
      {"PIE 5, 0, 90, 3", {"xSTO t:1 =5", "xSTO t:1 =0", "xSTO t:1 =90", "xSTO t:1 =3", "PRO t:0 119/0"}},
      {"ELLIPSE 80, 40, 0, 360",
       {"xSTO t:1 =80", "xSTO t:1 =40", "xSTO t:1 =0", "xSTO t:1 =360", "PRO t:0 135/1"}},
      {"STYLE 1, 2, 3", {"xSTO t:1 =1", "xSTO t:1 =2", "xSTO t:1 =3", "PRO t:0 121/1"}},
      {"FONT 1, 2, 3, 4, 5, 2",
       {"xSTO t:1 =1", "xSTO t:1 =2", "xSTO t:1 =3", "xSTO t:1 =4", "xSTO t:1 =5", "xSTO t:1 =2", "PRO t:0 122/0"}},
      {"BITMAP \"b\"", {"xSTO t:10 \"b\"", "PRO t:0 130/1"}},
      {"MAPMODE 1, 2", {"xSTO t:1 =1", "xSTO t:1 =2", "PRO t:0 131/0"}},
      {"CURSOR 2", {"xSTO t:1 =2", "PRO t:0 123/0"}},
      {"SIZE 1, 2, 3, 4",
       {"xSTO t:1 =1", "xSTO t:1 =2", "xSTO t:1 =3", "xSTO t:1 =4", "xSTO t:10 \"\"", "PRO t:0 126/0"}},
      {"SHOW 0, \"app\"", {"xSTO t:1 =0", "xSTO t:10 \"app\"", "PRO t:0 127/0"}},
      {"TIMER 100", {"xSTO t:1 =100", "PRO t:0 133/0"}},
      // MOUSE pushes where its variables are: constants holding B%, X%, Y%.
      {"MOUSE B%, X%, Y%", {"xSTO t:1 =4", "xSTO t:1 =5", "xSTO t:1 =6", "PRO t:0 112/0"}},
      {"CLIP GET \"f\"", {"xSTO t:10 \"f\"", "PRO t:0 128/83"}},
      {"CLIP PUT F$", {"xSTO t:6 F$", "PRO t:0 128/84"}},
  });
}

TEST(StatementCode, Dialogs) {
  expectCode("DIM M$(5)\n", {
      {"MESSAGEBOX \"t\", \"c\", 213, A%",
       {"xSTO t:10 \"t\"", "xSTO t:10 \"c\"", "xSTO t:1 =213", "xSTO t:1 A%", "REG t:0", "PRO t:0 101/0"}},
      // The array itself: its descriptor's first word.
      {"MENU M$", {"xSTO t:1 M$", "PRO t:0 100/0"}},
      {"MENUITEM 101, 0, 1", {"xSTO t:1 =101", "xSTO t:1 =0", "xSTO t:1 =1", "PRO t:0 124/0"}},
      {"DLGITEM 5, T$", {"xSTO t:1 =5", "xPRO t:0 125/29", "LOD t:6 T$"}},
      {"DLGITEM 5, 1, 2, 6, \"x\"",
       {"xSTO t:1 =5", "xSTO t:1 =1", "xSTO t:1 =2", "xSTO t:1 =6", "xSTO t:10 \"x\"", "PRO t:0 125/30"}},
  });

  // The three forms of DIALOG; the plain one's JMP goes past the handlers
  // to the subroutine's end, where ENDSUB put it.
  Program p(
      "SUBROUTINE D\n"
      "DIALOG 1, 2, 3, 4, 5, 6, \"x\"\n"
      "DIALOG\n"
      "_1:\n"
      "DIALOG @\n"
      "ENDSUB\n"
      "STOP\n");
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  EXPECT_EQ(render(p, 1, 18),
            (Code{"SP t:0 0", "xSTO t:1 =1", "xSTO t:1 =2", "xSTO t:1 =3", "xSTO t:1 =4", "xSTO t:1 =5",
                  "xSTO t:1 =6", "xSTO t:10 \"x\"", "PRO t:0 111/0",
                  // the subroutine's number, the dialog, the jump to its end
                  "xSTO t:1 =1", "xPRO t:0 111/27", "JMP t:1 17", "STOP t:0",
                  // the handler: the closing flag, and its run ends
                  "xPRO t:0 111/28", "STOP t:0", "STOP t:0", "RET t:0 0"}));

  Program form(kRecord + "FORM R, \"Person;Name;\", A%\nFORM R, \"P;\", A%, 2, 4\n");
  ASSERT_TRUE(form.succeeded()) << ::testing::PrintToString(form.errors());
  // The record: its word index, then its entry.
  std::string entry = "xSTO t:8 =" + std::to_string(entryIndex(form, "R"));
  EXPECT_EQ(render(form), (Code{"xSTO t:9 R", entry, "xSTO t:10 \"Person;Name;\"", "xSTO t:1 A%", "REG t:0",
                                "xSTO t:1 =1", "xSTO t:1 =3", "PRO t:0 98/0",
                                "xSTO t:9 R", entry, "xSTO t:10 \"P;\"", "xSTO t:1 A%", "REG t:0",
                                "xSTO t:1 =2", "xSTO t:1 =4", "PRO t:0 98/0"}));
}

TEST(StatementCode, RecordArgumentsBehindAFrame) {
  // A record parameter: its word index through the frame slot (local and
  // indirect), and the parameter's own entry, which links to its type.
  Program p(kRecord + "SUBROUTINE S(RECORD T Q)\nDBWRITE #1, Q\nGET #1, 1, Q\nINTERRUPT 33, Q\nENDSUB\nSTOP\n");
  ASSERT_TRUE(p.succeeded()) << ::testing::PrintToString(p.errors());
  std::string entry = "xSTO t:8 =" + std::to_string(entryIndex(p, "Q"));
  EXPECT_EQ(render(p, 2, 16),
            (Code{"xSTO t:1 =1", "xSTO t:9 r:5 2", entry, "PRO t:0 94/0",
                  "xSTO t:1 =1", "xPRO t:0 83/3", "xSTO t:1 =1", "xPRO t:0 83/4", "PRO t:9 83/0", "PAR t:9 r:5 2",
                  "xSTO t:1 =33", "xSTO t:9 r:5 2", "PRO t:0 104/0", "RET t:0 1"}));
}

TEST(StatementCode, DevicesAndDde) {
  expectCode("DIM B$(2)\nRECTYPE REGS\nRECVAR AX%, BX%, CX%, DX%, SI%, DI%, CF%\nENDREC\nRECORD REGS RG\n", {
      {"OPENCOMM \"COM1:9600\"", {"xSTO t:10 \"COM1:9600\"", "PRO t:0 138/0"}},
      {"CLOSECOMM", {"PRO t:0 139/0"}},
      {"WRITECOMM S$", {"xSTO t:6 S$", "PRO t:0 141/0"}},
      // The text READCOMM pushes is stored at once; a subscript goes first.
      {"READCOMM S$", {"xPRO t:0 140/0", "LOD t:6 S$"}},
      {"READCOMM B$(1)", {"xSTO t:1 =1", "xARR t:1 B$", "xPRO t:0 140/0", "LOD t:6 r:2 B$"}},
      {"INTERRUPT 33, RG", {"xSTO t:1 =33", "xSTO t:9 RG", "PRO t:0 104/0"}},
      // DDE: the command (upper-cased) is the variant.
      {"DDE \"INIT\", \"app|topic\", H%", {"xSTO t:10 \"app|topic\"", "xPRO t:0 142/0", "LOD t:1 H%"}},
      {"DDE \"info\", K%, W%, T$", {"xPRO t:0 142/1", "xLOD t:1 K%", "xLOD t:1 W%", "LOD t:6 T$"}},
      {"DDE \"ack\", 1", {"xSTO t:1 =1", "PRO t:0 142/2"}},
      {"DDE \"Term\", H%", {"xSTO t:1 H%", "PRO t:0 142/3"}},
      {"DDE \"req\", C%, \"item\", R$", {"xSTO t:1 C%", "xSTO t:10 \"item\"", "xPRO t:0 142/4", "LOD t:6 R$"}},
      {"DDE \"DATA\", H%, \"i\", T$", {"xSTO t:1 H%", "xSTO t:10 \"i\"", "xSTO t:6 T$", "PRO t:0 142/5"}},
      {"DDE \"ADVISE\", H%, \"i\", 1", {"xSTO t:1 H%", "xSTO t:10 \"i\"", "xSTO t:1 =1", "PRO t:0 142/6"}},
      {"DDE \"unadvise\", H%, \"i\", 0", {"xSTO t:1 H%", "xSTO t:10 \"i\"", "xSTO t:1 =0", "PRO t:0 142/7"}},
  });
}

TEST(StatementCode, Trace) {
  expectCode("", {
      {"TRACE ON", {"PRO t:0 132/113"}},
      {"TRACE OFF", {"PRO t:0 132/114"}},
      // The values, the description of their types and texts, their count.
      {"TRACE X%, Y", {"xSTO t:1 X%", "xSTO t:3 Y", "xSTO t:10 \"1: X%;3: Y;\"", "xSTO t:1 =2", "PRO t:0 132/0"}},
      // Texts as written; a ';' inside one would end its entry early.
      {"TRACE A$;\"a;b\"+A$",
       {"xSTO t:6 A$", "xSTO t:10 \"a;b\"", "xSTO t:6 A$", "xCAT t:6 0", "xSTO t:10 \"6: A$;6:\"a,b\"+A$;\"",
        "xSTO t:1 =2", "PRO t:0 132/0"}},
  });

  // A seventh value draws the warning and is not compiled.
  Program p("TRACE 1, 2, 3, 4, 5, 6, 7\n");
  EXPECT_EQ(p.errors(), std::vector<std::string>{"1:24 2060/1"});
  Code code = render(p);
  ASSERT_EQ(code.size(), 9u);
  EXPECT_EQ(code[6], "xSTO t:10 \"1: 1;1: 2;1: 3;1: 4;1: 5;1: 6;\"");
  EXPECT_EQ(code[7], "xSTO t:1 =6");
}

TEST(StatementCode, TraceDescriptionsFitTheirBuffer) {
  std::string longText(40, 'A');
  std::vector<TraceEntry> entries(6, TraceEntry{3, "  " + longText + " "});
  std::string cut = traceDescription(entries);
  EXPECT_LE(cut.size(), 119u);
  // Every entry keeps its type code; the texts keep what the display shows.
  EXPECT_EQ(cut.substr(0, 16), "3:AAAAAAAAAAAA;3");
  EXPECT_EQ(std::count(cut.begin(), cut.end(), ';'), 6);
  EXPECT_EQ(traceDescription({{1, " X%"}, {6, " A$"}}), "1: X%;6: A$;") << "short texts stay as written";
}

TEST(StatementCode, Database) {
  Program types(kRecord + "STOP\n");
  std::string typeRef = "xSTO t:11 =" + std::to_string(entryIndex(types, "T"));
  std::string recordRef = "xSTO t:8 =" + std::to_string(entryIndex(types, "R"));
  expectCode(kRecord, {
      {"DBCREATE \"people\", T", {"xSTO t:10 \"people\"", typeRef, "PRO t:0 91/0"}},
      {"DBOPEN #1, \"people\"", {"xSTO t:1 =1", "xSTO t:10 \"people\"", "xSTO t:1 =0", "PRO t:0 92/0"}},
      {"DBOPEN #1, \"people\", 1", {"xSTO t:1 =1", "xSTO t:10 \"people\"", "xSTO t:1 =1", "PRO t:0 92/0"}},
      {"DBCLOSE #C%", {"xSTO t:1 C%", "PRO t:0 93/0"}},
      {"DBWRITE #1, R", {"xSTO t:1 =1", "xSTO t:9 R", recordRef, "PRO t:0 94/0"}},
      {"DBFIND #1, \"^\", R", {"xSTO t:1 =1", "xSTO t:10 \"^\"", "xSTO t:9 R", recordRef, "PRO t:0 95/0"}},
      {"DBMODE #1, *", {"xSTO t:1 =1", "xSTO t:1 =2", "PRO t:0 96/0"}},
      {"DBMODE #1, +", {"xSTO t:1 =1", "xSTO t:1 =1", "PRO t:0 96/0"}},
      {"DBMODE #1, -", {"xSTO t:1 =1", "xSTO t:1 =-1", "PRO t:0 96/0"}},
      {"DBMODE #1, 0", {"xSTO t:1 =1", "xSTO t:1 =0", "PRO t:0 96/0"}},
      {"DBMODE #1, M$", {"xSTO t:1 =1", "xSTO t:6 M$", "PRO t:0 96/0"}},
      {"DBDELETE #1", {"xSTO t:1 =1", "PRO t:0 97/0"}},
      {"DBBROWSE #1, A%",
       {"xSTO t:1 =1", "xSTO t:1 A%", "REG t:0", "xSTO t:10 \"\"", "xSTO t:10 \"\"", "xSTO t:1 =1", "xSTO t:1 =3",
        "xSTO t:1 =18", "PRO t:0 105/0"}},
      {"DBBROWSE #1, A%, \"k\", \"Names:10\", 2",
       {"xSTO t:1 =1", "xSTO t:1 A%", "REG t:0", "xSTO t:10 \"k\"", "xSTO t:10 \"Names:10\"", "xSTO t:1 =2",
        "xSTO t:1 =3", "xSTO t:1 =18", "PRO t:0 105/0"}},
      {"EDITOR", {"xSTO t:10 \"\"", "PRO t:0 129/0"}},
      {"EDITOR T$", {"xSTO t:6 T$", "PRO t:0 129/0"}},
  });
}

}  // namespace
}  // namespace corvane::compiler
