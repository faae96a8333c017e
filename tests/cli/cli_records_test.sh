#!/bin/sh
# dorvane-cli backup, compare and restore against the simulated gauge: a backup of a whole
# gauge and none of a part-read one, equal and different comparisons, a round trip (backup,
# change the gauge, restore, compare equal), refused and unconfirmed restores, a clone, and
# backups that are no backups.
#   cli_records_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

frames_sent() { # frames sent so far, by the event log
    grep -c "Отправка (" "$log_file" 2>/dev/null
}
sent_count() { # frames of one command sent so far
    grep -c "Отправка ($1) " "$log_file" 2>/dev/null
}
# compact: the last run's stdout without blanks and line breaks
compact() {
    tr -d ' \n' <"$work/out"
}

# --- backup: the dump's format; a part that could not be read makes no file ---
backup="$work/backup.json"
expect 0 '"gauge": "LT-101 (01 92 05)"' --port "$port" backup "$backup"
grep -qF '"format": "dorvane-gauge-record"' "$backup" || fail "the backup names no format"
grep -qF '"formatVersion": 1' "$backup" || fail "the backup has no format version"
expect 0 '"pointCount": 8' --port "$port" dump
sed '/"savedAt"/d' "$work/out" >"$work/dump.nosaved"
sed '/"savedAt"/d' "$backup" >"$work/backup.nosaved"
cmp -s "$work/dump.nosaved" "$work/backup.nosaved" ||
    fail "dump and backup differ: $(diff "$work/dump.nosaved" "$work/backup.nosaved")"

control "fault wrong-block-crc on"
expect 5 '' --port "$port" backup "$work/partial.json"
compact | grep -qF '"unread":["calibration","points"]' ||
    fail "partial backup: unread is not calibration and points: $(cat "$work/out")"
in_err 'no backup was written' "partial backup"
[ ! -e "$work/partial.json" ] || fail "a backup was written of a gauge read in part"
control "fault wrong-block-crc off"

mkdir "$work/folder"
before=$(frames_sent)
expect 1 '' --port "$port" backup "$work/folder"
in_err 'it is a folder' "backup into a folder"
[ "$(frames_sent)" = "$before" ] || fail "backup into a folder talked to the gauge"

# --- compare: equal, then different (8) ---
expect 0 '"equal": true' --port "$port" compare "$backup"
expect 0 '"equal": true' compare "$backup" "$backup"

# The calibration changed through a restore of an edited copy of the backup, then the
# parameters and the message.
sed 's/"K0": -4054,/"K0": -4000.5,/' "$backup" >"$work/k0.json"
expect 0 '"equal": true' --port "$port" restore "$work/k0.json" --calibration
echo '{"displacerMass": 4100}' >"$work/mass.json"
expect 0 '' --port "$port" write-params "$work/mass.json"
expect 0 '' --port "$port" write-message "changed"
expect 8 '"field": "params.displacerMass"' --port "$port" compare "$backup"
compact | grep -qF '"field":"calibration.K0","first":"-4054","second":"-4000.5"' ||
    fail "compare: K0 not listed with both values: $(cat "$work/out")"
compact | grep -qF '"field":"message","first":"SIMULATEDGAUGE","second":"CHANGED"' ||
    fail "compare: the message not listed with both values: $(cat "$work/out")"
expect 8 '"field": "calibration.K0"' compare "$backup" "$work/k0.json"

# --- restore without --calibration: the calibration is "not written"; then the round trip ---
expect 0 '"restore": "not written"' --port "$port" restore "$backup"
compact | grep -qF '"calibration":{"outcome":"notwritten"}' ||
    fail "restore: the calibration is not reported as not written: $(cat "$work/out")"
in_err 'give --calibration' "restore without --calibration"
expect 0 '"equal": true' --port "$port" restore "$backup" --calibration
compact | grep -qF '"calibration":{"outcome":"confirmed"},"message":{"outcome":"confirmed"},"params":{"outcome":"confirmed"}' ||
    fail "round trip: not every part confirmed: $(cat "$work/out")"
expect 0 '"equal": true' --port "$port" compare "$backup"

# --- a restore the gauge refuses (6) or does not keep (7) ---
expect 0 '' --port "$port" write-params "$work/mass.json"
control "response-code 7 158"
expect 6 '"outcome": "refused"' --port "$port" restore "$backup"
in_err 'refused command 158 with response code 7; the parameters were not written' "refused restore"
compact | grep -qF '"message":{"outcome":"confirmed"}' ||
    fail "refused parameters: the message was not written on: $(cat "$work/out")"
