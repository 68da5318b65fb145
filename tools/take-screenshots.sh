#!/bin/sh
# Takes the README's pictures of the editing page under a virtual X display,
# and one of the Portrait tab (portrait-tab.png, which the README does not show).
#   tools/take-screenshots.sh [OUTPUT_DIR] [PHOTO]
# OUTPUT_DIR defaults to docs/screenshots; without PHOTO the tool draws one.
# The build goes to LUSTREL_BUILD_DIR (default build-screenshots).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${LUSTREL_BUILD_DIR:-build-screenshots}"
OUT="${1:-docs/screenshots}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j3 --target lustrel-screenshots
# The photo, if any, is what follows OUTPUT_DIR (dash refuses a shift past the end).
[ $# -gt 0 ] && shift
xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD_DIR/tools/screenshots/lustrel-screenshots" "$OUT" "$@"
