#!/bin/sh
# dorvane-cli certificate: the calibration certificate made from two dumps, its details given
# as options or asked on a terminal (the last values offered), refused without either, and
# what cannot make a certificate.
#   cli_certificate_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

ini="$HOME/.config/Halmic/DorvaneWin.ini"
# pdf_text PDF: the certificate's text in $work/cert.txt
pdf_text() {
    pdftotext -layout "$1" "$work/cert.txt" || fail "$1: pdftotext failed"
}
# said TEXT WHAT: the last certificate's text holds TEXT
said() {
    grep -qF -- "$1" "$work/cert.txt" || fail "$2: no '$1' in the certificate"
}

expect 0 '' --port "$port" dump
cp "$work/out" "$work/before.json"
sed 's/"K0": [^,]*/"K0": -4000.5/' "$work/before.json" >"$work/after.json"
# The same calibration, only the message changed.
expect 0 '' --port "$port" write-message "changed"
expect 0 '' --port "$port" dump
cp "$work/out" "$work/message.json"
cmp -s "$work/before.json" "$work/message.json" && fail "the message's dump is the same"

# --- no terminal and no options: refused, nothing written, the settings untouched ---
mkdir -p "$(dirname "$ini")"
printf '[General]\nCertificateTechnician=Old Name\nCertificatePlace=Old Place\nCertificateCustomer=Old Customer\n' >"$ini"
cp "$ini" "$work/ini.kept"
expect 1 '' certificate --as-found "$work/before.json" --as-left "$work/after.json" \
    "$work/x.pdf" </dev/null
in_err 'standard input is not a terminal' "no terminal"
in_err 'give --technician, --place, --customer' "no terminal"
expect 1 '' certificate --as-found "$work/before.json" --as-left "$work/after.json" \
    "$work/x.pdf" --technician Someone </dev/null
in_err 'give --place, --customer (no certificate is made)' "no terminal, a technician given"
[ ! -e "$work/x.pdf" ] || fail "no terminal: a certificate was made"
cmp -s "$ini" "$work/ini.kept" || fail "no terminal: the settings changed: $(cat "$ini")"
grep -qF 'Old Name' "$work/x.pdf" 2>/dev/null && fail "no terminal: the old technician was used"

# --- given as options: nothing asked, the certificate says them, they become the last ---
expect 0 '"certificate"' certificate --as-found "$work/before.json" --as-left "$work/after.json" \
    "$work/cert.pdf" --technician 'Иванов И. И.' --place 'Цех 3, резервуар 7' \
    --customer 'ООО «Север»' --laboratory 'ООО «Метролог», г. Тюмень' --signatory 'Петров П. П.' \
    --ambient-temperature 21.5 --humidity 45 </dev/null
grep -qF '"number": "E0E1019205-' "$work/out" || fail "certificate: no number printed"
grep -qF 'Technician' "$work/err" && fail "options given: the technician was asked"
pdf_text "$work/cert.pdf"
for text in 'Иванов И. И.' 'Цех 3, резервуар 7' 'ООО «Север»' 'ООО «Метролог», г. Тюмень' \
    'Петров П. П.' '21.5 °C' '45 %' \
    '01 92 05' 'LT-101' 'K0 = -4000.5' 'файл after.json' 'Сертификат калибровки уровнемера' \
    '(как найдено)' '(как оставлено)' 'Результаты относятся только к откалиброванному прибору.'; do
    said "$text" "options"
done
[ "$(grep -cF 'Проверка не проводилась.' "$work/cert.txt")" -eq 2 ] ||
    fail "options: the two check runs are not both said not made"
grep -qF 'Сертификат калибровки' "$ini" && fail "the settings hold the certificate's text"
grep -qF 'CertificateCustomer=' "$ini" || fail "options: the customer was not kept"
grep -qF 'Old Name' "$ini" && fail "options: the technician given was not kept as the last"

