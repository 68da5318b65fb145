#!/bin/sh
# Trains the detector's pixel-pair cascades from the shared face data and
# copies them into Engine/face/models. Usage (from the project root):
#   tools/facetrain/train-detector.sh [DATA_DIR] [WORK_DIR]
# Kinds 0, 1 and 3 train side by side, each writing its model after every stage;
# rerunning the script continues where a stopped run left off.
set -eu
DATA=${1:-../shared/data/faces}
WORK=${2:-build-rel/facetrain-work}
THREADS=${FACETRAIN_THREADS:-4}
STAGES=${FACETRAIN_STAGES:-24}
# Kind 0 keeps its first 21 stages: its last three cost more recall than
# the false faces they remove (see the README). Two more stages then train
# on windows of the training photos away from their faces as well (parts of
# close-up faces, boxes off a face), which face-free photos cannot give.
KIND0_STAGES=${FACETRAIN_KIND0_STAGES:-21}
KIND0_PHOTO_STAGES=${FACETRAIN_KIND0_PHOTO_STAGES:-2}
# Kind 1 (half-turned faces) the same way: its first 20 stages and two on
# training-photo negatives, without which its scan alone commits a few boxes
# on close-up faces and face-free photos.
KIND1_STAGES=${FACETRAIN_KIND1_STAGES:-20}
KIND1_PHOTO_STAGES=${FACETRAIN_KIND1_PHOTO_STAGES:-2}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build build-rel -j"$THREADS" --target facetrain_detect
TOOL=build-rel/tools/facetrain/detector/facetrain_detect
for kind in 0 1 3; do
    dir="$WORK/kind$kind"
    mkdir -p "$dir"
    resume=""
    [ -f "$dir/pair_0$kind.bin" ] && resume="--resume"
    "$TOOL" train "$DATA" "$dir" --kind "$kind" --stages "$STAGES" --faces 100000 --negatives 10000 --pool 300 \
        --features 150 --threads "$THREADS" --jitter 2 --row-scale 8192 --hit-permille 998 --false-permille 400 \
        $resume >"$dir/train.log" 2>&1 &
done
wait
for kind in 0 1 3; do
    tail -n 1 "$WORK/kind$kind/train.log"
    "$TOOL" validate "$DATA" "$WORK/kind$kind/pair_0$kind.bin" "$kind"
done
# photo_stages KIND KEPT MORE: the kind's first KEPT stages, then MORE
# stages trained with training-photo negatives as well.
photo_stages() {
    dir="$WORK/kind$1photo"
    mkdir -p "$dir"
    if [ ! -f "$dir/pair_0$1.bin" ]; then
        "$TOOL" truncate "$WORK/kind$1/pair_0$1.bin" "$1" "$2" "$dir/pair_0$1.bin"
    fi
    "$TOOL" train "$DATA" "$dir" --kind "$1" --stages $(($2 + $3)) --faces 100000 --negatives 10000 --pool 300 \
        --features 150 --threads "$THREADS" --jitter 2 --row-scale 8192 --hit-permille 998 --false-permille 400 \
        --photo-negatives 20000 --resume >"$dir/train.log" 2>&1
    tail -n 1 "$dir/train.log"
    cp "$dir/pair_0$1.bin" Engine/face/models/
}
photo_stages 0 "$KIND0_STAGES" "$KIND0_PHOTO_STAGES"
photo_stages 1 "$KIND1_STAGES" "$KIND1_PHOTO_STAGES"
cp "$WORK/kind3/pair_03.bin" Engine/face/models/
# Kind 2 is kind 1's mirror image.
"$TOOL" mirror "$DATA" Engine/face/models/pair_01.bin 1 Engine/face/models/pair_02.bin
# Kind 4 is kind 3's mirror image.
"$TOOL" mirror "$DATA" Engine/face/models/pair_03.bin 3 Engine/face/models/pair_04.bin
"$TOOL" evaluate "$DATA" Engine/face/models
