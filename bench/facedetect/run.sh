#!/bin/sh
# Builds and runs the face-detection speed benchmark: our detector against
# OpenCV's Haar frontal-face cascade (alt2) on real photos: the face photos of
# the shared data (a sample) and wallpaper photos from two Debian packages.
# Installs its peer (OpenCV and its cascades) and the wallpapers itself;
# neither is a dependency of the program.
set -eu
cd "$(dirname "$0")/../.."
PACKAGES="libopencv-dev opencv-data plasma-workspace-wallpapers mate-backgrounds"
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
cmake --build "$BUILD_DIR" -j3 --target facedetect_bench
FACES="${LUSTREL_FACE_DATA:-../shared/data/faces}"
[ -d "$FACES/images" ] || FACES=/work/shared/data/faces
CASCADE=$(find /usr/share/opencv4 /usr/share/opencv -name haarcascade_frontalface_alt2.xml 2>/dev/null | head -n 1)
W=/usr/share/wallpapers
M=/usr/share/backgrounds/mate/nature
# Every 40th face photo (about 120), then the wallpapers.
set --
for f in $(ls "$FACES/images" | awk 'NR % 40 == 1'); do
    set -- "$@" "$FACES/images/$f"
done
for f in "$W"/*/contents/images/1920x1080.jpg "$M"/*.jpg; do
    [ -f "$f" ] && set -- "$@" "$f"
done
exec "$BUILD_DIR/bench/facedetect/facedetect_bench" --cascade "$CASCADE" "$@"
