#!/bin/sh
# Installs what is missing, builds every test (the tools and trainers too,
# which their tests run) and runs them all with ctest.
# LUSTREL_SANITIZE=ON builds them with AddressSanitizer and UndefinedBehaviorSanitizer;
# LUSTREL_TEST_BUILD_DIR (default build-tests) and LUSTREL_JOBS (default every
# processor) set the build folder and the parallel jobs.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
BUILD_DIR="${LUSTREL_TEST_BUILD_DIR:-build-tests}"
SANITIZE="${LUSTREL_SANITIZE:-OFF}"
JOBS="${LUSTREL_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLUSTREL_BUILD_TESTS=ON -DLUSTREL_BUILD_TOOLS=ON -DLUSTREL_SANITIZE="$SANITIZE"
cmake --build "$BUILD_DIR" -j"$JOBS"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS"
