' Integer arithmetic in nested loops, summed into a Long.
T& = 0
FOR K% = 1 TO 2
  FOR J% = 1 TO 4000
    FOR I% = 1 TO 9000
      X% = I% * 3 + J% - 7
      IF X% > 100 THEN T& = T& + X%
    NEXT
    IF T& > 1000000000L THEN T& = T& - 1000000000L
  NEXT
NEXT
PRINT T&
