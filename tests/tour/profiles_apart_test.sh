#!/bin/sh
# Practice on the simulated gauge (--simulate) and the tour (--tour DIR) keep their records
# apart from the user's real ones. A throw-away home holds a "real" profile: a settings file
# with a technician of its own, an event log, a record of changes and a backup. After a tour
# and two practice runs (each ended by SIGTERM once connected), every file of the real
# profile is byte for byte as before and no file has been added to it; the practice profile
# (kept from one run to the next) and the tour's say ИМИТАЦИЯ in everything they wrote.
#
#   sh profiles_apart_test.sh DORVANE
set -u
dorvane=$1

work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime"
unset XDG_DOCUMENTS_DIR
export LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A desktop's screen: on the platform's own 800 x 800 one the larger windows shrink to fit.
printf '%s\n' '{"windowFrameMargins": true, "screens": [{"name": "desktop", "x": 0, "y": 0,' \
    '"width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]}' \
    >"$work/screen.json"
export QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The real profile, as a technician's machine has it.
real_docs="$HOME/Documents/Dorvane"
mkdir -p "$XDG_CONFIG_HOME/Halmic" "$real_docs/backups"
printf '[General]\nComPort=3\nShortAddress=5\nCertificateTechnician=Петров П. П.\nCertificatePlace=Лаборатория\n' \
    >"$XDG_CONFIG_HOME/Halmic/DorvaneWin.ini"
printf '\r\n01.12.2026 09:00:00 Программа запущена - версия 0.5\r\n01.12.2026 09:10:00 Программа остановлена' \
    >"$real_docs/dorvane.log"
printf '%s\n' '{"time":"2026-12-01T09:05:00+03:00","program":"dorvane","deviceId":"e0 e1 01 02 03","tag":"LT-7","write":"write-message","outcome":"confirmed","changes":[]}' \
    >"$real_docs/changes.jsonl"
printf '%s\n' '{"format": "dorvane-gauge-record", "formatVersion": 1}' \
    >"$real_docs/backups/LT-7_010203_2026-12-01.json"

# Every file and folder of the real profile (its settings and its documents), with the hash
# of each file.
snapshot() {
    (cd "$HOME" && find .config Documents | sort && find .config Documents -type f -exec sha256sum {} + | sort)
}
snapshot >"$work/real.before"

# "dd.mm.yyyy hh:mm:ss " entries of a log that do not say ИМИТАЦИЯ right after their time.
unmarked_entries() {
    tr -d '\r' <"$1" | grep -E '^[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} ' |
        grep -v -E '^[^ ]+ [^ ]+ ИМИТАЦИЯ: '
}

# The tour, in its own profile inside its picture folder.
"$dorvane" --tour "$work/tour" >"$work/tour.out" 2>"$work/tour.err" ||
    fail "the tour ended with $?: $(cat "$work/tour.err")"
tour_docs="$work/tour/profile/Documents/Dorvane"
if [ -s "$tour_docs/dorvane.log" ]; then
    unmarked=$(unmarked_entries "$tour_docs/dorvane.log")
    [ -z "$unmarked" ] || fail "tour log entries without the mark: $unmarked"
else
    fail "no log in the tour's profile"
fi
grep -q '"write":"save-calibration","outcome":"confirmed"' "$tour_docs/changes.jsonl" 2>/dev/null ||
    fail "the tour's calibration save is not in its record of changes"
if grep -v -q '"simulated":true,"mode":"ИМИТАЦИЯ"' "$tour_docs/changes.jsonl" 2>/dev/null; then
    fail "a line of the tour's record of changes does not say it was simulated"
fi
found_backup=""
for backup in "$tour_docs"/backups/ИМИТАЦИЯ-*.json; do
    [ -f "$backup" ] || continue
    found_backup=$backup
    grep -q '"simulated": true' "$backup" || fail "$backup does not say it was simulated"
    grep -q '"mode": "ИМИТАЦИЯ"' "$backup" || fail "$backup has no mode ИМИТАЦИЯ"
done
[ -n "$found_backup" ] || fail "no ИМИТАЦИЯ-… backup of the tour: $(ls "$tour_docs/backups" 2>&1)"
[ -f "$work/tour/profile/config/Halmic/DorvaneWin.ini" ] ||
    fail "the tour saved no settings in its own profile"

# A file where the tour's profile would go is left as it is, and the tour does not start.
mkdir -p "$work/blocked"
echo "mine" >"$work/blocked/profile"
"$dorvane" --tour "$work/blocked" --lang ru >"$work/blocked.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a tour without its profile ended with $status, not 1"
grep -q "Обход окон не начат: не удалось создать каталог $work/blocked/profile" "$work/blocked.out" ||
    fail "a tour without its profile did not say why: $(cat "$work/blocked.out")"
[ "$(cat "$work/blocked/profile")" = "mine" ] || fail "the file where the profile would go was changed"

# Practice, twice: started, connected to its simulated gauge, ended by SIGTERM.
practice="$XDG_DATA_HOME/dorvane/practice"
practice_log="$practice/Documents/Dorvane/dorvane.log"
for run in 1 2; do
    "$dorvane" --simulate >"$work/practice$run.out" 2>&1 &
    pid=$!
    tries=0
    # Connected: the simulated gauge's long tag has been read (command 13).
    while [ "$(cat "$practice_log" 2>/dev/null | tr -d '\r' | grep -c 'Получено (13)')" -lt "$run" ] &&
        [ "$tries" -lt 600 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "practice run $run ended with $status: $(cat "$work/practice$run.out")"
done
[ -f "$practice/config/Halmic/DorvaneWin.ini" ] || fail "practice saved no settings in its profile"
if [ -s "$practice_log" ]; then
    unmarked=$(unmarked_entries "$practice_log")
    [ -z "$unmarked" ] || fail "practice log entries without the mark: $unmarked"
    [ "$(grep -c 'ИМИТАЦИЯ: Программа запущена' "$practice_log")" -eq 2 ] ||
        fail "the practice log was not kept from the first run to the second"
    [ "$(grep -c 'ИМИТАЦИЯ: Получен сигнал 15' "$practice_log")" -eq 2 ] ||
        fail "the practice log does not say both runs were ended by SIGTERM"
else
    fail "no log in the practice profile $practice_log"
fi

# The real profile is as it was.
snapshot >"$work/real.after"
if ! cmp -s "$work/real.before" "$work/real.after"; then
    fail "the real profile changed: $(diff "$work/real.before" "$work/real.after")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok"
