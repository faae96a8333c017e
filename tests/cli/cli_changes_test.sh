#!/bin/sh
# dorvane-cli against the simulated gauge: the record of changes each write leaves
# (confirmed, refused, a record that cannot be written).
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

[ "$failures" -eq 0 ] && echo "dorvane-cli records: all checks passed"
exit "$failures"
