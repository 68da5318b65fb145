#!/bin/sh
# Film look benchmark: installs the ffmpeg peer from Debian packages if it is
# missing, builds the bench in its own build folder and runs it.
set -eu
cd "$(dirname "$0")/../.."
if ! command -v ffmpeg >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends ffmpeg
fi
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF -DLUSTREL_BUILD_BENCH=ON
cmake --build "$BUILD_DIR" -j4 --target bench_film
"$BUILD_DIR/bench/film/bench_film"
