#!/usr/bin/env bash
# make bench: every bench_* program, then the start-up figure. The OpenGL
# benchmarks need a display: a virtual one is started when there is none.
set -u
build=${1:-build}
. "$(dirname "$0")/../scripts/virtual-display.sh"
for b in "$build"/bench_*; do
  [ -x "$b" ] && "$b"
done
python3 "$(dirname "$0")/startup/run.py" "$build"
