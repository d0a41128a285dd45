#!/bin/sh
# exported_symbols.sh LIBRARY VERSION_SCRIPT
# A shared library shows exactly the names of its version script's global
# section (made from the library's export list): every one of them defined,
# nothing else visible.
set -eu
names() { tr ' \t;' '\n\n\n' | grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | LC_ALL=C sort; }
expected=$(sed -n '/global:/,/local:/p' "$2" | sed 's/global://; s/local://' | names)
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | names)
if [ -z "$expected" ]; then
  echo "no names in the global section of $2"
  exit 1
fi
if [ "$actual" != "$expected" ]; then
  echo "exported, not listed:"
  printf '%s\n' "$actual" | grep -vxF "$expected" || true
  echo "listed, not exported:"
  printf '%s\n' "$expected" | grep -vxF "$actual" || true
  exit 1
fi
echo "exported symbols of $(basename "$1"): $(printf '%s\n' "$expected" | wc -l) as listed"
