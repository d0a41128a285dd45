' A recursive subroutine, called 48 million times (FIB&(36)).
SUBROUTINE FIB&(N%)
  IF N% < 2 THEN RETURN N%
  RETURN FIB&(N% - 1) + FIB&(N% - 2)
ENDSUB
PRINT FIB&(36)
