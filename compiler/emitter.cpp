#include "compiler/emitter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "compiler/errors.h"
#include "compiler/listing.h"
#include "compiler/symbol_codes.h"
#include "compiler/symbols.h"
#include "vm/message_box.h"

namespace corvane::compiler {
namespace {

// Decimal integer text as a C library reads it: an optional sign, then
// digits up to the first other character; the value wraps modulo 2^32.
uint32_t decimalValue(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return negative ? 0u - v : v;
}

// Floating-point text; D is an exponent letter like E. Out-of-range values
// become infinity (too large) or zero (too small), as the C library gives.
template <class T>
T floatingValue(std::string_view text) {
  std::string s(text);
  for (char& ch : s) {
    if (ch == 'D') ch = 'E';
  }
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;
  T v{};
  std::errc ec = std::from_chars(first, last, v, std::chars_format::general).ec;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for T: decide by the wider value when it has
    // one, else by the exponent's sign.
    std::string_view digits(first, static_cast<size_t>(last - first));
    double wide = 0;
    bool huge = std::from_chars(first, last, wide, std::chars_format::general).ec == std::errc{}
                    ? std::fabs(wide) > 1.0
                    : digits.find("E-") == std::string_view::npos;
    T magnitude = huge ? std::numeric_limits<T>::infinity() : T{0};
    v = *first == '-' ? -magnitude : magnitude;
  } else if (ec != std::errc{}) {
    v = T{0};
  }
  return v;
}

template <class T>
void storeWords(T v, uint16_t words[4]) {
  std::memcpy(words, &v, sizeof v);
}

bool isConversion(int op) { return op >= OP_ITO && op <= OP_BTO; }

// NLL clears a record parameter's record through the frame, so it takes the
// local flag as the instructions that read and write variables do. (MOV is
// never emitted with it: the interpreter applies MOV's flags to its source
// as well, so a record parameter target is copied word by word instead.)
bool takesLocalFlag(int op, int storageClass) {
  if (op != OP_STO && op != OP_LOD && op != OP_ARR && op != OP_PAR && op != OP_NLL) return false;
  return storageClass != CL_STATIC && (storageClass & (CL_LOCAL | CL_VALUE_PARAM)) != 0;
}

// A string constant: its text is copied into the string constant space and
// a constant word holds the copy's location. Returns false when the space
// is exhausted (nothing is emitted then).
bool emitStringConstant(Compiler& c, std::string_view text, uint16_t* operand) {
  uint16_t ref = allocStringConstant(c, static_cast<int>(text.size()) + 1);
  if (ref == 0) return false;
  uint8_t* bytes = c.image.strings.bytes();
  std::memcpy(bytes + ref, text.data(), text.size());
  bytes[ref + text.size()] = 0;
  uint16_t word = allocConstantWords(c, 1);
  if (word != 0) {
    c.image.data[word] = ref;
    dumpDataWord(c, word, kStringWord);
  }
  *operand = word;
  return true;
}

uint16_t emitNumericConstant(Compiler& c, int type, std::string_view text) {
  uint16_t words[4] = {};
  convertConstant(text, type, words);
  int n = typeWords(static_cast<unsigned>(type));
  uint16_t first = allocConstantWords(c, n);
  if (first == 0) return 0;
  for (int i = 0; i < n; ++i) {
    auto index = static_cast<uint16_t>(first + i);
    c.image.data[index] = i < 4 ? words[i] : 0;
    dumpDataWord(c, index, kNumericWord);
  }
  return first;
}

PcodeInstruction* lastWritten(Compiler& c) {
  int32_t last = c.emit.lastInstruction;
  if (!c.emit.codeGeneration || last < 0 || static_cast<uint32_t>(last) >= c.image.code.size())
    return nullptr;
  return &c.image.code[static_cast<uint32_t>(last)];
}

void markFlag(Compiler& c, uint8_t flag) {
  PcodeInstruction* ins = lastWritten(c);
  if (ins == nullptr) return;
  ins->setFlags(static_cast<uint8_t>(ins->flags() | flag));
  listFlagRemark(c, flag == R_RECORD, ins->flags());
}

// The rare ends of write, out of its way.
[[gnu::noinline, gnu::cold]] int32_t codeAreaFull(Compiler& c) {
  c.boxes->show("Code", "Out of Memory", win::MB_OK);
  reportError(c, E_CODE_FULL);
  return -1;
}
[[gnu::noinline]] void notePendingJump(Compiler& c, int32_t index) { c.emit.pendingJumps.push_back(index); }

// Writes the instruction: the common end of emit and its helpers.
[[gnu::always_inline]] inline int32_t write(Compiler& c, Op op, int type, uint16_t operand, uint8_t flags) {
  if (op.indirect) flags |= R_INDIRECT;
  if (c.expr.convertSecond && isConversion(op.code)) flags |= R_INDIRECT;
  bool chained = op.chained || c.expr.inExpression;

  auto ins = PcodeInstruction::make(op.code, static_cast<uint8_t>(type & 0x0F), flags, operand, chained);
  int32_t index = c.emit.lastInstruction + 1;
  CodeArea& code = c.image.code;
  if (static_cast<uint32_t>(index) < code.size()) {
    code[static_cast<uint32_t>(index)] = ins;  // a place given back by dropLastInstruction
  } else if (code.append(ins) < 0) {
    return codeAreaFull(c);
  }
  c.emit.lastInstruction = index;
  if (ins.code == OP_JMP && ins.type() == kUnresolvedJumpType) notePendingJump(c, index);

  // The last value type skips PAR, DATA and JMP as written: a chained PAR
  // does count.
  if (ins.code != OP_PAR && ins.code != OP_DATA && ins.code != OP_JMP) c.expr.lastValueType = type;
  if (c.out.listing.isOpen()) listInstruction(c, index);
  return index;
}

uint8_t localFlag(int op, int storageClass) { return takesLocalFlag(op, storageClass) ? R_LOCAL : 0; }

}  // namespace

