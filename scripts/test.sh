#!/bin/sh
# Set up a fresh machine, check the lock annotations with clang, build everything and run the
# whole test suite.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The lock annotations, checked by clang: the base, the link, the simulated gauge, the
# program's core and records, the client, the windows and the tour (with what they are built
# from) are built here; the tests are not.
cmake -S . -B build-thread-safety -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDORVANE_THREAD_SAFETY=ON -DDORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build-thread-safety -j2 --target dorvane_base dorvane_link dorvane_sim \
  dorvane_core dorvane_records dorvane-cli dorvane_chart_qt dorvane_windows dorvane_sim_qt dorvane_tour
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
cd build && ctest --output-on-failure -j2
