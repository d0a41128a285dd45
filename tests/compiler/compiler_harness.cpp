#include "compiler_harness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/errors.h"
#include "compiler/listing.h"
#include "compiler/scanner.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"

namespace corvane::compiler::testing {
namespace {

std::filesystem::path folderPath() {
  return std::filesystem::temp_directory_path() / ("corvane_compiler_test_" + std::to_string(getpid()));
}

bool expect(Compiler& c, int symbol, ErrorCode error) {
  if (c.scan.symbol == symbol) return true;
  reportError(c, error);
  return false;
}

// name = constant, name(constant) = constant
void assignConstant(Compiler& c) {
  int code = c.scan.symbol;
  int index = lookupVariable(c, 0);
  if (statementFailed(c)) return;
  const SymbolEntry target = *entryAt(c, index);
  nextSymbol(c);
  if (target.count > 0) {
    if (!expect(c, S_LPAREN, E_LPAREN_EXPECTED)) return;
    nextSymbol(c);
    if (!expect(c, S_INT_CONST, E_OPERAND_EXPECTED)) return;
    c.expr.inExpression = true;
    emitConstant(c, S_INT_CONST, tokenText(c));
    emitArrayAccess(c, index);
    c.expr.inExpression = false;
    nextSymbol(c);
    if (!expect(c, S_RPAREN, E_TOO_MANY_ARGUMENTS)) return;
    nextSymbol(c);
  }
  if (!expect(c, S_EQ, E_EQUALS_EXPECTED)) return;
  nextSymbol(c);
  if (!isConstantSymbol(c.scan.symbol)) {
    reportError(c, E_OPERAND_EXPECTED);
    return;
  }
  c.expr.inExpression = true;
  emitConstant(c, c.scan.symbol, tokenText(c));
  c.expr.inExpression = false;
  nextSymbol(c);
  emit(c, OP_LOD, symbolType(code), static_cast<uint16_t>(target.address), target.cls);
  if (target.count > 0) markArray(c);
}

void print(Compiler& c) {
  nextSymbol(c);
  if (!expect(c, S_STRING_CONST, E_STRING_EXPECTED)) return;
  c.expr.inExpression = true;
  emitConstant(c, S_STRING_CONST, tokenText(c));
  c.expr.inExpression = false;
  nextSymbol(c);
  emit(c, OP_PRO, valueType(T_STRING), S_PRINT);
  emit(c, OP_PRO, currentType(), S_PRINT | (1 << 8));
}

// The label named by the current token, created (undefined) when absent.
int label(Compiler& c) {
  int16_t code = c.scan.symbol;
  c.scan.symbol = K_LABEL;
  int index = lookupVariable(c, -1);
  if (index < 0) {
    index = createEntry(c, CL_ORDINARY);
    if (index >= 0) entryAt(c, index)->count = static_cast<int16_t>(-c.scan.lineNumber);
  }
  c.scan.symbol = code;
  return index;
}

void gotoLabel(Compiler& c) {
  nextSymbol(c);
  int index = label(c);
  if (index < 0) return;
  const SymbolEntry& e = *entryAt(c, index);
  if (e.address > 0) emit(c, OP_JMP, valueType(kResolvedJumpType), static_cast<uint16_t>(e.address));
  else emit(c, OP_JMP, valueType(kUnresolvedJumpType), static_cast<uint16_t>(index));
  nextSymbol(c);
}

void defineLabel(Compiler& c) {
  int index = label(c);
  if (index < 0) return;
  SymbolEntry& e = *entryAt(c, index);
  if (e.count > 0 && e.address > 0) reportError(c, E_LABEL_TWICE);
  if (e.count < 0) e.count = static_cast<int16_t>(-e.count);
  e.address = static_cast<int16_t>(nextInstruction(c));
  if (e.name[0] == '_') registerEventHandler(c, -1, static_cast<uint16_t>(nextInstruction(c)));
  nextSymbol(c);
  nextSymbol(c);
}

// SUBROUTINE name[([VAR] name, ...)]: a bare frame for the storage tests.
void subroutine(Compiler& c) {
  nextSymbol(c);
  int number = ++c.sym.subroutineCounter;
  c.sym.currentSubroutine = number;
  findSubroutine(c, false);
  int subIndex = c.sym.entryIndex;
  if (statementFailed(c)) return;
  c.sym.declaringOwner = c.sym.lookupScope = number;
  if (c.scan.symbol == S_LPAREN) {
    nextSymbol(c);
    c.sym.parameterMode = true;
    c.sym.secondaryScope = number;
    while (c.scan.symbol != S_RPAREN && c.scan.symbol != S_EOL) {
      bool byRef = c.scan.symbol == S_VAR;
      if (byRef) nextSymbol(c);
      lookupVariable(c, byRef ? CL_REF_PARAM : CL_VALUE_PARAM);
      nextSymbol(c);
      if (c.scan.symbol == S_COMMA) nextSymbol(c);
    }
    c.sym.parameterMode = false;
    c.sym.secondaryScope = 0;
    nextSymbol(c);
  }
  assignParameterOffsets(c, subIndex);
  entryAt(c, subIndex)->address = static_cast<int16_t>(nextInstruction(c));
  c.flow.frameCounter = 0;
  c.emit.subroutineCodeStart = emit(c, OP_SP, kNoType, 0);
  appendInternalEntry(c, ".", K_PARAMS_END, CL_PARAMS_END, 0, true);
  c.sym.declaringOwner = 0;
}

void endSubroutine(Compiler& c) {
  nextSymbol(c);
  setInstructionOperand(c, c.emit.subroutineCodeStart, static_cast<uint16_t>(c.flow.frameCounter));
  emit(c, OP_RET, kNoType, c.flow.parameterWords);
  c.sym.lookupScope = 0;
  resolveJumps(c);
  c.image.symbols.firstLocal = SymbolTable::kEntries;
  c.sym.currentSubroutine = 0;
}

}  // namespace

Harness::Harness() : image(std::make_unique<ProgramImage>()), c(std::make_unique<Compiler>(*image, block)) {
  // Files a directive asks for go nowhere unless a test names a folder.
  c->options.programName = (folderPath() / "unwritten" / "TEST").string();
}

void Harness::begin(std::string text) {
  source = std::move(text);
  beginCompile(*c, reinterpret_cast<const uint8_t*>(source.data()), source.size());
}

void Harness::compileLine() {
  Compiler& k = *c;
  resetStatementErrors(k);
  for (;;) {
    k.scan.symbol = 0;
    nextSymbol(k);
    if (k.scan.symbol == S_EOL) return;
    k.driver.statementStart = nextInstruction(k);
    k.driver.continuation = true;
    bool executable = false;
    switch (k.scan.symbol) {
      case S_DIM: compileDim(k); break;
      case S_RECTYPE: compileRectype(k); k.driver.continuation = false; break;
      case S_RECVAR: compileRecvar(k); k.driver.continuation = false; break;
      case S_ENDREC: compileEndrec(k); k.driver.continuation = false; break;
      case S_RECORD: compileRecord(k); k.driver.continuation = false; break;
      case S_LOCAL: case S_STATIC: compileLocal(k); break;
      case S_SUBROUTINE: subroutine(k); k.driver.continuation = false; break;
      case S_ENDSUB: endSubroutine(k); k.driver.continuation = false; break;
      case S_PRINT: print(k); executable = true; break;
      case S_GOTO: gotoLabel(k); executable = true; k.driver.continuation = false; break;
      case S_INT_NAME: case S_LONG_NAME: case S_REAL_NAME: case S_DOUBLE_NAME: case S_STRING_NAME:
        executable = true;
        nextSymbol(k);
        if (k.scan.symbol == S_COLON) {
          pushBack(k);
          defineLabel(k);
          k.driver.continuation = false;
        } else {
          pushBack(k);
          assignConstant(k);
        }
        break;
      default: reportError(k, E_NOT_A_STATEMENT); break;
    }
    closeStatementErrors(k);
    if (k.emit.codeGeneration && executable && k.sym.currentSubroutine == 0 && k.driver.entryPoint < 0)
      k.driver.entryPoint = k.driver.statementStart;
    if (k.driver.continuation && k.scan.symbol == S_COLON && !statementFailed(k)) {
      resetStatementErrors(k);
      continue;
    }
    if (!statementFailed(k) && k.scan.symbol != S_EOL) reportError(k, E_EXTRA_TEXT);
    return;
  }
}

void Harness::compile(std::string text) {
  begin(std::move(text));
  Compiler& k = *c;
  while (prepareLine(k) >= 0) {
    listSourceLine(k);
    if (k.options.lineNumbers) emitLine(k, k.scan.lineNumber);
    compileLine();
  }
  k.scan.line[0] = 0;
  k.scan.lineLength = 0;
  emit(k, OP_STOP);
  emit(k, OP_ERR);
  resetStatementErrors(k);
  if (k.emit.codeGeneration && k.driver.entryPoint >= 0) {
    resolveJumps(k);
    resolveCalls(k);
    writeCodeDump(k);
    if (k.out.listingLevel != 0) writeFinalListing(k);
  }
  closeOutputFiles(k);
}

std::vector<ErrorBlock::Entry> Harness::errors() const {
  std::vector<ErrorBlock::Entry> out;
  for (int k = 0; k < block.count(); ++k) out.push_back(block.entry(k));
  return out;
}

std::vector<int> Harness::errorNumbers() const {
  std::vector<int> out;
  for (const auto& e : errors()) out.push_back(e.number);
  return out;
}

int Harness::find(std::string_view name) const {
  for (int i = 0; i < SymbolTable::kEntries; ++i) {
    if (entryNameIs(entry(i), name)) return i;
  }
  return -1;
}

std::string outputFolder() {
  // Created on first use and removed when the process ends.
  static const struct Folder {
    Folder() { std::filesystem::create_directories(folderPath()); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(folderPath(), ignored);
    }
  } folder;
  return folderPath().string();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace corvane::compiler::testing
