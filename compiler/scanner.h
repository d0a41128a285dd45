// The source reader and the scanner. The reader hands the compiler one source
// line at a time; the scanner splits the line into symbols and reads one
// symbol ahead at most (pushBack undoes one scan).
//
// Lexical rules:
//  - letters A-Z and a-z (upper-cased outside string constants), digits 0-9;
//    bytes 0x80-0xFF outside string constants are symbols of code 0;
//  - an identifier is a letter or '_' followed by letters and digits, with an
//    optional suffix % & # $; it is cut to 15 characters (warning 2010);
//    after an identifier that began with '_', the next identifier (a library
//    function's name) may contain '_' and is not cut;
//  - numbers: digits with '.', one exponent letter E or D (optionally followed
//    by a sign), and the type letters L and !; errors 2001 and 2002 at the
//    offending character;
//  - string constants between double quotes; one running to the end of the
//    line draws warning 2020 and is closed there;
//  - a single quote outside a string starts a comment to the end of the line;
//  - a line beginning with '$' is a directive: "$l<digit>" sets the listing
//    level; the line compiles as an empty line;
//  - lines longer than 255 characters are cut (warning 2011).
#pragma once

#include <string_view>

#include "compiler/compiler.h"

namespace corvane::compiler {

// Reads the next line of the text into the line buffer: 1 when a line was
// read, 0 at the end of the text (the next call starts at the beginning).
int readLine(Compiler& c);
// Reads and prepares the next line: counts it, separates the comment,
// handles a directive line (setting the listing level and opening the
// output files), starts the scan at column 0 with no statement error, and
// reports warning 2011 for a line that was cut. 0 when a line is ready, -2
// at the end of the text.
int prepareLine(Compiler& c);

// Scans the next symbol of the line: 0 when a symbol was scanned, -1 at the
// end of the line (the symbol is then S_EOL).
int nextSymbol(Compiler& c);
// Undoes the last nextSymbol once: the next nextSymbol delivers the same
// token again, and the symbol, token text, token column and keyword row are
// those before it.
void pushBack(Compiler& c);

// Next character of the line (0 at and beyond its end), upper-cased while
// the upper-case switch is on.
int getChar(Compiler& c);
// Gives the last character back.
void ungetChar(Compiler& c);
// Inserts a character into the line at the scan position; with `advance`
// the scan moves past it. Ignored when the line buffer is full.
void insertChar(Compiler& c, char ch, bool advance);

// The current token's text.
inline std::string_view tokenText(const Compiler& c) { return c.scan.token.data(); }
// The current (prepared) line.
inline std::string_view lineText(const Compiler& c) {
  return {c.scan.line.data(), static_cast<size_t>(c.scan.lineLength)};
}

// Sets up the single-character symbol table and finds the keyword table's
// end row (start of every compile).
void setUpScannerTables(Compiler& c);

}  // namespace corvane::compiler
