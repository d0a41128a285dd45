// The two optional by-products of a compile, both plain text with LF line
// ends, named after the program: the listing (programName + ".lst") and the
// code dump (programName + ".cod"). Nothing reads them back. A file that
// cannot be created or written is skipped; the compile goes on regardless.
//
// Numbers are printed as the 16-bit machine printed them: %d of a word is
// its signed value, %x its unsigned hexadecimal (-1 is ffff).
//
// Listing, in order: every source line ("\n%s", then "'%s" with its comment)
// when the listing level has bit 0; after it each instruction emitted for it
// ("\n   %d: %c%s\tt:%d r:%d\t %d (%d)": index, 'x' when chained, mnemonic,
// type, flags, operand, the data word the operand names) when the level has
// bit 1, each possibly continued by " arraycode r:%d" / " recordcode r:%d";
// after a successful compile the final listing of all instructions; last
// "\nentryindex = %d".
//
// Code dump: the constant words stored during the compile ("%x=%x:%d\n":
// index, value, kind), then "#\n", the global symbol entries, "#,0,0,0,0,0\n",
// the instructions, the entry point, the event table, "0,0,0,0\n", the array
// table, "0,0,0,0\n", the string constant space, 0x01 0x1A.
//
// Instructions are dumped as emitted. A statement that calls standard
// procedures is chained up to its last instruction, its item PROs too
// (PRINT 1 dumps "144,1,0,3c"), so that the temporary strings it pushes
// live until its last PRO. An instruction emitted with the current type
// carries the type the statement left current: PRINT's new-line PRO and
// the final STOP of PRINT 1 dump as "16,1,0,13c" and "37,1,0,0".
#pragma once

#include <cstdint>

#include "compiler/compiler.h"
#include "compiler/symbols.h"

namespace corvane::compiler {

// Opens the listing when the listing level is not 0 and the dump when one is
// requested; closes a file that is no longer wanted. A file already open
// stays open and keeps what it holds.
void openOutputFiles(Compiler& c);
// Writes "\nentryindex = %d" to the listing, if open, and closes both files.
void closeOutputFiles(Compiler& c);

// The current source line and its comment (listing level bit 0).
void listSourceLine(Compiler& c);
// The listing line of instruction `index` as emitted (listing level bit 1).
void listInstruction(Compiler& c, int32_t index);
// Continues the last instruction's listing line after markArray (record
// false) or markRecord (record true) with its new flags.
void listFlagRemark(Compiler& c, bool record, int flags);

// The dump line of a constant word stored at compile time ("%x=%x:%d\n").
// A symbol reference prints the entry's byte offset in the table (index x
// 24), a string constant its offset in the string constant space.
void dumpDataWord(Compiler& c, uint16_t index, DataWordKind kind);
// The rest of the dump, after a successful compile with an entry point.
void writeCodeDump(Compiler& c);
// The final listing of every instruction, resolved (listing level bit 1).
void writeFinalListing(Compiler& c);

}  // namespace corvane::compiler
