# Shared by the dorvane-cli shell tests (sourced; the caller's $1 and $2 are SIMULATOR and CLI):
# a throw-away home folder, the simulated gauge on a
# pseudo-terminal with its control input on fd 3, and small checks.
# It sets $work, $port, $HOME and $failures.
sim=$1
cli=$2

work=$(mktemp -d)
sim_pid=""
cleanup() {
    exec 3>&- 2>/dev/null
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
# The client's status lines follow the locale; the checks read the Russian ones (C gives
# Russian), whatever the caller's locale.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
log_file="$HOME/Documents/Dorvane/dorvane.log"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The simulator takes control lines on its standard input, kept open through fd 3.
mkfifo "$work/control"
exec 3<>"$work/control"
"$sim" <"$work/control" >"$work/sim.out" 2>&1 &
sim_pid=$!
tries=0
port=""
while [ -z "$port" ] && [ "$tries" -lt 600 ]; do
    sleep 0.05
    tries=$((tries + 1))
    port=$(head -n 1 "$work/sim.out" 2>/dev/null)
done
[ -n "$port" ] || { echo "simulator did not start" >&2; exit 1; }

# Sends a control line and waits for the simulator's answer to it (one line each).
control() {
    answered=$(($(wc -l <"$work/sim.out") + 1))
    echo "$1" >&3
    tries=0
    while [ "$(wc -l <"$work/sim.out")" -lt "$answered" ] && [ "$tries" -lt 600 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    tail -n 1 "$work/sim.out" | grep -q '^ok' || fail "control line '$1': $(tail -n 1 "$work/sim.out")"
}

# expect CODE PATTERN ARGS...: exit code and a fixed string in stdout ($work/out; stderr in
# $work/err). A run still going after 90 s is killed, so a client that hangs fails its check
# instead of the whole test.
expect() {
    want_code=$1
    pattern=$2
    shift 2
    timeout -s KILL 90 "$cli" "$@" >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -ne 137 ] || fail "$* did not end within 90 s (killed)"
    [ "$code" -eq "$want_code" ] || fail "$* exited $code, not $want_code: $(cat "$work/err")"
    if [ -n "$pattern" ] && ! grep -qF -- "$pattern" "$work/out"; then
        fail "$* printed no '$pattern'"
    fi
}

# in_err TEXT WHAT: a fixed string on the last run's stderr
in_err() {
    grep -qF -- "$1" "$work/err" || fail "$2: no '$1' on stderr: $(cat "$work/err")"
}

# ended PID WHAT [SECONDS]: waits for a client started in the background to end, its exit
# status then in $code. The wait is a guard, not a timing (30 s unless given): a client still
# running then is failed and killed.
ended() {
    tries=0
    most=$((${3:-30} * 20))
    while [ -e "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null &&
        [ "$tries" -lt "$most" ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    if [ "$tries" -ge "$most" ]; then
        fail "$2: still running ${3:-30} s later"
        kill -KILL "$1"
    fi
    wait "$1"
    code=$?
}

# on_terminal INPUT ARGS...: the client with a real terminal on its standard input (a
# pseudo-terminal of script(1), fed INPUT), stdout in $work/out and stderr in $work/err; its
# process id in $work/pid; exit status in $code. Words of ARGS must hold no blanks.
cat >"$work/on_terminal.sh" <<'SCRIPT'
out=$1 err=$2 pidfile=$3
shift 3
echo $$ >"$pidfile"
exec "$@" >"$out" 2>"$err"
SCRIPT
on_terminal() {
    input=$1
    shift
    timeout -s KILL 90 script -qec "sh $work/on_terminal.sh $work/out $work/err $work/pid $*" \
        /dev/null <"$input" >"$work/terminal"
    code=$?
    [ "$code" -ne 137 ] || fail "$* on a terminal did not end within 90 s (killed)"
}
