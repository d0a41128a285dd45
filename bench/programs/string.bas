' Building a line of words and taking it apart again.
W$ = "alpha beta gamma delta epsilon zeta eta theta iota kappa"
N& = 0
FOR K% = 1 TO 10
  FOR J% = 0 TO 19999
    S$ = ""
    FOR I% = 1 TO 8
      S$ = S$ + MID$(W$, I% + J% - (J% / 40) * 40, 5) + " "
    NEXT
    R$ = S$
    Q% = INSTR%(R$, " ")
    WHILE Q% > 0
      N& = N& + Q%
      T$ = LEFT$(R$, Q% - 1)
      IF LEFT$(T$, 1) = "a" THEN N& = N& + 1
      R$ = MID$(R$, Q% + 1, 255)
      Q% = INSTR%(R$, " ")
    WEND
  NEXT
NEXT
PRINT N&
