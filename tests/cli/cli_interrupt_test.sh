#!/bin/sh
# dorvane-cli with texts too long to use, and ended by a signal while it waits: a 10 MB value
# in the settings, over-long answers, options and gauge texts, and SIGTERM, SIGHUP and SIGINT
# while the certificate waits on a terminal for the technician's name.
#   cli_interrupt_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

ini="$HOME/.config/Halmic/DorvaneWin.ini"
# certificate OUT [OPTIONS]: the certificate from the two dumps, stdin as given by the caller
certificate() {
    out=$1
    shift
    timeout -s KILL 90 "$cli" certificate --as-found "$work/before.json" \
        --as-left "$work/after.json" "$out" "$@" >"$work/out" 2>"$work/err"
}
# asked ANSWERS OUT: the certificate on a terminal, fed the file ANSWERS
asked() {
    on_terminal "$1" "$cli" certificate --as-found "$work/before.json" \
        --as-left "$work/after.json" "$2"
}

expect 0 '' --port "$port" dump
cp "$work/out" "$work/before.json"
sed 's/"K0": [^,]*/"K0": -4000.5/' "$work/before.json" >"$work/after.json"

# --- a 10 MB technician in the settings: said, not offered (asked instead), and soon done ---
mkdir -p "$(dirname "$ini")"
awk 'BEGIN { printf "[General]\nCertificatePlace=Tank 7\nCertificateTechnician=";
             for (i = 0; i < 1000000; i++) printf "xxxxxxxxxx"; print "" }' >"$ini"
printf '\n\n\n' >"$work/answers"
asked "$work/answers" "$work/cert.pdf"
[ "$code" -eq 1 ] || fail "10 MB technician with empty answers: exit $code, not 1: $(cat "$work/err")"
in_err "CertificateTechnician is longer than 200 characters; it is not used" "10 MB technician"
in_err "Technician's name for the certificate: " "10 MB technician: not offered"
in_err 'answer the question or give --technician' "10 MB technician with empty answers"
[ ! -e "$work/cert.pdf" ] || fail "10 MB technician: a certificate was made"
# Answered: the certificate names the answer, and the answer replaces the value.
printf 'Иванов И. И.\n\nCustomer\n' >"$work/answers"
asked "$work/answers" "$work/cert.pdf"
[ "$code" -eq 0 ] || fail "10 MB technician, answered: exit $code: $(cat "$work/err")"
in_err "CertificateTechnician is longer than 200 characters; it is not used" "10 MB technician, answered"
grep -qF '"certificate"' "$work/out" || fail "10 MB technician, answered: no certificate printed"
[ "$(wc -c <"$ini")" -lt 1000 ] || fail "10 MB technician, answered: the value was not replaced"

# --- over-long answers, options and gauge texts: refused plainly, no certificate ---
rm "$ini"
awk 'BEGIN { for (i = 0; i < 201; i++) printf "ж"; print "" }' >"$work/answers"
asked "$work/answers" "$work/x.pdf"
[ "$code" -eq 1 ] || fail "answer of 201 characters: exit $code, not 1"
in_err 'the answer is longer than 200 characters; no certificate is made' "answer of 201 characters"
awk 'BEGIN { for (i = 0; i < 200; i++) printf "ж"; print ""; print "Tank 7"; print "Customer" }' \
    >"$work/answers"
asked "$work/answers" "$work/x200.pdf"
[ "$code" -eq 0 ] || fail "answer of 200 characters: exit $code, not 0: $(cat "$work/err")"
rm -f "$work/x200.pdf"
long_customer=$(awk 'BEGIN { for (i = 0; i < 201; i++) printf "c" }')
certificate "$work/x.pdf" --technician T --place P --customer "$long_customer" </dev/null
code=$?
[ "$code" -eq 1 ] || fail "customer option of 201 characters: exit $code, not 1"
in_err "the certificate's customer is longer than 200 characters; no certificate is made" \
    "customer option of 201 characters"
grep -qF "$long_customer" "$ini" 2>/dev/null && fail "an over-long customer was kept"
long_tag=$(awk 'BEGIN { for (i = 0; i < 33; i++) printf "T" }')
sed "s/\"tag\": \"[^\"]*\"/\"tag\": \"$long_tag\"/" "$work/before.json" >"$work/after.json"
grep -qF "$long_tag" "$work/after.json" || fail "could not make a dump with a long tag"
certificate "$work/x.pdf" --technician T --place P --customer C </dev/null
code=$?
[ "$code" -eq 1 ] || fail "tag of 33 characters: exit $code, not 1"
in_err "the certificate's tag is longer than 32 characters; no certificate is made" "tag of 33 characters"
[ ! -e "$work/x.pdf" ] || fail "a certificate was made from over-long texts"
sed 's/"K0": [^,]*/"K0": -4000.5/' "$work/before.json" >"$work/after.json"

# --- an ending signal while the technician's name is waited for on a terminal: 130, no
# certificate ---
rm -f "$ini"
mkfifo "$work/stdin"
exec 5<>"$work/stdin" # open, and never written: the client waits on it
# SIGINT reaches a background job of a shell only when its default is put back.
for signal in TERM HUP INT; do
    rm -f "$work/err" "$work/pid"
    reset=""
    if [ "$signal" = INT ]; then
        env --default-signal=INT true 2>/dev/null || { echo "SKIP SIGINT: env cannot reset it"; continue; }
        reset="env --default-signal=INT"
    fi
    script -qec "sh $work/on_terminal.sh $work/out $work/err $work/pid $reset $cli certificate \
--as-found $work/before.json --as-left $work/after.json $work/sig.pdf" /dev/null \
        <"$work/stdin" >"$work/terminal" &
    terminal_pid=$!
    tries=0
    while ! grep -qF "Technician's name" "$work/err" 2>/dev/null && [ "$tries" -lt 600 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    grep -qF "Technician's name" "$work/err" || fail "SIG$signal: the technician was not asked"
    kill -"$signal" "$(cat "$work/pid")"
    ended "$terminal_pid" "SIG$signal while the technician is asked"
    [ "$code" -eq 130 ] || fail "SIG$signal while the technician is asked: exit $code, not 130"
    [ ! -e "$work/sig.pdf" ] || fail "SIG$signal: a certificate was made"
    [ -s "$work/out" ] && fail "SIG$signal: something was printed: $(cat "$work/out")"
done
exec 5>&-

[ "$failures" -eq 0 ] && echo "dorvane-cli interrupt: all checks passed"
exit "$failures"
