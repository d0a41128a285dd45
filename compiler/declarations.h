// Declarations and the storage they lay out: arrays (DIM), record types
// (RECTYPE, RECVAR, ENDREC), record variables (RECORD), LOCAL and STATIC
// variables, and the frame offsets of a subroutine's parameters and locals.
// Each statement compiler starts with its keyword as the current symbol and
// leaves the first symbol after the statement current; it returns at its
// first error.
//
// Array descriptor (n + 3 constant words): handle (0 until the run), n, the
// element size in words, the n upper bounds. Record layout: the entries that
// follow the record-type entry up to its end entry (kind 75); a field's byte
// offset is the sum of the sizes before it (fixed string: its length,
// integer 2, real 4, filler 1) and every field starts at an even offset.
// A record variable's entry is directly followed by a link entry (kind 102)
// whose address is the index of its record type.
#pragma once

#include <string_view>

#include "compiler/compiler.h"

namespace corvane::compiler {

// DIM name(bound {, bound}) {, name(...)}
void compileDim(Compiler& c);
// RECTYPE name
void compileRectype(Compiler& c);
// RECVAR name$ length | name% [width] | name [width[:decimals]] {, ...}
void compileRecvar(Compiler& c);
// ENDREC
void compileEndrec(Compiler& c);
// RECORD typename var {, var}
void compileRecord(Compiler& c);
// LOCAL name {, name} and STATIC name {, name}; a LOCAL whose first name is
// a string variable declares statics.
void compileLocal(Compiler& c);

// --- frames ---------------------------------------------------------------------------

// Words a parameter takes in the frame: 1 for one passed by reference, an
// array or a record, else its type's size.
int parameterWords(const SymbolEntry& parameter);
// Assigns the frame offsets of the parameters that follow the subroutine's
// entry (up to its end-of-parameters entry): with T the words of all of
// them, each gets T + 2 - (words of itself and all before it), so the last
// lies at offset 2. Sets the subroutine's count and the parameter-words
// count; returns T.
int assignParameterOffsets(Compiler& c, int subroutineIndex);
// Reserves words for a local variable below the frame pointer: returns its
// (negative) offset.
int allocateFrameWords(Compiler& c, int words);

// --- records --------------------------------------------------------------------------

// Bytes an entry of a record layout takes.
int recordFieldBytes(const SymbolEntry& e);
// The field of a record type by name (with its leading '.'): its index and,
// in *byteOffset, its offset; -1 when the end entry comes first.
int findRecordField(const Compiler& c, int typeIndex, std::string_view name, int* byteOffset);
// The record type of a record variable (from the link entry after it), -1
// when there is none.
int recordTypeOf(const Compiler& c, int recordIndex);
// The record type of that name (record types belong to the main program),
// -1 when there is none.
int findRecordType(const Compiler& c, std::string_view name);

}  // namespace corvane::compiler
