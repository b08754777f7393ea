#!/usr/bin/env bash
# Sets up what is missing, builds the libFuzzer targets (fuzz/*_fuzz.cc)
# with clang and runs each for a number of seconds (default 30), starting
# from its seed corpus and with its dictionary. Fails when any target
# crashes, leaks, hangs or runs out of memory; the input that did it is
# kept in the artifacts folder.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Environment:
#   BUILD_DIR  build folder (default build-fuzz)
#   JOBS       parallel build jobs (default: number of cores, at most 4)
#   ARTIFACTS  where crashing inputs go (default BUILD_DIR/fuzz-artifacts)
#
# New inputs found while fuzzing go to a scratch folder, so the seed
# corpora in the repository stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
case $seconds in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac
build=${BUILD_DIR:-build-fuzz}
jobs=${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
artifacts=${ARTIFACTS:-$build/fuzz-artifacts}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in fuzz/*_fuzz.cc; do
    targets+=("$(basename "$src" .cc)")
  done
fi

./scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DMVRA_FUZZ=ON -DMVRA_TESTS=OFF \
  -DMVRA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1
        -artifact_prefix="$artifacts/$name-")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
  corpora=("$scratch/$name")
  mkdir -p "$scratch/$name"
  for seeds in "fuzz/corpus/$name" "fuzz/${name}_corpus"; do
    [ -d "$seeds" ] && corpora+=("$seeds")
  done
  echo "=== $target: ${seconds}s"
  if "$build/bin/$target" "${args[@]}" "${corpora[@]}" >"$scratch/$name.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$scratch/$name.log" || true
  else
    tail -n 60 "$scratch/$name.log"
    echo "*** $target failed; input kept in $artifacts/"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran ${seconds}s each without a failure"
