// The interpreter's decoded copy of the code area.
//
// The code area stays the truth: the interpreter decodes it into one
// DecodedOp per instruction, at the same instruction number, before a run
// when the code area has changed since the last decode (CodeArea's
// generation). A decoded op keeps the instruction's bytes and adds a handler
// kind chosen from the opcode, the type and the flags, so that the common
// forms (an Integer pushed from a global, a Long added, ...) run without
// looking at t and r again. Every kind behaves exactly as the generic form
// of its opcode; the tests run every case with and without specialisation.
//
// Because the numbering is one to one, jumps, return numbers, PAR skipping
// and REG's look at the instruction before it work on decoded ops as they do
// on instructions. Fused kinds run a sequence of instructions in the shapes
// the compiler lays out (push, push, operator; an assignment of one or two
// operators, of mixed types; a comparison and its JZ; an array element
// read, store, update or comparison, with a subscript a + b; FOR's NEXT;
// CALL with the push of its return number; FUN and the push of its result)
// as one handler at the sequence's first instruction: a push, the FUN, a
// comparison, or a JMP that runs the comparison and JZ it lands on. The
// instructions after it keep their own ops, so a jump into the middle of
// the sequence still behaves, and the statement end after the sequence's
// last instruction happens as usual. A fused op
//   * does all of its instructions or none: without room on the stack, on a
//     floating-point error, a subscript out of range or anything else out of
//     the ordinary it hands over to the instructions one by one, from the
//     first, so that every error comes from its own instruction and leaves
//     the state that instruction leaves;
//   * spans statement ends inside it (NEXT's eight statements, the target
//     subscript of an element assignment or update, the conversion of a
//     RETURN, a JMP to its comparison) only when none of them would run the
//     message check or keep scratch-word temporaries; their countdown ticks
//     all at once;
//   * keeps its intermediate values in registers, not in the stack words
//     below the stack pointer, which hold no value once popped (compiled code
//     never reads them); it reads its operands where the instructions would;
//   * writes no temporary whose text nothing reads (a concatenation stored
//     into a variable goes straight to the string space).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vm/hooks.h"
#include "vm/image.h"
#include "vm/pcode.h"

