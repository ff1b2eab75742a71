#!/usr/bin/env bash
# Runs the whole test suite in BUILD_DIR, then repeats the figures that tests print (fuzzing,
# faults survived) and closes with one "N passed, N failed" line.
set -uo pipefail
build=$1
cd "$build" || exit 2
ctest --output-on-failure -j "$(nproc)" --timeout 900 | tee ctest-summary.log
status=${PIPESTATUS[0]}
echo
echo "Figures printed by the tests:"
grep -h -E '^(fuzz [a-z_]+:|[a-z_]+ [0-9]+/[0-9]+$|[a-z_]+_(percent|ms|us|kib|ratio|seconds) )' \
  Testing/Temporary/LastTest.log | sort -u | sed 's/^/  /'
summary=$(grep -E '^[0-9]+% tests passed' ctest-summary.log | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$summary")
if [[ -n "$total" && -n "$failed" ]]; then
  echo "$((total - failed)) passed, $failed failed"
fi
exit "$status"
