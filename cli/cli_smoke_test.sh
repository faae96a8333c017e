#!/bin/sh
# dorvane-cli end to end against the simulated gauge, in a throw-away home folder:
#   cli_smoke_test.sh SIMULATOR CLI
set -u
sim=$1
cli=$2

work=$(mktemp -d)
sim_pid=""
cleanup() {
    exec 3>&- 2>/dev/null
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The simulator takes control lines on its standard input, kept open through fd 3.
mkfifo "$work/control"
exec 3<>"$work/control"
"$sim" <"$work/control" >"$work/sim.out" 2>&1 &
sim_pid=$!
tries=0
port=""
while [ -z "$port" ] && [ "$tries" -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
    port=$(head -n 1 "$work/sim.out" 2>/dev/null)
done
[ -n "$port" ] || { echo "simulator did not start" >&2; exit 1; }

# Sends a control line and waits for the simulator's answer to it (one line each).
control() {
    answered=$(($(wc -l <"$work/sim.out") + 1))
    echo "$1" >&3
    tries=0
    while [ "$(wc -l <"$work/sim.out")" -lt "$answered" ] && [ "$tries" -lt 200 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
}

# expect CODE PATTERN ARGS...: exit code and a fixed string in stdout
expect() {
    want_code=$1
    pattern=$2
    shift 2
    "$cli" "$@" >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq "$want_code" ] || fail "$* exited $code, not $want_code: $(cat "$work/err")"
    if [ -n "$pattern" ] && ! grep -qF -- "$pattern" "$work/out"; then
        fail "$* printed no '$pattern'"
    fi
}

expect 0 'Usage: dorvane-cli' --help
expect 0 '"pointCount": 8' --port "$port" dump
# Every status the link passes through is reported, even those shorter than a poll.
for status in 'Идентификация' 'Загрузка параметров' 'Чтение градуировочных точек' 'Ожидание'; do
    grep -qF "$status" "$work/err" || fail "dump did not report the status $status"
done
expect 0 '"pointCount": 8' dump --port "$port"
expect 0 '"softwareRev": 15' --port "$port" identify

echo '{"displacerDiameter": 71.5, "gasDensity": 1.25}' >"$work/params.json"
expect 0 '"displacerDiameter": 71.5' --port "$port" write-params "$work/params.json"
grep -qF '"displacerMass": 4000' "$work/out" || fail "write-params changed an absent field"
echo '{"displacerDiam": 1}' >"$work/bad.json"
expect 1 '' --port "$port" write-params "$work/bad.json"

expect 0 '"message": "TANK 7 ' --port "$port" write-message "tank 7"
# 33 characters do not fit the gauge's 32: refused before anything is sent.
expect 1 '' --port "$port" write-message "a message of thirty-three letters"
expect 0 '"message": "TANK 7 ' --port "$port" identify

expect 0 '"pollingAddress": 5' --port "$port" set-address 5
expect 0 '"pollingAddress": 5' --port "$port" --address 5 identify
expect 0 '"pollingAddress": 0' --port "$port" --address 5 set-address 0

expect 2 '' --port "$work/no-such-port" dump
expect 1 '' --port "$port" --port-number 3 dump

control "firmware 13"
expect 4 '' --port "$port" identify
grep -qF 'Версия прошивки 1.3 не поддерживается.' "$work/err" || fail "no firmware message"
control "firmware 15"

control "fault silence on"
expect 3 '' --port "$port" --wait 1 dump
control "fault silence off"

grep -qF 'Отправка ( 0) --> 02 80 00 00 82 ' "$HOME/Documents/Dorvane/dorvane.log" ||
    fail "no frame lines in the event log"
[ ! -e "$HOME/.config/Halmic" ] || fail "the saved port and address were written"

[ "$failures" -eq 0 ] && echo "dorvane-cli: all checks passed"
exit "$failures"
