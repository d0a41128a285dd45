REM An address book in a table: book.dbf, with its index book.ndx on the
REM name. Entries are added (or replaced, when the name is there), found by
REM name, listed in name order, edited in a form, chosen in the browser
REM and deleted.
RECTYPE ENTRY
RECVAR NAME$ 20, PHONE$ 12, AGE% 3
ENDREC
RECORD ENTRY E

SUBROUTINE ADD(N$, P$, A%)
  E.NAME$ = N$
  E.PHONE$ = P$
  E.AGE% = A%
  DBWRITE #1, E
ENDSUB

SUBROUTINE LISTENTRY()
  PRINT "  "; TRIM$(E.NAME$); ", "; TRIM$(E.PHONE$); ", "; E.AGE%
ENDSUB

SUBROUTINE LISTALL()
  DBFIND #1, "^", E
  R% = ERROR%()
  WHILE R% = 0
    GOSUB LISTENTRY()
    DBFIND #1, "+", E
    R% = ERROR%()
  WEND
ENDSUB

REM The book is made the first time.
DBOPEN #1, "book"
IF ERROR%() <> 0 THEN
  DBCREATE "book", ENTRY
  DBOPEN #1, "book"
ENDIF

GOSUB ADD("Miller, Sue", "555-0142", 35)
GOSUB ADD("Adams, Tom", "555-0178", 61)
GOSUB ADD("Jones, Pat", "555-0120", 28)
GOSUB ADD("Adams, Tom", "555-0199", 62)
PRINT "The book:"
GOSUB LISTALL()

PRINT "Looking for Jones:"
DBFIND #1, "Jones", E
IF ERROR%() = 0 OR ERROR%() = 28 THEN GOSUB LISTENTRY()
PRINT "Looking for Smith:"
DBFIND #1, "Smith", E
IF ERROR%() = 29 THEN PRINT "  nobody after Miller"

REM The form shows one entry; the name, its key, is shown but not edited.
PRINT "Editing Adams:"
DBFIND #1, "Adams", E
FORM E, "Entry;(Name);Phone;Age;", R%
IF R% = 1 THEN
  DBWRITE #1, E
  GOSUB LISTENTRY()
ELSE
  PRINT "  left as it was"
ENDIF

REM The browser lists the book from Jones on; the entry chosen is read
REM with ".".
PRINT "Choosing from Jones on:"
DBBROWSE #1, R%, "Jones", "Address book:20,12,3", 2, 2, 10
IF R% = 1 THEN
  DBFIND #1, ".", E
  GOSUB LISTENTRY()
ELSE
  PRINT "  nothing chosen"
ENDIF

PRINT "The last and the one before:"
DBFIND #1, "*", E
GOSUB LISTENTRY()
DBFIND #1, "-", E
GOSUB LISTENTRY()

DBDELETE #1
PRINT "Without Jones:"
GOSUB LISTALL()
DBCLOSE #1
