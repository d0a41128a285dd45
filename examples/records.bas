REM A random-access file of records: PUT writes record n, GET reads it
REM back, in any order.
RECTYPE ITEM
RECVAR CODE%, PRICE, NAME$ 12
ENDREC
RECORD ITEM R
ERASE "stock.dat"
OPEN "R", #1, "stock.dat", ITEM
FOR N% = 1 TO 3
  R.CODE% = 100 + N%
  R.PRICE = N% * 2.5
  IF N% = 1 THEN R.NAME$ = "Hammer"
  IF N% = 2 THEN R.NAME$ = "Saw"
  IF N% = 3 THEN R.NAME$ = "Screwdriver"
  PUT #1, N%, R
NEXT
FOR N% = 3 DOWNTO 1
  GET #1, N%, R
  PRINT N%; ": "; R.CODE%; " "; TRIM$(R.NAME$); " costs ";
  PRINT USING "##.##"; R.PRICE
NEXT
GET #1, 4, R
IF ERROR%() <> 0 THEN PRINT "There is no record 4."
CLOSE #1
