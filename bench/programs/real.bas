' A Real loop with the numeric built-ins, summed in double precision.
S# = 0
FOR I& = 1 TO 9000000L
  X = I& * 0.001
  S# = S# + SIN(X) * SQR(X) + COS(X) / (X + 1)
NEXT
PRINT S#