void convertConstant(std::string_view text, int type, uint16_t words[4]) {
  for (int i = 0; i < 4; ++i) words[i] = 0;
  switch (type) {
    case T_INTEGER: words[0] = static_cast<uint16_t>(decimalValue(text)); break;
    case T_LONG: storeWords(decimalValue(text), words); break;
    case T_REAL: storeWords(floatingValue<float>(text), words); break;
    case T_DOUBLE: storeWords(floatingValue<double>(text), words); break;
    default: break;  // type 5 and strings have no numeric value
  }
}

int32_t emit(Compiler& c, Op op, TypeField type, int operand, int storageClass) {
  if (!c.emit.codeGeneration) return -1;
  if (op.code == OP_LINE) {
    // LINE takes no type from the expression or a symbol.
    int lineType = type.source() == TypeField::Source::kValue ? type.resolve(0) : 0;
    return write(c, op, lineType, static_cast<uint16_t>(operand), 0);
  }
  if (statementFailed(c)) return -1;
  return write(c, op, type.resolve(c.expr.currentType), static_cast<uint16_t>(operand),
               localFlag(op.code, storageClass));
}

int32_t emitConstant(Compiler& c, int constantSymbol, std::string_view text) {
  if (!c.emit.codeGeneration) return -1;
  int type = typeOfSymbol(constantSymbol);
  uint16_t operand = 0;
  if (constantSymbol == S_STRING_CONST) {
    if (!emitStringConstant(c, text, &operand)) return -1;
    type = T_STRINGCONST;
  } else {
    operand = emitNumericConstant(c, type, text);
  }
  if (statementFailed(c)) return -1;
  return write(c, OP_STO, type, operand, 0);
}

int32_t emitArrayAccess(Compiler& c, int entryIndex) {
  if (!c.emit.codeGeneration || statementFailed(c)) return -1;
  const SymbolEntry* e = entryAt(c, entryIndex);
  if (e == nullptr) return -1;
  return write(c, indirectFor(*e, OP_ARR), e->count, static_cast<uint16_t>(e->address), localFlag(OP_ARR, e->cls));
}

int32_t emitLine(Compiler& c, uint16_t line) { return emit(c, OP_LINE, kNoType, line); }

void markArray(Compiler& c) { markFlag(c, R_ARRAY); }

void markRecord(Compiler& c) { markFlag(c, R_RECORD); }

void setInstructionOperand(Compiler& c, int32_t index, uint16_t operand) {
  if (!c.emit.codeGeneration || index < 0 || index > c.emit.lastInstruction) return;
  if (static_cast<uint32_t>(index) >= c.image.code.size()) return;
  c.image.code[static_cast<uint32_t>(index)].setOperand(operand);
}

void dropLastInstruction(Compiler& c) {
  PcodeInstruction* ins = lastWritten(c);
  if (ins == nullptr) return;
  *ins = PcodeInstruction{};
  --c.emit.lastInstruction;
}

void resolveJumps(Compiler& c) {
  // Every unresolved JMP from the subroutine code start on was recorded when
  // it was emitted: those are the only instructions the pass can change.
  // Jumps before the start stay as they are for good and are forgotten.
  int32_t last = c.emit.lastInstruction;
  if (last >= static_cast<int32_t>(c.image.code.size())) last = static_cast<int32_t>(c.image.code.size()) - 1;
  std::vector<int32_t>& pending = c.emit.pendingJumps;
  size_t kept = 0;
  for (int32_t i : pending) {
    if (i < c.emit.subroutineCodeStart || i < 0) continue;
    if (i > last) {
      pending[kept++] = i;
      continue;
    }
    PcodeInstruction& ins = c.image.code[static_cast<uint32_t>(i)];
    if (ins.code != OP_JMP || ins.type() != kUnresolvedJumpType) continue;
    const SymbolEntry* label = entryAt(c, ins.operand());
    if (label == nullptr || label->address <= 0) {
      pending[kept++] = i;
      continue;
    }
    ins.setOperand(static_cast<uint16_t>(label->address));
    ins.setType(kResolvedJumpType);
  }
  pending.resize(kept);
}

void resolveCalls(Compiler& c) {
  if (!c.emit.forwardCalls) return;
  int32_t last = c.emit.lastInstruction;
  if (last >= static_cast<int32_t>(c.image.code.size())) last = static_cast<int32_t>(c.image.code.size()) - 1;
  for (int32_t i = 0; i <= last; ++i) {
    PcodeInstruction& ins = c.image.code[static_cast<uint32_t>(i)];
    auto operand = static_cast<int16_t>(ins.operand());
    if (ins.opcode() != OP_CALL || operand >= 0) continue;
    if (const SymbolEntry* sub = entryAt(c, subroutineOfAddress(operand))) {
      ins.setOperand(static_cast<uint16_t>(sub->address));
    }
  }
}

}  // namespace corvane::compiler
