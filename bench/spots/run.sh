#!/bin/sh
# Builds and runs the blemish-removal benchmark: synthetic 12 MP skin with
# faces (eyes, brows, lips from 16-point landmark sets) and 200 dark and light
# dots; our spot removal against OpenCV's Telea inpainting on the same dot
# masks. Installs its peer (OpenCV) itself; it is not a dependency of the program.
set -eu
cd "$(dirname "$0")/../.."
PACKAGES="libopencv-dev"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j3 --target spots_bench
exec "$BUILD_DIR/bench/spots/spots_bench" "$@"
