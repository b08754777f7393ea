#!/usr/bin/env bash
# The install of a Linux build, as its users get it:
#   1. cmake --install into a scratch prefix lays out the header, the
#      versioned library with its SONAME and link name, the driver beside
#      it, bin/mvra (which finds both without LD_LIBRARY_PATH), mvra.pc,
#      the CMake package, the manual page and the documents;
#   2. a C program builds against it with pkg-config and with
#      find_package(mvra), and runs: it opens the installed library, which
#      loads the installed driver;
#   3. the manual page renders without a warning and names every command;
#   4. cpack makes the Debian packages, with the version, dependencies
#      and the manual page; with --dpkg they are installed with dpkg -i,
#      /usr/bin/mvra gives its version and imports and checks a simulated
#      card, and they are removed again.
# Usage: install-test.sh BUILD_DIR [--dpkg]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=$(cd "${1:?usage: install-test.sh BUILD_DIR [--dpkg]}" && pwd)
dpkg_too=0
[[ "${2:-}" == --dpkg ]] && dpkg_too=1
fail() { echo "install-test: $*" >&2; exit 1; }
section() { echo "--- $*"; }

version=$(sed -n 's/^#define MVRA_VERSION "\(.*\)"$/\1/p' include/mvra.h)
major=${version%%.*}
[[ -n "$version" ]] || fail "no MVRA_VERSION in include/mvra.h"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mvra-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unset LD_LIBRARY_PATH

section "cmake --install into a scratch prefix"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && dirname "$(find . -name "libmvra.so.$version" -print -quit)")
[[ "$libdir" != . ]] || fail "no libmvra.so.$version installed"
libdir=${libdir#./}
for f in include/mvra.h "$libdir/libmvra.so.$version" "$libdir/libVexio.so" bin/mvra \
         "$libdir/pkgconfig/mvra.pc" "$libdir/cmake/mvra/mvraConfig.cmake" \
         "$libdir/cmake/mvra/mvraConfigVersion.cmake" share/man/man1/mvra.1 \
         share/doc/mvra/README.md share/doc/mvra/CHANGELOG.md share/doc/mvra/LICENSE \
         share/doc/mvra/examples/mvra.ini share/doc/mvra/docs/record_files.md; do
  [[ -f "$prefix/$f" ]] || fail "cmake --install put no $f"
done
[[ $(readlink "$prefix/$libdir/libmvra.so.$major") == "libmvra.so.$version" ]] ||
  fail "libmvra.so.$major is no link to libmvra.so.$version"
[[ $(readlink "$prefix/$libdir/libmvra.so") == "libmvra.so.$major" ]] ||
  fail "libmvra.so is no link to libmvra.so.$major"
soname=$(readelf -d "$prefix/$libdir/libmvra.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$soname" == "libmvra.so.$major" ]] || fail "the SONAME is '$soname', not libmvra.so.$major"
# Nothing may point back into the build tree.
if readelf -d "$prefix/bin/mvra" "$prefix/$libdir/libmvra.so.$version" | grep -q "$build"; then
  fail "an installed binary's run path names the build folder"
fi
out=$("$prefix/bin/mvra" --version) || fail "the installed mvra does not start"
[[ "$out" == "mvra $version" ]] || fail "mvra --version says '$out', not 'mvra $version'"
echo "layout, SONAME $soname and links in place; $out"

# flow MVRA: simulate a card, import it and check what was imported.
work="$scratch/work"
flow() {
  local mvra=$1
  rm -rf "$work" && mkdir -p "$work/log"
  printf '[PathName]\nDataFolder=%s/data\nFilePath=%s/log\nLanguageFile=\n' "$work" "$work" \
    >"$work/mvra.ini"
  printf '12345678,Taro,,,,1\n23456789,Hanako,,,,2\n34567890,Jiro,,,,3\n' >"$work/log/Crew.csv"
  printf '4321,Truck 1\n5678,Truck 2\n' >"$work/log/Car.csv"
  "$mvra" simulate-card "$work/card.img" --days 2 --seed 3 >/dev/null || fail "$mvra simulate-card failed"
  VEXIO_CARD="$work/card.img" "$mvra" import --ini "$work/mvra.ini" >"$work/import.txt" 2>&1 ||
    fail "$mvra import failed: $(cat "$work/import.txt")"
  grep -q '^saved files: [1-9]' "$work/import.txt" || fail "$mvra import saved nothing"
  "$mvra" check "$work/data" --ini "$work/mvra.ini" >"$work/check.txt" ||
    fail "$mvra check failed: $(cat "$work/check.txt")"
  grep -q '^records checked: [1-9]' "$work/check.txt" || fail "$mvra check looked at no record"
  echo "$mvra: $(head -1 "$work/import.txt"), $(grep '^records checked' "$work/check.txt")"
}
flow "$prefix/bin/mvra"

