#!/bin/sh
# Each program's --version is its name and the project's whole version, from the one place
# CMake keeps it, with status 0.
# Usage: version_test.sh VERSION PROGRAM...
set -u
version=$1
shift
failures=0
for program in "$@"; do
    name=$(basename "$program")
    out=$("$program" --version 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || [ "$out" != "$name $version" ]; then
        echo "FAIL: $name --version: status $status, printed \"$out\"; expected \"$name $version\"" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
