#!/bin/sh
# dorvane-cli scan against a line of two gauges, a port held by another program, a silent
# line; and a port pulled out in the middle of a run (dump, scan), which ends it with status 2
# at once.
#   cli_scan_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

# wait_for_open PID FILE: until the process has FILE open (at most 10 s)
wait_for_open() {
    tries=0
    while ! ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "-> $2$" && [ "$tries" -lt 200 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
}

# --- two gauges on the line, one of them answering at a second address beyond 15: both
# listed with their texts, and the second address named ---
control "gauge add 3 0192a7 LT-203 TANK 3"
control "gauge add 40 019205"
expect 0 '"address": 3' --port "$port" scan --all
flat=$(tr -d ' \n' <"$work/out")
echo "$flat" | grep -qF '"address":0,"deviceId":[1,146,5],"deviceType":225,"longAddress":"e0e1019205","manufacturerId":224,"message":"SIMULATEDGAUGE","sameLongAddressAt":[40],"softwareRev":15,"tag":"LT-101"' ||
    fail "scan: gauge 1: $flat"
echo "$flat" | grep -qF '"address":3,"deviceId":[1,146,167],"deviceType":225,"longAddress":"e0e10192a7","manufacturerId":224,"message":"TANK3","sameLongAddressAt":[],"softwareRev":15,"tag":"LT-203"' ||
    fail "scan: gauge 2: $flat"
echo "$flat" | grep -qF '"address":40,' || fail "scan: address 40 not listed: $flat"
echo "$flat" | grep -qF '"addressCount":64,"addressesAsked":64,' || fail "scan --all: not 0..63: $flat"
echo "$flat" | grep -qF '"unidentified":[]' || fail "scan: unidentified addresses: $flat"
grep -qF '"pollingAddress"' "$work/out" && fail "scan printed a polling address of its own"
in_err 'a gauge answers at polling address 3: e0 e1 01 92 a7 LT-203' "scan"
grep -qF 'Отправка ( 0) --> 02 a8 00 00 aa ' "$log_file" || fail "scan: no frame to address 40 in the event log"
control "gauge clear"

expect 1 '' --port "$port" --address 3 scan
expect 1 '' --port "$port" --all identify

# --- nobody answers (without --all: 0..15): 3, the empty list still printed ---
control "fault silence on"
expect 3 '"gauges": [' --port "$port" scan
tr -d ' \n' <"$work/out" | grep -qF '"addressCount":16,"addressesAsked":16,"gauges":[],' ||
    fail "silent line: $(cat "$work/out")"
in_err 'no gauge answered at polling addresses 0 to 15' "silent line"
control "fault silence off"

# --- a port another program holds: 2, and the holder named from /proc ---
flock "$port" sleep 30 &
holder=$!
tries=0
while ! ls -l /proc/*/fd 2>/dev/null | grep -q -- "-> $port$" && [ "$tries" -lt 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
for run in scan identify; do
    expect 2 '' --port "$port" "$run"
    in_err 'занят другой программой' "held port, $run"
    in_err '«flock» (PID' "held port, $run"
done
kill "$holder"
wait "$holder" 2>/dev/null
expect 2 '' --port "$work/no-such-port" scan

# --- the modem pulled out in the middle of a run: status 2 as soon as the link sees it, never
# a wait for the modem to come back (--wait is far longer than the bound below) ---
# start_pulled [SIMULATOR OPTIONS]: a simulated gauge of its own at $work/pulled
start_pulled() {
    "$sim" --link "$work/pulled" "$@" </dev/null >"$work/pulled.out" 2>&1 &
    pulled_pid=$!
    tries=0
    while [ ! -e "$work/pulled" ] && [ "$tries" -lt 200 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
}
for run in dump scan; do
    if [ "$run" = dump ]; then
        start_pulled --paced # a dump at the line's own speed takes seconds
        set -- dump
    else
        start_pulled
        set -- --all scan
    fi
    "$cli" --port "$work/pulled" --wait 60 "$@" >"$work/out" 2>"$work/err" &
    cli_pid=$!
    wait_for_open "$cli_pid" "$(readlink "$work/pulled")"
    kill "$pulled_pid"
    wait "$pulled_pid"
    ended "$cli_pid" "$run with the port pulled out" 20
    [ "$code" -eq 2 ] || fail "$run with the port pulled out: exit $code, not 2: $(cat "$work/err")"
    in_err 'устройство отключено' "$run with the port pulled out"
done

[ "$failures" -eq 0 ] && echo "dorvane-cli scan: all checks passed"
exit "$failures"
