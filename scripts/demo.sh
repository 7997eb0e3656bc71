#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the program on its local stand-ins.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# Starts the companion service and the demo marketplace, then the window; stops them after.
exec tools/demo/run-demo.sh build
