#!/bin/sh
# Builds and runs the latency benchmark. Its peer is the same program held to
# one processor in the same run, so nothing beyond the build is installed.
# The Portrait tab is measured on a portrait of the face data (scaled to 24 MP).
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
DATA=$(face_data)
PORTRAIT="${LUSTREL_PORTRAIT_PHOTO:-$DATA/images/wm_26.jpg}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j3 --target bench_latency
"$BUILD_DIR/bench/latency/bench_latency" "$PORTRAIT" "$@"
