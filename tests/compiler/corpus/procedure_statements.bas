RECTYPE T
RECVAR N$ 4, K%
ENDREC
RECORD T R
DIM M$(3), B$(2)
SUBROUTINE D(RECORD T Q, VAR V%)
LOCAL L%
DIALOG 1, 2, 3, 4, 5, 6, "x"
IF V% THEN
DIALOG
ELSE
DIALOG
ENDIF
MOUSE L%, V%, L%
FORM Q, "t;a;", L%, 2, 4
INPUT "n", 0, Q.N$
_1:
DIALOG @
ENDSUB
PRINT "a", 1; USING "##.#"; 2.5,
? #1, A$ + "b";
WRITE #1, A; B
LPRINT
INPUT "x", 10, X
LINE INPUT #1, L$, B$(2)
OPEN "R", #2, "f", T : OPEN "r", #3, "g"
GET #2, 1, R : PUT #2, 2, R : CLOSE #2
FILES "c:\", "*.*", F$ : GETDIR D$ : CHDIR "x"
SET$ S$, 1, "x" : INSERT$ S$, 2, "y" : DELETE$ S$, 1, 1
CLS : COLOUR 4 : RECT 1, 2 : RECT 1, 2, 3 : FONT 1, 2, 3, 4, 5
MESSAGEBOX "t", "c", 213, A% : MENU M$ : DLGITEM 5, T$
DDE "req", C%, "item", R$ : DDE "info", K%, W%, E$
TRACE X%, Y; "a;b" : TRACE 1, 2, 3, 4, 5, 6, 7
DBCREATE "p", T : DBOPEN #1, "p" : DBFIND #1, "^", R : DBMODE #1, -
DBBROWSE #1, A%, "k" : EDITOR
READCOMM B$(1) : INTERRUPT 33, R : CLIP GET "f"
DIALOG
MENU A$
DDE "nope", 1
CLIP "f"
