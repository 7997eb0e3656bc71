#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the program on its local stand-ins.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ -d build ] && [ ! -w build ]; then
  # An earlier start as root left build/ to root: use what it built rather than fail.
  echo "demo: build/ is not writable for $(id -un); starting what is built there." >&2
else
  scripts/build.sh
fi
# Starts the companion service and the demo marketplace, then the window; stops them after.
exec tools/demo/run-demo.sh build
