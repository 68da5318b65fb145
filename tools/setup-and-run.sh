#!/bin/sh
# Installs the dependencies, builds the program in Release (without the tools
# and trainers, which it does not need) and starts it.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUSTREL_BUILD_TESTS=OFF -DLUSTREL_BUILD_TOOLS=OFF
cmake --build build -j"$(nproc)"
exec ./build/app/lustrel "$@"
