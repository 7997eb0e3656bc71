#!/usr/bin/env bash
# Installs the dependencies, builds from scratch and runs every test; then runs the unit and
# fault tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
rm -rf build build-asan build-fuzz
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Chromium's sandbox cannot run as root; a normal user keeps it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
(cd build && ctest --output-on-failure --parallel "$jobs")

# The unit and fault tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
labels='^(unit|faults)$'
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWITH_ASAN=ON -DWITH_TESTS=ON
cmake --build build-asan --parallel "$(nproc)"
# Every report fails its test: UBSan stops at its first finding, leaks give a non-zero exit.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp
(cd build-asan && ctest --output-on-failure --parallel "$jobs" -L "$labels")

# The fuzz targets, each for a bounded time (clang, with its own sanitizer settings).
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fuzz_seconds=${FUZZ_SECONDS:-30}
fuzz/run-fuzzers.sh "$fuzz_seconds"
