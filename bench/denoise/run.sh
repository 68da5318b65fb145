#!/bin/sh
# Builds and runs the noise-reduction benchmark: our engine against OpenCV's
# fastNlMeansDenoisingColored on real photos with added Gaussian noise.
# Installs its peer (OpenCV) and the photos (two Debian wallpaper packages)
# itself; neither is a dependency of the program.
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
install_peers libopencv-dev plasma-workspace-wallpapers mate-backgrounds
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j4 --target denoise_bench
W=/usr/share/wallpapers
M=/usr/share/backgrounds/mate/nature
exec "$BUILD_DIR/bench/denoise/denoise_bench" \
    --small "$W/Path/contents/images/2560x1600.jpg" \
    --small "$M/Dune.jpg" \
    --small "$M/LadyBird.jpg" \
    --small "$W/BytheWater/contents/images/2560x1600.jpg" \
    --large "$W/Path/contents/images/2560x1600.jpg" \
    --large "$M/LadyBird.jpg" \
    "$@"
