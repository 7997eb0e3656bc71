#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them all on loopback, then prints
# one table. Every figure is a median; each ratio is against a baseline taken in the same run.
#   BENCH_ROUNDS=n   rounds per benchmark (defaults: batch 3, CLI and start-up 5, quit 3)
#   bench/run-benchmarks.sh batch lookup    runs only those (batch stall-cpu cli cli-batch
#                                           cli-catalogue slow-line quit lookup search
#                                           startup browser-program service-load
#                                           cli-browser-batch browser-soak)
# Needs curl, GNU time (/usr/bin/time) and Google Benchmark (libbenchmark-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench

# The program under test asks these hosts; the benchmarks' server listens there, away from
# the demo's stand-ins.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_BENCHMARKS=ON -DWITH_TESTS=OFF \
  -DVORLENA_SERVICE_HOST_A=http://127.0.0.61:18661 \
  -DVORLENA_SERVICE_HOST_B=http://127.0.0.62:18662 \
  -DVORLENA_MARKET_DOMAIN_A=127.0.0.63:18663 -DVORLENA_MARKET_DOMAIN_B=127.0.0.64:18664 >/dev/null
cmake --build "$build" -j"$(nproc)"

# Loopback only: no proxy may take the requests elsewhere.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY no_proxy NO_PROXY
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

all=(batch stall-cpu cli cli-batch cli-catalogue slow-line quit lookup search startup
  browser-program service-load cli-browser-batch)
chosen=("$@")
[ ${#chosen[@]} -eq 0 ] && chosen=("${all[@]}")

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for name in "${chosen[@]}"; do
  program="$build/bench/bench_${name//-/_}"
  if [ ! -x "$program" ]; then
    echo "== $name: not built (no $program)" >&2
    continue
  fi
  echo "== $name" >&2
  # Each program bounds its own waits; this is the last resort.
  if ! timeout 1800 "$program" | tee -a "$results" | { grep -v '^RESULT|' || true; }; then
    echo "== $name failed" >&2
  fi
done

echo
table() {
  echo "Benchmark|Median|Target|Ratio (same run)|Verdict|Notes"
  sed -n 's/^RESULT|//p' "$results"
}
if command -v column >/dev/null; then
  table | column -t -s'|' -o' | '
else
  table
fi
