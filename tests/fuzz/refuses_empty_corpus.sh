#!/bin/sh
# A fuzz target's replay over an empty corpus must fail with status 1 and say
# why; an empty or missing corpus would otherwise pass unnoticed.
target="$1"
empty="$(mktemp -d)"
trap 'rmdir "$empty"' EXIT
output="$("$target" "$empty" 2>&1)"
status=$?
[ "$status" -eq 1 ] || { echo "status $status, expected 1"; exit 1; }
echo "$output" | grep -q "no inputs to replay" || { echo "no message: $output"; exit 1; }
