#!/usr/bin/env bash
# Installs what the build needs on a Debian or Ubuntu machine, skipping
# what is already there. Pass --cross to add the 32-bit Windows cross
# compiler. Runs apt-get as root, through sudo when not root.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev)
if [[ "${1:-}" == "--cross" ]]; then
  packages+=(mingw-w64 binutils-mingw-w64-i686)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup: missing packages ${missing[*]}; run as root to install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
