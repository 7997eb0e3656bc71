#!/usr/bin/env bash
# The Windows check: cross-compiles the project for Windows with mingw-w64 (on Qt, zlib and
# libxlsxwriter built from Debian's source packages by scripts/windows-third-party.sh, cached
# by version in $VORLENA_WINDOWS_CACHE), runs its tests under Wine, the command line end to end
# against the Linux stand-ins (preset windows-check-linux), compares its output with the Linux
# command line's, checks the window on Xvfb, and makes, installs and uninstalls the installer.
# Both builds are on the README's settings, the default addresses: the installer left answers
# the demo's stand-ins, and the checks run in a network namespace of their own, so that a demo
# running beside them is neither reached nor in the way. Leaves an install folder in
# build-windows/dist/ and the installer in build-windows/.
#
# The checks come in named steps, one group of them a file in scripts/windows/; without --only
# every step runs, as CI runs them:
#   scripts/test-windows.sh [--no-install] [--only STEP[,STEP...]]...
#   scripts/test-windows.sh --list
# The last line is "N passed, N failed"; the exit status is 0 only when nothing failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
program=scripts/test-windows.sh

# The steps in the order a run takes them, and what each checks.
steps=(build settings unit-tests code-page command-line path-edit window installer)
declare -A about=(
  [build]="the project built for Windows and installed into build-windows/dist with its DLLs"
  [settings]="the Windows build (and so its installer) is on the README's settings"
  [unit-tests]="the unit tests under Wine, and their workbook under Chinese names read back"
  [code-page]="code page 936 under Wine: the Linux build's text for every assigned character"
  [command-line]="dist/vorlena-lookup.exe against the stand-ins: query, batch, report as on Linux"
  [path-edit]="the installer's PATH edit (UserPath.nsh) on sample PATHs"
  [window]="the window on Xvfb at 96 and 144 DPI: its tests, its size, a query and a batch"
  [installer]="the installer: size, install, entry, PATH, shortcuts, upgrade, uninstall"
)
# What a step needs made before it: the Windows build (by the step build, counted too) and the
# Linux command line and stand-ins to compare with.
needs_windows=" settings unit-tests code-page command-line window installer "
needs_linux=" code-page command-line window installer "
declare -A chosen=()

usage() {
  cat <<EOF
Usage: $program [--no-install] [--only STEP[,STEP...]]...
       $program --list
Runs the steps of the Windows check in the order --list gives, every one without --only.
--only may be given more than once and takes a comma list. A step that needs the Windows build
runs the step build before it; one that compares with Linux builds build-win-linux/ first.
The last line is "N passed, N failed"; the exit status is 0 only when nothing failed.
  --only STEPS  run only these steps
  --list        list the steps, with what each checks
  --no-install  leave out installing the packages the check needs
EOF
}

usage_error() {
  printf '%s: %s\n' "$program" "$1" >&2
  echo "Try '$program --help'." >&2
  exit 2
}

choose() {
  local names name
  IFS=, read -ra names <<<"$1"
  if [ "${#names[@]}" -eq 0 ]; then usage_error "--only needs a step name (--list shows them)"; fi
  for name in "${names[@]}"; do
    if [ -z "$name" ]; then usage_error "an empty step name in '$1'"; fi
    if [ -z "${about[$name]+set}" ]; then
      usage_error "no step named '$name'; the steps are: ${steps[*]} (--list says what each checks)"
    fi
    chosen[$name]=1
  done
}

# The arguments first, so that a listing or a wrong name changes nothing.
install=1
if [ "${VORLENA_WINDOWS_CHECK_STAGE:-}" != checks ]; then
  while [ $# -gt 0 ]; do
    case $1 in
      --only)
        if [ $# -lt 2 ]; then usage_error "--only needs a step name (--list shows them)"; fi
        choose "$2"
        shift 2
        ;;
      --only=*)
        choose "${1#--only=}"
        shift
        ;;
      --list)
        for step in "${steps[@]}"; do printf '%-13s %s\n' "$step" "${about[$step]}"; done
        exit 0
        ;;
      --no-install)
        install=0
        shift
        ;;
      -h | --help)
        usage
        exit 0
        ;;
      *) usage_error "unknown argument '$1'" ;;
    esac
  done
  if [ "${#chosen[@]}" -eq 0 ]; then
    for step in "${steps[@]}"; do chosen[$step]=1; done
  fi
  linux=0
  for step in "${!chosen[@]}"; do
    if [[ $needs_windows == *" $step "* ]] && [ -z "${chosen[build]:-}" ]; then
      printf '== step %s needs the Windows build: the step build runs first\n' "$step" >&2
      chosen[build]=1
    fi
    if [[ $needs_linux == *" $step "* ]]; then linux=1; fi
  done
else
  # Inside the own network: the steps the first part left for here.
  for step in ${VORLENA_WINDOWS_CHECK_STEPS-unit-tests code-page command-line path-edit window installer}; do
    chosen[$step]=1
  done
fi

# Sourcing the pieces only defines, but for wine.sh, which makes the check's own Wine home.
for piece in common packages builds wine unit-tests code-page standins command-line desktop \
  window installer; do
  # shellcheck source=/dev/null
  source "$root/scripts/windows/$piece.sh"
done
trap 'stop_standins; stop_desktop' EXIT

# A step that adds no result at all has checked nothing, which is a failure.
run_step() {
  local name=$1 before=$((passed + failed))
  log "step $name: ${about[$name]}"
  "step_${name//-/_}"
  if [ $((passed + failed)) -eq "$before" ]; then
    fail "step $name checked nothing"
  fi
}

# The checks from here on run in a network namespace of their own, with its own loopback: the
# stand-ins listen on the built-in addresses, as the demo's do, and the two never meet. Wine's
# server makes the Windows programs' sockets, so it too must start inside: no prefix of this
# check keeps one from outside. Without root a user namespace does the same; where neither can
# be made, the checks share the machine's loopback with whatever listens there. The script
# runs again inside, for the steps given and with the counts so far.
run_checks_in_own_network() {
  local prefix stage
  for prefix in "$WINEPREFIX" "$desktop_prefix"; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  done
  stage=(env VORLENA_WINDOWS_CHECK_STAGE=checks VORLENA_WINDOWS_CHECK_STEPS="$1"
    VORLENA_CHECK_PASSED="$passed" VORLENA_CHECK_FAILED="$failed" bash "$root/$program")
  if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' own-network "${stage[@]}"
  elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net -- bash -c 'ip link set lo up && exec "$@"' \
      own-network "${stage[@]}"
  fi
  log "no network namespace could be made: the checks share the machine's loopback (stop a running demo first)"
  exec "${stage[@]}"
}

if [ "${VORLENA_WINDOWS_CHECK_STAGE:-}" != checks ]; then
  if [ "$install" = 1 ]; then
    install_packages
  fi
  mkdir -p "$build"
  inside=()
  for step in "${steps[@]}"; do
    if [ -z "${chosen[$step]:-}" ]; then continue; fi
    case $step in
      build | settings) run_step "$step" ;;
      *) inside+=("$step") ;;
    esac
  done
  if [ "$linux" = 1 ]; then
    need_linux_build
  fi
  if [ "${#inside[@]}" -gt 0 ]; then
    run_checks_in_own_network "${inside[*]}"
  fi
  summary
else
  prepare_wine_prefix
  for step in "${steps[@]}"; do
    if [ -n "${chosen[$step]:-}" ]; then
      run_step "$step"
    fi
  done
  stop_standins
  summary
fi
