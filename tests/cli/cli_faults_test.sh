#!/bin/sh
# dorvane-cli against a simulated gauge with faults: parts that cannot be read, refused
# writes, input files, lost output, signals, a bad saved address, an unwritable log and a log
# whose lock another process keeps.
#   cli_faults_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

# wait_for_open PID FILE: until the process has FILE open (at most 10 s)
wait_for_open() {
    tries=0
    while ! ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "-> $2$" && [ "$tries" -lt 600 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
}

sent_count() { # frames of one command sent so far, by the event log
    grep -c "Отправка ($1) " "$log_file" 2>/dev/null
}

# --- parts that are never read: printed, listed under "unread", status 5 ---
control "fault wrong-block-crc on"
expect 5 '"unread": [' --port "$port" dump
tr -d ' \n' <"$work/out" | grep -qF '"unread":["calibration","points"]' ||
    fail "wrong block CRC: unread is not calibration and points: $(cat "$work/out")"
grep -qF '"identity"' "$work/out" || fail "wrong block CRC: the parts read were not printed"
in_err 'not read from the gauge in this connection: calibration, points' "wrong block CRC"
control "fault wrong-block-crc off"

control "fault point-index-40 on"
expect 5 '' --port "$port" dump
tr -d ' \n' <"$work/out" | grep -qF '"unread":["points"]' ||
    fail "point index 40: unread is not just the points: $(cat "$work/out")"
control "fault point-index-40 off"

control "response-code 5 16"
expect 5 '"finalAssemblyNumber"' --port "$port" identify
tr -d ' \n' <"$work/out" | grep -qF '"unread":["finalAssemblyNumber"]' ||
    fail "identify: the refused assembly number is not unread: $(cat "$work/out")"
control "response-code off"
expect 0 '' --port "$port" dump
grep -qF '"unread"' "$work/out" && fail "a clean dump lists unread parts"

# --- write-message: a refused write is status 6, a write not confirmed by its read-back 7 ---
control "response-code 7 17"
expect 6 '"refusedWrites"' --port "$port" write-message "refused"
in_err 'refused command 17 with response code 7' "refused message"
control "response-code 5 12"
expect 7 '"outcome": "not confirmed"' --port "$port" write-message "unconfirmed"
in_err 'still different: message' "unconfirmed message"
control "response-code off"
# A gauge that answers "done" but keeps its old message: written three times, then status 7.
control "fault keeps-old-values on 17"
before17=$(sent_count 17)
expect 7 '"differing": [' --port "$port" write-message "kept"
[ "$(sent_count 17)" -eq $((before17 + 3)) ] || fail "an unconfirmed message was not written three times"
control "fault keeps-old-values off"
# Characters packed ASCII cannot carry go as '?', with a warning.
tab=$(printf '\t')
expect 0 '"message": "A?B?C?????X ' --port "$port" write-message "a{b|c}~\`é${tab}x"
in_err "are written as '?'" "unpackable characters"

# A refused new address: the gauge keeps its address, and so does the client.
control "response-code 7 6"
expect 6 '"pollingAddress": 0' --port "$port" set-address 5
in_err 'refused command 6 with response code 7' "refused address"
control "response-code off"
expect 0 '' --port "$port" identify

# --- write-params ---
echo '{}' >"$work/empty.json"
before=$(sent_count 158)
expect 1 '' --port "$port" write-params "$work/empty.json"
in_err 'gives no parameter' "empty parameters file"
awk 'BEGIN { printf "{\"gasDensity\": 1.5"; for (i = 0; i < 7000; i++) printf "          "; print "}" }' \
    >"$work/large.json"
expect 1 '' --port "$port" write-params "$work/large.json"
in_err 'is larger than 64 KiB' "parameters file over 64 KiB"
# exact_size BYTES: a JSON object with an unknown field, padded with blanks to BYTES bytes.
# Exactly 64 KiB is read (and refused for its field); one byte more is not read at all.
exact_size() {
    awk -v n="$1" 'BEGIN { t = "{\"unknownField\": 1"; printf "%s", t; for (i = length(t); i < n - 1; i++) printf " "; printf "}" }' \
        >"$work/sized.json"
}
exact_size 65536
expect 1 '' --port "$port" write-params "$work/sized.json"
in_err 'unknown parameter "unknownField"' "parameters file of exactly 64 KiB"
exact_size 65537
expect 1 '' --port "$port" write-params "$work/sized.json"
in_err 'is larger than 64 KiB' "parameters file of 64 KiB and one byte"

echo '{"displacerDiameter": 80}' >"$work/one.json"
printf '{"displacerDiameter": 81, "displacerMass": 4100, "displacerLength": 900, %s\n' \
    '"liquidDensity": 0.8, "gasDensity": 1.2, "level0Weight": 4000, "level100Weight": 1200}' \
    >"$work/all.json"
control "response-code 5 159"
expect 5 '' --port "$port" write-params "$work/one.json"
in_err 'from '"$work/one.json"' (displacerMass, displacerLength, liquidDensity, gasDensity, level0Weight, level100Weight) have no value' \
    "write-params over unread parameters"
in_err 'give all seven' "write-params over unread parameters"
[ "$(sent_count 158)" = "$before" ] || fail "parameters were written without being read"
# All seven need nothing from the gauge; the read-back is refused too, so it is unconfirmed.
expect 7 '"unread": [' --port "$port" write-params "$work/all.json"
control "response-code off"
expect 0 '"displacerMass": 4100' --port "$port" dump
control "response-code 7 158"
expect 6 '"refusedWrites"' --port "$port" write-params "$work/one.json"
in_err 'refused command 158' "refused parameters"
control "response-code off"

# A named pipe as the parameters file is refused at once: nobody may ever write to it.
mkfifo "$work/params.fifo"
expect 1 '' --port "$port" write-params "$work/params.fifo"
in_err "cannot read $work/params.fifo: it is a named pipe, not a regular file" \
    "parameters file as a named pipe"

# --- output that cannot be written ---
"$cli" --port "$port" identify >/dev/full 2>"$work/err"
code=$?
[ "$code" -ne 0 ] || fail "identify into a full disk exited 0"
in_err 'the output could not be written' "full disk"
# The reader closes its end first; only then does the client start, so its output can only
# meet a closed pipe, however the machine schedules the two sides.
rm -f "$work/closed"
{
    tries=0
    while [ ! -e "$work/closed" ] && [ "$tries" -lt 600 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    "$cli" --port "$port" identify 2>"$work/err"
    echo $? >"$work/code"
} | {
    exec <&-
    : >"$work/closed"
}
[ "$(cat "$work/code")" -ne 0 ] || fail "identify into a closed pipe exited 0"
in_err 'the output could not be written' "closed pipe"

# --- SIGHUP ends the run like SIGTERM (130, not 129); the port opens again at once ---
control "fault silence on"
"$cli" --port "$port" --wait 30 dump >"$work/out" 2>"$work/err" &
cli_pid=$!
wait_for_open "$cli_pid" "$port"
kill -HUP "$cli_pid"
wait "$cli_pid"
code=$?
[ "$code" -eq 130 ] || fail "SIGHUP: exit $code, not 130"
control "fault silence off"
expect 0 '"pointCount": 8' --port "$port" dump

# --- a saved polling address outside 0..63 is not used ---
mkdir -p "$HOME/.config/Halmic"
printf '[General]\nShortAddress=-1\n' >"$HOME/.config/Halmic/DorvaneWin.ini"
expect 0 '"pollingAddress": 0' --port "$port" identify
in_err 'saved polling address -1 is not one of 0..63; using 0' "saved address -1"
grep -qF '4294967295' "$work/out" && fail "pollingAddress 4294967295 printed"
rm -r "$HOME/.config/Halmic"

# --- an event log that cannot be written: said once, the job still done ---
rm -f "$log_file"
mkdir -p "$log_file"
expect 0 '"pointCount": 8' --port "$port" dump
[ "$(grep -c 'event log' "$work/err")" -eq 1 ] ||
    fail "unwritable log not reported exactly once: $(cat "$work/err")"
rmdir "$log_file"

# --- a named pipe where the log should be: never written, nor waited for; said once ---
rm -f "$log_file"
mkfifo "$log_file"
expect 0 '"pointCount": 8' --port "$port" dump
in_err 'a named pipe, not a regular file' "log as a named pipe"
[ "$(grep -c 'event log' "$work/err")" -eq 1 ] ||
    fail "log as a named pipe not reported exactly once: $(cat "$work/err")"
[ -p "$log_file" ] || fail "the named pipe in the log's place was replaced"
rm -f "$log_file"

# --- the log's lock kept by another process: entries go in without it, said once in the log
# (once a run); SIGTERM still ends a run at once ---
exec 4>>"$log_file.lock"
flock 4
expect 0 '"pointCount": 8' --port "$port" dump
[ "$(grep -cF 'не получена (её держит другой процесс)' "$log_file" 2>/dev/null)" = 1 ] ||
    fail "the lock kept by another process is not said exactly once in the log"
grep -qF 'Отправка ( 0) ' "$log_file" 2>/dev/null || fail "no frames in the log while its lock was kept"
grep -qF 'event log' "$work/err" && fail "a log written without its lock reported as unwritten"
control "fault silence on"
"$cli" --port "$port" --wait 30 dump >"$work/out" 2>"$work/err" &
cli_pid=$!
wait_for_open "$cli_pid" "$port"
kill -TERM "$cli_pid"
ended "$cli_pid" "SIGTERM while the log's lock is kept"
[ "$code" -eq 130 ] || fail "SIGTERM while the log's lock is kept: exit $code, not 130"
control "fault silence off"
exec 4>&-

[ "$failures" -eq 0 ] && echo "dorvane-cli faults: all checks passed"
exit "$failures"
