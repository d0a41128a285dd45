#include "vm/decode.h"

namespace corvane {
namespace {

// The generic kind of each opcode.
uint16_t genericKind(uint8_t op) {
  switch (op) {
    case OP_LOD: return K_LOD;
    case OP_STO: return K_STO;
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: return K_ARITH;
    case OP_ITO: case OP_LTO: case OP_RTO: case OP_DTO: return K_CONV;
    case OP_BTO: case OP_NOP: case OP_PAR: return K_NOP;
    case OP_NEG: return K_NEG;
    case OP_CAT: return K_CAT;
    case OP_ARR: return K_ARR;
    case OP_PRO: return K_PRO;
    case OP_FUN: return K_FUN;
    case OP_EQL: case OP_NEQ: case OP_LSS: case OP_LEQ: case OP_GTR: case OP_GEQ: return K_CMP;
    case OP_AND: return K_AND;
    case OP_OR: return K_OR;
    case OP_NOT: return K_NOT;
    case OP_JMP: return K_JMP;
    case OP_JZ: return K_JZ;
    case OP_CALL: return K_CALL;
    case OP_RET: return K_RET;
    case OP_SP: return K_SP;
    case OP_MOV: return K_MOV;
    case OP_LINE: return K_LINE;
    case OP_REG: return K_REG;
    case OP_NLL: return K_NLL;
    case OP_REC: return K_REC;
    default: return K_END;  // ERR, DATA, STOP, above 39
  }
}

bool isOneWordWord(uint8_t t) {  // pushed and stored as the plain word
  return t == T_INTEGER || t == T_STRING || t == T_REFERENCE || t == T_STRINGCONST ||
         t == T_RECTYPEREF;
}

uint16_t specialisedSto(uint8_t t, uint8_t r) {
  if (r == R_ARRAY && isOneWordWord(t)) return K_STO1_A;
  if (r == R_ARRAY && (t == T_LONG || t == T_REAL)) return K_STO2_A;
  if (r == R_ARRAY && t == T_DOUBLE) return K_STO4_A;
  bool local = r == R_LOCAL;
  if (r != 0 && !local) return K_STO;
  if (t == T_ADDRESS || (t == T_REFERENCE && local)) return local ? K_STO_IDX_L : K_STO_IDX;
  if (isOneWordWord(t)) return local ? K_STO1_L : K_STO1;
  switch (typeWords(t)) {
    case 2: return local ? K_STO2_L : K_STO2;
    case 4: return local ? K_STO4_L : K_STO4;
    default: return K_STO;  // the three-word type, FixedString
  }
}

uint16_t specialisedLod(uint8_t t, uint8_t r, uint16_t operand) {
  if (r == R_ARRAY && typeWords(t) == 1 && t != T_STRING && t != T_FIXEDSTRING) return K_LOD1_A;
  if (r == R_ARRAY && (t == T_LONG || t == T_REAL)) return K_LOD2_A;
  if (r == R_ARRAY && t == T_DOUBLE) return K_LOD4_A;
  bool local = r == R_LOCAL;
  if (r != 0 && !local) return K_LOD;
  if (t == T_STRING && (local || operand >= DataArea::kFirstVariable)) return K_LOD_STR;
  if (t == T_STRING || t == T_FIXEDSTRING || t == T_RESERVED5) return K_LOD;
  if (!local && operand < DataArea::kFirstVariable) {  // scratch words keep their own book
    switch (typeWords(t)) {
      case 1: return K_LOD1_S;
      case 2: return K_LOD2_S;
      case 4: return K_LOD4_S;
      default: return K_LOD;
    }
  }
  switch (typeWords(t)) {
    case 1: return local ? K_LOD1_L : K_LOD1;
    case 2: return local ? K_LOD2_L : K_LOD2;
    case 4: return local ? K_LOD4_L : K_LOD4;
    default: return K_LOD;
  }
}

uint16_t specialisedArith(uint8_t op, uint8_t t) {
  if (t < T_INTEGER || t > T_DOUBLE) return K_ARITH;
  return static_cast<uint16_t>(K_ADD_I + 4 * (t - T_INTEGER) + (op - OP_ADD));
}

uint16_t specialisedCompare(uint8_t op, uint8_t t) {
  if (t == T_INTEGER) return static_cast<uint16_t>(K_EQL_I + (op - OP_EQL));
  if (t == T_LONG) return static_cast<uint16_t>(K_EQL_L + (op - OP_EQL));
  if (t == T_REAL) return static_cast<uint16_t>(K_EQL_R + (op - OP_EQL));
  if (t == T_DOUBLE) return static_cast<uint16_t>(K_EQL_D + (op - OP_EQL));
  return K_CMP;
}

uint16_t specialisedConversion(uint8_t op, uint8_t t, uint8_t r) {
  static constexpr uint16_t kTop[4][5] = {
      // to:  -   Integer  Long     Real     Double
      {K_CONV, K_CONV, K_ITO_L, K_ITO_R, K_ITO_D},  // from Integer
      {K_CONV, K_LTO_I, K_CONV, K_LTO_R, K_LTO_D},  // from Long
      {K_CONV, K_RTO_I, K_RTO_L, K_CONV, K_RTO_D},  // from Real
      {K_CONV, K_DTO_I, K_DTO_L, K_DTO_R, K_CONV},  // from Double
  };
  // the value under the top value (the left operand of a mixed operator)
  static constexpr uint16_t kUnder[4][5] = {
      {K_CONV, K_CONV, K_ITO_L_U, K_ITO_R_U, K_ITO_D_U},
      {K_CONV, K_LTO_I_U, K_CONV, K_LTO_R_U, K_LTO_D_U},
      {K_CONV, K_RTO_I_U, K_RTO_L_U, K_CONV, K_RTO_D_U},
      {K_CONV, K_DTO_I_U, K_DTO_L_U, K_DTO_R_U, K_CONV},
  };
  if (t < T_INTEGER || t > T_DOUBLE) return K_CONV;
  return (r & R_INDIRECT) ? kUnder[op - OP_ITO][t] : kTop[op - OP_ITO][t];
}

// Words a plain push (global or local) moves; 0 for any other kind.
int plainPushWords(uint16_t kind) {
  switch (kind) {
    case K_STO1: case K_STO1_L: return 1;
    case K_STO2: case K_STO2_L: return 2;
    case K_STO4: case K_STO4_L: return 4;
    default: return 0;
  }
}

// Position of an operator among the fused kinds (the order of the P2 and P1
// rows in decode.h), and the words of its operands; -1 when it does not fuse.
int fusedIndex(uint16_t kind, int* words) {
  int i = -1;
  if (kind >= K_ADD_I && kind <= K_DIV_I) i = kind - K_ADD_I;
  else if (kind == K_AND) i = 4;
  else if (kind == K_OR) i = 5;
  else if (kind >= K_EQL_I && kind <= K_GEQ_I) i = 6 + (kind - K_EQL_I);
  else if (kind >= K_ADD_L && kind <= K_DIV_L) i = 12 + (kind - K_ADD_L);
  else if (kind >= K_EQL_L && kind <= K_GEQ_L) i = 16 + (kind - K_EQL_L);
  else if (kind >= K_ADD_R && kind <= K_DIV_R) i = 22 + (kind - K_ADD_R);
  else if (kind >= K_EQL_R && kind <= K_GEQ_R) i = 26 + (kind - K_EQL_R);
  else if (kind >= K_ADD_D && kind <= K_DIV_D) i = 32 + (kind - K_ADD_D);
  else if (kind >= K_EQL_D && kind <= K_GEQ_D) i = 36 + (kind - K_EQL_D);
  *words = i < 0 ? 0 : i < 12 ? 1 : i < 32 ? 2 : 4;
  return i;
}
static_assert(K_P2_GEQ_D - K_P2_ADD_I == 41 && K_P1_GEQ_D - K_P1_ADD_I == 41);

// The plain store kind of a plain push kind (K_STO1 -> K_LOD1 ...).
uint16_t matchingLod(uint16_t pushKind) {
  switch (pushKind) {
    case K_STO1: return K_LOD1;
    case K_STO1_L: return K_LOD1_L;
    case K_STO2: return K_LOD2;
    case K_STO2_L: return K_LOD2_L;
    case K_STO4: return K_LOD4;
    case K_STO4_L: return K_LOD4_L;
    default: return K_END;
  }
}

// FOR's NEXT as the compiler lays it out, every instruction a statement:
// STO v, STO step, ADD|SUB, LOD v, STO v, STO limit, GTR|LSS, JZ, all of the
// loop's type and with plain or local addressing.
bool fuseNext(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  if (i + 8 > size) return false;
  const DecodedOp* o = &ops[i];
  for (int k = 0; k < 8; ++k) {
    if (o[k].chained()) return false;
  }
  uint8_t t = o[0].type();
  int words = plainPushWords(o[0].kind);
  if (words == 0 || (t != T_INTEGER && t != T_LONG && t != T_REAL && t != T_DOUBLE)) return false;
  if (plainPushWords(o[1].kind) != words || o[1].type() != t ||
      o[5].type() != t || plainPushWords(o[5].kind) != words) {
    return false;
  }
  if (o[3].kind != matchingLod(o[0].kind) || o[3].operand != o[0].operand || o[3].type() != t ||
      o[4].kind != o[0].kind || o[4].operand != o[0].operand || o[4].type() != t) {
    return false;
  }
  if (o[2].opcode() != OP_ADD && o[2].opcode() != OP_SUB) return false;
  bool up = o[2].opcode() == OP_ADD;
  if (o[2].type() != t || o[6].type() != t || o[6].opcode() != (up ? OP_GTR : OP_LSS) ||
      o[7].kind != K_JZ) {
    return false;
  }
  int row = t == T_INTEGER ? 0 : t == T_LONG ? 1 : t == T_REAL ? 2 : 3;
  bool globals = o[0].localMask == 0 && o[1].localMask == 0 && o[5].localMask == 0;
  ops[i].kind = static_cast<uint16_t>((globals && row < 2 ? K_NEXT_I_UP_G : K_NEXT_I_UP) + 2 * row + (up ? 0 : 1));
  return true;
}
static_assert(K_NEXT_L_DOWN_G - K_NEXT_I_UP_G == 3);
static_assert(K_NEXT_D_DOWN - K_NEXT_I_UP == 7);

// Position of an arithmetic operator among the assignment kinds (the order
// of the P2S and P1S rows in decode.h) and the words of its operands; -1
// when it has none.
int assignIndex(uint16_t kind, int* words) {
  int i = -1;
  if (kind >= K_ADD_I && kind <= K_DIV_I) i = kind - K_ADD_I;
  else if (kind == K_AND) i = 4;
  else if (kind == K_OR) i = 5;
  else if (kind >= K_ADD_L && kind <= K_DIV_L) i = 6 + (kind - K_ADD_L);
  else if (kind >= K_ADD_R && kind <= K_DIV_R) i = 10 + (kind - K_ADD_R);
  else if (kind >= K_ADD_D && kind <= K_DIV_D) i = 14 + (kind - K_ADD_D);
  *words = i < 0 ? 0 : i < 6 ? 1 : i < 14 ? 2 : 4;
  return i;
}
static_assert(K_P2S_DIV_D - K_P2S_ADD_I == 17 && K_P1S_DIV_D - K_P1S_ADD_I == 17);
static_assert(K_P3S_DIVDIV_D - K_P3S_ADDADD_I == 63);
static_assert(K_P2CS_DIV_D - K_P2CS_ADD_L == 11 && K_P1CS_DIV_D - K_P1CS_ADD_L == 11);

// A plain store (global variable or local) of `words` words; a store into
// scratch words (a function's result) too when the fused op looks after
// them (the assignments of one and two operators do not: the test would
// cost every one of them).
bool isPlainStore(const DecodedOp& op, int words, bool scratch = true) {
  switch (op.kind) {
    case K_LOD1: case K_LOD1_L: return words == 1;
    case K_LOD2: case K_LOD2_L: return words == 2;
    case K_LOD4: case K_LOD4_L: return words == 4;
    case K_LOD1_S: return scratch && words == 1;
    case K_LOD2_S: return scratch && words == 2;
    case K_LOD4_S: return scratch && words == 4;
    default: return false;
  }
}

// The conversion of an Integer into the type of an assignment operator
// (Long, Real, Double: index 6 and up), or K_END.
uint16_t integerConversionFor(int assign) {
  return assign < 6 ? K_END : assign < 10 ? K_ITO_L : assign < 14 ? K_ITO_R : K_ITO_D;
}

// Assignments of one operator: push a, push b, op, store (P2S) and with an
// Integer b converted first (P2CS); push b, op, store with the left operand
// already pushed (P1S, P1CS). All but the store chained.
bool fuseAssignment(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  const DecodedOp* o = &ops[i];
  int words = plainPushWords(o[0].kind);
  if (words == 0 || i + 3 >= size) return false;
  auto chainedTo = [&](int k) {
    for (int j = 0; j < k; ++j) {
      if (!o[j].chained()) return false;
    }
    return true;
  };
  int opWords = 0;
  // push a, push b, op1, push c, op2, store: one type, no AND or OR
  if (i + 5 < size && chainedTo(5) && plainPushWords(o[1].kind) == words &&
      plainPushWords(o[3].kind) == words && isPlainStore(o[5], words, false)) {
    int words2 = 0;
    int k1 = assignIndex(o[2].kind, &opWords), k2 = assignIndex(o[4].kind, &words2);
    auto row = [](int k) { return k < 6 ? 0 : (k - 2) / 4; };  // I, L, R, D
    auto column = [](int k) { return k < 6 ? k : (k - 2) % 4; };  // ADD, SUB, MUL, DIV
    if (k1 >= 0 && k2 >= 0 && opWords == words && words2 == words && row(k1) == row(k2) &&
        column(k1) < 4 && column(k2) < 4) {
      ops[i].kind = static_cast<uint16_t>(K_P3S_ADDADD_I + 16 * row(k1) + 4 * column(k1) + column(k2));
      return true;
    }
  }
  // push b, op, store
  int k = assignIndex(o[1].kind, &opWords);
  if (k >= 0 && opWords == words && chainedTo(2) && isPlainStore(o[2], words, false)) {
    ops[i].kind = static_cast<uint16_t>(K_P1S_ADD_I + k);
    return true;
  }
  // push Integer b, convert, op, store
  if (words == 1 && i + 4 < size) {
    k = assignIndex(o[2].kind, &opWords);
    if (k >= 6 && o[1].kind == integerConversionFor(k) && chainedTo(3) &&
        isPlainStore(o[3], opWords, false)) {
      ops[i].kind = static_cast<uint16_t>(K_P1CS_ADD_L + (k - 6));
      return true;
    }
  }
  // push a, push b, op, store
  k = assignIndex(o[2].kind, &opWords);
  if (k >= 0 && opWords == words && plainPushWords(o[1].kind) == words && chainedTo(3) &&
      isPlainStore(o[3], words, false)) {
    ops[i].kind = static_cast<uint16_t>(K_P2S_ADD_I + k);
    return true;
  }
  // push a, push Integer b, convert, op, store
  if (i + 4 < size && plainPushWords(o[1].kind) == 1 && o[1].type() == T_INTEGER) {
    k = assignIndex(o[3].kind, &opWords);
    if (k >= 6 && opWords == words && o[2].kind == integerConversionFor(k) && chainedTo(4) &&
        isPlainStore(o[4], words, false)) {
      ops[i].kind = static_cast<uint16_t>(K_P2CS_ADD_L + (k - 6));
      return true;
    }
  }
  return false;
}

// push a, convert (to a wider type), store; the push chained, the
// conversion chained or not (a function's RETURN ends a statement there).
bool fuseConvertingStore(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  const DecodedOp* o = &ops[i];
  int words = plainPushWords(o[0].kind);
  if (words == 0 || i + 2 >= size || !o[0].chained()) return false;
  static constexpr struct {
    uint16_t conversion;
    int from, to;
    uint16_t fused;
  } kConversions[] = {{K_ITO_L, 1, 2, K_PCS_ITO_L}, {K_ITO_R, 1, 2, K_PCS_ITO_R},
                      {K_ITO_D, 1, 4, K_PCS_ITO_D}, {K_LTO_R, 2, 2, K_PCS_LTO_R},
                      {K_LTO_D, 2, 4, K_PCS_LTO_D}, {K_RTO_D, 2, 4, K_PCS_RTO_D}};
  for (const auto& c : kConversions) {
    if (o[1].kind == c.conversion && words == c.from && isPlainStore(o[2], c.to)) {
      ops[i].kind = c.fused;
      return true;
    }
  }
  return false;
}

// push a, push b, convert a (under b) to b's type, operator, store; all but
// the store chained.
bool fuseLeftConversion(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  const DecodedOp* o = &ops[i];
  if (i + 4 >= size || !o[0].chained() || !o[1].chained() || !o[2].chained() || !o[3].chained()) {
    return false;
  }
  static constexpr struct {
    uint16_t conversion;
    int from, to;
    uint16_t fused;
  } kConversions[] = {{K_ITO_L_U, 1, 2, K_P2US_ADD_IL}, {K_ITO_R_U, 1, 2, K_P2US_ADD_IR},
                      {K_ITO_D_U, 1, 4, K_P2US_ADD_ID}, {K_LTO_R_U, 2, 2, K_P2US_ADD_LR},
                      {K_LTO_D_U, 2, 4, K_P2US_ADD_LD}, {K_RTO_D_U, 2, 4, K_P2US_ADD_RD}};
  for (const auto& c : kConversions) {
    if (o[2].kind != c.conversion || plainPushWords(o[0].kind) != c.from ||
        plainPushWords(o[1].kind) != c.to) {
      continue;
    }
    int words = 0;
    int k = assignIndex(o[3].kind, &words);  // the operator of the target type
    uint16_t target = c.conversion == K_ITO_L_U ? T_LONG
                      : (c.conversion == K_ITO_R_U || c.conversion == K_LTO_R_U) ? T_REAL
                                                                                 : T_DOUBLE;
    if (k < 6 || o[3].type() != target || !isPlainStore(o[4], c.to)) return false;
    ops[i].kind = static_cast<uint16_t>(c.fused + (k - 6) % 4);
    return true;
  }
  return false;
}
static_assert(K_P2US_DIV_RD - K_P2US_ADD_IL == 23 && K_P2C_DIV_D - K_P2C_ADD_L == 11);

// Words of an array element push or store kind; 0 for any other kind.
int elementWords(uint16_t kind, bool store) {
  switch (kind) {
    case K_STO1_A: return store ? 0 : 1;
    case K_STO2_A: return store ? 0 : 2;
    case K_STO4_A: return store ? 0 : 4;
    case K_LOD1_A: return store ? 1 : 0;
    case K_LOD2_A: return store ? 2 : 0;
    case K_LOD4_A: return store ? 4 : 0;
    default: return 0;
  }
}

// Array elements: push a subscript, ARR, push the element (an element read);
// push b, op, store into the element whose offset lies under the operands.
bool fuseElement(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  const DecodedOp* o = &ops[i];
  int words = plainPushWords(o[0].kind);
  if (words == 0 || i + 1 >= size || !o[0].chained()) return false;
  // push b, store into the element (the subscript's statement ended before)
  if (elementWords(o[1].kind, true) == words) {
    ops[i].kind = static_cast<uint16_t>(words == 1 ? K_P1_ESTORE1 : words == 2 ? K_P1_ESTORE2 : K_P1_ESTORE4);
    return true;
  }
  if (i + 2 >= size || !o[1].chained()) return false;
  if (words == 1 && o[1].kind == K_NEG_I && o[2].kind == K_LOD1_A) {
    ops[i].kind = K_P1N_ESTORE1;
    return true;
  }
  if (words == 1 && o[1].kind == K_ARR1) {
    int element = elementWords(o[2].kind, false);
    if (element == 0) return false;
    if (element == 1 && o[2].chained() && i + 3 < size) {
      if (isPlainStore(o[3], 1)) {
        ops[i].kind = K_P1_ELEM1S;
        return true;
      }
      if (o[3].kind == K_JZ) {
        ops[i].kind = K_P1_ELEM1J;
        return true;
      }
    }
    ops[i].kind = static_cast<uint16_t>(element == 1 ? K_P1_ELEM1 : element == 2 ? K_P1_ELEM2 : K_P1_ELEM4);
    return true;
  }
  int opWords = 0;
  int k = assignIndex(o[1].kind, &opWords);
  if (k < 0 || opWords != words || elementWords(o[2].kind, true) != words) return false;
  ops[i].kind = static_cast<uint16_t>(K_P1SA_ADD_I + k);
  return true;
}
static_assert(K_P1SA_DIV_D - K_P1SA_ADD_I == 17);

// A(s) = A(s) op b of a one-dimensional array, as the compiler lays it out:
// STO s, ARR d, STO s, ARR d, STO A (element), STO b, op, LOD A, all but the
// last chained, or the first ARR too (the compiler ends a statement after
// the target's subscript).
bool fuseElementUpdate(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  if (i + 8 > size) return false;
  const DecodedOp* o = &ops[i];
  for (int k = 0; k < 7; ++k) {
    if (!o[k].chained() && k != 1) return false;
  }
  if (plainPushWords(o[0].kind) != 1 || o[2].kind != o[0].kind || o[2].operand != o[0].operand ||
      o[1].kind != K_ARR1 || o[3].kind != K_ARR1 || o[3].operand != o[1].operand) {
    return false;
  }
  int words = elementWords(o[4].kind, false);
  int opWords = 0;
  int k = assignIndex(o[6].kind, &opWords);
  if (words == 0 || k < 0 || opWords != words || plainPushWords(o[5].kind) != words ||
      elementWords(o[7].kind, true) != words || o[7].operand != o[4].operand) {
    return false;
  }
  ops[i].kind = static_cast<uint16_t>(K_AU_ADD_I + k);
  return true;
}
static_assert(K_AU_DIV_D - K_AU_ADD_I == 17);

// A subscript of the form a + b or a - b (Integers, plain or local pushes)
// for a one-dimensional array: the offset alone (a target's subscript, whose
// statement ends there), or with the push of the element.
bool fuseSubscriptExpression(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  const DecodedOp* o = &ops[i];
  if (plainPushWords(o[0].kind) != 1 || plainPushWords(o[1].kind) != 1 || i + 3 >= size ||
      !o[0].chained() || !o[1].chained() || !o[2].chained() ||
      (o[2].kind != K_ADD_I && o[2].kind != K_SUB_I) || o[3].kind != K_ARR1) {
    return false;
  }
  int sub = o[2].kind == K_SUB_I ? 1 : 0;
  int value = i + 5 < size && o[4].chained() ? plainPushWords(o[4].kind) : 0;
  if (value != 0 && elementWords(o[5].kind, true) == value) {  // A(a + b) = v
    ops[i].kind = static_cast<uint16_t>(value == 1 ? K_ASX1 : value == 2 ? K_ASX2 : K_ASX4);
    return true;
  }
  if (!o[3].chained()) {
    ops[i].kind = static_cast<uint16_t>(K_P2_ARR1_ADD + sub);
    return true;
  }
  if (i + 4 >= size) return false;
  int element = elementWords(o[4].kind, false);
  if (element == 0) return false;
  int row = element == 1 ? 0 : element == 2 ? 1 : 2;
  ops[i].kind = static_cast<uint16_t>(K_P2_ELEM1_ADD + 2 * row + sub);
  return true;
}
static_assert(K_P2_ELEM4_SUB - K_P2_ELEM1_ADD == 5 && K_P2_ARR1_SUB - K_P2_ARR1_ADD == 1);
static_assert(K_CJ_GEQ_I - K_CJ_EQL_I == 5);
static_assert(K_JMPJ_GEQ_L - K_JMPJ_EQL_I == 11 && K_P2J_GEQ_L - K_P2J_EQL_I == 11 &&
              K_P2JG_GEQ_L - K_P2JG_EQL_I == 11 && K_JMPJG_GEQ_L - K_JMPJG_EQL_I == 11);

// A(s) = b of a one-dimensional array: STO s, ARR d, STO b, [NEG,] LOD A,
// all but the last chained, or the ARR too (the compiler ends a statement
// after the target's subscript).
bool fuseElementAssignment(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  const DecodedOp* o = &ops[i];
  if (plainPushWords(o[0].kind) != 1 || i + 3 >= size || !o[0].chained() || o[1].kind != K_ARR1) {
    return false;
  }
  int words = plainPushWords(o[2].kind);
  if (words == 0 || !o[2].chained()) return false;
  if (elementWords(o[3].kind, true) == words) {
    ops[i].kind = static_cast<uint16_t>(words == 1 ? K_AS1 : words == 2 ? K_AS2 : K_AS4);
    return true;
  }
  if (words == 1 && i + 4 < size && o[3].kind == K_NEG_I && o[3].chained() && o[4].kind == K_LOD1_A) {
    ops[i].kind = K_ASN1;
    return true;
  }
  // A(s) = B(a + b): the value an element read at a subscript expression
  if (words == 1 && i + 7 < size && plainPushWords(o[3].kind) == 1 && o[3].chained() &&
      (o[4].kind == K_ADD_I || o[4].kind == K_SUB_I) && o[4].chained() && o[5].kind == K_ARR1 &&
      o[5].chained() && elementWords(o[6].kind, false) == 1 && o[6].chained() &&
      o[7].kind == K_LOD1_A) {
    ops[i].kind = K_AEX1;
    return true;
  }
  return false;
}

// IF A(s) rel B(t) THEN, Integer elements of one-dimensional arrays: STO s,
// ARR, STO A, then STO t, ARR, STO B or STO a, STO b, ADD|SUB, ARR, STO B,
// then the comparison and its JZ, all chained but the JZ.
bool fuseElementComparison(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  const DecodedOp* o = &ops[i];
  auto elementRead = [&](uint32_t k) {  // push s, ARR1, push the element (1 word)
    return k + 2 < size && plainPushWords(o[k - i].kind) == 1 && o[k - i + 1].kind == K_ARR1 &&
           elementWords(o[k - i + 2].kind, false) == 1 && o[k - i].chained() &&
           o[k - i + 1].chained() && o[k - i + 2].chained();
  };
  auto compareJump = [&](uint32_t k) {
    return k + 1 < size && o[k - i].kind >= K_EQL_I && o[k - i].kind <= K_GEQ_I && o[k - i].chained() &&
           o[k - i + 1].kind == K_JZ;
  };
  if (!elementRead(i)) return false;
  if (elementRead(i + 3) && compareJump(i + 6)) {
    ops[i].kind = static_cast<uint16_t>(K_ECJ_EQL + (o[6].kind - K_EQL_I));
    return true;
  }
  if (i + 9 < size && plainPushWords(o[3].kind) == 1 && plainPushWords(o[4].kind) == 1 &&
      o[3].chained() && o[4].chained() && (o[5].kind == K_ADD_I || o[5].kind == K_SUB_I) &&
      o[5].chained() && o[6].kind == K_ARR1 && o[6].chained() && elementWords(o[7].kind, false) == 1 &&
      o[7].chained() && compareJump(i + 8)) {
    ops[i].kind = static_cast<uint16_t>(K_ECXJ_EQL + (o[8].kind - K_EQL_I));
    return true;
  }
  return false;
}
static_assert(K_ECJ_GEQ - K_ECJ_EQL == 5 && K_ECXJ_GEQ - K_ECXJ_EQL == 5);

// Fuses the chained pushes at i with the operator after them.
void fuse(std::vector<DecodedOp>& ops, uint32_t i, uint32_t size) {
  if (ops[i].kind == K_FUN && ops[i].chained() && i + 1 < size && ops[i + 1].operand == 0 &&
      ops[i + 1].flags() == 0) {
    switch (plainPushWords(ops[i + 1].kind)) {
      case 1: ops[i].kind = K_FUN_PUSH1; return;
      case 2:
        ops[i].kind = ops[i + 1].chained() && i + 2 < size && ops[i + 2].kind == K_RTO_D &&
                              ops[i + 1].type() == T_REAL
                          ? K_FUN_PUSH2_RTO_D
                          : K_FUN_PUSH2;
        return;
      case 4: ops[i].kind = K_FUN_PUSH4; return;
      default: return;
    }
  }
  if (ops[i].kind == K_STO1 && ops[i].chained() && i + 1 < size && ops[i + 1].kind == K_CALL) {
    ops[i].kind = K_P1_CALL;
    return;
  }
  if (ops[i].kind >= K_EQL_I && ops[i].kind <= K_GEQ_I && ops[i].chained() && i + 1 < size &&
      ops[i + 1].kind == K_JZ) {
    ops[i].kind = static_cast<uint16_t>(K_CJ_EQL_I + (ops[i].kind - K_EQL_I));
    return;
  }
  if (fuseNext(ops, i, size)) return;
  if (fuseElementComparison(ops, i, size)) return;
  if (fuseSubscriptExpression(ops, i, size)) return;
  if (fuseLeftConversion(ops, i, size)) return;
  if (fuseConvertingStore(ops, i, size)) return;
  if (fuseAssignment(ops, i, size)) return;
  if (fuseElementUpdate(ops, i, size)) return;
  if (fuseElementAssignment(ops, i, size)) return;
  if (fuseElement(ops, i, size)) return;
  DecodedOp& first = ops[i];
  int words = plainPushWords(first.kind);
  if (words == 0 || !first.chained() || i + 1 >= size) return;
  const DecodedOp& second = ops[i + 1];
  int opWords = 0;
  // push a, push Integer b, convert b, operator
  if (words >= 2 && second.chained() && plainPushWords(second.kind) == 1 &&
      second.type() == T_INTEGER && i + 3 < size && ops[i + 2].chained()) {
    int k = assignIndex(ops[i + 3].kind, &opWords);
    if (k >= 6 && opWords == words && ops[i + 2].kind == integerConversionFor(k)) {
      first.kind = static_cast<uint16_t>(K_P2C_ADD_L + (k - 6));
      return;
    }
  }
  if (plainPushWords(second.kind) == words && second.chained() && i + 2 < size) {
    const DecodedOp& third = ops[i + 2];
    if (third.chained() && i + 3 < size && ops[i + 3].kind == K_JZ) {
      static constexpr struct {
        uint16_t first;
        int words;
        uint16_t fused;
      } kCompares[] = {{K_EQL_I, 1, K_P2J_EQL_I}, {K_EQL_L, 2, K_P2J_EQL_L},
                       {K_EQL_R, 2, K_P2J_EQL_R}, {K_EQL_D, 4, K_P2J_EQL_D}};
      for (const auto& c : kCompares) {
        if (third.kind >= c.first && third.kind < c.first + 6 && words == c.words) {
          first.kind = static_cast<uint16_t>(c.fused + (third.kind - c.first));
          bool globals = first.localMask == 0 && second.localMask == 0;
          if (globals && first.kind <= K_P2J_GEQ_L) {
            first.kind = static_cast<uint16_t>(K_P2JG_EQL_I + (first.kind - K_P2J_EQL_I));
          }
          return;
        }
      }
    }
    int k = fusedIndex(third.kind, &opWords);
    if (k >= 0 && opWords == words) {
      first.kind = static_cast<uint16_t>(K_P2_ADD_I + k);
      return;
    }
  }
  if (words == 1 && second.kind == K_ARR1) {
    first.kind = K_P1_ARR1;
    return;
  }
  if (words == 1 && second.kind == K_CAT) {
    first.kind = second.chained() && i + 2 < size && ops[i + 2].kind == K_LOD_STR ? K_P1_CAT_STR : K_P1_CAT;
    return;
  }
  int k = fusedIndex(second.kind, &opWords);
  if (k >= 0 && opWords == words) first.kind = static_cast<uint16_t>(K_P1_ADD_I + k);
}

}  // namespace

DecodedOp DecodedCode::decode(PcodeInstruction ins, bool specialise) {
  DecodedOp d;
  d.code = ins.code;
  d.typeFlags = ins.typeFlags;
  d.operand = ins.operand();
  d.localMask = static_cast<int8_t>((ins.flags() & R_LOCAL) ? -1 : 0);
  uint8_t op = ins.opcode();
  uint8_t t = ins.type();
  uint8_t r = ins.flags();
  d.kind = genericKind(op);
  if (specialise) {
    switch (op) {
      case OP_STO: d.kind = specialisedSto(t, r); break;
      case OP_LOD: d.kind = specialisedLod(t, r, d.operand); break;
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV:
        d.kind = specialisedArith(op, t);
        break;
      case OP_EQL: case OP_NEQ: case OP_LSS: case OP_LEQ: case OP_GTR: case OP_GEQ:
        d.kind = specialisedCompare(op, t);
        break;
      case OP_ITO: case OP_LTO: case OP_RTO: case OP_DTO:
        d.kind = specialisedConversion(op, t, r);
        break;
      case OP_NEG:
        if (t == T_INTEGER) d.kind = K_NEG_I;
        if (t == T_LONG) d.kind = K_NEG_L;
        break;
      case OP_ARR:
        // checks the dimension count itself; reads the descriptor's words
        // without wrapping their indices
        if (r == 0 && d.operand <= 0xFFFC) d.kind = K_ARR1;
        break;
      default: break;
    }
  }
  bool computesIndex = op == OP_LOD || op == OP_STO || op == OP_NLL || op == OP_MOV || op == OP_ARR;
  if (op == OP_REG) {
    d.regSource = REG_RECORDED;
  } else if (computesIndex && r != 0) {
    bool specialisedLocal = d.kind >= K_STO1 && d.kind != K_STO1_A && d.kind != K_LOD1_A &&
                            r == R_LOCAL;  // (fused kinds start from these)
    d.regSource = specialisedLocal ? REG_OPERAND_FRAME : REG_RECORDED;
  }
  return d;
}

void DecodedCode::rebuild(const CodeArea& code, bool specialise, RuntimeLibrary& library) {
  size_ = code.size();
  ops_.assign(kOpsEnd + 1, DecodedOp{});
  for (uint32_t i = 0; i < size_; ++i) {
    ops_[i] = decode(code[i], specialise);
  }
  if (specialise) {
    for (uint32_t i = 0; i < size_; ++i) fuse(ops_, i, size_);
  }
  realFunctions_.fill(nullptr);
  for (uint32_t i = 0; i < size_; ++i) {
    DecodedOp& op = ops_[i];
    if ((op.kind != K_FUN_PUSH2 && op.kind != K_FUN_PUSH2_RTO_D) || op.operand > 0xFF) continue;
    RuntimeLibrary::RealFunction f = library.realFunction(op.operand);
    if (!f) continue;
    realFunctions_[op.operand] = f;
    op.kind = op.kind == K_FUN_PUSH2 ? K_FUN_REAL_PUSH2 : K_FUN_REAL_PUSH2_RTO_D;
  }
  library_ = &library;
  // A JMP to an Integer or Long comparison and its JZ, once those are fused.
  if (specialise) {
    for (uint32_t i = 0; i < size_; ++i) {
      DecodedOp& op = ops_[i];
      if (op.kind != K_JMP || op.chained() || op.operand >= size_) continue;
      uint16_t target = ops_[op.operand].kind;
      if (target >= K_P2J_EQL_I && target <= K_P2J_GEQ_L) {
        op.kind = static_cast<uint16_t>(K_JMPJ_EQL_I + (target - K_P2J_EQL_I));
      } else if (target >= K_P2JG_EQL_I && target <= K_P2JG_GEQ_L) {
        op.kind = static_cast<uint16_t>(K_JMPJG_EQL_I + (target - K_P2JG_EQL_I));
      }
    }
  }
  generation_ = code.generation();
  specialised_ = specialise;
}

}  // namespace corvane
