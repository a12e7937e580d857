#!/usr/bin/env bash
# Builds the game and its tests with the address and undefined-behaviour
# sanitizers (into build-asan, or the folder given) and runs the whole suite
# there. A leak inside a system library the game cannot free is suppressed by
# library (fuzz/lsan_system_libs.supp); undefined behaviour stops the test.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan_system_libs.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec "$root/scripts/run-tests.sh" "$build"
