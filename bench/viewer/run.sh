#!/bin/sh
# Builds the viewer benchmark in its own build directory and runs it under Xvfb.
set -eu
cd "$(dirname "$0")/../.."
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
command -v xvfb-run >/dev/null 2>&1 || tools/install-deps.sh
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j4 --target bench_viewer
xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD_DIR/bench/viewer/bench_viewer" "$@"
