#!/bin/sh
# dorvane-cli against the simulated gauge: the record of changes each write leaves
# (confirmed, refused, a record that cannot be written), and the calibration certificate made
# from two dumps.
#   cli_changes_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

changes="$HOME/Documents/Dorvane/changes.jsonl"
last_change() { tail -n 1 "$changes" 2>/dev/null; }
# has_change TEXT WHAT: the last line of the record holds TEXT
has_change() {
    last_change | grep -qF -- "$1" || fail "$2: the last change has no '$1': $(last_change)"
}

# --- every write leaves its line, whatever its end ---
expect 0 '' --port "$port" write-message "recorded"
has_change '"program":"dorvane-cli","deviceId":"e0 e1 01 92 05","tag":"LT-101  ","write":"write-message","outcome":"confirmed"' \
    "confirmed message"
has_change '"newValue":"RECORDED ' "confirmed message"
control "response-code 7 158"
echo '{"gasDensity": 1.5}' >"$work/params.json"
expect 6 '' --port "$port" write-params "$work/params.json"
has_change '"write":"write-params","outcome":"refused"' "refused parameters"
has_change '"refusedWrites":[{"command":158,"responseCode":7}]' "refused parameters"
control "response-code off"
[ "$(wc -l <"$changes")" -eq 2 ] || fail "not one line a write: $(cat "$changes")"
expect 0 '' --port "$port" dump
[ "$(wc -l <"$changes")" -eq 2 ] || fail "a dump left a line in the record of changes"

# --- a record that cannot be written: said once, the write still done ---
mv "$changes" "$work/changes.kept"
mkdir "$changes"
expect 0 '' --port "$port" write-message "unrecorded"
[ "$(grep -c 'record of changes' "$work/err")" -eq 1 ] ||
    fail "an unwritable record of changes not said exactly once: $(cat "$work/err")"
rmdir "$changes"

# --- the certificate from two dumps ---
expect 0 '' --port "$port" dump
cp "$work/out" "$work/before.json"
sed 's/"K0": [^,]*/"K0": -4000.5/' "$work/before.json" >"$work/after.json"
printf 'Иванов И. И.\nЦех 3, резервуар 7\n' >"$work/answers"
timeout -s KILL 90 "$cli" certificate --as-found "$work/before.json" --as-left "$work/after.json" \
    "$work/cert.pdf" <"$work/answers" >"$work/out" 2>"$work/err" ||
    fail "certificate: exit $?: $(cat "$work/err")"
grep -qF '"number": "E0E1019205-' "$work/out" || fail "certificate: no number printed"
pdftotext -layout "$work/cert.pdf" "$work/cert.txt" || fail "certificate: pdftotext failed"
for said in 'Иванов И. И.' 'Цех 3, резервуар 7' '01 92 05' 'LT-101' 'K0 = -4000.5' \
    'файл after.json'; do
    grep -qF -- "$said" "$work/cert.txt" || fail "certificate: no '$said' in it"
done
# Asked once, then kept: no answers needed the next time.
expect 0 '"certificate"' certificate --as-found "$work/before.json" --as-left "$work/after.json" \
    "$work/cert2.pdf"
grep -qF 'Technician' "$work/err" && fail "certificate: asked again for the technician"

# What cannot make a certificate: another gauge, a calibration the dump did not read, no
# technician to name, a missing file.
sed 's/"manufacturerId": 224/"manufacturerId": 38/' "$work/before.json" >"$work/other.json"
grep -qF '"manufacturerId": 38' "$work/other.json" || fail "could not make another gauge's dump"
expect 1 '' certificate --as-found "$work/other.json" --as-left "$work/after.json" "$work/x.pdf"
in_err 'are not of the same gauge' "another gauge"
sed 's/^{/{"unread": ["calibration", "points"],/' "$work/after.json" >"$work/unread.json"
expect 1 '' certificate --as-found "$work/before.json" --as-left "$work/unread.json" "$work/x.pdf"
in_err 'calibration was not read when the file was made' "unread calibration"
rm "$HOME/.config/Halmic/DorvaneWin.ini"
expect 1 '' certificate --as-found "$work/before.json" --as-left "$work/after.json" "$work/x.pdf" \
    </dev/null
in_err 'names the technician and the place' "no technician"
expect 1 '' certificate --as-found "$work/before.json" --as-left "$work/missing.json" "$work/x.pdf"
expect 1 '' --as-found "$work/before.json" certificate "$work/x.pdf"
[ ! -e "$work/x.pdf" ] || fail "a certificate was made from what cannot make one"

[ "$failures" -eq 0 ] && echo "dorvane-cli records: all checks passed"
exit "$failures"
