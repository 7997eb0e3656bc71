#!/usr/bin/env bash
# Installs the dependencies, builds from scratch and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
rm -rf build
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Chromium's sandbox cannot run as root; a normal user keeps it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
cd build
ctest --output-on-failure --parallel "$(( $(nproc) > 8 ? 8 : $(nproc) ))"
