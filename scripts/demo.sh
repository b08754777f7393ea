#!/usr/bin/env bash
# The main job: sets up, builds, then shows the example settings as the
# library loads them and reads a freshly laid-out card image through the
# project's card driver. Environment: BUILD_DIR (default build), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" -j "$jobs"

work="$build/demo"
mkdir -p "$work/log" "$work/data"
export MVRA_HOME="$work"
mvra="$build/bin/mvra"

echo "--- mvra settings examples/mvra.ini"
"$mvra" settings examples/mvra.ini

echo "--- mvra make-card $work/card.img"
"$mvra" make-card "$work/card.img" --driver-code 12345678

echo "--- mvra card (VEXIO_CARD=$work/card.img)"
VEXIO_CARD="$work/card.img" "$mvra" card --ini examples/mvra.ini --log demo
