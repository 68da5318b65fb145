#!/bin/sh
# Builds and runs the skin-mask benchmark: the skin masker against OpenCV's
# GrabCut (initialised from the same face box) on 50 labelled colour portraits,
# scored against the labelled face outline minus eyes, brows, lips and nostrils.
# Installs its peer (OpenCV) itself; it is not a dependency of the program.
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
install_peers libopencv-dev
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
FACES=$(face_data)
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j3 --target skin_bench
exec "$BUILD_DIR/bench/skin/skin_bench" "$FACES/labels.jsonl" "$FACES" "$@"
