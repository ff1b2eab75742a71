#!/usr/bin/env bash
# Lays the demo door directory out in BUILD_DIR/demo: the screen files, SYSOP.CFG, the bulletin
# directory SYSOP.CFG names, and KELVAR.DAT built from data/questions.txt. The players file and
# the top-ten files already there are left alone, so the scores of earlier games survive.
# Usage: bash scripts/lay-demo.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: bash scripts/lay-demo.sh BUILD_DIR" >&2
  exit 2
fi
build=$1
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
demo=$build/demo
tool=$build/kelvar-questions

if [ ! -x "$tool" ]; then
  echo "lay-demo.sh: $tool is missing; build the kelvar-questions target first" >&2
  exit 1
fi

mkdir -p "$demo/bulletins"
for name in QT01.DAT 0009.DAT 0002.DAT HELP.DAT 0006.DAT 0005.DAT SYSOP.CFG; do
  cp "$repo/data/$name" "$demo/$name"
done

if ! "$tool" import "$repo/data/questions.txt" "$demo/KELVAR.DAT" >/dev/null; then
  echo "lay-demo.sh: building $demo/KELVAR.DAT from data/questions.txt failed" >&2
  exit 1
fi