namespace corvane {

// Handler kinds. X-macro, so that the enum and the interpreter's table of
// handlers cannot fall out of order.
#define CORVANE_OP_KINDS(X)                                                        \
  /* Generic forms: the full rules of each opcode. */                             \
  X(K_END) /* ERR, DATA, STOP, above 39, and the ops past the code */             \
  X(K_NOP) /* NOP, PAR, BTO */                                                    \
  X(K_LOD) X(K_STO) X(K_ARITH) X(K_CONV) X(K_NEG) X(K_CMP) X(K_CAT) X(K_ARR)     \
  X(K_PRO) X(K_FUN) X(K_AND) X(K_OR) X(K_NOT) X(K_JMP) X(K_JZ) X(K_CALL)         \
  X(K_RET) X(K_SP) X(K_MOV) X(K_LINE) X(K_REG) X(K_NLL) X(K_REC)                 \
  /* Specialised forms. _L: relative to the frame pointer (local flag only). */   \
  X(K_STO1) X(K_STO1_L)       /* push the word at the index */                   \
  X(K_STO2) X(K_STO2_L)       /* push two words */                               \
  X(K_STO4) X(K_STO4_L)       /* push four words */                              \
  X(K_STO_IDX) X(K_STO_IDX_L) /* push the index itself (Address; local Reference) */ \
  X(K_LOD1) X(K_LOD1_L) X(K_LOD2) X(K_LOD2_L) X(K_LOD4) X(K_LOD4_L)              \
  X(K_LOD1_S)                 /* one word into a scratch word 0..3 */            \
  X(K_LOD2_S) X(K_LOD4_S)     /* two and four words from a scratch word on */    \
  X(K_LOD_STR)                /* a string into a variable, plain or local */    \
  X(K_ADD_I) X(K_SUB_I) X(K_MUL_I) X(K_DIV_I)                                    \
  X(K_ADD_L) X(K_SUB_L) X(K_MUL_L) X(K_DIV_L)                                    \
  X(K_ADD_R) X(K_SUB_R) X(K_MUL_R) X(K_DIV_R)                                    \
  X(K_ADD_D) X(K_SUB_D) X(K_MUL_D) X(K_DIV_D)                                    \
  X(K_EQL_I) X(K_NEQ_I) X(K_LSS_I) X(K_LEQ_I) X(K_GTR_I) X(K_GEQ_I)              \
  X(K_EQL_L) X(K_NEQ_L) X(K_LSS_L) X(K_LEQ_L) X(K_GTR_L) X(K_GEQ_L)              \
  X(K_EQL_R) X(K_NEQ_R) X(K_LSS_R) X(K_LEQ_R) X(K_GTR_R) X(K_GEQ_R)              \
  X(K_EQL_D) X(K_NEQ_D) X(K_LSS_D) X(K_LEQ_D) X(K_GTR_D) X(K_GEQ_D)              \
  /* conversions of the top value (r = 0) */                                     \
  X(K_ITO_L) X(K_ITO_R) X(K_ITO_D) X(K_LTO_I) X(K_LTO_R) X(K_LTO_D)              \
  X(K_RTO_I) X(K_RTO_L) X(K_RTO_D) X(K_DTO_I) X(K_DTO_L) X(K_DTO_R)              \
  /* conversions of the value under the top value (r = indirect) */             \
  X(K_ITO_L_U) X(K_ITO_R_U) X(K_ITO_D_U) X(K_LTO_I_U) X(K_LTO_R_U) X(K_LTO_D_U)  \
  X(K_RTO_I_U) X(K_RTO_L_U) X(K_RTO_D_U) X(K_DTO_I_U) X(K_DTO_L_U) X(K_DTO_R_U)  \
  X(K_NEG_I) X(K_NEG_L)                                                           \
  /* 1-dimensional ARR without flags */                                           \
  X(K_ARR1)                                                                       \
  /* one word of an array element (arraycode flag only) */                        \
  X(K_STO1_A) X(K_LOD1_A)                                                         \
  /* two and four words of a numeric array element (arraycode flag only) */       \
  X(K_STO2_A) X(K_STO4_A) X(K_LOD2_A) X(K_LOD4_A)                                 \
  /* Fused: push a, push b, operator (P2) and push b, operator (P1), the */       \
  /* pushes plain or local. At the first instruction; the others keep theirs. */  \
  X(K_P2_ADD_I) X(K_P2_SUB_I) X(K_P2_MUL_I) X(K_P2_DIV_I) X(K_P2_AND_I)         \
  X(K_P2_OR_I) X(K_P2_EQL_I) X(K_P2_NEQ_I) X(K_P2_LSS_I) X(K_P2_LEQ_I)          \
  X(K_P2_GTR_I) X(K_P2_GEQ_I) X(K_P2_ADD_L) X(K_P2_SUB_L) X(K_P2_MUL_L)         \
  X(K_P2_DIV_L) X(K_P2_EQL_L) X(K_P2_NEQ_L) X(K_P2_LSS_L) X(K_P2_LEQ_L)         \
  X(K_P2_GTR_L) X(K_P2_GEQ_L) X(K_P2_ADD_R) X(K_P2_SUB_R) X(K_P2_MUL_R)         \
  X(K_P2_DIV_R) X(K_P2_EQL_R) X(K_P2_NEQ_R) X(K_P2_LSS_R) X(K_P2_LEQ_R)         \
  X(K_P2_GTR_R) X(K_P2_GEQ_R) X(K_P2_ADD_D) X(K_P2_SUB_D) X(K_P2_MUL_D)         \
  X(K_P2_DIV_D) X(K_P2_EQL_D) X(K_P2_NEQ_D) X(K_P2_LSS_D) X(K_P2_LEQ_D)         \
  X(K_P2_GTR_D) X(K_P2_GEQ_D)                                                   \
  X(K_P1_ADD_I) X(K_P1_SUB_I) X(K_P1_MUL_I) X(K_P1_DIV_I) X(K_P1_AND_I)         \
  X(K_P1_OR_I) X(K_P1_EQL_I) X(K_P1_NEQ_I) X(K_P1_LSS_I) X(K_P1_LEQ_I)          \
  X(K_P1_GTR_I) X(K_P1_GEQ_I) X(K_P1_ADD_L) X(K_P1_SUB_L) X(K_P1_MUL_L)         \
  X(K_P1_DIV_L) X(K_P1_EQL_L) X(K_P1_NEQ_L) X(K_P1_LSS_L) X(K_P1_LEQ_L)         \
  X(K_P1_GTR_L) X(K_P1_GEQ_L) X(K_P1_ADD_R) X(K_P1_SUB_R) X(K_P1_MUL_R)         \
  X(K_P1_DIV_R) X(K_P1_EQL_R) X(K_P1_NEQ_R) X(K_P1_LSS_R) X(K_P1_LEQ_R)         \
  X(K_P1_GTR_R) X(K_P1_GEQ_R) X(K_P1_ADD_D) X(K_P1_SUB_D) X(K_P1_MUL_D)         \
  X(K_P1_DIV_D) X(K_P1_EQL_D) X(K_P1_NEQ_D) X(K_P1_LSS_D) X(K_P1_LEQ_D)         \
  X(K_P1_GTR_D) X(K_P1_GEQ_D)                                                   \
  /* push a, push b, comparison, JZ */                                          \
  X(K_P2J_EQL_I) X(K_P2J_NEQ_I) X(K_P2J_LSS_I) X(K_P2J_LEQ_I) X(K_P2J_GTR_I)    \
  X(K_P2J_GEQ_I) X(K_P2J_EQL_L) X(K_P2J_NEQ_L) X(K_P2J_LSS_L) X(K_P2J_LEQ_L)    \
  X(K_P2J_GTR_L) X(K_P2J_GEQ_L) X(K_P2J_EQL_R) X(K_P2J_NEQ_R) X(K_P2J_LSS_R)    \
  X(K_P2J_LEQ_R) X(K_P2J_GTR_R) X(K_P2J_GEQ_R) X(K_P2J_EQL_D) X(K_P2J_NEQ_D)    \
  X(K_P2J_LSS_D) X(K_P2J_LEQ_D) X(K_P2J_GTR_D) X(K_P2J_GEQ_D)                   \
  /* ... of Integers and Longs, both globals */                                \
  X(K_P2JG_EQL_I) X(K_P2JG_NEQ_I) X(K_P2JG_LSS_I) X(K_P2JG_LEQ_I) X(K_P2JG_GTR_I) \
  X(K_P2JG_GEQ_I) X(K_P2JG_EQL_L) X(K_P2JG_NEQ_L) X(K_P2JG_LSS_L) X(K_P2JG_LEQ_L) \
  X(K_P2JG_GTR_L) X(K_P2JG_GEQ_L)                                               \
  /* JMP to a push a, push b, comparison, JZ of Integers or Longs (a WHILE's */ \
  /* loop back to its condition) */                                             \
  X(K_JMPJ_EQL_I) X(K_JMPJ_NEQ_I) X(K_JMPJ_LSS_I) X(K_JMPJ_LEQ_I) X(K_JMPJ_GTR_I) \
  X(K_JMPJ_GEQ_I) X(K_JMPJ_EQL_L) X(K_JMPJ_NEQ_L) X(K_JMPJ_LSS_L) X(K_JMPJ_LEQ_L) \
  X(K_JMPJ_GTR_L) X(K_JMPJ_GEQ_L)                                               \
  X(K_JMPJG_EQL_I) X(K_JMPJG_NEQ_I) X(K_JMPJG_LSS_I) X(K_JMPJG_LEQ_I)           \
  X(K_JMPJG_GTR_I) X(K_JMPJG_GEQ_I) X(K_JMPJG_EQL_L) X(K_JMPJG_NEQ_L)           \
  X(K_JMPJG_LSS_L) X(K_JMPJG_LEQ_L) X(K_JMPJG_GTR_L) X(K_JMPJG_GEQ_L)           \
  /* push a subscript, 1-dimensional ARR */                                     \
  X(K_P1_ARR1)                                                                  \
  /* push b, CAT; and the result stored into a string variable */            \
  X(K_P1_CAT) X(K_P1_CAT_STR)                                                   \
  /* push the return number, CALL */                                          \
  X(K_P1_CALL)                                                                  \
  /* push a, convert it, store: a number assigned to a wider type */            \
  X(K_PCS_ITO_L) X(K_PCS_ITO_R) X(K_PCS_ITO_D) X(K_PCS_LTO_R) X(K_PCS_LTO_D)    \
  X(K_PCS_RTO_D)                                                                \
  /* FUN and the push of its result from word 0 (of 1, 2 or 4 words) */       \
  X(K_FUN_PUSH1) X(K_FUN_PUSH2) X(K_FUN_PUSH4)                                  \
  /* ... a Real result widened to a Double at once (RTO_D after the push) */    \
  X(K_FUN_PUSH2_RTO_D)                                                          \
  /* the same for a function the library computes as a plain Real function */ \
  X(K_FUN_REAL_PUSH2) X(K_FUN_REAL_PUSH2_RTO_D)                                 \
  /* push a, push b, the left operand a converted to b's type (the */          \
  /* conversion of the value under the top), operator, store: F to T in the */ \
  /* name (I, L, R, D) */                                                       \
  X(K_P2US_ADD_IL) X(K_P2US_SUB_IL) X(K_P2US_MUL_IL) X(K_P2US_DIV_IL)           \
  X(K_P2US_ADD_IR) X(K_P2US_SUB_IR) X(K_P2US_MUL_IR) X(K_P2US_DIV_IR)           \
  X(K_P2US_ADD_ID) X(K_P2US_SUB_ID) X(K_P2US_MUL_ID) X(K_P2US_DIV_ID)           \
  X(K_P2US_ADD_LR) X(K_P2US_SUB_LR) X(K_P2US_MUL_LR) X(K_P2US_DIV_LR)           \
  X(K_P2US_ADD_LD) X(K_P2US_SUB_LD) X(K_P2US_MUL_LD) X(K_P2US_DIV_LD)           \
  X(K_P2US_ADD_RD) X(K_P2US_SUB_RD) X(K_P2US_MUL_RD) X(K_P2US_DIV_RD)           \
  /* push a, push Integer b, convert b, operator: the result pushed */         \
  X(K_P2C_ADD_L) X(K_P2C_SUB_L) X(K_P2C_MUL_L) X(K_P2C_DIV_L)                   \
  X(K_P2C_ADD_R) X(K_P2C_SUB_R) X(K_P2C_MUL_R) X(K_P2C_DIV_R)                   \
  X(K_P2C_ADD_D) X(K_P2C_SUB_D) X(K_P2C_MUL_D) X(K_P2C_DIV_D)                   \
  /* Assignments: push a, push b, operator, store (P2S); push b, operator, */  \
  /* store (P1S); an Integer b converted first (P2CS, P1CS). The stores */      \
  /* are plain or local. */                                                     \
  X(K_P2S_ADD_I) X(K_P2S_SUB_I) X(K_P2S_MUL_I) X(K_P2S_DIV_I) X(K_P2S_AND_I)   \
  X(K_P2S_OR_I) X(K_P2S_ADD_L) X(K_P2S_SUB_L) X(K_P2S_MUL_L) X(K_P2S_DIV_L)    \
  X(K_P2S_ADD_R) X(K_P2S_SUB_R) X(K_P2S_MUL_R) X(K_P2S_DIV_R)                  \
  X(K_P2S_ADD_D) X(K_P2S_SUB_D) X(K_P2S_MUL_D) X(K_P2S_DIV_D)                  \
  X(K_P1S_ADD_I) X(K_P1S_SUB_I) X(K_P1S_MUL_I) X(K_P1S_DIV_I) X(K_P1S_AND_I)   \
  X(K_P1S_OR_I) X(K_P1S_ADD_L) X(K_P1S_SUB_L) X(K_P1S_MUL_L) X(K_P1S_DIV_L)    \
  X(K_P1S_ADD_R) X(K_P1S_SUB_R) X(K_P1S_MUL_R) X(K_P1S_DIV_R)                  \
  X(K_P1S_ADD_D) X(K_P1S_SUB_D) X(K_P1S_MUL_D) X(K_P1S_DIV_D)                  \
  X(K_P2CS_ADD_L) X(K_P2CS_SUB_L) X(K_P2CS_MUL_L) X(K_P2CS_DIV_L)              \
  X(K_P2CS_ADD_R) X(K_P2CS_SUB_R) X(K_P2CS_MUL_R) X(K_P2CS_DIV_R)              \
  X(K_P2CS_ADD_D) X(K_P2CS_SUB_D) X(K_P2CS_MUL_D) X(K_P2CS_DIV_D)              \
  X(K_P1CS_ADD_L) X(K_P1CS_SUB_L) X(K_P1CS_MUL_L) X(K_P1CS_DIV_L)              \
  X(K_P1CS_ADD_R) X(K_P1CS_SUB_R) X(K_P1CS_MUL_R) X(K_P1CS_DIV_R)              \
  X(K_P1CS_ADD_D) X(K_P1CS_SUB_D) X(K_P1CS_MUL_D) X(K_P1CS_DIV_D)              \
  /* An element read: push a subscript, 1-dimensional ARR, push the element */  \
  /* of 1, 2 or 4 words. */                                                     \
  X(K_P1_ELEM1) X(K_P1_ELEM2) X(K_P1_ELEM4)                                     \
  /* ... and the element stored into a variable, or tested by JZ */             \
  X(K_P1_ELEM1S) X(K_P1_ELEM1J)                                                 \
  /* push a, push b, ADD (SUB), 1-dimensional ARR: a subscript expression, */   \
  /* and the push of the element of 1, 2 or 4 words after it */                 \
  X(K_P2_ARR1_ADD) X(K_P2_ARR1_SUB)                                             \
  X(K_P2_ELEM1_ADD) X(K_P2_ELEM1_SUB) X(K_P2_ELEM2_ADD) X(K_P2_ELEM2_SUB)       \
  X(K_P2_ELEM4_ADD) X(K_P2_ELEM4_SUB)                                           \
  /* push b (of 1, 2 or 4 words; an Integer negated), store into the array */   \
  /* element whose offset lies under it */                                      \
  X(K_P1_ESTORE1) X(K_P1_ESTORE2) X(K_P1_ESTORE4) X(K_P1N_ESTORE1)              \
  /* IF A(s) rel B(t) THEN of Integer elements: the two element reads (the */  \
  /* second's subscript plain, ECJ, or a + b, a - b, ECXJ), the comparison, JZ */ \
  X(K_ECJ_EQL) X(K_ECJ_NEQ) X(K_ECJ_LSS) X(K_ECJ_LEQ) X(K_ECJ_GTR) X(K_ECJ_GEQ) \
  X(K_ECXJ_EQL) X(K_ECXJ_NEQ) X(K_ECXJ_LSS) X(K_ECXJ_LEQ) X(K_ECXJ_GTR)         \
  X(K_ECXJ_GEQ)                                                                 \
  /* A(s) = b: push s, ARR, push b (of 1, 2 or 4 words; an Integer negated), */ \
  /* store the element */                                                       \
  X(K_AS1) X(K_AS2) X(K_AS4) X(K_ASN1)                                          \
  /* A(s) = B(a + b), A(s) = B(a - b) of Integer elements: push s, ARR, the */  \
  /* element read of P2_ELEM1, store */                                         \
  X(K_AEX1)                                                                     \
  /* A(a + b) = v, A(a - b) = v: push a, push b, ADD|SUB, ARR, push v, store */  \
  X(K_ASX1) X(K_ASX2) X(K_ASX4)                                                 \
  /* an Integer comparison of the two top values and its JZ */                  \
  X(K_CJ_EQL_I) X(K_CJ_NEQ_I) X(K_CJ_LSS_I) X(K_CJ_LEQ_I) X(K_CJ_GTR_I)         \
  X(K_CJ_GEQ_I)                                                                 \
  /* push b, operator, store into an array element (the offset under it) */     \
  X(K_P1SA_ADD_I) X(K_P1SA_SUB_I) X(K_P1SA_MUL_I) X(K_P1SA_DIV_I)              \
  X(K_P1SA_AND_I) X(K_P1SA_OR_I) X(K_P1SA_ADD_L) X(K_P1SA_SUB_L)               \
  X(K_P1SA_MUL_L) X(K_P1SA_DIV_L) X(K_P1SA_ADD_R) X(K_P1SA_SUB_R)              \
  X(K_P1SA_MUL_R) X(K_P1SA_DIV_R) X(K_P1SA_ADD_D) X(K_P1SA_SUB_D)              \
  X(K_P1SA_MUL_D) X(K_P1SA_DIV_D)                                               \
  /* Assignments of two operators: push a, push b, op1, push c, op2, store */  \
  /* (v = a op1 b op2 c), one type throughout; op1 and op2 in the name. */      \
  X(K_P3S_ADDADD_I) X(K_P3S_ADDSUB_I) X(K_P3S_ADDMUL_I) X(K_P3S_ADDDIV_I)       \
  X(K_P3S_SUBADD_I) X(K_P3S_SUBSUB_I) X(K_P3S_SUBMUL_I) X(K_P3S_SUBDIV_I)       \
  X(K_P3S_MULADD_I) X(K_P3S_MULSUB_I) X(K_P3S_MULMUL_I) X(K_P3S_MULDIV_I)       \
  X(K_P3S_DIVADD_I) X(K_P3S_DIVSUB_I) X(K_P3S_DIVMUL_I) X(K_P3S_DIVDIV_I)       \
  X(K_P3S_ADDADD_L) X(K_P3S_ADDSUB_L) X(K_P3S_ADDMUL_L) X(K_P3S_ADDDIV_L)       \
  X(K_P3S_SUBADD_L) X(K_P3S_SUBSUB_L) X(K_P3S_SUBMUL_L) X(K_P3S_SUBDIV_L)       \
  X(K_P3S_MULADD_L) X(K_P3S_MULSUB_L) X(K_P3S_MULMUL_L) X(K_P3S_MULDIV_L)       \
  X(K_P3S_DIVADD_L) X(K_P3S_DIVSUB_L) X(K_P3S_DIVMUL_L) X(K_P3S_DIVDIV_L)       \
  X(K_P3S_ADDADD_R) X(K_P3S_ADDSUB_R) X(K_P3S_ADDMUL_R) X(K_P3S_ADDDIV_R)       \
  X(K_P3S_SUBADD_R) X(K_P3S_SUBSUB_R) X(K_P3S_SUBMUL_R) X(K_P3S_SUBDIV_R)       \
  X(K_P3S_MULADD_R) X(K_P3S_MULSUB_R) X(K_P3S_MULMUL_R) X(K_P3S_MULDIV_R)       \
  X(K_P3S_DIVADD_R) X(K_P3S_DIVSUB_R) X(K_P3S_DIVMUL_R) X(K_P3S_DIVDIV_R)       \
  X(K_P3S_ADDADD_D) X(K_P3S_ADDSUB_D) X(K_P3S_ADDMUL_D) X(K_P3S_ADDDIV_D)       \
  X(K_P3S_SUBADD_D) X(K_P3S_SUBSUB_D) X(K_P3S_SUBMUL_D) X(K_P3S_SUBDIV_D)       \
  X(K_P3S_MULADD_D) X(K_P3S_MULSUB_D) X(K_P3S_MULMUL_D) X(K_P3S_MULDIV_D)       \
  X(K_P3S_DIVADD_D) X(K_P3S_DIVSUB_D) X(K_P3S_DIVMUL_D) X(K_P3S_DIVDIV_D)       \
  /* An element updated by one operator: push s, ARR, push s, ARR, push the */  \
  /* element, push b, operator, store the element (A(s) = A(s) op b) */        \
  X(K_AU_ADD_I) X(K_AU_SUB_I) X(K_AU_MUL_I) X(K_AU_DIV_I) X(K_AU_AND_I)         \
  X(K_AU_OR_I) X(K_AU_ADD_L) X(K_AU_SUB_L) X(K_AU_MUL_L) X(K_AU_DIV_L)          \
  X(K_AU_ADD_R) X(K_AU_SUB_R) X(K_AU_MUL_R) X(K_AU_DIV_R)                      \
  X(K_AU_ADD_D) X(K_AU_SUB_D) X(K_AU_MUL_D) X(K_AU_DIV_D)                      \
  /* FOR's NEXT, eight statements: push v, push step, ADD (SUB), LOD v, */      \
  /* push v, push limit, GTR (LSS), JZ top */                                   \
  X(K_NEXT_I_UP) X(K_NEXT_I_DOWN) X(K_NEXT_L_UP) X(K_NEXT_L_DOWN)               \
  X(K_NEXT_R_UP) X(K_NEXT_R_DOWN) X(K_NEXT_D_UP) X(K_NEXT_D_DOWN)               \
  /* ... of Integers and Longs whose variable, step and limit are globals */    \
  X(K_NEXT_I_UP_G) X(K_NEXT_I_DOWN_G) X(K_NEXT_L_UP_G) X(K_NEXT_L_DOWN_G)

enum OpKind : uint16_t {
#define CORVANE_KIND_ENUM(k) k,
  CORVANE_OP_KINDS(CORVANE_KIND_ENUM)
#undef CORVANE_KIND_ENUM
  K_KIND_COUNT
};

// How an unchained REG right after this op finds the effective index.
enum RegSource : uint8_t {
  REG_OPERAND,        // the op's operand (every op loads it)
  REG_OPERAND_FRAME,  // operand + frame pointer (specialised local forms)
  REG_RECORDED,       // the location the op recorded in MachineState::effective
};

// Ops lie one per instruction, in order, so the op after an op is the
// instruction after it (a PAR's length is (op + 1)->operand).
struct DecodedOp {
  uint16_t kind = K_END;
  uint8_t code = 0;       // byte 0 of the instruction: opcode and chained bit
  uint8_t typeFlags = 0;  // byte 1: t and r
  uint16_t operand = 0;
  uint8_t regSource = REG_OPERAND;
  // 0xFF for an instruction with the local flag, else 0: a fused op adds
  // frame pointer & (its sign extension) to the operand, without a branch.
  int8_t localMask = 0;

