#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, with the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWITH_TESTS=ON
cmake --build build --parallel "$(nproc)"
