#!/bin/sh
# Builds and runs the face-detection benchmark: recall, false faces and time
# per photo of our detector against OpenCV's Haar (alt2) and LBP frontal-face
# cascades and dlib's HOG frontal detector, on the validation split of the
# shared face data, its face-free photos and turned copies of 200 validation
# photos (see README.md). Installs its peers (OpenCV with its cascades, dlib)
# itself; none is a dependency of the program.
#
# LUSTREL_FACE_DATA    the face data folder (default ../shared/data/faces)
# LUSTREL_FACE_MODELS  a folder of candidate models (pair_KK.bin,
#                      boost_KK.bin) scored in place of the built-in ones,
#                      no rebuild needed; built-in ones where a file is missing
# LUSTREL_BENCH_THREADS  threads for the turned sets (default 2; the timed
#                      plain sets always run one photo at a time)
# The natural-photo set (colour photos and composites of validation
# identities) is made by facetrain_natural into $BUILD_DIR/natural-validation
# when it is not there yet; it derives from the face photos and stays in the
# build folder.
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
install_peers libopencv-dev opencv-data libdlib-dev
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j2 --target facedetect_bench facetrain_natural
FACES=$(face_data)
find_cascade() {
    find /usr/share/opencv4 /usr/share/opencv -name "$1" 2>/dev/null | head -n 1
}
HAAR=$(find_cascade haarcascade_frontalface_alt2.xml)
LBP=$(find_cascade lbpcascade_frontalface_improved.xml)
NATURAL="$BUILD_DIR/natural-validation"
if [ ! -f "$NATURAL/labels.jsonl" ]; then
    rm -rf "$NATURAL.part"
    "$BUILD_DIR/tools/facetrain/natural/facetrain_natural" "$FACES" "$NATURAL.part"
    mv "$NATURAL.part" "$NATURAL"
fi
set -- --data "$FACES" --haar "$HAAR" --lbp "$LBP" --natural "$NATURAL" --threads "${LUSTREL_BENCH_THREADS:-2}"
if [ -n "${LUSTREL_FACE_MODELS:-}" ]; then
    set -- "$@" --models "$LUSTREL_FACE_MODELS"
fi
exec "$BUILD_DIR/bench/facedetect/facedetect_bench" "$@"
