#!/usr/bin/env bash
# The Windows packages of a mingw build, as a Windows user gets them:
#   1. cpack makes the zip and the installer; the zip holds what a Windows
#      developer needs, and the DLLs and mvra.exe carry the version;
#   2. under Wine, in a throw-away prefix, the installer runs silently
#      (/S): the files land in Program Files, the install's bin folder is on
#      the user's PATH, and the installed mvra.exe gives its version and
#      runs simulate-card, import and check;
#   3. the uninstaller (/S) removes every file, the folder, the PATH entry
#      and the uninstall entry.
# Usage: wine-install-test.sh MINGW_BUILD_DIR
# Environment: MVRA_WINE_KEEP=1 keeps the scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:?usage: wine-install-test.sh MINGW_BUILD_DIR}" && pwd)
fail() { echo "wine-install-test: $*" >&2; exit 1; }
section() { echo "--- $*"; }

version=$(sed -n 's/^#define MVRA_VERSION "\(.*\)"$/\1/p' include/mvra.h)
[[ -n "$version" ]] || fail "no MVRA_VERSION in include/mvra.h"
command -v makensis >/dev/null || fail "makensis is missing (scripts/setup.sh --cross installs nsis)"

section "packages of $build"
(cd "$build" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null) || fail "cpack failed"
zip="$build/mvra-$version-win32.zip"
installer="$build/mvra-$version-win32.exe"
[[ -f "$zip" && -f "$installer" ]] || fail "cpack made no $zip and $installer"
listing=$(unzip -Z1 "$zip")
for f in bin/mvra.dll bin/Vexio.dll bin/mvra.exe lib/mvra.lib lib/mvra.def include/mvra.h \
         README.md LICENSE.txt CHANGELOG.md; do
  grep -qx "mvra-$version-win32/$f" <<<"$listing" || fail "$(basename "$zip") lacks $f"
done
# The version resource: its strings are UTF-16 in the file.
for f in mvra.dll Vexio.dll mvra.exe; do
  strings -el "$build/bin/$f" | grep -qx "$version" || fail "$f carries no version resource $version"
  strings -el "$build/bin/$f" | grep -qx "ProductVersion" || fail "$f carries no version resource"
done
echo "zip and installer of $version; DLLs and mvra.exe carry the version"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mvra-wine-install.XXXXXX")
export WINEPREFIX="$scratch/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  if [[ -n "${MVRA_WINE_KEEP:-}" ]]; then
    echo "wine-install-test: scratch folder kept: $scratch"
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log" >&2; fail "wineboot failed"; }

user_path() {  # the PATH of the user's environment in the registry
  wine reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\mvra'

section "silent install under Wine"
wine "$installer" /S || fail "the installer failed"
wineserver -w
program_files=$(wine cmd /c 'echo %ProgramFiles%' | tr -d '\r')
dir_unix=$(winepath -u "$program_files\\mvra" | sed 's|/$||')
for f in bin/mvra.exe bin/mvra.dll bin/Vexio.dll include/mvra.h lib/mvra.lib README.md \
         LICENSE.txt Uninstall.exe; do
  [[ -f "$dir_unix/$f" ]] || fail "the installer put no $f into $program_files\\mvra"
done
# The installer's Start Menu folder ("mvra VERSION", with its uninstall
# shortcut), all users'.
menu_unix="$(winepath -u "$(wine cmd /c 'echo %ProgramData%' | tr -d '\r')" | sed 's|/$||')"
menu_unix+="/Microsoft/Windows/Start Menu/Programs/mvra $version"
[[ -d "$menu_unix" ]] || fail "the installer made no Start Menu folder mvra $version"
grep -qiF "$program_files\\mvra\\bin" <<<"$(user_path)" ||
  fail "the user's PATH does not hold $program_files\\mvra\\bin: $(user_path)"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "no uninstall entry $uninstall_key"
echo "installed into $program_files\\mvra; the user's PATH holds its bin folder"

section "the installed mvra.exe"
exe="$program_files\\mvra\\bin\\mvra.exe"
out=$(wine "$exe" --version | tr -d '\r') || fail "mvra.exe --version failed"
[[ "$out" == "mvra $version" ]] || fail "mvra.exe --version says '$out', not 'mvra $version'"
work="$scratch/work"
mkdir -p "$work/log"
win_work=$(winepath -w "$work")
printf '[PathName]\r\nDataFolder=%s\\data\r\nFilePath=%s\\log\r\nLanguageFile=\r\n' "$win_work" "$win_work" \
  >"$work/mvra.ini"
printf '12345678,Taro,,,,1\r\n23456789,Hanako,,,,2\r\n34567890,Jiro,,,,3\r\n' >"$work/log/Crew.csv"
printf '4321,Truck 1\r\n5678,Truck 2\r\n' >"$work/log/Car.csv"
run() { (cd "$work" && wine "$exe" "$@" | tr -d '\r'); }
run simulate-card "$win_work\\card.img" --days 2 --seed 3 >/dev/null || fail "simulate-card failed"
imported=$(VEXIO_CARD="$win_work\\card.img" run import --ini "$win_work\\mvra.ini") ||
  fail "import failed: $imported"
grep -q '^saved files: [1-9]' <<<"$imported" || fail "import saved nothing: $imported"
checked=$(run check "$win_work\\data" --ini "$win_work\\mvra.ini" --no-catalog) ||
  fail "check failed: $checked"
grep -q '^records checked: [1-9]' <<<"$checked" || fail "check looked at no record: $checked"
echo "mvra.exe: $out; $(head -1 <<<"$imported"); $(grep '^records checked' <<<"$checked")"

section "silent uninstall under Wine"
wine "$program_files\\mvra\\Uninstall.exe" /S || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself: wait for it to end.
wineserver -w
if [[ -e "$dir_unix" ]]; then
  fail "the uninstaller left $(find "$dir_unix" | sed "s|^$dir_unix|$program_files\\\\mvra|")"
fi
[[ ! -e "$menu_unix" ]] || fail "the uninstaller left the Start Menu folder mvra $version"
if grep -qiF "$program_files\\mvra" <<<"$(user_path)"; then
  fail "the uninstaller left the user's PATH holding $program_files\\mvra\\bin"
fi
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "the uninstaller left the uninstall entry $uninstall_key"
fi
echo "uninstalled: no file, no Start Menu folder, no PATH entry and no uninstall entry left"
echo "wine-install-test: all passed"
