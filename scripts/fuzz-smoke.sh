#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them all at once, each for SECONDS on its kept
# corpus; prints one line a target with its executions and crashes, from this run's logs alone.
# Usage: fuzz-smoke.sh SOURCE_DIR BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
seconds=${3:-10}
# Absolute paths: each target runs in the build directory, and its log must land where this
# script reads it whatever directory it was started from.
mkdir -p "$2"
src=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not installed"; exit 1
fi
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DKELVAR_FUZZ=ON -DKELVAR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cd "$src/fuzz" && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//')
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets >/dev/null
declare -A pids works
for t in $targets; do
  corpus="$src/fuzz/corpus/${t%_fuzz}"
  works[$t]=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus/." "${works[$t]}/"
  # A log left by an earlier run must never be read as this run's.
  rm -f "$build/$t.log"
  (cd "$build" && exec ./"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
     -print_final_stats=1 "${works[$t]}" >"$build/$t.log" 2>&1) &
  pids[$t]=$!
done
failed=0
for t in $targets; do
  log="$build/$t.log"
  if wait "${pids[$t]}"; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $t: executions ${runs:-?}, crashes 0"
  else
    echo "fuzz $t: FAILED (see $log)"
    if [ -f "$log" ]; then tail -n 30 "$log"; else echo "  (no log: the target did not start)"; fi
    failed=1
  fi
  rm -rf "${works[$t]}"
done
exit $failed
