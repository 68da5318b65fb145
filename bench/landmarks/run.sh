#!/bin/sh
# Builds and runs the landmark benchmark: the aligner's error on the validation
# split (NME over the outer-eye-corner distance) and time per face (fresh, then
# the refining second pass the beautify step runs) against dlib's 68-point
# shape predictor on the same faces and boxes. Installs its peer itself: dlib
# (libdlib-dev) and its trained predictor (libdlib-data,
# /usr/share/dlib/shape_predictor_68_face_landmarks.dat); neither is a
# dependency of the program. The face photos and boxes come from the shared face
# set (LUSTREL_FACE_DATA, default /work/shared/data/faces).
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
install_peers libdlib-dev libdlib-data
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j3 --target landmarks_bench
exec "$BUILD_DIR/bench/landmarks/landmarks_bench" \
    --data "${LUSTREL_FACE_DATA:-/work/shared/data/faces}" \
    --predictor /usr/share/dlib/shape_predictor_68_face_landmarks.dat \
    "$@"
