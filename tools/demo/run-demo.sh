#!/usr/bin/env bash
# Starts the local stand-ins (companion service and demo marketplace) and the window, and
# stops the stand-ins when the window closes.
#
#   tools/demo/run-demo.sh [BUILD_DIR]        (default: ./build, already built)
#
# VORLENA_SERVICE_ARGS adds options to the service, e.g. "--fail-host a" to see the client
# fall back to host B. The demo's data (the service's report database, the request logs) lives
# in VORLENA_DEMO_STATE, by default $XDG_STATE_HOME/vorlena-demo (~/.local/state/vorlena-demo),
# so that a fresh build (scripts/test.sh removes build/) keeps it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
service="$build/tools/service/vorlena-service"
market="$build/tools/market/vorlena-market"
window="$build/src/app/vorlena"
url_list="$build/tools/demo/demo-urls.txt"
state="${VORLENA_DEMO_STATE:-${XDG_STATE_HOME:-$HOME/.local/state}/vorlena-demo}"

for program in "$service" "$market" "$window"; do
  if [ ! -x "$program" ]; then
    echo "run-demo: $program is missing; build first (scripts/build.sh)." >&2
    exit 1
  fi
done
mkdir -p "$state"

pids=()
# shellcheck disable=SC2317 # called by the traps
stop_stand_ins() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_stand_ins EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Where the window writes workbooks: the documents folder of the desktop's user directories
# (as Qt finds it), else ~/Documents.
documents_folder() {
  local dirs="${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs" line folder=""
  if [ -r "$dirs" ]; then
    line=$(grep -E '^XDG_DOCUMENTS_DIR=' "$dirs" | tail -n 1 || true)
    folder=${line#XDG_DOCUMENTS_DIR=}
    folder=${folder#\"}
    folder=${folder%\"}
    folder=${folder/#\$HOME/$HOME}
  fi
  if [ -z "$folder" ]; then
    folder="$HOME/Documents"
  fi
  printf '%s\n' "$folder"
}

# Waits until a stand-in says it is ready; fails when it exits first.
wait_ready() {
  local name="$1" pid="$2" log="$3"
  for _ in $(seq 100); do
    if grep -q ': ready$' "$log" 2>/dev/null; then
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run-demo: $name did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "run-demo: $name is not ready after 10 seconds; see $log" >&2
  exit 1
}

# shellcheck disable=SC2086 # the extra options are meant to be split into words
"$service" --database "$state/reports.sqlite" --verbose ${VORLENA_SERVICE_ARGS:-} \
  >"$state/service.log" 2>&1 &
pids+=("$!")
wait_ready "the companion service" "$!" "$state/service.log"

"$market" --verbose >"$state/market.log" 2>&1 &
pids+=("$!")
wait_ready "the demo marketplace" "$!" "$state/market.log"

grep -h '^vorlena-' "$state/service.log" "$state/market.log" | grep -v ': ready$' || true
echo
echo "Demo offer addresses to paste into the window:"
"$market" --print-demo-urls
echo
echo "URL list for the batch query (批量查询): $url_list"
echo "The batch query writes its workbook to $(documents_folder)/ (to ${TMPDIR:-/tmp}/ when that"
echo "folder cannot be written) and opens it; if no program opens it, the window's output below"
echo "names the file."
echo "Reports land in $state/reports.sqlite; request logs in $state/."
echo "The stand-ins stop when the window closes."
echo

if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1 # Chromium's sandbox cannot run as root
fi
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the window on a virtual X server (xvfb-run)." >&2
  xvfb-run -a -s "-screen 0 1280x800x24" "$window" || status=$?
else
  "$window" || status=$?
fi
exit "$status"
