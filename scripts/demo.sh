#!/usr/bin/env bash
# The main job: sets up, builds, then shows the example settings as the
# library loads them, reads a freshly laid-out card image through the
# project's card driver, and runs the whole flow on a simulated card:
# import, reports, a chart, the catalog's listing, an export, the rule
# check, a forced initialisation, the card image it saved restored and
# imported again, and ends with the HTML report of the imported records,
# saying where it is. Everything goes
# to BUILD_DIR/demo, which starts empty. Environment: BUILD_DIR (default
# build), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" -j "$jobs"

work="$build/demo"
rm -rf "$work"
mkdir -p "$work/log" "$work/data"
# Crew and car masters name some of the simulated drivers and cars.
printf '12345678,Taro Yamada,,Haulage,,1\r\n23456789,Hanako Sato,,Haulage,,2\r\n' >"$work/log/Crew.csv"
printf '4321,Truck 1\r\n5678,Truck 2\r\n' >"$work/log/Car.csv"
export MVRA_HOME="$work"
mvra="$build/bin/mvra"

echo "--- mvra settings examples/mvra.ini"
"$mvra" settings examples/mvra.ini

echo "--- mvra make-card $work/card.img"
"$mvra" make-card "$work/card.img" --driver-code 12345678

echo "--- mvra card (VEXIO_CARD=$work/card.img)"
VEXIO_CARD="$work/card.img" "$mvra" card --ini examples/mvra.ini --log demo

echo "--- mvra simulate-card $work/sim.img --days 3 --seed 1"
"$mvra" simulate-card "$work/sim.img" --days 3 --seed 1 --driver-code 12345678
export VEXIO_CARD="$work/sim.img"

echo "--- mvra card (VEXIO_CARD=$work/sim.img)"
"$mvra" card --ini examples/mvra.ini --log demo

echo "--- mvra import"
"$mvra" import --ini examples/mvra.ini --log demo | tee "$work/import.txt"
# The saved operations' paths, listed after the summary.
mapfile -t saved < <(awk '/^operation files: / { on = 1; next }
                          /^(day files: |older copies )/ { on = 0 }
                          on { print }' "$work/import.txt")

for record in "${saved[@]:0:2}"; do
  echo "--- mvra report $record"
  "$mvra" report "$record" --ini examples/mvra.ini --log demo
done

echo "--- mvra chart ${saved[0]} --svg $work/chart.svg"
"$mvra" chart "${saved[0]}" --svg "$work/chart.svg" --ini examples/mvra.ini --log demo

echo "--- mvra check $work/data"
"$mvra" check "$work/data" --ini examples/mvra.ini --log demo
echo "--- mvra list (from the catalog the import filled)"
"$mvra" list --ini examples/mvra.ini --log demo
echo "--- mvra list --by driver"
"$mvra" list --by driver --ini examples/mvra.ini --log demo
echo "--- mvra export ${saved[0]} --csv -o $work/series.csv"
"$mvra" export "${saved[0]}" --csv -o "$work/series.csv" --ini examples/mvra.ini --log demo
head -n 3 "$work/series.csv"

echo "--- mvra init-card --driver-code 12345678 --24h --force"
"$mvra" init-card --driver-code 12345678 --24h --force --ini examples/mvra.ini --log demo

echo "--- a second card, initialised with --force before it was imported"
"$mvra" simulate-card "$work/second.img" --days 1 --seed 2 --driver-code 23456789
VEXIO_CARD="$work/second.img" "$mvra" init-card --driver-code 23456789 --force \
  --ini examples/mvra.ini --log demo
image=$(find "$work/data" -name '*.img' | head -n 1)
echo "--- mvra restore-image $image $work/restored.img"
"$mvra" restore-image "$image" "$work/restored.img"
echo "--- mvra import (VEXIO_CARD=$work/restored.img): its recording is saved after all"
VEXIO_CARD="$work/restored.img" "$mvra" import --ini examples/mvra.ini --log demo
echo "--- mvra report $work/data -o $work/report.html"
"$mvra" report "$work/data" -o "$work/report.html" --ini examples/mvra.ini --log demo

echo "--- mvra simulate-fleet $work/fleet --drivers 3 --cars 2 --weeks 1 --seed 1"
# A small office of its own: the fleet's masters are its settings' masters.
"$mvra" simulate-fleet "$work/fleet" --drivers 3 --cars 2 --weeks 1 --seed 1
printf '[PathName]\nDataFolder=%s\nFilePath=%s\nLanguageFile=\n' \
  "$work/fleet-data" "$work/fleet" >"$work/fleet.ini"
for card in "$work"/fleet/*.img; do
  VEXIO_CARD="$card" "$mvra" import --ini "$work/fleet.ini" --log demo >/dev/null
done
echo "--- mvra check $work/fleet-data (the breaks fleet.json planted)"
"$mvra" check "$work/fleet-data" --ini "$work/fleet.ini" --log demo | grep -A20 '^findings'
echo
echo "The HTML report of the demo: $(cd "$work" && pwd)/report.html (open it in a browser)"
echo "The office in the browser on the fleet's data: add AdminName1=NAME and AdminPass1=PASSWORD under [General] in $(cd "$work" && pwd)/fleet.ini, then: $mvra serve --ini $(cd "$work" && pwd)/fleet.ini (Ctrl-C ends it)"
