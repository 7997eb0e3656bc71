#!/usr/bin/env bash
# Configures and builds into ./build with the preset dev (Ninja, RelWithDebInfo, the tests).
# Arguments go to the configure step: scripts/build.sh -DWITH_WERROR=ON
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev "$@"
cmake --build --preset dev --parallel "$(nproc)"
