# shellcheck shell=bash
# The Linux stand-ins (the companion service and the demo marketplace) on loopback, which the
# command line, window and installer steps query, and the running of both command lines
# against them with their output kept for comparison. The stand-ins start once a run, for
# whichever of those steps comes first; their results lie in build-windows/e2e.

e2e=$build/e2e
standin_pids=()
urls=()
stop_standins() {
  local pid
  for pid in "${standin_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${standin_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  standin_pids=()
}

wait_ready() {
  local pid=$1 logfile=$2 i
  for i in $(seq 100); do
    if grep -q ': ready$' "$logfile" 2>/dev/null; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  return 1
}

start_standins() {
  rm -rf "$e2e/state"
  mkdir -p "$e2e/state"
  "$linux_build/tools/service/vorlena-service" --database "$e2e/state/reports.sqlite" \
    >"$e2e/state/service.log" 2>&1 &
  standin_pids+=("$!")
  wait_ready "$!" "$e2e/state/service.log" || return 1
  "$linux_build/tools/market/vorlena-market" >"$e2e/state/market.log" 2>&1 &
  standin_pids+=("$!")
  wait_ready "$!" "$e2e/state/market.log"
}

# Runs a command line and keeps its standard output, standard error and exit status under
# $e2e/linux or $e2e/windows. The Windows program runs from the install folder without
# WINEPATH: every DLL it needs must lie beside it.
run_linux() {
  local name=$1 status=0
  shift
  mkdir -p "$e2e/linux"
  QT_QPA_PLATFORM=offscreen "$linux_build/src/cli/vorlena-lookup" "$@" \
    >"$e2e/linux/$name.out" 2>"$e2e/linux/$name.err" </dev/null || status=$?
  echo "$status" >"$e2e/linux/$name.status"
}
run_windows() {
  local name=$1 status=0
  shift
  mkdir -p "$e2e/windows"
  env -u WINEPATH "$wine" "$build/dist/vorlena-lookup.exe" "$@" \
    >"$e2e/windows/$name.out" 2>"$e2e/windows/$name.err" </dev/null || status=$?
  echo "$status" >"$e2e/windows/$name.status"
}
same_result() {
  cmp -s "$e2e/linux/$1.out" "$e2e/windows/$1.out" &&
    cmp -s "$e2e/linux/$1.status" "$e2e/windows/$1.status"
}

# The demo offers that need no browser parts: open access, on either market domain.
open_offer_urls() {
  local ids
  ids=$(awk -F '\t' '!/^#/ && $4 == "open" { print $1 }' "$root/tools/market/pages/offers.tsv")
  "$linux_build/tools/market/vorlena-market" --print-demo-urls |
    grep -oE 'https?://[^ ]+/offer/[0-9]+\.html' | grep -F -f <(printf '%s\n' $ids) | sort -u
}

# Starts the stand-ins, the first time in a run with the end-to-end folder made afresh (no
# result of an earlier run can stand in for one of this run); later calls give that outcome.
standins_state=
start_standins_once() {
  if [ -z "$standins_state" ]; then
    rm -rf "$e2e"
    if start_standins; then standins_state=up; else standins_state=down; fi
  fi
  [ "$standins_state" = up ]
}

# Lists the open demo offers into `urls`, once; fails when there is none.
offers_listed() {
  if [ "${#urls[@]}" -eq 0 ]; then mapfile -t urls < <(open_offer_urls); fi
  [ "${#urls[@]}" -gt 0 ]
}

# What the window and installer steps need, whether or not the command line step ran first.
need_offers() {
  start_standins_once && offers_listed && mkdir -p "$e2e/linux" "$e2e/windows"
}
