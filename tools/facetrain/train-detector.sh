#!/bin/sh
# Trains the detector's pixel-pair cascades from the shared face data and
# copies them into Engine/face/models. Usage (from the project root):
#   tools/facetrain/train-detector.sh [DATA_DIR] [WORK_DIR]
# Kinds 0 and 3 train side by side, each writing its model after every stage;
# rerunning the script continues where a stopped run left off.
set -eu
DATA=${1:-../shared/data/faces}
WORK=${2:-build-rel/facetrain-work}
THREADS=${FACETRAIN_THREADS:-4}
STAGES=${FACETRAIN_STAGES:-24}
# Kind 0 ships its first 21 stages: its last three cost more recall than
# the false faces they remove (see the README).
KIND0_STAGES=${FACETRAIN_KIND0_STAGES:-21}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build build-rel -j"$THREADS" --target facetrain_detect
TOOL=build-rel/tools/facetrain/detector/facetrain_detect
for kind in 0 3; do
    dir="$WORK/kind$kind"
    mkdir -p "$dir"
    resume=""
    [ -f "$dir/pair_0$kind.bin" ] && resume="--resume"
    "$TOOL" train "$DATA" "$dir" --kind "$kind" --stages "$STAGES" --faces 100000 --negatives 10000 --pool 300 \
        --features 150 --threads "$THREADS" --jitter 2 --row-scale 8192 --hit-permille 998 --false-permille 400 \
        $resume >"$dir/train.log" 2>&1 &
done
wait
for kind in 0 3; do
    tail -n 1 "$WORK/kind$kind/train.log"
    "$TOOL" validate "$DATA" "$WORK/kind$kind/pair_0$kind.bin" "$kind"
done
"$TOOL" truncate "$WORK/kind0/pair_00.bin" 0 "$KIND0_STAGES" Engine/face/models/pair_00.bin
cp "$WORK/kind3/pair_03.bin" Engine/face/models/
# Kind 4 is kind 3's mirror image.
"$TOOL" mirror "$DATA" Engine/face/models/pair_03.bin 3 Engine/face/models/pair_04.bin
"$TOOL" evaluate "$DATA" Engine/face/models
