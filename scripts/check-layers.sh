#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The layers, bottom up:
#   core, os, (line | dropfile), door, game, app; league stands on os beside them, for game and app
# A folder may include itself and the folders below it; line and dropfile never include each other.
set -uo pipefail
src=${1:-$(dirname "$0")/../src}
declare -A allowed=(
  [core]="core"
  [os]="os core"
  [league]="league os core"
  [line]="line os core"
  [dropfile]="dropfile os core"
  [door]="door line dropfile os core"
  [game]="game door line dropfile league os core"
  [app]="app game door line dropfile league os core"
)
status=0
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  if [[ -z "${allowed[$layer]+x}" ]]; then
    echo "src/$layer is not one of the layers"
    status=1
    continue
  fi
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "${file#"$src"/}:$line: src/$layer may not include src/$target"
      status=1
    fi
  done < <(grep -Hn -E '^#include "[^/"]+/' "$dir"*.h "$dir"*.cpp 2>/dev/null)
done
[[ $status -eq 0 ]] && echo "layers: every include points down"
exit $status
