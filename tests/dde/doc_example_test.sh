#!/usr/bin/env bash
# Runs the worked example of docs/dde.md as it stands there: the BASIC
# quotes server under corvane and the shell script that talks to it with
# gdbus, on a session bus of the test's own.
# doc_example_test.sh CORVANE DOCS_DDE_MD
set -euo pipefail
corvane=$(realpath "$1")
doc=$(realpath "$2")
dir=$(mktemp -d)
bus_pid=
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# The fenced block after the marker line <!-- example: NAME -->.
extract() {
  awk -v marker="<!-- example: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$doc"
}
extract quotes.bas > "$dir/quotes.bas"
extract quotes-client.sh > "$dir/quotes-client.sh"
[[ -s $dir/quotes.bas && -s $dir/quotes-client.sh ]] || { echo "the example is not in $doc" >&2; exit 1; }

exec 3< <(dbus-daemon --session --nofork --nopidfile --print-address=1 --print-pid=1 2>/dev/null)
read -r address <&3
read -r bus_pid <&3
export DBUS_SESSION_BUS_ADDRESS=$address
export CORVANE_CONFIG=$dir

cd "$dir"
"$corvane" run --headless quotes.bas > server.out 2> server.err &
server_pid=$!
gdbus wait --session --timeout 30 "org.corvane.Dde.p$server_pid"
sh quotes-client.sh > client.out 2> client.err
status=0
wait "$server_pid" || status=$?
server_pid=

expected_client="(true, '12.50')
(true,)
(true, '13.75')
()"
expected_server="quotes server
new price 13.75"
fail=0
[[ $(cat client.out) == "$expected_client" ]] || { echo "the script printed:"; cat client.out client.err; fail=1; }
[[ $(cat server.out) == "$expected_server" ]] || { echo "the server printed:"; cat server.out; fail=1; }
[[ ! -s server.err && ! -s client.err ]] || { echo "stderr:"; cat server.err client.err; fail=1; }
[[ $status == 0 ]] || { echo "the server ended with $status"; fail=1; }
exit $fail
