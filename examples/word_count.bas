REM Counts the lines, words and characters of a text file. The program
REM asks for the file's name; Enter keeps the name it shows.
F$ = "poem.txt"
INPUT "File to count", 0, F$
OPEN "I", #1, F$
IF ERROR%() <> 0 THEN
  PRINT "Cannot open "; F$
  END
ENDIF
LINES% = 0
WORDS% = 0
CHARS% = 0
LINE INPUT #1, L$
WHILE ERROR%() = 0
  LINES% = LINES% + 1
  CHARS% = CHARS% + LEN%(L$)
  INWORD% = 0
  FOR I% = 1 TO LEN%(L$)
    C$ = MID$(L$, I%, 1)
    IF C$ = " " OR C$ = CHR$(9) THEN
      INWORD% = 0
    ELSEIF INWORD% = 0 THEN
      WORDS% = WORDS% + 1
      INWORD% = -1
    ENDIF
  NEXT
  LINE INPUT #1, L$
WEND
CLOSE #1
PRINT F$; ": "; LINES%; " lines, "; WORDS%; " words, "; CHARS%; " characters"
