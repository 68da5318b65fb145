#!/bin/sh
# Trains the boosted cascades that verify the pixel-pair kinds' candidates
# with few neighbours, from the pixel-pair models in Engine/face/models, and
# copies them there. Usage (from the project root, after train-detector.sh):
#   tools/facetrain/train-boost.sh [DATA_DIR] [WORK_DIR] [CASCADE...]
# CASCADE is 6 (kind 0's candidates), 7 (kind 1's; 8 is its mirror) or 9
# (kind 3's; 10 is its mirror); the default trains all three, one after the
# other, each on all FACETRAIN_THREADS threads. Each cascade is written after
# every stage: rerunning the script continues where a stopped run left off.
set -eu
DATA=${1:-../shared/data/faces}
WORK=${2:-build-rel/facetrain-work}
[ $# -ge 2 ] && shift 2 || shift $#
CASCADES=${*:-6 7 9}
THREADS=${FACETRAIN_THREADS:-8}
# The negatives come from the kind's pixel-pair model cut to its first
# PAIR_STAGES stages: it passes more face-free windows than the whole model,
# a wider sample of the same kind of candidate. Each cascade trains
# FIRST_STAGES stages on those, then up to STAGES with candidates of the
# training photos away from their faces as well, and ships with every
# threshold raised by its tightening (score units; fewer candidates pass).
PAIR_STAGES=${FACETRAIN_BOOST_PAIR_STAGES:-14}
FIRST_STAGES=${FACETRAIN_BOOST_FIRST_STAGES:-13}
STAGES=${FACETRAIN_BOOST_STAGES:-21}
TIGHTEN_6=${FACETRAIN_BOOST_TIGHTEN_6:-3600}
TIGHTEN_7=${FACETRAIN_BOOST_TIGHTEN_7:-600}
TIGHTEN_9=${FACETRAIN_BOOST_TIGHTEN_9:-600}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF -DLUSTREL_BUILD_TOOLS=ON >/dev/null
cmake --build build-rel -j"$THREADS" --target facetrain_detect facetrain_boost
B=build-rel/tools/facetrain/detector
COMMON="--faces 8000 --per-face 3 --negatives 10000 --candidates 60000 --per-canvas 12 --pool 300 --features 120"
M=Engine/face/models

# boost CASCADE KIND TIGHTEN [MIRROR]
boost() {
    cascade=$1 kind=$2 tighten=$3 mirror=${4:-}
    dir="$WORK/boost$cascade"
    file="boost_$(printf %02d "$cascade").bin"
    mkdir -p "$dir/first" "$dir/photo"
    pair="$dir/pair_0${kind}_$PAIR_STAGES.bin"
    "$B/facetrain_detect" truncate "$M/pair_0$kind.bin" "$kind" "$PAIR_STAGES" "$pair" >>"$dir/train.log"
    resume=""
    [ -f "$dir/first/$file" ] && resume="--resume"
    # shellcheck disable=SC2086
    "$B/facetrain_boost" train "$DATA" "$dir/first" --pair "$pair" --cascade "$cascade" --kind "$kind" \
        --stages "$FIRST_STAGES" $COMMON --threads "$THREADS" $resume >>"$dir/train.log" 2>&1
    [ -f "$dir/photo/$file" ] || cp "$dir/first/$file" "$dir/photo/"
    # shellcheck disable=SC2086
    "$B/facetrain_boost" train "$DATA" "$dir/photo" --pair "$pair" --cascade "$cascade" --kind "$kind" \
        --stages "$STAGES" $COMMON --photo-candidates 30000 --threads "$THREADS" --resume >>"$dir/train.log" 2>&1
    tail -n 1 "$dir/train.log"
    "$B/facetrain_boost" tighten "$dir/photo/$file" "$tighten" "$M/$file"
    [ -z "$mirror" ] || "$B/facetrain_boost" mirror "$M/$file" "$M/boost_$mirror.bin"
}

for cascade in $CASCADES; do
    case $cascade in
    6) boost 6 0 "$TIGHTEN_6" ;;
    7) boost 7 1 "$TIGHTEN_7" 08 ;;
    9) boost 9 3 "$TIGHTEN_9" 10 ;;
    *)
        echo "unknown cascade $cascade (6, 7 or 9)" >&2
        exit 2
        ;;
    esac
done
"$B/facetrain_detect" evaluate "$DATA" "$M"