# --- on a terminal: asked every time, the last value shown; an empty answer keeps it ---
printf 'Сидоров С. С.\n\nАО «Юг»\n' >"$work/answers"
on_terminal "$work/answers" "$cli" certificate --as-found "$work/before.json" \
    --as-left "$work/after.json" "$work/tty.pdf"
[ "$code" -eq 0 ] || fail "terminal: exit $code: $(cat "$work/err")"
in_err "Technician's name for the certificate [Иванов И. И.]: " "terminal, technician asked"
in_err 'Place of the work (site, tank) [Цех 3, резервуар 7]: ' "terminal, place asked"
in_err 'Customer (owner of the gauge) [ООО «Север»]: ' "terminal, customer asked"
pdf_text "$work/tty.pdf"
said 'Сидоров С. С.' "terminal answer"
said 'Цех 3, резервуар 7' "terminal, empty answer keeps the last"
said 'АО «Юг»' "terminal answer"
# Who calibrates is never asked: without --laboratory it is said not given.
grep -qE 'Исполнитель \(организация, адрес\) +не указан( |$)' "$work/cert.txt" ||
    fail "no --laboratory: the organisation is not said to be not given"
# An option given is not asked, the others are.
printf '\n\n' >"$work/answers"
on_terminal "$work/answers" "$cli" certificate --as-found "$work/before.json" \
    --as-left "$work/after.json" "$work/tty2.pdf" --place Elsewhere
[ "$code" -eq 0 ] || fail "terminal with --place: exit $code: $(cat "$work/err")"
grep -qF 'Place of the work' "$work/err" && fail "terminal with --place: the place was asked"
in_err "Technician's name for the certificate [Сидоров С. С.]: " "terminal with --place"
# Nothing to keep and nothing answered: refused.
rm "$ini"
printf '\n\n\n' >"$work/answers"
on_terminal "$work/answers" "$cli" certificate --as-found "$work/before.json" \
    --as-left "$work/after.json" "$work/x.pdf"
[ "$code" -eq 1 ] || fail "terminal, no answer: exit $code, not 1"
in_err 'answer the question or give --technician' "terminal, no answer"
[ ! -e "$work/x.pdf" ] || fail "terminal, no answer: a certificate was made"

# --- the same calibration in both dumps: a check without calibration, printed once ---
expect 0 '"certificate"' certificate --as-found "$work/before.json" \
    --as-left "$work/message.json" "$work/same.pdf" --technician T --place P --customer C </dev/null
pdf_text "$work/same.pdf"
said 'Сертификат проверки уровнемера (без градуировки)' "same calibration"
[ "$(grep -cF 'K0 = ' "$work/cert.txt")" -eq 1 ] || fail "same calibration: not printed once"
grep -qF '(как найдено)' "$work/cert.txt" && grep -qF 'Градуировка до работ' "$work/cert.txt" &&
    fail "same calibration: printed as before and after"

# --- what cannot make a certificate: another gauge, a calibration the dump did not read, a
# missing file ---
people="--technician T --place P --customer C"
sed 's/"manufacturerId": 224/"manufacturerId": 38/' "$work/before.json" >"$work/other.json"
grep -qF '"manufacturerId": 38' "$work/other.json" || fail "could not make another gauge's dump"
expect 1 '' certificate --as-found "$work/other.json" --as-left "$work/after.json" "$work/x.pdf" \
    $people
in_err 'are not of the same gauge' "another gauge"
sed 's/^{/{"unread": ["calibration", "points"],/' "$work/after.json" >"$work/unread.json"
expect 1 '' certificate --as-found "$work/before.json" --as-left "$work/unread.json" "$work/x.pdf" \
    $people
in_err 'calibration was not read when the file was made' "unread calibration"
expect 1 '' certificate --as-found "$work/before.json" --as-left "$work/missing.json" "$work/x.pdf" \
    $people
expect 1 '' --as-found "$work/before.json" certificate "$work/x.pdf" $people
[ ! -e "$work/x.pdf" ] || fail "a certificate was made from what cannot make one"

[ "$failures" -eq 0 ] && echo "dorvane-cli certificate: all checks passed"
exit "$failures"
