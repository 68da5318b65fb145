#!/bin/sh
# Trains every table of the landmark aligner from the shared face data and
# copies the table file into Engine/face/models/aligner. Usage (from the
# project root):
#   tools/facetrain/train-aligner.sh [DATA_DIR] [WORK_DIR]
# The 39-point sets (fresh, tracking, score weights) train first on examples
# made through the program's own detector; the 10- and 5-point sets then
# train on the very same examples (WORK_DIR/views.bin). Every choice is
# seeded: a rerun gives the same tables.
set -eu
DATA=${1:-../shared/data/faces}
WORK=${2:-build-rel/facetrain-work/aligner}
THREADS=${FACETRAIN_THREADS:-8}
# Examples per labelled face: AUGMENT for the grey crops, AUGMENT x
# COLOUR_WEIGHT for the colour photos, which look like what users bring.
AUGMENT=${FACETRAIN_ALIGN_AUGMENT:-4}
COLOUR_WEIGHT=${FACETRAIN_ALIGN_COLOUR_WEIGHT:-4}
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF -DLUSTREL_BUILD_TOOLS=ON >/dev/null
cmake --build build-rel -j"$THREADS" --target facetrain_align aligner_export
TOOL=build-rel/tools/facetrain/aligner/facetrain_align
mkdir -p "$WORK"
"$TOOL" train "$DATA" "$WORK" --augment "$AUGMENT" --colour-weight "$COLOUR_WEIGHT" --threads "$THREADS"
"$TOOL" train-small "$DATA" "$WORK" --threads "$THREADS"
build-rel/tools/facetrain/aligner/aligner_export --check "$WORK/aligner_tables.lmt"
cp "$WORK/aligner_tables.lmt" Engine/face/models/aligner/aligner_tables.lmt
echo "Engine/face/models/aligner/aligner_tables.lmt updated"
