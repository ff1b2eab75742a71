#!/usr/bin/env bash
# Packs BUILD_DIR with CPack (a .deb and a .tar.gz) into OUT_DIR, then checks the .deb with lintian
# (no errors allowed) and that the tarball holds both programs, the template and the pages.
# Usage: check-package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$(realpath -m "$2")
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
tgz=$(ls "$out"/*.tar.gz)
echo "packed: $(basename "$deb") $(basename "$tgz")"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v "running with root privileges" <<<"$report" || true
[ "$status" -eq 0 ] || { echo "lintian finds errors in $(basename "$deb")"; exit 1; }
listing=$(tar -tzf "$tgz")
for path in bin/kelvar bin/kelvar-questions share/kelvar/door/KELVAR.DAT share/man/man6/kelvar.6.gz \
            share/man/man1/kelvar-questions.1.gz; do
  grep -q "/$path\$" <<<"$listing" || { echo "the tarball lacks $path"; exit 1; }
done
rm -rf "$out/_CPack_Packages"
