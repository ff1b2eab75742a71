#!/usr/bin/env bash
# Installs the Debian packages the door's build and tests need, when any is missing.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev tmux
          nlohmann-json3-dev
          clang libclang-rt-14-dev clang-format clang-tidy util-linux
          man-db groff-base dpkg-dev lintian file binkd)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
