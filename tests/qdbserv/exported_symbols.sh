#!/bin/sh
# The qdbserv library shows its exports and nothing else: the 26 numbered
# exports, QDBDATETOKEY and the export table QDBEXPORTS.
set -eu
expected="QDBAKEY QDBATOFLD QDBATOKEY QDBCLOSE QDBCREAT QDBDATETOKEY QDBDELETE QDBEXPORTS QDBFLDTOA QDBFWD \
QDBGETF QDBGETR QDBGETRK QDBICLOSE QDBICREAT QDBIOPEN QDBKEXPR QDBKEYTOA QDBNKEY QDBOPEN QDBPKEY QDBPUTR \
QDBPUTRK QDBREWIND QDBRMVKEY QDBSIZE QDBTKEY WEP"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exported symbols: 28 as expected"
