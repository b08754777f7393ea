#!/usr/bin/env bash
# Checks who reaches the process-wide library state. The exported functions
# are its only users: each export's adapter (`exports/*_exports.cc`) takes
# the parts from `State()` and hands each internal step the parts it works
# on. The diagnostic log (frame/log.cc) is the one step that finds its
# target (the log folder and stem) there itself, since every export logs:
# it reads the frame's part alone, through `LibraryFrame()`.
#   check_state_access.sh [SOURCE_FOLDER]   (default: src/ of this tree)
# Checks, with comments and string literals left out:
#  1. `State()` is called only in exports/;
#  2. exports/state.h is included only there;
#  3. `LibraryFrame()` is called only in frame/log.cc (and defined beside
#     `State()`);
#  4. no module includes another subsystem's state header
#     (`<subsystem>/<subsystem>_state.h`), exports/state.h aside.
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

found=""
while read -r f; do
  rel=${f#$folder/}
  module=${rel%%/*}
  if [[ "$module" != exports ]]; then
    hits=$(strip "$f" | grep -nE '\bState\(\)' | sed "s|^|$rel:|" || true)
    [[ -n "$hits" ]] && found+="$hits (State() outside an export adapter)"$'\n'
    hits=$(grep -nE '#include "exports/state\.h"' "$f" | sed "s|^|$rel:|" || true)
    [[ -n "$hits" ]] && found+="$hits"$'\n'
  fi
  case "$rel" in
    frame/log.cc|frame/frame_state.h|exports/state.cc) ;;
    *)
      hits=$(strip "$f" | grep -nE '\bLibraryFrame\(\)' | sed "s|^|$rel:|" || true)
      [[ -n "$hits" ]] && found+="$hits (LibraryFrame() outside the log)"$'\n'
      ;;
  esac
  [[ "$rel" == exports/state.h ]] && continue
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
