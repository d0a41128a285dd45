REM Every drawing primitive with its styles, and a mapping mode: lines in
REM the eight colours and the pen styles, rectangles with the six hatches,
REM arcs, pies and ellipses, fonts, and a ruler in centimetres drawn in
REM MM_LOMETRIC (a tenth of a millimetre a unit; y is still written growing
REM downwards).
SIZE 20, 20, 620, 470
FONT 20, 0, 700, 0, 2
PRINT "Corvane drawing"
FONT 0, 0, 400, 0, 6
REM Colours and pen styles.
FOR I% = 0 TO 7
  COLOUR I%
  MOVETO 10, 40 + 6 * I%
  LINETO 150, 40 + 6 * I%
NEXT
COLOUR 0
FOR I% = 0 TO 4
  STYLE I%, 0, 1
  MOVETO 170, 40 + 10 * I%
  LINETO 310, 40 + 10 * I%
NEXT
STYLE 0, 0, 4
MOVETO 330, 40
LINETO 450, 85
REM Hatched rectangles: hatch n is hatch style n - 1 in the pen's colour.
FOR I% = 1 TO 6
  COLOUR I%, 7
  STYLE 0, I%, 1
  MOVETO 10 + 75 * (I% - 1), 110
  RECT 65, 50
NEXT
COLOUR 0, 7
STYLE 0, 0, 2
REM Arcs, pies and ellipses about the current position.
MOVETO 60, 230
ARC 40, 0, 270
MOVETO 160, 230
COLOUR 0, 6
PIE 40, 45, 315
MOVETO 270, 230
ELLIPSE 60, 30, 0, 360
COLOUR 4, 7
MOVETO 390, 230
ELLIPSE 40, 40, 90, 270
COLOUR 0, 7
STYLE 0, 0, 1
REM Fonts: roman, swiss, modern, italic and underlined.
FONT 22, 0, 400, 0, 1
MOVETO 10, 290
PRINT "Roman 22"
FONT 22, 0, 700, 1, 2
MOVETO 160, 290
PRINT "Swiss bold italic"
FONT 18, 0, 400, 2, 7
MOVETO 380, 290
PRINT "Modern underlined"
FONT 0, 0, 400, 0, 6
MOVETO 10, 360
PRINT "10 cm in MM_LOMETRIC"
REM A ruler of 10 cm in MM_LOMETRIC: 100 units to the centimetre. The
REM window keeps its extent in the mode's units, so the mode stays last.
MAPMODE 2
MOVETO 100, 900
LINETO 1100, 900
FOR I% = 0 TO 10
  MOVETO 100 + 100 * I%, 860
  LINETO 100 + 100 * I%, 900
NEXT
