#!/usr/bin/env bash
# The long fuzz runs (not part of make test, which only replays the corpora):
# builds the libFuzzer targets with clang into build-fuzz, then runs each
# target named (default: every one in fuzz/targets.cmake) for FUZZ_SECONDS
# (default 120) on a working copy of its corpus. Inputs that crash are left
# in build-fuzz/crashes/<target>/; once the fault is mended, add them to
# fuzz/corpus/<target>/ so make test replays them for good.
#   scripts/run-fuzz.sh [target...]      FUZZ_SECONDS=600 JOBS=6 scripts/run-fuzz.sh scores
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-120}
if [ $# -gt 0 ]; then targets=("$@"); else
  mapfile -t targets < <(awk '/^  [a-z_]+ qv_[a-z]+\)?$/ {print $1}' "$root/fuzz/targets.cmake")
fi
command -v clang++ >/dev/null || { echo "the fuzz targets need clang (apt-get install clang)" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_TESTS=OFF \
  -DQV_BENCH=OFF >/dev/null || exit 2
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" || exit 2
# the targets write their inputs as files (some with fsync): a memory file
# system makes them many times faster
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  cp -n "$root/fuzz/corpus/$t/"* "$build/corpus/$t/" 2>/dev/null
  # Images as large as real files: fuzz_image starts from the files the
  # descriptions of fuzz_image_layout's corpus stand for (up to 64 MB), and
  # any allocation of more than a 16384 x 16384 picture counts as a finding.
  extra=()
  case $t in
    image)
      extra=(-max_len=67108864 -malloc_limit_mb=1100)
      if [ -x "$build/fuzz/fuzz_image_layout" ] || cmake --build "$build" --target fuzz_image_layout >/dev/null; then
        QV_FUZZ_WRITE_FILES="$build/corpus/image" "$build/fuzz/fuzz_image_layout" -runs=0 \
          "$root/fuzz/corpus/image_layout" >/dev/null 2>&1
      fi ;;
    image_layout) extra=(-max_len=4096 -malloc_limit_mb=1100) ;;
  esac
  echo "== fuzz_$t for $seconds s"
  (cd "$build/crashes/$t" && QV_FUZZ_STATS=1 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 \
     -rss_limit_mb=2560 "${extra[@]}" -artifact_prefix="$build/crashes/$t/" -print_final_stats=1 "$build/corpus/$t" 2>&1 | \
     grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|largest file built|==[0-9]+==ERROR|SUMMARY|.*Test unit written)")
  echo "largest input in the corpus: $(find "$build/corpus/$t" -type f -printf '%s\n' | sort -n | tail -1) bytes"
  if ls "$build/crashes/$t/"* >/dev/null 2>&1; then echo "fuzz_$t: crashes kept in $build/crashes/$t"; status=1; fi
done
exit $status