section "a program built against the install: pkg-config, then find_package(mvra)"
mkdir -p "$work"
"$prefix/bin/mvra" make-card "$work/consumer.img" --driver-code 4711 >/dev/null
printf '[PathName]\nDataFolder=%s/data\nFilePath=%s/log\n' "$work" "$work" >"$work/consumer.ini"
mkdir -p "$work/log"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[[ $(pkg-config --modversion mvra) == "$version" ]] || fail "pkg-config gives another version"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$scratch/consumer-pc" tests/install/consumer.c \
  $(pkg-config --cflags --libs mvra) -Wl,-rpath,"$(pkg-config --variable=libdir mvra)"
VEXIO_CARD="$work/consumer.img" "$scratch/consumer-pc" "$work/consumer.ini" consumer "$version" |
  grep -qx "mvra $version: driver code 4711" || fail "the pkg-config program failed"
cmake -S tests/install -B "$scratch/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  >/dev/null || fail "find_package(mvra) failed"
cmake --build "$scratch/consumer-cmake" >/dev/null || fail "the find_package(mvra) program did not build"
VEXIO_CARD="$work/consumer.img" "$scratch/consumer-cmake/consumer" "$work/consumer.ini" consumer \
  "$version" | grep -qx "mvra $version: driver code 4711" || fail "the find_package(mvra) program failed"
echo "both programs built, found the installed library and its driver, and read the card"

section "the manual page"
man_text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/mvra.1" 2>/dev/null) || fail "man -l failed"
warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/mvra.1" 2>&1)
[[ -z "$warnings" ]] || fail "groff warns about mvra.1: $warnings"
commands=$("$prefix/bin/mvra" --help | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[[ -n "$commands" ]] || fail "mvra --help lists no command"
for c in $commands; do
  grep -qE "^   $c\$" <<<"$man_text" || fail "the rendered manual has no section for $c"
done
echo "mvra.1 renders and has a section for each of $(wc -w <<<"$commands") commands"

section "Debian packages"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb="$build/mvra_${version}_$arch.deb" dev="$build/libmvra-dev_${version}_$arch.deb"
[[ -f "$deb" && -f "$dev" ]] || fail "cpack made no $deb and $dev"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$deb has another version"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<<"$depends" || fail "$deb depends on no C library: '$depends'"
[[ $(dpkg-deb -f "$dev" Depends) == "mvra (= $version)" ]] || fail "$dev does not depend on mvra $version"
[[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "$deb has no description"
dpkg-deb -c "$deb" | grep -q '/usr/share/man/man1/mvra.1' || fail "$deb holds no manual page"
dpkg-deb -c "$dev" | grep -q '/usr/include/mvra.h' || fail "$dev holds no header"
echo "$(basename "$deb") (depends: $depends), $(basename "$dev")"

if ((dpkg_too)); then
  section "dpkg -i, then the installed mvra"
  dpkg -i "$deb" "$dev" >/dev/null || fail "dpkg -i failed"
  trap 'dpkg -r libmvra-dev mvra >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
  out=$(/usr/bin/mvra --version) || fail "/usr/bin/mvra does not start"
  [[ "$out" == "mvra $version" ]] || fail "/usr/bin/mvra --version says '$out'"
  flow /usr/bin/mvra
  man -w mvra >/dev/null || fail "man does not find mvra(1)"
  [[ $(env -u PKG_CONFIG_PATH pkg-config --modversion mvra) == "$version" ]] ||
    fail "pkg-config does not find the installed package"
  dpkg -r libmvra-dev mvra >/dev/null || fail "dpkg -r failed"
  [[ ! -e /usr/bin/mvra ]] || fail "dpkg -r left /usr/bin/mvra"
  echo "installed, ran and removed"
fi
echo "install-test: all passed"
