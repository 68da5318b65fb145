#!/bin/sh
# Builds and runs the landmark benchmark: the aligner's error per point group
# (NME over the outer-eye-corner distance) and time per face (fresh, then the
# refining second pass the beautify step runs) against dlib's 68-point shape
# predictor, on natural photos, each side with its own detector's boxes (this
# program's detector for the aligner, dlib's HOG frontal detector for dlib).
# Installs its peer itself: dlib (libdlib-dev) and its trained predictor
# (libdlib-data, /usr/share/dlib/shape_predictor_68_face_landmarks.dat);
# neither is a dependency of the program.
#
# The photos: LUSTREL_LANDMARK_DATA, a folder in the labels.jsonl format
# (a prepared natural set, taken as it stands) when set; otherwise a natural
# set made in the run (seeded) from the validation colour photos of the
# shared face set (LUSTREL_FACE_DATA, default ../shared/data/faces).
# Extra arguments go to the benchmark (e.g. --tables FILE, --copies N).
set -eu
cd "$(dirname "$0")/../.."
. bench/common/install-peers.sh
install_peers libdlib-dev libdlib-data
BUILD_DIR="${LUSTREL_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_BENCH=ON -DLUSTREL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j3 --target landmarks_bench
if [ -n "${LUSTREL_LANDMARK_DATA:-}" ]; then
    SET="--data $LUSTREL_LANDMARK_DATA"
else
    SET="--faces $(face_data)"
fi
# shellcheck disable=SC2086
exec "$BUILD_DIR/bench/landmarks/landmarks_bench" $SET \
    --predictor /usr/share/dlib/shape_predictor_68_face_landmarks.dat \
    "$@"
