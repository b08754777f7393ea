#!/usr/bin/env bash
# Checks who reaches the process-wide library state. The exported functions
# are its only users: each export's adapter file (`*_exports.cc`) takes the
# parts from `State()` and hands each internal step the parts it works on.
# The diagnostic log (frame/log.cc) is the one step that finds its target
# (the log folder and stem) there itself, since every export logs.
#   check_state_access.sh [SOURCE_FOLDER]   (default: src/ of this tree)
# Checks, with comments and string literals left out:
#  1. `State()` is called only in `*_exports.cc`, frame/state.cc and
#     frame/log.cc;
#  2. frame/state.h is included only by those files;
#  3. no module includes another subsystem's state header
#     (`<subsystem>/<subsystem>_state.h`), frame/state.h aside.
# Exits 1 and lists every place found.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder=${1:-$root/src}

strip() {
  perl -0777 -pe '
    s{(/\*.*?\*/)|(//[^\n]*)|("(?:\\.|[^"\\\n])*")}{
      defined $1 ? do { my $c = $1; $c =~ s/[^\n]//g; $c }
      : defined $2 ? "" : q("")
    }gse;' "$1"
}

allowed() {
  case "$1" in
    */*_exports.cc|*/frame/state.cc|*/frame/state.h|*/frame/log.cc) return 0 ;;
  esac
  return 1
}

found=""
while read -r f; do
  rel=${f#$folder/}
  module=${rel%%/*}
  if ! allowed "$f"; then
    hits=$(strip "$f" | grep -nE '\bState\(\)' | sed "s|^|$rel:|" || true)
    [[ -n "$hits" ]] && found+="$hits (State() outside an export adapter)"$'\n'
    hits=$(grep -nE '#include "frame/state\.h"' "$f" | sed "s|^|$rel:|" || true)
    [[ -n "$hits" ]] && found+="$hits"$'\n'
  fi
  [[ "$rel" == frame/state.h ]] && continue
  hits=$(grep -nE '#include "[a-z]+/[a-z]+_state\.h"' "$f" |
         grep -vE "#include \"$module/${module}_state\.h\"" | sed "s|^|$rel:|" || true)
  [[ -n "$hits" ]] && found+="$hits (another subsystem's state)"$'\n'
done < <(find "$folder" -name '*.cc' -o -name '*.h' | sort)

if [[ -n "$found" ]]; then
  echo "check_state_access: the library state reached outside the exports:" >&2
  printf '%s' "$found" >&2
  exit 1
fi
echo "check_state_access: only the exports reach the library state in $folder"
