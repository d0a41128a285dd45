REM A times table: PRINT USING puts every number in a column four wide.
PRINT "    *";
FOR J% = 1 TO 10
  PRINT USING "####"; J%;
NEXT
PRINT
FOR I% = 1 TO 10
  PRINT USING "####"; I%;
  PRINT " ";
  FOR J% = 1 TO 10
    PRINT USING "####"; I% * J%;
  NEXT
  PRINT
NEXT
