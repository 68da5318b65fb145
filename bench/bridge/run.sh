#!/bin/sh
# Builds and runs the bridge benchmark: what the engine controller adds to the
# engines' own work on a 12-megapixel photo. Its reference is the engines'
# time measured in the same run, so it installs no peer; it needs no display.
set -eu
cd "$(dirname "$0")/../.."
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j4 --target bench_bridge
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bridge/bench_bridge" "$@"
