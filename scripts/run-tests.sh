#!/usr/bin/env bash
# Runs the whole suite; starts a virtual display for the OpenGL tests when there is none.
set -u
build=${1:-build}
. "$(dirname "$0")/virtual-display.sh"
cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600
