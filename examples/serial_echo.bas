REM A line-oriented device on the serial port: every line it sends comes
REM back in capitals, and the line "bye" ends the program. The _COMM:
REM handler runs when bytes have arrived; a line may come in pieces, so the
REM pieces wait in L$ until its line feed is there.
REM COM1 is /dev/ttyS0 unless win.ini maps it (docs/serial.md):
REM   [ports]
REM   COM1=/dev/ttyUSB0
OPENCOMM "COM1:9600,n,8,1"
IF ERROR%() <> 0 THEN
  PRINT "COM1 cannot be opened: error "; ERROR%()
  END
ENDIF
CRLF$ = CHR$(13) + CHR$(10)
L$ = ""
WRITECOMM "echo ready" + CRLF$
PRINT "waiting for lines"

_COMM:
READCOMM T$
L$ = L$ + T$
P% = INSTR%(L$, CHR$(10))
WHILE P% > 0
  R$ = LEFT$(L$, P% - 1)
  L$ = MID$(L$, P% + 1, 255)
  IF RIGHT$(R$, 1) = CHR$(13) THEN R$ = LEFT$(R$, LEN%(R$) - 1)
  IF R$ = "bye" THEN
    WRITECOMM "bye" + CRLF$
    CLOSECOMM
    PRINT "the device said bye"
    END
  ENDIF
  PRINT "< "; R$
  WRITECOMM UCASE$(R$) + CRLF$
  P% = INSTR%(L$, CHR$(10))
WEND
