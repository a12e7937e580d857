#!/usr/bin/env bash
# make bench: every bench_* program, then the start-up, memory and play
# figures beside a bare window and Neverball (bench/startup/run.py). The
# OpenGL benchmarks need a display: a virtual one is started when there is none.
set -u
build=${1:-build}
# room for the window sizes bench_frame measures (up to 1920 x 1080)
QV_SCREEN=${QV_SCREEN:-1920x1080x24}
. "$(dirname "$0")/../scripts/virtual-display.sh"
for b in "$build"/bench_*; do
  [ -x "$b" ] && "$b"
done
python3 "$(dirname "$0")/startup/run.py" "$build"
