#!/usr/bin/env bash
# Checks that a built library exports exactly its entry points, with
# undecorated names:
#   check_exports.sh mvra  FILE   (libmvra.so or mvra.dll: the MVRA_ functions of mvra.h)
#   check_exports.sh vexio FILE   (libVexio.so or Vexio.dll: the eight driver entry points and the slot choice)
#   check_exports.sh application FILE [CORE]
#     (an executable: defines no MVRA_ function itself, and holds no code
#     of the library that has state: none of the library state, the
#     platform Env or the settings loader, and, given the core archive
#     CORE, no function or variable the core defines)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind=$1
file=$2

# The functions and variables an archive defines for other files (mangled).
global_definitions() {
  nm --defined-only "$1" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3}' | sort -u
}
# The functions and variables a linked file defines; the library's hidden
# names are local once linked.
linked_definitions() {
  nm --defined-only "$1" | awk 'NF == 3 && $2 ~ /^[TtDdBbRr]$/ {print $3}' | sort -u
}

if [[ "$kind" == application ]]; then
  failed=0
  defined=$(nm --defined-only "$file" | awk '{print $3}' | grep '^MVRA_' || true)
  if [[ -n "$defined" ]]; then
    echo "check_exports: $file defines library functions itself:" $defined >&2
    failed=1
  fi
  # The process holds one library state and one platform Env, the shared
  # library's: the application neither defines nor calls the library's own.
  stateful=$(nm -C "$file" | grep -E 'mvra::(State|ResetLibraryState|fnIniFileRead|fnLanguageRead|platform::(GetEnv|SetEnv|OsEnv))\(' || true)
  if [[ -n "$stateful" ]]; then
    echo "check_exports: $file holds the library's state or platform layer:" >&2
    printf '%s\n' "$stateful" >&2
    failed=1
  fi
  if [[ $# -ge 3 ]]; then
    shared=$(comm -12 <(linked_definitions "$file") <(global_definitions "$3"))
    if [[ -n "$shared" ]]; then
      echo "check_exports: $file holds code of the library core $3:" >&2
      printf '%s\n' "$shared" | c++filt >&2
      failed=1
    fi
  fi
  [[ $failed -eq 0 ]] || exit 1
  echo "check_exports: $file takes every MVRA_ function from the library and holds no core code"
  exit 0
fi

case "$kind" in
  mvra)
    expected=$(grep -oE 'MVRA_CALL[[:space:]]+MVRA_[A-Za-z0-9_]+' "$root/include/mvra.h" |
               awk '{print $2}' | sort -u)
    want=24 ;;
  vexio)
    expected=$(printf '%s\n' VexioOpen VexioClose VexioGetNum VexioCardCheck VexioReadData \
               VexioWriteData VexioEraseData VexioNGBlockTblChk VexioSelectSlot | sort)
    want=9 ;;
  *) echo "usage: $0 mvra|vexio FILE" >&2; exit 2 ;;
esac

if [[ "$file" == *.dll ]]; then
  actual=$(objdump -p "$file" |
           sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
           sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)
else
  actual=$(nm -D --defined-only "$file" | awk '$2 ~ /^[TtWDdBbRrVvi]$/ {print $3}' |
           grep -v '^_\(init\|fini\|edata\|end\|_bss_start\)$' | sort)
fi

count=$(printf '%s\n' "$expected" | grep -c .)
if [[ "$count" -ne "$want" ]]; then
  echo "check_exports: expected $want names, the header gives $count" >&2
  exit 1
fi
if [[ "$actual" != "$expected" ]]; then
  echo "check_exports: $file exports differ (< expected, > actual):" >&2
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  exit 1
fi
echo "check_exports: $file exports its $want names"
