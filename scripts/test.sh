#!/usr/bin/env bash
# Sets up, builds and runs every test. Environment:
#   BUILD_DIR  build folder (default build)
#   CXX, CC    compilers (default: the system's g++)
#   JOBS       parallel jobs (default: number of cores, at most 4)
#   CMAKE_ARGS extra configure arguments (e.g. -DMVRA_SANITIZE=ON)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}

# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
