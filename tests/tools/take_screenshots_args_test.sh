#!/bin/sh
# tools/take-screenshots.sh [OUTPUT_DIR] [PHOTO]: both arguments are optional.
# Runs the script with stand-ins for cmake and xvfb-run on PATH (no build, no
# display) and checks what it hands to the screenshot program.
#   take_screenshots_args_test.sh SOURCE_DIR
set -u
src=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
printf '#!/bin/sh\nexit 0\n' > "$stubs/cmake"
# xvfb-run -a -s SCREEN PROGRAM ARGS...: print the program's arguments.
printf '#!/bin/sh\nshift 3\nshift\necho "args:$*"\n' > "$stubs/xvfb-run"
chmod +x "$stubs/cmake" "$stubs/xvfb-run"

failed=0
check() {
    expected=$1; shift
    got=$(PATH="$stubs:$PATH" "$src/tools/take-screenshots.sh" "$@" 2>&1)
    if [ "$got" != "$expected" ]; then
        echo "take-screenshots.sh $*: expected '$expected', got '$got'"
        failed=1
    fi
}
check "args:docs/screenshots"
check "args:out" out
check "args:out photo.jpg" out photo.jpg
exit $failed
