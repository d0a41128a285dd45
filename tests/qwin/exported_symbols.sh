#!/bin/sh
# The qwin library shows its exports and nothing else: the exports of the
# output windows, scrolling, drawing, the character-set and version
# services, WEP and the export table QWINEXPORTS.
set -eu
expected="CONVERT1 DELPRINTERIC INVERTLINE QANSILOWER QANSITOOEM QANSIUPPER QARC QCLEARBUFFER QCLEARWINDOW \
QCREATEWINDOW QDELETEWINDOW QDRAWBITMAP QDRAWBITMAP1 QDRAWMODE QFONT QGETSCREENDATA QGETSCROLL QGETVERSION \
QLINETO QLOCATE QMAPMODE QMOVETO QOEMTOANSI QPAINT QPIE QRECT QSCROLL QSIZE QSTYLE QWINEXPORTS QWINPRINT \
UPDATETEXTLINE WEP"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exported symbols: 33 as expected"
