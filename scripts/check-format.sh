#!/usr/bin/env bash
# Fails when a C++ source of the tree is not as clang-format (the tree's .clang-format) lays it
# out, naming each file and line. The sources are the tracked ones in a git checkout, else every
# .cpp and .h under the source folders.
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench fuzz tools -name '*.cpp' -o -name '*.h' | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "no sources found under $root" >&2; exit 1; }
clang-format --dry-run --Werror "${files[@]}"
