#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, all at once.
# Usage: fuzz/run-fuzzers.sh [seconds per target, default 30] [target ...]
# Environment: FUZZ_BUILD_DIR (default build-fuzz at the repository root).
# Fails when a target crashes, leaks, trips a sanitizer or breaks one of its properties;
# the input that did it is left in $FUZZ_BUILD_DIR/artifacts/<target>/. Fixed, it goes into
# fuzz/findings/<target>/, which the ordinary tests replay (<target>_fuzz_corpus).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
seconds="${1:-30}"
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [seconds per target] [target ...]" >&2
  exit 2
fi

# The targets are named once, in fuzz/Targets.cmake.
mapfile -t all_targets < <(sed -n 's/^ *\([a-z_]*_fuzzer\):.*/\1/p' "$repo/fuzz/Targets.cmake")
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=("${all_targets[@]}")
fi

cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DWITH_FUZZERS=ON -DWITH_TESTS=OFF -DWITH_TOOLS=OFF -DWITH_ASAN=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

pids=()
for target in "${targets[@]}"; do
  seeds="$repo/fuzz/corpus/$target"
  if [ ! -d "$seeds" ]; then
    echo "no seed corpus for $target at $seeds" >&2
    exit 2
  fi
  # New inputs go to the working corpus in the build folder; the committed seeds and the
  # inputs that once failed (fuzz/findings/) stay as they are. Every run starts from all of
  # them, so a longer run builds on the earlier ones.
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/logs"
  findings=()
  if [ -d "$repo/fuzz/findings/$target" ]; then findings=("$repo/fuzz/findings/$target"); fi
  "$build/fuzz/$target" "$build/corpus/$target" "$seeds" "${findings[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target/" \
    >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=()
for k in "${!targets[@]}"; do
  if wait "${pids[$k]}"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/${targets[$k]}.log" |
      grep -o '[0-9]*$' || true)"
    echo "${targets[$k]}: passed, ${runs:-?} inputs in ${seconds} s"
  else
    failed+=("${targets[$k]}")
    echo "${targets[$k]}: FAILED (log: $build/logs/${targets[$k]}.log)"
    tail -n 60 "$build/logs/${targets[$k]}.log" | sed "s/^/  ${targets[$k]}: /"
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "failing inputs are in $build/artifacts/<target>/" >&2
  exit 1
fi