control "response-code off"
control "fault keeps-old-values on 158"
expect 7 '"outcome": "not confirmed"' --port "$port" restore "$backup"
compact | grep -qF '"field":"params.displacerMass","file":"4000","gauge":"4100","restore":"notconfirmed"' ||
    fail "unconfirmed restore: the difference is not listed: $(cat "$work/out")"
control "fault keeps-old-values off"
expect 0 '"equal": true' --port "$port" restore "$backup"

# --- a clone: refused without --clone, naming both gauges; written with it ---
control "gauge add 3 0192a7 LT-203 TANK 3"
before=$(sent_count 158)
expect 1 '' --port "$port" --address 3 restore "$backup"
in_err 'backup of another gauge, LT-101 (01 92 05); the gauge at this address is LT-203 (01 92 a7)' \
    "clone without --clone"
[ "$(sent_count 158)" = "$before" ] || fail "a clone was written without --clone"
expect 0 '"clone": true' --port "$port" --address 3 restore "$backup" --clone --calibration
compact | grep -qF '{"field":"identity.deviceId","file":"019205","gauge":"0192a7","restore":"notwritten"}' ||
    fail "clone: the device id is not listed as not written: $(cat "$work/out")"
compact | grep -qF '{"field":"tag","file":"LT-101","gauge":"LT-203","restore":"notwritten"}' ||
    fail "clone: the tag is not listed as not written: $(cat "$work/out")"
in_err 'not written, the gauge has no command to write them: identity.deviceId, tag' "clone"
control "gauge clear"

# --- backups that are none: said, and the gauge never touched ---
# bad NAME REASON: the file $work/NAME is refused by restore with REASON on stderr.
bad() {
    before=$(frames_sent)
    expect 1 '' --port "$port" restore "$work/$1" --calibration
    in_err "$2" "restore from $1"
    [ "$(frames_sent)" = "$before" ] || fail "restore from $1 talked to the gauge"
}
echo 'not json' >"$work/text.json"
bad text.json 'not JSON'
sed 's/"formatVersion": 1/"formatVersion": 2/' "$backup" >"$work/v2.json"
bad v2.json 'format version 2 is not one this program reads (it reads 1)'
sed 's/"deviceType": 225/"deviceType": 256/' "$backup" >"$work/byte.json"
bad byte.json '"identity.deviceType" must be a whole number from 0 to 255'
sed 's/"K1": 0.5,/"K1": 1e39,/' "$backup" >"$work/large.json"
bad large.json '"calibration.K1" must be a number within single precision'
sed 's/"gasDensity": 1.2,/"gasDensity": "0x7fc00000",/' "$backup" >"$work/nan.json"
bad nan.json '"params.gasDensity" is not a finite number'
sed 's/"pointCount": 8/"pointCount": 41/' "$backup" >"$work/count.json"
bad count.json 'the calibration counts 41 points; a gauge holds at most 40'
sed '/"tag"/s/LT-101/lt-101/' "$backup" >"$work/tag.json"
bad tag.json '"tag" must be a text of at most 8 characters the gauge holds'
sed 's/"pollingAddress"/"pollingAdress"/' "$backup" >"$work/key.json"
bad key.json 'the field "pollingAddress" is missing'
control "fault wrong-block-crc on"
expect 5 '' --port "$port" dump
control "fault wrong-block-crc off"
cp "$work/out" "$work/unread.json"
bad unread.json 'it lists parts that were not read from the gauge (unread: calibration, points)'
awk '{ print } END { for (i = 0; i < 25000; i++) printf "                                                  \n" }' \
    "$backup" >"$work/huge.json"
bad huge.json 'is larger than 1 MiB'
mkfifo "$work/pipe.json"
bad pipe.json 'it is a named pipe, not a regular file'
# A file of another gauge or with a value no gauge takes also leaves the gauge as it was.
expect 0 '"equal": true' --port "$port" compare "$backup"

expect 1 '' --port "$port" dump --clone
in_err '--clone goes with restore only' "--clone with dump"

[ "$failures" -eq 0 ] && echo "dorvane-cli records: all checks passed"
exit "$failures"