  bool chained() const { return (code & kChainedBit) != 0; }
  uint8_t opcode() const { return code & 0x7F; }
  uint8_t type() const { return typeFlags & 0x0F; }
  uint8_t flags() const { return typeFlags >> 4; }
  // The operand of the instruction after this one (a PAR's byte count).
  uint16_t nextOperand() const { return this[1].operand; }
  PcodeInstruction instruction() const {
    return PcodeInstruction::make(opcode(), type(), flags(), operand, chained());
  }
};
static_assert(sizeof(DecodedOp) == 8, "decoded ops stay small");

class DecodedCode {
 public:
  // Decodes the whole code area; with specialise false every op gets the
  // generic kind of its opcode (the tests compare both).
  // The library's plain Real functions (RuntimeLibrary::realFunction) are
  // looked up once here.
  void rebuild(const CodeArea& code, bool specialise, RuntimeLibrary& library);
  bool upToDate(const CodeArea& code, bool specialise, const RuntimeLibrary& library) const {
    return generation_ == code.generation() && specialised_ == specialise && library_ == &library;
  }
  // The plain Real function of a K_FUN_REAL_* op's operand.
  RuntimeLibrary::RealFunction realFunction(uint16_t number) const {
    return realFunctions_[static_cast<uint8_t>(number)];
  }
  // size() real ops followed by K_END ops up to index kOpsEnd: running off
  // the end of the code, skipping a PAR after the last instruction and a
  // jump to any 16-bit instruction number past the code end the run.
  static constexpr uint32_t kOpsEnd = CodeArea::kMaxInstructions + 1;
  const DecodedOp* ops() const { return ops_.data(); }
  uint32_t size() const { return size_; }

  static DecodedOp decode(PcodeInstruction ins, bool specialise);

 private:
  std::vector<DecodedOp> ops_ = std::vector<DecodedOp>(2);
  uint32_t size_ = 0;
  uint64_t generation_ = 0;
  bool specialised_ = true;
  const RuntimeLibrary* library_ = nullptr;
  std::array<RuntimeLibrary::RealFunction, 256> realFunctions_{};
};

}  // namespace corvane
