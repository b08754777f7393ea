#!/usr/bin/env bash
# Checks that mvra.lib links the way Visual C++ links it: a 32-bit object
# of the Microsoft ABI calling every function of mvra.h, linked by LLVM's
# Microsoft-compatible linker (safe exception handlers required, as in a
# Visual C++ project), must import each of them from mvra.dll.
#   check_import_lib.sh DIR   (the folder holding mvra.lib)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lib="${1:?usage: check_import_lib.sh DIR}/mvra.lib"
[[ -f "$lib" ]] || { echo "check_import_lib: no $lib" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names=$(grep -oE 'MVRA_CALL[[:space:]]+MVRA_[A-Za-z0-9_]+' "$root/include/mvra.h" | awk '{print $2}' | sort)
{
  echo '#include "mvra.h"'
  echo 'typedef void (*Any)(void);'
  echo 'Any table[32];'
  echo 'void __cdecl Fill(void) {'
  i=0
  for n in $names; do echo "  table[$i] = (Any)&$n;"; i=$((i + 1)); done
  echo '}'
} >"$work/client.c"
clang --target=i686-pc-windows-msvc -ffreestanding -I"$root/include" -c "$work/client.c" \
  -o "$work/client.obj"
lld-link /nologo /dll /noentry /nodefaultlib /machine:x86 /safeseh /out:"$work/client.dll" \
  "$work/client.obj" "$lib"
imported=$(objdump -p "$work/client.dll" |
           sed -n '/DLL Name: mvra.dll/,/^$/p' | awk 'NF == 3 && $3 ~ /^MVRA_/ {print $3}' | sort)
if [[ "$imported" != "$names" ]]; then
  echo "check_import_lib: a Microsoft-ABI link of $lib imports other names (< header, > imported):" >&2
  diff <(printf '%s\n' "$names") <(printf '%s\n' "$imported") >&2 || true
  exit 1
fi
echo "check_import_lib: $lib links with /safeseh and imports the $(wc -l <<<"$names") functions from mvra.dll"
