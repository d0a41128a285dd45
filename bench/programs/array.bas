' A sieve of primes and a bubble sort over integer arrays.
DIM F%(8000)
DIM A%(700)
C& = 0
FOR R% = 1 TO 1200
  FOR I% = 1 TO 8000
    F%(I%) = -1
  NEXT
  FOR I% = 2 TO 8000
    IF F%(I%) THEN
      C& = C& + 1
      K% = I% + I%
      WHILE K% <= 8000
        F%(K%) = 0
        K% = K% + I%
      WEND
    ENDIF
  NEXT
NEXT
X& = 1
FOR R% = 1 TO 80
  FOR I% = 1 TO 700
    X& = X& * 1103 + 12345
    X& = X& - (X& / 32768L) * 32768L
    A%(I%) = X&
  NEXT
  FOR I% = 700 DOWNTO 2
    FOR J% = 1 TO I% - 1
      IF A%(J%) > A%(J% + 1) THEN
        T% = A%(J%)
        A%(J%) = A%(J% + 1)
        A%(J% + 1) = T%
      ENDIF
    NEXT
  NEXT
  C& = C& + A%(1) + A%(350) + A%(700)
NEXT
PRINT C&
