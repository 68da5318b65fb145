#!/bin/sh
# Builds and runs the raster benchmark: rotation by an arbitrary angle and the
# shrink of a 12-megapixel plane against OpenCV's warpAffine (bilinear) and
# resize (INTER_AREA), one thread each. Installs its peer (OpenCV) itself; it
# is not a dependency of the program.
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
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"${LUSTREL_BENCH_JOBS:-3}" --target bench_raster
exec "$BUILD_DIR/bench/raster/bench_raster" "$@"
