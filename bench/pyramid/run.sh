#!/bin/sh
# Builds and runs the pyramid benchmark against OpenCV's pyrDown/pyrUp.
# Installs its peer (OpenCV) itself; it is no dependency of the program.
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
install_peers libopencv-dev
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"${LUSTREL_BENCH_JOBS:-4}" --target bench_pyramid
exec "$BUILD_DIR/bench/pyramid/bench_pyramid" "$@"
