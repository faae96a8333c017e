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
grep -v '"savedAt"' "$work/out" >"$work/dump.json"

# The status lines in the locale's language (English for an English locale, Russian for C),
# or in --lang's; the JSON is the same in each (but for the time it was made).
for run in 'en_US.UTF-8||Reading calibration points' 'C||Чтение градуировочных точек' \
    'en_US.UTF-8|--lang ru|Чтение градуировочных точек' 'ru_RU.UTF-8|--lang en|Loading parameters'; do
    IFS='|' read -r locale option status <<EOF
$run
EOF
    LANG=$locale
    # shellcheck disable=SC2086 # the option is two words or none
    expect 0 '"pointCount": 8' --port "$port" $option dump
    in_err "$status" "LANG=$locale $option"
    grep -v '"savedAt"' "$work/out" | cmp -s - "$work/dump.json" || fail "LANG=$locale $option: the JSON differs"
done
LANG=C.UTF-8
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
in_err "Порт $work/no-such-port: не удаётся открыть" "the port error"
expect 2 '' --lang en --port "$work/no-such-port" dump
in_err "Port $work/no-such-port: cannot be opened" "the port error in English"
expect 1 '' --port "$port" --port-number 3 dump

control "firmware 13"
expect 4 '' --port "$port" identify
grep -qF 'Версия прошивки 1.3 не поддерживается.' "$work/err" || fail "no firmware message"
expect 4 '' --lang en --port "$port" identify
in_err 'Firmware version 1.3 is not supported.' "the firmware message in English"
control "firmware 15"

control "fault silence on"
expect 3 '' --port "$port" --wait 1 dump
control "fault silence off"

grep -qF 'Отправка ( 0) --> 02 80 00 00 82 ' "$HOME/Documents/Dorvane/dorvane.log" ||
    fail "no frame lines in the event log"
[ ! -e "$HOME/.config/Halmic" ] || fail "the saved port and address were written"

[ "$failures" -eq 0 ] && echo "dorvane-cli: all checks passed"
exit "$failures"
