#!/bin/sh
# Builds and runs the adjustment benchmark against libvips at one thread.
# Installs Debian's libvips-dev for the comparison (the program never uses it).
set -eu
cd "$(dirname "$0")/../.."
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
if ! pkg-config --exists vips 2>/dev/null; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends libvips-dev
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j4 --target bench_adjust
VIPS_CONCURRENCY=1 "$BUILD_DIR/bench/adjust/bench_adjust" "$@"
