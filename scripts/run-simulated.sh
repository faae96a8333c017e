#!/bin/sh
# Shows the tool at work without hardware. Builds it, then:
#  - with a display (DISPLAY or WAYLAND_DISPLAY): starts the windowed program on its built-in
#    simulated gauge, with the "Имитатор прибора" window beside it (practice: its settings and
#    records go into a profile of their own, never the user's);
#  - without one: lets the program walk through its windows on the simulated gauge by itself
#    (off screen; its profile is build/tour/profile), prints the paths of the pictures it saved,
#    then starts the simulated gauge on a pseudo-terminal, reads everything from it with
#    dorvane-cli (in a throw-away home, so the user's log is not written) and prints the result.
set -eu
cd "$(dirname "$0")/.."

# Build messages go to stderr: without a display stdout carries only the device image (JSON),
# so ./scripts/run-simulated.sh >gauge.json keeps a clean file.
./scripts/install-deps.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target dorvane_gui dorvane-gauge-sim dorvane-cli >&2

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Practice keeps its settings and records in ${XDG_DATA_HOME:-$HOME/.local/share}/dorvane/practice" >&2
    exec ./build/app/dorvane --simulate
fi

# No display: the guided tour, off screen. Each line it prints is a picture's path.
tour_dir="$PWD/build/tour"
rm -rf "$tour_dir"
echo "No display: the program walks through its windows off screen; pictures:" >&2
tour_status=0
# A desktop's screen: on the off-screen platform's own 800 x 800 one the larger windows would
# shrink to fit.
screen="$PWD/build/tour-screen.json"
printf '%s\n' '{"windowFrameMargins": true, "screens": [{"name": "desktop", "x": 0, "y": 0,' \
    '"width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]}' >"$screen"
QT_QPA_PLATFORM="offscreen:configfile=$screen" ./build/app/dorvane --tour "$tour_dir" >"build/tour.out" ||
    tour_status=$?
grep '\.png$' build/tour.out >&2 || true
if [ "$tour_status" -ne 0 ] || ! grep -q '^Обход окон завершён' build/tour.out; then
    echo "The tour of the windows did not finish (status $tour_status)." >&2
    exit 1
fi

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
# The client has no practice profile of its own: a home of its own keeps its log out of the
# user's.
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" ./build/cli/dorvane-cli --port "$port" dump || status=$?
exit "$status"
