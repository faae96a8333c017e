#!/bin/sh
# Shows the tool at work without hardware: builds it, starts the simulated gauge on a
# pseudo-terminal, reads everything from it with dorvane-cli and prints the result.
set -eu
cd "$(dirname "$0")/.."

# Build messages go to stderr: stdout carries only the device image (JSON), so
# ./scripts/run-simulated.sh >gauge.json keeps a clean file.
./scripts/install-deps.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target dorvane-gauge-sim dorvane-cli >&2

work=$(mktemp -d)
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The simulator prints its serial device as its first line and answers until signalled.
./build/sim/dorvane-gauge-sim </dev/null >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!

port=""
tries=0
while [ -z "$port" ]; do
    if ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "The simulated gauge did not start:" >&2
        cat "$work/sim.err" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "The simulated gauge did not report its port." >&2
        exit 1
    fi
    sleep 0.1
    port=$(head -n 1 "$work/sim.out" 2>/dev/null || true)
done

echo "Simulated gauge on $port" >&2
status=0
./build/cli/dorvane-cli --port "$port" dump || status=$?
exit "$status"
