REM A clock: the timer ticks every second and the handler draws the face,
REM the hands and the time again. Each TIMER statement gives one tick, so
REM the handler sets the timer again.
SUBROUTINE HAND(A, R%)
  LOCAL X%, Y%
  X% = 160 + R% * SIN(A * 3.14159265 / 180)
  Y% = 140 - R% * COS(A * 3.14159265 / 180)
  MOVETO 160, 140
  LINETO X%, Y%
ENDSUB
SUBROUTINE FACE
  LOCAL I%
  CLS
  COLOUR 0
  STYLE 0, 0, 3
  MOVETO 160, 140
  ELLIPSE 120, 120, 0, 360
  STYLE 0, 0, 1
  FOR I% = 0 TO 11
    MOVETO 160 + 108 * SIN(I% * 30 * 3.14159265 / 180), 140 - 108 * COS(I% * 30 * 3.14159265 / 180)
    PIE 4, 0, 360
  NEXT
ENDSUB
SUBROUTINE SHOWTIME
  LOCAL T$, H%, M%, S%
  T$ = TIMEDATE$(1)
  H% = VAL%(LEFT$(T$, 2))
  M% = VAL%(MID$(T$, 4, 2))
  S% = VAL%(RIGHT$(T$, 2))
  GOSUB FACE()
  STYLE 0, 0, 5
  GOSUB HAND((H% + M% / 60.0) * 30, 60)
  STYLE 0, 0, 3
  GOSUB HAND(M% * 6, 95)
  COLOUR 4
  STYLE 0, 0, 1
  GOSUB HAND(S% * 6, 105)
  COLOUR 0
  LOCATE 16, 18
  PRINT T$
ENDSUB
SIZE 40, 40, 340, 360
GOSUB SHOWTIME()
TIMER 1000
_TIMER:
GOSUB SHOWTIME()
TIMER 1000
