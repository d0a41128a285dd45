' The text path: 100 000 lines through PRINT, the console mirror and the
' output window with its repaint list.
FOR I = 1 TO 1E5
  PRINT I
NEXT
