REM Treasure hunt: walk the red square over the board with the keys w (up),
REM a (left), s (down) and d (right) and pick up the three yellow coins.
REM F1 starts a new game.
DIM TX%(3), TY%(3), TAKEN%(3)
SUBROUTINE CELL(X%, Y%, C%)
  COLOUR C%, C%
  MOVETO 40 * X% + 4, 40 * Y% + 4
  RECT 33, 33
  COLOUR 0, 7
ENDSUB
SUBROUTINE BOARD
  LOCAL I%
  CLS
  COLOUR 0, 7
  FOR I% = 0 TO 8
    MOVETO 40 * I% + 1, 1
    LINETO 40 * I% + 1, 322
    MOVETO 1, 40 * I% + 1
    LINETO 322, 40 * I% + 1
  NEXT
  FOR I% = 1 TO 3
    IF TAKEN%(I%) = 0 THEN
      COLOUR 0, 6
      MOVETO 40 * TX%(I%) + 21, 40 * TY%(I%) + 21
      PIE 12, 0, 360
      COLOUR 0, 7
    ENDIF
  NEXT
  GOSUB CELL(PX%, PY%, 4)
  LOCATE 0, 21
  PRINT "Coins: "; FOUND%; "   Moves: "; MOVES%
ENDSUB
SUBROUTINE NEWGAME
  LOCAL I%
  TX%(1) = 5 : TY%(1) = 1
  TX%(2) = 2 : TY%(2) = 6
  TX%(3) = 7 : TY%(3) = 7
  FOR I% = 1 TO 3
    TAKEN%(I%) = 0
  NEXT
  PX% = 0 : PY% = 0
  FOUND% = 0 : MOVES% = 0
  GOSUB BOARD()
ENDSUB
SIZE 60, 60, 330, 360
GOSUB NEWGAME()
_KEY:
K$ = INKEY$()
IF ASC%(K$) = 187 THEN
  GOSUB NEWGAME()
ELSEIF FOUND% < 3 THEN
  OLDX% = PX% : OLDY% = PY%
  IF K$ = "w" AND PY% > 0 THEN PY% = PY% - 1
  IF K$ = "s" AND PY% < 7 THEN PY% = PY% + 1
  IF K$ = "a" AND PX% > 0 THEN PX% = PX% - 1
  IF K$ = "d" AND PX% < 7 THEN PX% = PX% + 1
  IF PX% <> OLDX% OR PY% <> OLDY% THEN
    MOVES% = MOVES% + 1
    FOR I% = 1 TO 3
      IF TAKEN%(I%) = 0 AND TX%(I%) = PX% AND TY%(I%) = PY% THEN
        TAKEN%(I%) = -1
        FOUND% = FOUND% + 1
      ENDIF
    NEXT
    GOSUB BOARD()
    IF FOUND% = 3 THEN PRINT "All three coins in "; MOVES%; " moves!"
  ENDIF
ENDIF
