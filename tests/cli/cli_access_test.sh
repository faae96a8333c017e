#!/bin/sh
# dorvane-cli on a port this user may not open: the advice the main window gives, on stderr.
# Root opens any device, so the client runs as nobody.
#   cli_access_test.sh SIMULATOR CLI
set -u
. "$(dirname "$0")/cli_test_lib.sh"

if [ "$(id -u)" -eq 0 ]; then
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    command -v setpriv >/dev/null || { echo "SKIP: no setpriv to run the client as nobody"; exit 0; }
    chmod 755 "$work"
    user_home="$work/nobody-home"
    mkdir -p "$user_home"
    chown nobody "$user_home"
else
    as_user=""
    user_home="$HOME"
fi
# The pseudo-terminal stands in for a modem of the group dialout (root's, as a real one is).
if [ "$(id -u)" -eq 0 ]; then
    chown root:dialout "$port"
elif [ -O "$port" ]; then
    echo "SKIP: not root, and the port is this user's own: it cannot be refused to us"
    exit 0
fi

# run LANG OPTIONS...: the client as the other user, stderr in $work/err
run() {
    locale=$1
    shift
    # shellcheck disable=SC2086 # as_user is a command and its options, or nothing
    HOME="$user_home" LANG="$locale" timeout -s KILL 90 $as_user "$cli" "$@" >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 2 ] || fail "$* on a refused port exited $code, not 2: $(cat "$work/err")"
}

# The group may read and write it: join the group, and log in again.
chmod 660 "$port"
run C.UTF-8 --port "$port" identify
in_err 'Permission denied (errno 13)' "refused port"
in_err 'пользователь не входит в группу dialout' "refused port, Russian"
in_err '«sudo usermod -aG dialout $USER» и войдите в систему заново' "refused port, Russian"
run C.UTF-8 --lang en --port "$port" identify
in_err 'No access to the port: the user is not in group dialout. Run "sudo usermod -aG dialout $USER" and log in again.' \
    "refused port, English"
# The search opens the port on its own, and says the same.
run C.UTF-8 --lang en --port "$port" scan
in_err 'Run "sudo usermod -aG dialout $USER" and log in again.' "refused port, scan"

# Nobody of the group may open it: joining the group would not help, and is not advised.
chmod 600 "$port"
run C.UTF-8 --lang en --port "$port" identify
in_err "the device's permissions let neither group dialout nor this user open it" "port of mode 600"
grep -qF 'usermod' "$work/err" && fail "port of mode 600: the group is advised: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "dorvane-cli access: all checks passed"
exit "$failures"
