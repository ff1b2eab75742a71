#!/usr/bin/env bash
# Runs the whole test suite in BUILD_DIR with one short line a test (names shortened in the
# middle to fit 80 columns; a failed test's output and full name follow it), then repeats the
# figures that tests print (fuzzing, faults survived) and closes with one "N passed, N failed"
# line.
set -uo pipefail
build=$1
cd "$build" || exit 2
width=80

# "  12/330  ok    0.12s  Suite.Name" with the name cut in its middle when the line is too long.
short_line() {
  local count=$1 verdict=$2 seconds=$3 name=$4
  local head
  head=$(printf '%8s  %-4s %6ss  ' "$count" "$verdict" "$seconds")
  local room=$((width - 1 - ${#head}))
  if ((${#name} > room)); then
    local keep=$(((room - 1) / 2))
    name="${name:0:keep}~${name: -$((room - 1 - keep))}"
  fi
  printf '%s%s\n' "$head" "$name"
}

result='^ *([0-9]+/[0-9]+) Test +#[0-9]+: (.+) \.+ +(.+[^ ]) +([0-9.]+) sec$'
ctest --output-on-failure -j "$(nproc)" --timeout 900 2>&1 | tee ctest-summary.log |
  while IFS= read -r line; do
    if [[ $line =~ ^\ *Start\ +[0-9]+: ]]; then
      continue
    elif [[ $line =~ $result ]]; then
      count=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]} verdict=${BASH_REMATCH[3]}
      seconds=$(printf '%.2f' "${BASH_REMATCH[4]}")
      if [[ $verdict == Passed ]]; then
        short_line "$count" ok "$seconds" "$name"
      else
        short_line "$count" FAIL "$seconds" "$name"
        echo "          ${verdict#\*\*\*}: $name"
      fi
    else
      printf '%s\n' "$line"
    fi
  done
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
