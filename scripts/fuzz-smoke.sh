#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly on its kept corpus.
# Usage: fuzz-smoke.sh SOURCE_DIR BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
src=$1 build=$2 seconds=${3:-10}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not installed"; exit 1
fi
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DKELVAR_FUZZ=ON -DKELVAR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cd "$src/fuzz" && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//')
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets >/dev/null
failed=0
for t in $targets; do
  corpus="$src/fuzz/corpus/${t%_fuzz}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  log="$build/$t.log"
  if (cd "$build" && ./"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
        -print_final_stats=1 "$work" >"$log" 2>&1); then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $t: executions ${runs:-?}, crashes 0"
  else
    echo "fuzz $t: FAILED (see $log)"; tail -n 30 "$log"; failed=1
  fi
  rm -rf "$work"
done
exit $failed
