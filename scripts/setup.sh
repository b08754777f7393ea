#!/usr/bin/env bash
# Installs what the build needs on a Debian or Ubuntu machine, skipping
# what is already there. Pass --cross to add the 32-bit Windows cross
# compiler, LLVM's dlltool and linker for the Visual C++ import library, and
# Wine for 32-bit programs with the locale data to run the Windows tests,
# and NSIS for the Windows installer;
# --browser to add Chromium, its WebDriver, Selenium and Japanese fonts for
# the browser tests of the HTML report and of `mvra serve`, and poppler's
# pdftotext to read the printed pages (without them those tests are skipped). Runs apt-get as root, through sudo when not root.
set -euo pipefail

# python3 runs the JSON validity check of the application's outputs.
packages=(cmake ninja-build g++ clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev python3
          # the catalog server: libpq to build, and a PostgreSQL server the
          # fleet tests start for themselves
          libpq-dev postgresql
          # the web server: Boost.Beast/Asio for HTTP, nlohmann/json to read
          # request bodies (both header-only, also used by the mingw build)
          libboost-dev nlohmann-json3-dev
          # packaging and its checks (scripts/install-test.sh): cpack's
          # Debian dependencies, pkg-config, the manual page's renderers
          dpkg-dev file pkg-config man-db groff-base)
cross=0
for arg in "$@"; do
  case "$arg" in
    --cross)
      cross=1
      packages+=(mingw-w64 binutils-mingw-w64-i686 llvm lld googletest wine wine32:i386 locales nsis)
      ;;
    --browser) packages+=(chromium chromium-driver python3-selenium fonts-ipafont fonts-noto-cjk
                          poppler-utils) ;;
    *) echo "setup: unknown option $arg (--cross, --browser)" >&2; exit 2 ;;
  esac
done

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
# wine32 is a package of the i386 architecture.
if ((cross)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
