REM A sketchpad: the left mouse button draws a line from the last point to
REM the pointer, the right button starts a new line where it is, the middle
REM button clears the page. Keys 0 to 6 choose the colour (0 black, 1 blue,
REM 2 green, 3 cyan, 4 red, 5 magenta, 6 yellow), + and - the pen's width,
REM q ends the program. Minimised, the window shows sketchpad.ico.
SUBROUTINE HELP
  CLS
  PRINT "Left: draw   Right: new line   Middle: clear"
  PRINT "Keys 0-6: colour   + -: pen width   q: quit"
ENDSUB
SIZE 40, 40, 520, 400
GOSUB HELP()
DRAWING% = 0
WIDTH% = 1
_MOUSE:
MOUSE BUTTON%, X%, Y%
IF BUTTON% = 1 AND DRAWING% THEN
  LINETO X%, Y%
ELSEIF BUTTON% = 3 THEN
  GOSUB HELP()
  DRAWING% = 0
ELSE
  MOVETO X%, Y%
  DRAWING% = -1
ENDIF
_KEY:
K% = ASC%(INKEY$())
IF K% >= 48 AND K% <= 54 THEN COLOUR K% - 48
IF K% = 43 AND WIDTH% < 16 THEN WIDTH% = WIDTH% + 1
IF K% = 45 AND WIDTH% > 1 THEN WIDTH% = WIDTH% - 1
STYLE 0, 0, WIDTH%
IF K% = 113 THEN END
