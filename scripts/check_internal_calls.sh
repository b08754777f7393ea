#!/usr/bin/env bash
# Checks that nothing inside the library calls one of its own exported
# functions: an MVRA_ export is an adapter for the application, and the
# library's steps call the internal steps the exports use.
#   check_internal_calls.sh [SOURCE_FOLDER]   (default: src/ of this tree)
# Comments and string literals are removed first (log lines name the
# exports); an export's own definition is not a call. Exits 1 and lists
# every call found.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder=${1:-$root/src}
exports=$(grep -oE 'MVRA_CALL[[:space:]]+MVRA_[A-Za-z0-9_]+' "$root/include/mvra.h" |
          awk '{print $2}' | sort -u | paste -sd'|')
[[ -n "$exports" ]] || { echo "check_internal_calls: no exports found in mvra.h" >&2; exit 2; }

found=$(find "$folder" -name '*.cc' -o -name '*.h' -o -name '*.inc' | sort | while read -r f; do
  # Blank out block comments, line comments, and string and character
  # literals (in one pass, so that whichever starts first wins), keeping
  # line numbers; then drop the definition lines.
  perl -0777 -pe '
    s{(/\*.*?\*/)|(//[^\n]*)|("(?:\\.|[^"\\\n])*")|('"'"'(?:\\.|[^'"'"'\\\n])+'"'"')}{
      defined $1 ? do { my $c = $1; $c =~ s/[^\n]//g; $c }
      : defined $2 ? ""
      : defined $3 ? q("")
      : "0"
    }gse;
    s{MVRA_CALL[ \t]*\n([ \t]*)(MVRA_\w+)}{MVRA_CALL $2\n$1}g;
  ' "$f" |
    grep -nE "\b($exports)[[:space:]]*\(" |
    grep -vE "MVRA_CALL[[:space:]]+($exports)[[:space:]]*\(" |
    sed "s|^|${f#$root/}:|" || true
done)

if [[ -n "$found" ]]; then
  echo "check_internal_calls: exported functions called from inside the library:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check_internal_calls: no MVRA_ export is called from inside $folder"
