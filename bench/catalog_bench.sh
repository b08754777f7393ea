#!/usr/bin/env bash
# Times `mvra list` and `mvra check` over a fleet's year of record files made with the
# simulator: CARDS simulated cards of 14 days each (default 180, about
# 6,000 operation records and 2,500 day records), imported one after the
# other into a scratch data folder, then:
#   baseline   `mvra report` of one record file (one decode)
#   rebuild    `mvra catalog --rebuild`: every file decoded into the catalog
#   list       `mvra list` with the catalog up to date (no decode)
#   list-by    `mvra list --by driver --json`
#   check      `mvra check` of the whole data folder with the catalog up to date
#   check-json `mvra check --json --driver CODE` (one driver's year)
#   touched    `mvra list` after 1% of the files were rewritten
#   check-1%   `mvra check` after another 1% were rewritten (decodes those)
# Each time is also given as a ratio to the baseline of the same run.
#
#   bench/catalog_bench.sh [BUILD_DIR] [CARDS]
# With REUSE=1 the fleet folder of an earlier run is timed again.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cards=${2:-180}
work="$build/bench-fleet"
mvra="$build/bin/mvra"
ini=(--ini "$work/lib.ini" --log bench)
if [[ ! -x $mvra ]]; then echo "no $mvra: build first" >&2; exit 1; fi
if [[ ${REUSE:-0} != 1 || ! -d $work/data ]]; then
  rm -rf "$work"
  mkdir -p "$work/log"
  printf '[PathName]\nFilePath=%s\nDataFolder=%s\n' "$work/log" "$work/data" >"$work/lib.ini"
  echo "importing $cards simulated cards of 14 days..."
  for ((s = 1; s <= cards; s++)); do
    "$mvra" simulate-card "$work/card.img" --force --days 14 --seed "$s" \
      --driver-code $((10000000 + s % 40)) >/dev/null
    VEXIO_CARD="$work/card.img" "$mvra" import "${ini[@]}" >/dev/null
  done
  rm -f "$work/card.img"
fi
files=$(find "$work/data" -name '*.bin' | wc -l)
echo "record files: $files"

seconds() {  # runs the command, prints its wall time in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
one=$(find "$work/data" -name '*.bin' | sort | awk 'NR == 1')
base=$(seconds "$mvra" report "$one" "${ini[@]}")
rebuild=$(seconds "$mvra" catalog --rebuild "${ini[@]}")
list=$(seconds "$mvra" list "${ini[@]}")
list=$(seconds "$mvra" list "${ini[@]}")
by=$(seconds "$mvra" list --by driver --json "${ini[@]}")
check=$(seconds "$mvra" check "$work/data" "${ini[@]}")
check=$(seconds "$mvra" check "$work/data" "${ini[@]}")
checkjson=$(seconds "$mvra" check "$work/data" --json --driver 10000001 "${ini[@]}")
rewrite() {  # rewrites every 100th record file, from the one numbered $1
  find "$work/data" -name '*.bin' | sort | awk -v k="$1" 'NR % 100 == k' | while read -r f; do
    cp "$f" "$f.copy" && mv "$f.copy" "$f"
  done
}
rewrite 0
touched=$(seconds "$mvra" list "${ini[@]}")
rewrite 1
checktouched=$(seconds "$mvra" check "$work/data" "${ini[@]}")
rows=$("$mvra" list "${ini[@]}" | wc -l)
printf '%-10s %8s %10s\n' step seconds "x baseline"
for step in base rebuild list by check checkjson touched checktouched; do
  v=${!step}
  name=$step
  [[ $step == checkjson ]] && name=check-json
  [[ $step == checktouched ]] && name=check-1%
  printf '%-10s %8.3f %10.1f\n' "$name" "$v" "$(echo "$v / $base" | bc -l)"
done
echo "listed rows: $((rows - 1)) operation records of $files record files"
