#!/usr/bin/env bash
# Installs the dependencies, checks the formatting, builds from scratch (warnings are errors) and
# runs every test, then the tests of the core built alone (preset core-only); then runs the unit
# and fault tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
rm -rf build build-asan build-core build-fuzz
export QT_QPA_PLATFORM=offscreen
# Chromium's sandbox cannot run as root; a normal user keeps it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))

# A C++ file that differs from .clang-format fails here, before the builds (the same check as
# the target format-check and the test clang_format_test).
cmake -DCLANG_FORMAT=clang-format -DSOURCE_DIR="$PWD" -DMODE=check -P cmake/ClangFormat.cmake

# The presets are in CMakePresets.json; CI makes warnings errors in each of its builds.
scripts/build.sh -DWITH_WERROR=ON
ctest --preset dev --parallel "$jobs"

# The core, its tests and the command line without Qt Widgets and Qt WebEngine.
cmake --preset core-only -DWITH_WERROR=ON
cmake --build --preset core-only --parallel "$(nproc)"
ctest --preset core-only --parallel "$jobs"

# The unit and fault tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer;
# the preset sets the sanitizers' options (every report fails its test).
cmake --preset asan -DWITH_WERROR=ON
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$jobs"

# The fuzz targets, each for a bounded time (clang, with its own sanitizer settings).
fuzz_seconds=${FUZZ_SECONDS:-30}
fuzz/run-fuzzers.sh "$fuzz_seconds"
