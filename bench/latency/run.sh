#!/bin/sh
# Builds and runs the latency benchmark. Its peer is the same program held to
# one processor in the same run, so nothing beyond the build is installed.
set -eu
cd "$(dirname "$0")/../.."
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j3 --target bench_latency
"$BUILD_DIR/bench/latency/bench_latency" "$@"
