#!/usr/bin/env bash
# Start-up to an idle frame (splash left out), measured on fresh run folders
# without a display (offscreen). Prints min/median/max of several runs.
#   scripts/bench-startup.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-10}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j 2 --target test_mainwindow >/dev/null
echo "Slipdeck start-up, $RUNS runs on $(nproc) cores:"
QT_QPA_PLATFORM=offscreen SLIP_BENCH_RUNS="$RUNS" "$BUILD/tests/test_mainwindow" \
  --gtest_filter='StartupBench.*' --gtest_also_run_disabled_tests 2>/dev/null \
  | grep -E 'runs='
