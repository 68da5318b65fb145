#!/bin/sh
# Builds and runs the pool benchmark in its own build directory.
set -eu
cd "$(dirname "$0")/../.."
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"${LUSTREL_BENCH_JOBS:-4}" --target bench_pools
exec "$BUILD_DIR/bench/pools/bench_pools" "$@"
