#!/bin/sh
# Trains the detector's pixel-pair cascades from the shared face data and
# copies them into Engine/face/models. Usage (from the project root):
#   tools/facetrain/train-detector.sh [DATA_DIR] [WORK_DIR] [KIND...]
# KIND is 0 (upright faces), 1 (half-turned; kind 2 is its mirror) or 3
# (turned 30 degrees; kind 4 is its mirror); the default trains all three,
# one after the other, each on all FACETRAIN_THREADS threads. Each kind
# writes its model after every stage: rerunning the script continues where
# a stopped run left off.
set -eu
DATA=${1:-../shared/data/faces}
WORK=${2:-build-rel/facetrain-work}
[ $# -ge 2 ] && shift 2 || shift $#
KINDS=${*:-0 1 3}
THREADS=${FACETRAIN_THREADS:-8}
# Kind 0 trains in phases of STAGES:FEATURES (up to STAGES stages, each of
# at most FEATURES features): its positives include the faces of a natural
# set of the training identities, and every jittered copy is spread as the
# scan's sampling leaves faces, so later stages need more features to reject
# enough. Then come phases of STAGES:N trained on windows of the training
# photos and of the natural set (N of these) away from their faces as well
# (parts of faces seen up close, boxes off a face, backgrounds between the
# heads of a group, bare skin), which face-free photos cannot give; each
# phase gathers those windows afresh with the cascade as it stands.
KIND0_PHASES=${FACETRAIN_KIND0_PHASES:-6:150 15:150 28:250}
KIND0_PHOTO_PHASES=${FACETRAIN_KIND0_PHOTO_PHASES:-30:20000 32:60000}
# Then phases of STAGES:N trained on N windows of the training photos and of
# the natural set turned a quarter either way, faces included: the scan runs
# the upright cascade over every photo turned both ways until it finds a
# face, and a box found there fixes the way for the rest of the scan, so a
# group photo then loses every upright face. The natural set's half of
# these comes from a second, larger set of composites of the training
# identities (NATURAL_MORE), which gives more such windows to learn from.
KIND0_TURNED_PHASES=${FACETRAIN_KIND0_TURNED_PHASES:-34:40000 36:40000}
# Then phases of STAGES:N trained on N windows of the training photos and of
# the natural set that hold a face but are far too large for it: the scan
# goes from large windows to small and looks no further inside a face it has
# found, so such a window becomes a box about the face that matches it no
# more (and from a large one, the smallest size scanned rises with it).
KIND0_LOOSE_PHASES=${FACETRAIN_KIND0_LOOSE_PHASES:-37:20000}
# Kinds 1 and 3 train 24 stages on the face data alone; kind 1 then keeps its
# first 20 stages and trains two on training-photo negatives as well, without
# which its scan alone commits a few boxes on close-up faces and face-free
# photos; kind 3 keeps all 24 and trains two more the same way, which take
# away false boxes of the natural set.
STAGES=${FACETRAIN_STAGES:-24}
KIND1_STAGES=${FACETRAIN_KIND1_STAGES:-20}
KIND1_PHOTO_STAGES=${FACETRAIN_KIND1_PHOTO_STAGES:-2}
KIND3_PHOTO_STAGES=${FACETRAIN_KIND3_PHOTO_STAGES:-2}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF -DLUSTREL_BUILD_TOOLS=ON >/dev/null
cmake --build build-rel -j"$THREADS" --target facetrain_detect facetrain_natural
TOOL=build-rel/tools/facetrain/detector/facetrain_detect
COMMON="--faces 100000 --negatives 10000 --pool 300 --jitter 2 --row-scale 8192 --hit-permille 998 --false-permille 400"
NATURAL="$WORK/natural-train"
NATURAL_MORE="$WORK/natural-train-more"

# natural_set DIR OPTIONS...: a natural set of the training identities
# (reproducible from the data).
natural_set() {
    set_dir=$1
    shift
    if [ ! -f "$set_dir/labels.jsonl" ]; then
        rm -rf "$set_dir.part"
        build-rel/tools/facetrain/natural/facetrain_natural "$DATA" "$set_dir.part" --training "$@"
        mv "$set_dir.part" "$set_dir"
    fi
}

# train KIND DIR STAGES FEATURES [OPTIONS...]: trains (or continues) the
# kind's cascade in DIR up to STAGES stages.
train() {
    kind=$1 dir=$2 stages=$3 features=$4
    shift 4
    mkdir -p "$dir"
    resume=""
    [ -f "$dir/pair_0$kind.bin" ] && resume="--resume"
    # shellcheck disable=SC2086
    "$TOOL" train "$DATA" "$dir" --kind "$kind" --stages "$stages" --features "$features" --threads "$THREADS" \
        $COMMON "$@" $resume >>"$dir/train.log" 2>&1
    tail -n 1 "$dir/train.log"
}

# kind0_phases DIR FROM OPTION PHASES [OPTIONS...]: kind 0 continued in DIR
# from the cascade in FROM, one phase per STAGES:N of PHASES (up to STAGES
# stages, 250 features each, with OPTION N), on the natural set as well.
kind0_phases() {
    into=$1 from=$2 option=$3 list=$4
    shift 4
    mkdir -p "$into"
    [ -f "$into/pair_00.bin" ] || cp "$from/pair_00.bin" "$into/"
    for phase in $list; do
        train 0 "$into" "${phase%%:*}" 250 --scan-jitter --natural "$NATURAL" --natural-copies 2 \
            "$option" "${phase##*:}" "$@"
    done
}

# photo_stages KIND KEPT MORE FEATURES [OPTIONS...]: the kind's first KEPT
# stages, then MORE stages trained with training-photo negatives as well.
photo_stages() {
    kind=$1 kept=$2 more=$3 features=$4
    shift 4
    dir="$WORK/kind${kind}photo"
    mkdir -p "$dir"
    if [ ! -f "$dir/pair_0$kind.bin" ]; then
        "$TOOL" truncate "$WORK/kind$kind/pair_0$kind.bin" "$kind" "$kept" "$dir/pair_0$kind.bin"
    fi
    train "$kind" "$dir" $((kept + more)) "$features" --photo-negatives 20000 "$@"
    cp "$dir/pair_0$kind.bin" Engine/face/models/
}

for kind in $KINDS; do
    case $kind in
    0)
        natural_set "$NATURAL" --composites 600 --seed 2
        natural_set "$NATURAL_MORE" --no-photos --composites 2400 --seed 3
        for phase in $KIND0_PHASES; do
            train 0 "$WORK/kind0" "${phase%%:*}" "${phase##*:}" --scan-jitter --natural "$NATURAL" --natural-copies 2
        done
        "$TOOL" validate "$DATA" "$WORK/kind0/pair_00.bin" 0
        kind0_phases "$WORK/kind0photo" "$WORK/kind0" --natural-negatives "$KIND0_PHOTO_PHASES" --photo-negatives 20000
        kind0_phases "$WORK/kind0turned" "$WORK/kind0photo" --turned-negatives "$KIND0_TURNED_PHASES" \
            --mine-natural "$NATURAL_MORE"
        kind0_phases "$WORK/kind0loose" "$WORK/kind0turned" --loose-negatives "$KIND0_LOOSE_PHASES"
        cp "$WORK/kind0loose/pair_00.bin" Engine/face/models/
        ;;
    1)
        train 1 "$WORK/kind1" "$STAGES" 150
        "$TOOL" validate "$DATA" "$WORK/kind1/pair_01.bin" 1
        photo_stages 1 "$KIND1_STAGES" "$KIND1_PHOTO_STAGES" 150
        # Kind 2 is kind 1's mirror image.
        "$TOOL" mirror "$DATA" Engine/face/models/pair_01.bin 1 Engine/face/models/pair_02.bin
        ;;
    3)
        train 3 "$WORK/kind3" "$STAGES" 150
        "$TOOL" validate "$DATA" "$WORK/kind3/pair_03.bin" 3
        photo_stages 3 "$STAGES" "$KIND3_PHOTO_STAGES" 150
        # Kind 4 is kind 3's mirror image.
        "$TOOL" mirror "$DATA" Engine/face/models/pair_03.bin 3 Engine/face/models/pair_04.bin
        ;;
    *)
        echo "unknown kind $kind (0, 1 or 3)" >&2
        exit 2
        ;;
    esac
done
"$TOOL" evaluate "$DATA" Engine/face/models
