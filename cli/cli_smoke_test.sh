#!/bin/sh
# dorvane-cli end to end against the simulated gauge, in a throw-away home folder:
#   cli_smoke_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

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
